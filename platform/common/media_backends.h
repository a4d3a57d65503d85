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

}  // namespace plat::detail
