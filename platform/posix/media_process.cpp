// Movies played through the decoder program (media_wire.h): a worker thread
// reads its frames and sound as far ahead as the in-process decoder used to
// decode, queues the sound on the audio device and keeps the frames until
// the stream's clock reaches them. The program's exit, at any point, is the
// movie's end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/common/media_backends.h"
#include "platform/common/media_wire.h"
#include "platform/common/streamed_media.h"

// Opening starts the decoder at the far end of a socket pair, reads one reply (a failure text or a
// header) on the caller's thread, then starts the worker. From then on the worker does the
// reading: it takes records with the mutex released and files their content with it held. The
// caller collects due frames through TakeVideoFrame, which wakes the worker to refill the queue. A
// rewind travels the other way as one byte, and records that arrive before its acknowledgement are
// dropped. The destructor has to stop the decoder and the worker before it gives up the socket.
extern char** environ;

namespace plat::detail {
namespace {

// How long opening may take before the decoder is given up on (the
// in-process decoders were not bounded at all; a hung program must not be).
constexpr int kOpenWaitMs = 10000;

// One decoded picture: width * height * 4 bytes, due once the stream's clock reaches `time`, in
// seconds.
struct Frame {
    std::vector<uint8_t> bgra;
    double time = 0;
};

// Reads exactly `size` bytes; false when the decoder is gone or the wait ran out.
bool ReadAll(int fd, void* data, size_t size, int waitMs = -1) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        if (waitMs >= 0) {
            pollfd pfd{fd, POLLIN, 0};
            const int r = ::poll(&pfd, 1, waitMs);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
        }
        // recv may hand over only part of what was asked, hence the loop; 0 means the other end
        // has closed and counts as failure, even midway through a record.
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

class ProcessStream final : public StreamedMedia {
  public:
    ~ProcessStream() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        // Unblocks the worker's read and ends the decoder wherever it stands.
        if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
        // The child has not been waited for yet, so its process id cannot have passed to another
        // process.
        if (child_ > 0) ::kill(child_, SIGKILL);
        // The worker uses the descriptor without the lock, so the socket is closed only after
        // this. Closed earlier, its number could be reused and the worker would read from some
        // other file.
        EndWorker();
        if (socket_ >= 0) ::close(socket_);
        if (child_ > 0) {
            // Collects the killed child so that it does not stay behind as a zombie; a signal that
            // interrupts the wait only repeats it.
            while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // May leave the stream half open when it returns false; the destructor copes with that, since
    // socket_ and child_ stay at -1 until each exists.
    bool Open(const std::string& decoder, const std::string& path, WindowHandle window, uint32_t message,
              const MediaOptions& options, std::string* error) {
        window_ = window;
        message_ = message;
        if (!Start(decoder, path, options.sound, error)) return false;
        uint8_t kind = 0;
        if (!ReadAll(socket_, &kind, 1, kOpenWaitMs)) {
            return Fail(error, "the movie decoder " + decoder + " stopped before it opened the file");
        }
        if (kind == kWireFailure) {
            uint8_t size[4];
            std::string text;
            if (ReadAll(socket_, size, 4, kOpenWaitMs)) {
                WireReader r(size, 4);
                // The length comes from the decoder, so it is capped before memory is taken for
                // it. A text that breaks off is dropped whole and the general message below is
                // used instead.
                text.resize(std::min(r.U32(), kWireMaxText));
                if (!ReadAll(socket_, text.data(), text.size(), kOpenWaitMs)) text.clear();
            }
            return Fail(error, text.empty() ? "the movie decoder cannot open the file" : text);
        }
        uint8_t header[kWireHeaderBytes];
        if (kind != kWireHeader || !ReadAll(socket_, header, sizeof header, kOpenWaitMs)) {
            return Fail(error, "the movie decoder " + decoder + " sent no description of the file");
        }
        WireReader r(header, sizeof header);
        hasVideo_ = r.U8() != 0;
        hasAudio_ = r.U8() != 0;
        canRewind_ = r.U8() != 0;
        width_ = r.I32();
        height_ = r.I32();
        // Times arrive in millionths of a second: 2500000 becomes 2.5.
        duration_ = static_cast<double>(r.I64()) / 1e6;
        frameSeconds_ = static_cast<double>(r.I64()) / 1e6;
        // ReadRecord sizes every frame buffer from these two numbers, so they are bounded before
        // any frame is read.
        if (hasVideo_ && (width_ <= 0 || height_ <= 0 || width_ > kWireMaxSide || height_ > kWireMaxSide)) {
            return Fail(error, "video size out of range");
        }
        if (!hasVideo_) width_ = height_ = 0;
        if (hasAudio_) {
            audio_ = CreateAudioDevice();
            audioSource_ = audio_ ? audio_->CreateSource(false) : 0;
        }
        // Started last: the header fields are set by now and do not change again, which lets both
        // threads read them without the lock.
        worker_ = std::thread([this] { Work(); });
        return true;
    }

    bool HasVideo() const override { return hasVideo_; }
    bool HasAudio() const override { return hasAudio_; }
    int VideoWidth() const override { return width_; }
    int VideoHeight() const override { return height_; }
    double Duration() const override { return duration_; }

    // Hands over the newest due frame and discards older ones. With frames at 0.04, 0.08 and 0.12
    // and the clock at 0.10, the caller gets 0.08 and 0.12 stays queued. False means nothing new
    // is due, and the outputs are left as they were.
    bool TakeVideoFrame(std::vector<uint8_t>* bgra, int* width, int* height) override {
        if (!hasVideo_) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const double clock = ClockLocked();
            bool found = false;
            while (!frames_.empty() && frames_.front().time <= clock) {
                bgra->swap(frames_.front().bgra);
                frames_.pop_front();
                found = true;
            }
            if (!found) return false;
        }
        // Room has been made in the queue, so the worker need not sit out its wait before reading
        // on.
        wake_.notify_all();
        *width = width_;
        *height = height_;
        return true;
    }

