// Chooses the backend for a media file. Music goes to libsndfile; movies, and
// whatever libsndfile cannot read, to the movie decoder program, started for
// each such stream: the video libraries never enter the client's process.
#include <platform/media.h>
#include <platform/shared_library.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/common/media_backends.h"
#include "platform/common/media_wire.h"

namespace plat {
namespace detail {

double MediaClock() {
    int64_t ticks = 0, frequency = 0;
    if (!QueryCounter(&ticks) || !QueryFrequency(&frequency) || frequency <= 0) return 0.0;
    return static_cast<double>(ticks) / static_cast<double>(frequency);
}

namespace {

std::mutex g_decoderMutex;
std::string g_decoderOverride;

// The decoder program beside the client; else where the build put it (tests
// and tools run from elsewhere). Never a path from the data or the settings.
std::string DecoderProgram() {
    {
        std::lock_guard<std::mutex> lock(g_decoderMutex);
        if (!g_decoderOverride.empty()) return g_decoderOverride;
    }
    const std::string folder = ProgramFolder();
    const std::string beside = folder.empty() ? std::string() : folder + "/" + kMovieDecoderFile;
#ifdef VH_MOVIE_DECODER_PATH
    if (beside.empty() || ::access(beside.c_str(), X_OK) != 0) return VH_MOVIE_DECODER_PATH;
#endif
    return beside.empty() ? std::string(kMovieDecoderFile) : beside;
}

}  // namespace
}  // namespace detail

void SetMovieDecoderProgram(const std::string& path) {
    std::lock_guard<std::mutex> lock(detail::g_decoderMutex);
    detail::g_decoderOverride = path;
}

std::unique_ptr<MediaStream> OpenMediaStream(const std::string& path, WindowHandle window,
                                             uint32_t eventMessage, const MediaOptions& options,
                                             std::string* error) {
    const char* forced = std::getenv("VH_MEDIA");
    if (forced && std::strcmp(forced, "null") == 0) {
        if (error) *error = "the null media backend plays nothing";
        return nullptr;
    }
    if (auto music = detail::OpenMusicStream(path, window, eventMessage, options)) return music;
    return detail::OpenDecoderStream(detail::DecoderProgram(), path, window, eventMessage, options, error);
}

}  // namespace plat
