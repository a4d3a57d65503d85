#include "game/net/news_fetch.h"

#include <vector>

#include "ui/hud/status_text_panel.h"

namespace gamelink {

bool FetchNews(HudHooks* hud, const char* url, const HttpLimits& limits) {
    std::vector<uint8_t> body;
    if (!HttpGet(url, &body, limits)) return false;
    StatusTextPanel::Get(hud).ParseNews(reinterpret_cast<const char*>(body.data()), body.size());
    return true;
}

}  // namespace gamelink

void ShowStatusText(HudHooks* hud, int flag) {
    StatusTextPanel::Get(hud).SetVisible(flag);
}

void UpdateStatusText(HudHooks* hud, float step) {
    StatusTextPanel::Get(hud).Update(step);
}

char* SetStatusTextLines(HudHooks* hud, int restart, char* buffer, int size) {
    return StatusTextPanel::Get(hud).SetLines(restart, buffer, size);
}
