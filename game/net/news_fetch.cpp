/*
 * Downloads the whole page before touching the ticker, so a failed fetch leaves the earlier news
 * standing.
 */
#include "game/net/news_fetch.h"

#include <vector>

#include "ui/hud/status_text_panel.h"

namespace gamelink {

bool FetchNews(std::unique_ptr<StatusTextPanel>& ticker, HudHooks* hud, const char* url,
               const HttpLimits& limits) {
    std::vector<uint8_t> body;
    if (!HttpGet(url, &body, limits)) return false;
    // Later fetches refill the same panel, and `hud` then goes unused.
    if (!ticker) ticker = std::make_unique<StatusTextPanel>(hud);
    ticker->ParseNews(reinterpret_cast<const char*>(body.data()), body.size());
    return true;
}

}  // namespace gamelink
