#include "test_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "middleware/util/gut_log.h"

namespace fs = std::filesystem;

namespace {
std::mutex gMutex;
std::string gCaptured;
void Sink(const char* text) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCaptured += text;
}

// Before any test runs: move into a fresh folder so log files never land in the build tree.
struct WorkFolder {
    WorkFolder() {
        path = (fs::temp_directory_path() / ("vh-mw-" + std::to_string(::getpid()))).string();
        fs::create_directories(path);
        fs::current_path(path);
    }
    // Runs after the program-wide log (built later) has closed its file.
    ~WorkFolder() {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(path, ec);
    }
    std::string path;
};
const WorkFolder gFolder;
const std::string& gDir = gFolder.path;
}  // namespace

namespace mwtest {
const std::string& WorkDir() {
    return gDir;
}
void StartCapture() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gCaptured.clear();
    }
    GUtSetTraceSink(&Sink);
}
std::string Captured() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gCaptured;
}
void StopCapture() {
    GUtSetTraceSink(nullptr);
}
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace mwtest
