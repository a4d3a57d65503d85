// Fuzz targets run with the middleware log silenced and its file kept out of
// the working folder (relative corpus paths must keep working).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "middleware/util/gut_log.h"

inline void QuietMiddlewareLog() {
    namespace fs = std::filesystem;
    static const std::string file =
        (fs::temp_directory_path() / ("vh-mw-fuzz-" + std::to_string(::getpid()) + ".log")).string();
    GUtSetTraceSink([](const char*) {});
    GUtTheLog().SetFileName(file.c_str(), 1);  // drops the default.log just created
    GUtTheLog().SetTraceEnabled(0);
    GUtTheLog().SetFileEnabled(0);
    std::atexit([] { std::remove(file.c_str()); });
}
