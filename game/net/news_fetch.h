// The game link's forwarders of the news page to the front end's ticker: the
// fetch over HTTP and the show, advance and line calls the screens make.
#pragma once

#include "link/http_get.h"

class HudHooks;

namespace gamelink {

// Downloads the news page and, on success, hands it (up to its first NUL)
// to the ticker's parser, making the ticker over the world `hud` serves (null:
// none) when there is none yet. False, with nothing changed, on any failure.
bool FetchNews(HudHooks* hud, const char* url, const HttpLimits& limits = HttpLimits());

}  // namespace gamelink

// Each makes the ticker over the world `hud` serves (null: none) when there is
// none yet.
// The news ticker on or off.
void ShowStatusText(HudHooks* hud, int flag);
// Advances the ticker by a time step.
void UpdateStatusText(HudHooks* hud, float step);
// The next news line, from the beginning when `restart` is 1; null when none
// is left.
char* SetStatusTextLines(HudHooks* hud, int restart, char* buffer, int size);
