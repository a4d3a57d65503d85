// The FFmpeg streams live in a shared library of their own, loaded when the
// first movie opens: the decoders and everything they link (over a hundred
// libraries) stay out of the program's start-up and out of its memory until
// then. The library keeps no state of the program's: it reaches the clock,
// the sound device and the window queue through the calls handed to it here.
#pragma once

#include <platform/audio.h>
#include <platform/media.h>

#include <memory>
#include <string>

namespace plat::detail {

// Changes whenever this interface does; a library built against another is refused.
constexpr int kMediaModuleVersion = 1;

struct MediaModuleHost {
    int version = kMediaModuleVersion;
    // The process clock in seconds (tests step it by hand).
    double (*now)() = nullptr;
    std::unique_ptr<AudioDevice> (*createAudioDevice)() = nullptr;
    bool (*postMessage)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) = nullptr;
};

// Opens a stream into `out`; false, with the reason, when it cannot.
using OpenMediaModuleStream = bool (*)(const MediaModuleHost& host, const std::string& path,
                                       WindowHandle window, uint32_t message, const MediaOptions& options,
                                       std::unique_ptr<MediaStream>* out, std::string* error);

// The one symbol the library exports, of type OpenMediaModuleStream.
constexpr const char* kMediaModuleEntry = "vh_media_open_stream";
constexpr const char* kMediaModuleFile = "libvh_media_ffmpeg.so";

}  // namespace plat::detail
