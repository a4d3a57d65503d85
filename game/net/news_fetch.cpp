#include "game/net/news_fetch.h"

#include <vector>

#include "ui/hud/status_text_panel.h"

namespace gamelink {

bool FetchNews(const char* url, const HttpLimits& limits) {
    std::vector<uint8_t> body;
    if (!HttpGet(url, &body, limits)) return false;
    StatusTextPanel::Get().ParseNews(reinterpret_cast<const char*>(body.data()), body.size());
    return true;
}

}  // namespace gamelink

void ShowStatusText(int flag) {
    StatusTextPanel::Get().SetVisible(flag);
}

void UpdateStatusText(float step) {
    StatusTextPanel::Get().Update(step);
}

char* SetStatusTextLines(int restart, char* buffer, int size) {
    return StatusTextPanel::Get().SetLines(restart, buffer, size);
}
