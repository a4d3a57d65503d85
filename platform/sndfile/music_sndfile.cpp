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

namespace plat::detail {
namespace {

class SndfileStream final : public MediaStream {
  public:
    ~SndfileStream() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
        if (audioSource_) audio_->DeleteSource(audioSource_);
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

    bool Run() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!running_) {
                running_ = true;
                runStarted_ = MediaClock();
                if (audioSource_ && audio_->QueuedSeconds(audioSource_) > 0) audio_->PlayStream(audioSource_);
            }
        }
        wake_.notify_all();
        return true;
    }

    bool Pause() override { return Halt(); }
    bool Stop() override { return Halt(); }

    bool Rewind() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!seekable_) return false;
            rewind_ = true;
            played_ = 0;
            runStarted_ = MediaClock();
            ended_ = false;
            if (audioSource_) audio_->Stop(audioSource_);
        }
        wake_.notify_all();
        return true;
    }

    double Position() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return ClockLocked();
    }

    bool SetVolume(float gain) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!audioSource_) return false;
        audio_->SetGain(audioSource_, std::clamp(gain, 0.0f, 1.0f));
        return true;
    }

    bool TakeVideoFrame(std::vector<uint8_t>*, int*, int*) override { return false; }

    bool TakeEvent(int* code) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (events_.empty()) return false;
        *code = events_.front();
        events_.pop_front();
        return true;
    }

  private:
    double ClockLocked() const { return running_ ? played_ + (MediaClock() - runStarted_) : played_; }

    bool Halt() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) {
            played_ += MediaClock() - runStarted_;
            running_ = false;
        }
        if (audioSource_) audio_->PauseStream(audioSource_);
        return true;
    }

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
                ended_ = true;
                events_.push_back(kMediaComplete);
                if (window_) PostMessageFromThread(window_, message_, 0, 0);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    SNDFILE* file_ = nullptr;
    int channels_ = 0, rate_ = 0;
    double duration_ = 0;
    bool seekable_ = false;

    WindowHandle window_ = nullptr;
    uint32_t message_ = 0;
    std::unique_ptr<AudioDevice> audio_;
    uint32_t audioSource_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    bool quit_ = false, running_ = false, rewind_ = false, ended_ = false;
    double played_ = 0, runStarted_ = 0;
    std::deque<int> events_;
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
