// Movie and music files: a stream decodes on its own thread, plays its sound
// through the audio device and keeps the video frame that is due for the
// caller to upload. It reports its end as an event and posts the given
// window message (from its thread) whenever an event is waiting.
//
// Backends: libsndfile for music files (sound alone); FFmpeg for movies and
// whatever libsndfile cannot read, in a decoder program the stream starts
// (vh_movie_decoder, beside the client) and ends with it, so the video
// libraries never load into the client; then the null backend, which cannot
// play anything (so a movie ends at once). VH_MEDIA=null forces the null
// backend.
#pragma once

#include <platform/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

enum : int { kMediaComplete = 1 };  // the stream played to its end

struct MediaOptions {
    // False: the sound is neither decoded nor played.
    bool sound = true;
};

class MediaStream {
  public:
    virtual ~MediaStream() = default;

    virtual bool HasVideo() const = 0;
    virtual bool HasAudio() const = 0;
    virtual int VideoWidth() const = 0;
    virtual int VideoHeight() const = 0;
    virtual double Duration() const = 0;

    // Runs from where the stream stands; false when it cannot.
    virtual bool Run() = 0;
    virtual bool Pause() = 0;
    // Halts; the position stays where it is.
    virtual bool Stop() = 0;
    // Back to the start, running or not as before; false when the file cannot seek.
    virtual bool Rewind() = 0;
    // Seconds played.
    virtual double Position() const = 0;
    // Linear gain, 0..1; false for a stream without sound.
    virtual bool SetVolume(float gain) = 0;

    // The newest frame due at the stream's clock, as 4-byte blue, green,
    // red, alpha texels, rows top first; false when no new frame is due.
    virtual bool TakeVideoFrame(std::vector<uint8_t>* bgra, int* width, int* height) = 0;
    // The next waiting event; false when none.
    virtual bool TakeEvent(int* code) = 0;
};

// Opens a movie or music file; null, with the reason, when it cannot be played.
std::unique_ptr<MediaStream> OpenMediaStream(const std::string& path, WindowHandle window,
                                             uint32_t eventMessage, const MediaOptions& options,
                                             std::string* error);

// Tests only: runs the decoder program at `path` instead of the one beside
// the client; empty goes back to that one.
void SetMovieDecoderProgram(const std::string& path);

// Writes a short movie for the sample content: an MPEG-1 video of moving
// colour bars with an MPEG audio tone, or (videoless) an MP3 tune. False
// with the reason on failure.
struct MediaWriteOptions {
    int width = 320, height = 240;
    int framesPerSecond = 25;
    double seconds = 3.0;
    bool video = true;
    // Notes of the tune, in Hz, each `noteSeconds` long, repeated to the length.
    std::vector<double> notes{440.0};
    double noteSeconds = 0.5;
};
bool WriteMediaFile(const std::string& path, const MediaWriteOptions& shape, std::string* error);

}  // namespace plat
