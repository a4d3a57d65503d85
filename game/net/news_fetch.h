// The game link's forwarders of the news page to the front end's ticker: the
// fetch over HTTP and the show, advance and line calls the screens make.
#pragma once

#include "link/http_get.h"

namespace gamelink {

// Downloads the news page and, on success, hands it (up to its first NUL)
// to the ticker's parser. False, with nothing changed, on any failure.
bool FetchNews(const char* url, const HttpLimits& limits = HttpLimits());

}  // namespace gamelink

// The news ticker on or off.
void ShowStatusText(int flag);
// Advances the ticker by a time step.
void UpdateStatusText(float step);
// The next news line, from the beginning when `restart` is 1; null when none
// is left.
char* SetStatusTextLines(int restart, char* buffer, int size);
