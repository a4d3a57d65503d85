// The media front end's backends (media.h says which plays what).
#pragma once

#include <platform/media.h>

#include <memory>
#include <string>

namespace plat::detail {

// The process clock in seconds, which tests step by hand.
double MediaClock();

// A music file that libsndfile reads and that is no movie; null otherwise
// (the caller then tries the movie decoders).
std::unique_ptr<MediaStream> OpenMusicStream(const std::string& path, WindowHandle window, uint32_t message,
                                             const MediaOptions& options);

// A movie decoded by the program at `decoder` (media_wire.h); null, with
// the reason, when it cannot start or cannot open the file.
std::unique_ptr<MediaStream> OpenDecoderStream(const std::string& decoder, const std::string& path,
                                               WindowHandle window, uint32_t message,
                                               const MediaOptions& options, std::string* error);

}  // namespace plat::detail
