// Only the platform backends may include SDL, OpenGL, OpenAL, FFmpeg, FreeType,
// input-bus or socket headers; everything above the layer speaks through its contracts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

TEST(PlatformLayering, BackendHeadersStayInsideTheLayer) {
    // The names are matched as prefixes after either kind of bracket, so SDL catches both SDL.h
    // and SDL2/SDL.h, and libav catches libavcodec/avcodec.h. Blanks around the word include do
    // not hide a line.
    const std::regex forbidden(
        R"(#\s*include\s*[<"](SDL|GL/|EGL/|AL/|libav|libsw|ft2build|freetype|fontconfig|sys/socket|netinet/|arpa/|netdb|iconv|ibus|glib)[^>"]*[>"])");
    const fs::path root = VH_SOURCE_DIR;
    std::vector<std::string> offenders;
    for (const char* top : {"engine", "scene", "game", "characters", "link", "server", "ui", "screens",
                            "effects", "talk", "middleware", "settings_tool"}) {
        // The recursive iterator throws on a missing path, so an absent folder is passed over.
        if (!fs::exists(root / top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            if (!e.is_regular_file()) continue;
            const auto ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line)) {
                if (std::regex_search(line, forbidden)) offenders.push_back(e.path().string() + ": " + line);
            }
        }
    }
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(offenders.empty()) << offenders.front();
}
