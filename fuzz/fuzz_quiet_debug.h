// Fuzz targets refuse most of their inputs, and every refusal is logged: with
// the log on, a run spends its time writing lines nobody reads.
#pragma once

#include <platform/sys.h>

inline void QuietDebugOutput() {
    plat::SetDebugOutputSink([](const char*) {});
}
