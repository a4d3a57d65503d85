// What the streams played by a worker thread share, the music files and the
// movie decoders alike: the clock that runs only while playing, run, pause
// and stop, the sound's volume, the rewind request and the completion events.
// Header only: the movie decoders' library builds it in without linking the
// program's. Each stream says what its clock reads, whether it can rewind
// and what it drops on a rewind; its worker takes `rewind_`, fills the sound
// and calls CompleteLocked at the end.
#pragma once

#include <platform/audio.h>
#include <platform/media.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace plat::detail {

class StreamedMedia : public MediaStream {
  public:
    ~StreamedMedia() override {
        if (audioSource_) audio_->DeleteSource(audioSource_);
    }

    bool Run() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!running_) {
                running_ = true;
                runStarted_ = Now();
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
            if (!CanRewind()) return false;
            rewind_ = true;
            played_ = 0;
            runStarted_ = Now();
            DropAheadLocked();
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

    bool TakeEvent(int* code) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (events_.empty()) return false;
        *code = events_.front();
        events_.pop_front();
        return true;
    }

  protected:
    // The process clock in seconds.
    virtual double Now() const = 0;
    // Asked under the lock.
    virtual bool CanRewind() const = 0;
    // What was decoded ahead, dropped under the lock on a rewind.
    virtual void DropAheadLocked() {}
    // Tells the window `window_` that the stream ended.
    virtual void PostComplete() = 0;

    // Ends the worker; each stream calls it first in its destructor, before
    // what the worker reads goes away.
    void EndWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    double ClockLocked() const { return running_ ? played_ + (Now() - runStarted_) : played_; }

    void CompleteLocked() {
        ended_ = true;
        events_.push_back(kMediaComplete);
        if (window_) PostComplete();
    }

    WindowHandle window_ = nullptr;
    uint32_t message_ = 0;
    std::unique_ptr<AudioDevice> audio_;
    uint32_t audioSource_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    bool quit_ = false, running_ = false, rewind_ = false, ended_ = false;

  private:
    bool Halt() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) {
            played_ += Now() - runStarted_;
            running_ = false;
        }
        if (audioSource_) audio_->PauseStream(audioSource_);
        return true;
    }

    double played_ = 0, runStarted_ = 0;
    std::deque<int> events_;
};

}  // namespace plat::detail
