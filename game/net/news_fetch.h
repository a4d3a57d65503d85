// The game link's fetch of the news page for the front end's ticker, over
// HTTP.
#pragma once

#include <memory>

#include "link/http_get.h"

class HudHooks;
class StatusTextPanel;

namespace gamelink {

// Downloads the news page and, on success, hands it (up to its first NUL)
// to `ticker`'s parser, making the ticker over the world `hud` serves (null:
// none) when there is none yet. False, with nothing changed, on any failure.
bool FetchNews(std::unique_ptr<StatusTextPanel>& ticker, HudHooks* hud, const char* url,
               const HttpLimits& limits = HttpLimits());

}  // namespace gamelink
