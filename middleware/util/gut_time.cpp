/*
 * Formats the current local time and plain numbers as text, taking the time from a replaceable
 * source held in an atomic pointer; setting null brings back the system clock.
 */
#include "middleware/util/gut_time.h"

#include <atomic>
#include <cstdio>

namespace {
std::tm SystemLocalTime() {
    const std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}
std::atomic<GUtLocalTimeFn> gTimeSource{&SystemLocalTime};
}  // namespace

void GUtSetLocalTimeSource(GUtLocalTimeFn fn) {
    gTimeSource.store(fn ? fn : &SystemLocalTime);
}

std::tm GUtLocalTime() {
    return gTimeSource.load()();
}

void GUtTimeStamp(GUtString& out, int append) {
    const std::tm t = GUtLocalTime();
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-1.
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    if (append) {
        out.AppendText(text);
    } else {
        out = text;
    }
}

GUtString GUtIntFormatter::Text() const {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value_);
    return GUtString(text);
}

GUtString GUtFloatFormatter::Text() const {
    char text[64];
    // The longest float needs 47 characters: a sign, 39 digits, the point and 6 decimals.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value_));
    return GUtString(text);
}
