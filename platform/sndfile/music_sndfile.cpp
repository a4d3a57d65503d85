// Music files (sound alone: MP3, WAVE, Ogg, FLAC) on libsndfile, which the
// sound stack has loaded already: the menu's music then needs none of the
// movie decoders. A worker thread keeps about three quarters of a second
// queued on a streamed source; the clock is the process clock while running.
#include <platform/audio.h>
#include <platform/media.h>
#include <platform/sys.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/common/media_backends.h"
#include "platform/common/streamed_media.h"

namespace plat::detail {
namespace {

class SndfileStream final : public StreamedMedia {
  public:
    ~SndfileStream() override {
        EndWorker();
        if (file_) sf_close(file_);
    }

    bool Open(SNDFILE* file, const SF_INFO& info, WindowHandle window, uint32_t message) {
        file_ = file;
        channels_ = info.channels;
        rate_ = info.samplerate;
        duration_ = info.frames > 0 ? static_cast<double>(info.frames) / info.samplerate : 0.0;
        seekable_ = info.seekable != 0;
        window_ = window;
        message_ = message;
        audio_ = CreateAudioDevice();
        audioSource_ = audio_->CreateSource(false);
        worker_ = std::thread([this] { Work(); });
        return true;
    }

    bool HasVideo() const override { return false; }
    bool HasAudio() const override { return true; }
    int VideoWidth() const override { return 0; }
    int VideoHeight() const override { return 0; }
    double Duration() const override { return duration_; }

    bool TakeVideoFrame(std::vector<uint8_t>*, int*, int*) override { return false; }

  private:
    double Now() const override { return MediaClock(); }
    bool CanRewind() const override { return seekable_; }
    void PostComplete() override { PostMessageFromThread(window_, message_, 0, 0); }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        bool atEnd = false;
        // A tenth of a second per read: small enough to stop and rewind promptly.
        const sf_count_t chunk = std::max(1, rate_ / 10);
        while (!quit_) {
            if (rewind_) {
                rewind_ = false;
                lock.unlock();
                sf_seek(file_, 0, SEEK_SET);
                lock.lock();
                atEnd = false;
                continue;
            }
            const double queued = audioSource_ ? audio_->QueuedSeconds(audioSource_) : 0.0;
            if (!atEnd && queued < 0.75) {
                lock.unlock();
                PcmSound pcm;
                pcm.channels = channels_;
                pcm.rate = rate_;
                pcm.samples.resize(static_cast<size_t>(chunk) * channels_);
                const sf_count_t got = sf_readf_short(file_, pcm.samples.data(), chunk);
                pcm.samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * channels_);
                lock.lock();
                if (rewind_) continue;  // what was read belongs before the rewind
                if (!pcm.samples.empty()) {
                    audio_->QueueSamples(audioSource_, pcm);
                    if (running_) audio_->PlayStream(audioSource_);
                }
                if (got < chunk) atEnd = true;
                continue;
            }
            if (atEnd && !ended_ && running_ && queued <= 0.0) {
                CompleteLocked();
            }
            wake_.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    SNDFILE* file_ = nullptr;
    int channels_ = 0, rate_ = 0;
    double duration_ = 0;
    bool seekable_ = false;
};

// MPEG system and video streams start with a start code; whatever libsndfile
// would make of their sound, they are movies.
bool LooksLikeMovie(const std::string& path) {
    unsigned char head[4] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == sizeof head && head[0] == 0 && head[1] == 0 && head[2] == 1;
}

}  // namespace

std::unique_ptr<MediaStream> OpenMusicStream(const std::string& path, WindowHandle window, uint32_t message,
                                             const MediaOptions& options) {
    if (!options.sound || LooksLikeMovie(path)) return nullptr;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return nullptr;
    // Streams of more than two channels go to the movie decoders, which mix them down.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        sf_close(file);
        return nullptr;
    }
    auto stream = std::make_unique<SndfileStream>();
    stream->Open(file, info, window, message);
    return stream;
}

}  // namespace plat::detail