  private:
    static bool Fail(std::string* error, const std::string& why) {
        if (error) *error = why;
        return false;
    }

    // Runs the decoder with its standard input and output joined to our socket.
    bool Start(const std::string& decoder, const std::string& path, bool sound, std::string* error) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return Fail(error, std::string("no socket for the movie decoder: ") + std::strerror(errno));
        }
        socket_ = ends[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The same end serves as both input and output: rewind requests go in, records come out.
        // The copies made by dup2 lose the close-on-exec flag, so they survive into the decoder
        // while the original does not.
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // The decoder holds none of the client's files, sockets or locks.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
        std::string soundArg = sound ? "sound" : "silent";
        std::string decoderArg = decoder, pathArg = path;
        char* argv[] = {decoderArg.data(), soundArg.data(), pathArg.data(), nullptr};
        pid_t pid = 0;
        // posix_spawn returns the error number itself, so errno is not consulted. The decoder path
        // is used as given, without a search through PATH.
        const int r = ::posix_spawn(&pid, decoder.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        // Our copy of the decoder's end is closed by now, whether or not the start worked. Were it
        // still open, recv would never report the end of the stream after the decoder exits.
        if (r != 0) {
            return Fail(error, "the movie decoder " + decoder + " cannot be started: " + std::strerror(r));
        }
        child_ = pid;
        return true;
    }

    // Reads the next record. False when the decoder is gone or sent what
    // does not read; what it sent before stays.
    bool ReadRecord(std::vector<Frame>* video, std::vector<PcmSound>* sound, uint8_t* kind) {
        if (!ReadAll(socket_, kind, 1)) return false;
        switch (*kind) {
            case kWireVideo: {
                uint8_t time[8];
                if (!hasVideo_ || !ReadAll(socket_, time, sizeof time)) return false;
                Frame f;
                f.time = std::max(0.0, static_cast<double>(WireReader(time, sizeof time).I64()) / 1e6);
                // The cast comes first so that the whole product is computed in size_t rather than
                // int.
                f.bgra.resize(static_cast<size_t>(width_) * height_ * 4);
                if (!ReadAll(socket_, f.bgra.data(), f.bgra.size())) return false;
                video->push_back(std::move(f));
                return true;
            }
            case kWireSound: {
                uint8_t head[9];
                if (!hasAudio_ || !ReadAll(socket_, head, sizeof head)) return false;
                WireReader r(head, sizeof head);
                PcmSound pcm;
                pcm.channels = r.U8();
                pcm.rate = r.I32();
                const uint32_t count = r.U32();
                if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate <= 0 || pcm.rate > kWireMaxRate ||
                    count > kWireMaxSamples) {
                    return false;
                }
                // `count` is per channel and a sample takes two bytes: 1000 stereo samples are
                // 4000 bytes and give 2000 values.
                std::vector<uint8_t> bytes(static_cast<size_t>(count) * pcm.channels * 2);
                if (!ReadAll(socket_, bytes.data(), bytes.size())) return false;
                pcm.samples.resize(bytes.size() / 2);
                for (size_t i = 0; i < pcm.samples.size(); ++i) {
                    // Low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
                    pcm.samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
                }
                sound->push_back(std::move(pcm));
                return true;
            }
            case kWireEnd:
            case kWireRewound:
                return true;
            // Records carry no common length, so after an unknown kind there is no way to find
            // where the next one starts.
            default:
                return false;
        }
    }

