/*
 * Formats text in a fixed stack buffer, then appends it.
 */
#include "scene/assets/asset_bytes.h"

#include <cstdarg>
#include <cstdio>

void AppendF(std::string& s, const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    // Longer output is cut to 511 bytes plus the terminator.
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    s += buf;
}