    double Now() const override {
        return MediaClock();
    }
    bool CanRewind() const override {
        return canRewind_ && !gone_;
    }
    // Touches frames_ without locking, so mutex_ must already be held.
    void DropAheadLocked() override {
        frames_.clear();
        lastFrameTime_ = 0;
    }
    void PostComplete() override {
        PostMessageFromThread(window_, message_, 0, 0);
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        bool atEnd = false;
        int rewinds = 0;  // asked for and not yet done: what comes before them is dropped
        while (!quit_) {
            if (rewind_) {
                rewind_ = false;
                ++rewinds;
                atEnd = false;
                const uint8_t ask = kWireRewind;
                // MSG_NOSIGNAL turns a write to a vanished decoder into an error; otherwise
                // SIGPIPE could end the whole program.
                if (::send(socket_, &ask, 1, MSG_NOSIGNAL) != 1) gone_ = true;
                continue;
            }
            const double clock = ClockLocked();
            // Frames nobody took in time make way; the newest due one stays.
            while (frames_.size() > 1 && frames_[1].time <= clock) frames_.pop_front();
            // Counts only frames still in the future; a due frame kept for the caller does not use
            // up the allowance.
            size_t ahead = 0;
            for (const Frame& f : frames_) ahead += f.time > clock ? 1 : 0;
            const double queuedSound = audioSource_ ? audio_->QueuedSeconds(audioSource_) : 0.0;
            const bool wantVideo = hasVideo_ && ahead < 6;
            const bool wantSound = audioSource_ && queuedSound < 0.75;
            // Either queue running low is enough to read on, and the next record may be of the
            // other kind. With six frames ahead but 0.2 s of sound queued, reading continues and
            // the frames may exceed six. A pending rewind reads regardless, even after the end, to
            // reach its acknowledgement.
            if (!gone_ && (rewinds > 0 || (!atEnd && (wantVideo || wantSound)))) {
                // The read can block for long; holding the lock meanwhile would stall
                // TakeVideoFrame and the destructor.
                lock.unlock();
                std::vector<Frame> video;
                std::vector<PcmSound> sound;
                uint8_t kind = 0;
                const bool read = ReadRecord(&video, &sound, &kind);
                lock.lock();
                if (!read) {
                    gone_ = true;
                    atEnd = true;
                    continue;
                }
                // Each acknowledgement settles one request. After two quick rewinds the first
                // brings the count from 2 to 1, and records go on being dropped until the second
                // arrives.
                if (kind == kWireRewound) {
                    --rewinds;
                    continue;
                }
                if (rewinds > 0 || rewind_) continue;  // what was read belongs before the rewind
                for (Frame& f : video) {
                    lastFrameTime_ = std::max(lastFrameTime_, f.time);
                    frames_.push_back(std::move(f));
                }
                for (const PcmSound& pcm : sound) audio_->QueueSamples(audioSource_, pcm);
                if (running_ && audioSource_ && !sound.empty()) audio_->PlayStream(audioSource_);
                if (kind == kWireEnd) atEnd = true;
                continue;
            }
            // A decoder that is gone ends the movie after what it sent.
            if (gone_) atEnd = true;
            // The last picture gets its full time on screen: shown at 9.96 with 0.04 s per frame,
            // it is done at 10.0.
            const bool videoDone = !hasVideo_ || clock >= lastFrameTime_ + frameSeconds_;
            if (atEnd && !ended_ && running_ && videoDone && queuedSound <= 0.0) {
                CompleteLocked();
            }
            // The clock and the sound queue move on without notifying anyone, so the loop also
            // looks again every 10 ms.
            wake_.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    int socket_ = -1;
    pid_t child_ = -1;
    bool hasVideo_ = false, hasAudio_ = false, canRewind_ = false;
    int width_ = 0, height_ = 0;
    double duration_ = 0, frameSeconds_ = 0;

    // Set by the worker and never cleared: a lost decoder is not restarted, and CanRewind refuses
    // from then on.
    bool gone_ = false;
    double lastFrameTime_ = 0;
    // Guarded by mutex_ and kept in the order received. The tests look at the front first, so they
    // rely on rising times.
    std::deque<Frame> frames_;
};

}  // namespace

std::unique_ptr<MediaStream> OpenDecoderStream(const std::string& decoder, const std::string& path,
                                               WindowHandle window, uint32_t message,
                                               const MediaOptions& options, std::string* error) {
    auto stream = std::make_unique<ProcessStream>();
    // On failure the stream is destroyed here, which also kills and collects a decoder that had
    // already started.
    if (!stream->Open(decoder, path, window, message, options, error)) return nullptr;
    return stream;
}

}  // namespace plat::detail
