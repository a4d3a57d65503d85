// Movie and music streams on FFmpeg. A worker thread reads and decodes ahead:
// sound goes to its own audio device as a queued stream, video frames are
// converted to BGRA and kept in a short queue until the stream's clock
// reaches them. The clock is the process clock while running. Built as the
// library the media front end loads on first use (media_module.h).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <platform/audio.h>
#include <platform/media.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/common/streamed_media.h"
#include "platform/ffmpeg/media_module.h"

namespace plat {
namespace detail {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Frame {
    std::vector<uint8_t> bgra;
    double time = 0;
};

class FfmpegStream final : public StreamedMedia {
  public:
    // The program's clock, sound device and window queue come through `host`.
    explicit FfmpegStream(const MediaModuleHost& host) : host_(host) {}
    ~FfmpegStream() override {
        EndWorker();
        sws_freeContext(sws_);
        swr_free(&swr_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&video_);
        avcodec_free_context(&sound_);
        avformat_close_input(&format_);
    }

    bool Open(const std::string& path, WindowHandle window, uint32_t message, const MediaOptions& options,
              std::string* error) {
        window_ = window;
        message_ = message;
        int r = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
        if (r < 0) return Fail(error, "cannot open: " + AvError(r));
        r = avformat_find_stream_info(format_, nullptr);
        if (r < 0) return Fail(error, "no stream information: " + AvError(r));
        videoIndex_ = OpenDecoder(AVMEDIA_TYPE_VIDEO, &video_);
        if (options.sound) soundIndex_ = OpenDecoder(AVMEDIA_TYPE_AUDIO, &sound_);
        if (videoIndex_ < 0 && soundIndex_ < 0)
            return Fail(error, "neither video nor sound that can be decoded");
        if (video_ &&
            (video_->width <= 0 || video_->height <= 0 || video_->width > 4096 || video_->height > 4096)) {
            return Fail(error, "video size out of range");
        }
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) return Fail(error, "out of memory");
        duration_ = format_->duration > 0 ? static_cast<double>(format_->duration) / AV_TIME_BASE : 0.0;
        if (sound_) {
            audio_ = host_.createAudioDevice();
            audioSource_ = audio_->CreateSource(false);
        }
        worker_ = std::thread([this] { Work(); });
        return true;
    }

    bool HasVideo() const override { return video_ != nullptr; }
    bool HasAudio() const override { return sound_ != nullptr; }
    int VideoWidth() const override { return video_ ? video_->width : 0; }
    int VideoHeight() const override { return video_ ? video_->height : 0; }
    double Duration() const override { return duration_; }

    bool TakeVideoFrame(std::vector<uint8_t>* bgra, int* width, int* height) override {
        if (!video_) return false;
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
        wake_.notify_all();
        *width = video_->width;
        *height = video_->height;
        return true;
    }

  private:
    static bool Fail(std::string* error, const std::string& why) {
        if (error) *error = why;
        return false;
    }

    int OpenDecoder(AVMediaType type, AVCodecContext** out) {
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format_, type, -1, -1, &codec, 0);
        if (index < 0 || !codec) return -1;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (!c || avcodec_parameters_to_context(c, format_->streams[index]->codecpar) < 0 ||
            avcodec_open2(c, codec, nullptr) < 0) {
            avcodec_free_context(&c);
            return -1;
        }
        *out = c;
        return index;
    }

    double FrameSeconds() const {
        const AVRational rate = format_->streams[videoIndex_]->avg_frame_rate;
        return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    }

    double Now() const override { return host_.now(); }
    bool CanRewind() const override {
        return format_->pb && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
    }
    void DropAheadLocked() override {
        frames_.clear();
        lastFrameTime_ = 0;
    }
    void PostComplete() override { host_.postMessage(window_, message_, 0, 0); }

    double TimeOf(const AVFrame* f, int streamIndex) const {
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts == AV_NOPTS_VALUE) return 0.0;
        const AVStream* s = format_->streams[streamIndex];
        double t = static_cast<double>(pts) * av_q2d(s->time_base);
        if (s->start_time != AV_NOPTS_VALUE) t -= static_cast<double>(s->start_time) * av_q2d(s->time_base);
        return std::max(0.0, t);
    }

    bool ConvertVideo(const AVFrame* f, Frame* out) {
        sws_ = sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                    video_->width, video_->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
        if (!sws_) return false;
        out->bgra.resize(static_cast<size_t>(video_->width) * video_->height * 4);
        uint8_t* planes[4] = {out->bgra.data(), nullptr, nullptr, nullptr};
        int strides[4] = {video_->width * 4, 0, 0, 0};
        sws_scale(sws_, f->data, f->linesize, 0, f->height, planes, strides);
        out->time = TimeOf(f, videoIndex_);
        return true;
    }

    bool ConvertSound(const AVFrame* f, PcmSound* out) {
        const int channels = std::min(f->ch_layout.nb_channels, 2);
        if (channels <= 0 || f->sample_rate <= 0) return false;
        if (!swr_) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, channels);
            AVChannelLayout inLayout = f->ch_layout;  // the library takes it as writable
            if (swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, f->sample_rate, &inLayout,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
                swr_init(swr_) < 0) {
                swr_free(&swr_);
                return false;
            }
            soundChannels_ = channels;
            soundRate_ = f->sample_rate;
        }
        out->channels = soundChannels_;
        out->rate = soundRate_;
        const int capacity = swr_get_out_samples(swr_, f->nb_samples);
        if (capacity <= 0) return false;
        out->samples.resize(static_cast<size_t>(capacity) * soundChannels_);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out->samples.data())};
        const int got =
            swr_convert(swr_, planes, capacity, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (got <= 0) return false;
        out->samples.resize(static_cast<size_t>(got) * soundChannels_);
        return true;
    }

    // Reads one packet and decodes what it gives. False at the end of the file.
    bool ReadAndDecode(std::vector<Frame>* video, std::vector<PcmSound>* sound) {
        const int r = av_read_frame(format_, packet_);
        AVPacket* send = r < 0 ? nullptr : packet_;  // a null packet drains the decoders
        for (auto [codec, index] : {std::pair{video_, videoIndex_}, std::pair{sound_, soundIndex_}}) {
            if (!codec || (send && send->stream_index != index)) continue;
            if (avcodec_send_packet(codec, send) < 0 && send) continue;
            while (avcodec_receive_frame(codec, frame_) == 0) {
                if (codec == video_) {
                    Frame f;
                    if (ConvertVideo(frame_, &f)) video->push_back(std::move(f));
                } else {
                    PcmSound pcm;
                    if (ConvertSound(frame_, &pcm)) sound->push_back(std::move(pcm));
                }
                av_frame_unref(frame_);
            }
        }
        if (send) av_packet_unref(packet_);
        return r >= 0;
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        bool atEnd = false;
        while (!quit_) {
            if (rewind_) {
                rewind_ = false;
                lock.unlock();
                av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BACKWARD);
                if (video_) avcodec_flush_buffers(video_);
                if (sound_) avcodec_flush_buffers(sound_);
                lock.lock();
                atEnd = false;
                continue;
            }
            const double clock = ClockLocked();
            // Frames nobody took in time make way; the newest due one stays.
            while (frames_.size() > 1 && frames_[1].time <= clock) frames_.pop_front();
            size_t ahead = 0;
            for (const Frame& f : frames_) ahead += f.time > clock ? 1 : 0;
            const double queuedSound = audioSource_ ? audio_->QueuedSeconds(audioSource_) : 0.0;
            const bool wantVideo = video_ && ahead < 6;
            const bool wantSound = sound_ && queuedSound < 0.75;
            if (!atEnd && (wantVideo || wantSound)) {
                lock.unlock();
                std::vector<Frame> video;
                std::vector<PcmSound> sound;
                const bool more = ReadAndDecode(&video, &sound);
                lock.lock();
                if (rewind_) continue;  // what was read belongs before the rewind
                for (Frame& f : video) {
                    lastFrameTime_ = std::max(lastFrameTime_, f.time);
                    frames_.push_back(std::move(f));
                }
                for (const PcmSound& pcm : sound) audio_->QueueSamples(audioSource_, pcm);
                if (running_ && audioSource_ && !sound.empty()) audio_->PlayStream(audioSource_);
                if (!more) atEnd = true;
                continue;
            }
            const bool videoDone = !video_ || clock >= lastFrameTime_ + FrameSeconds();
            if (atEnd && !ended_ && running_ && videoDone && queuedSound <= 0.0) {
                CompleteLocked();
            }
            wake_.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    const MediaModuleHost host_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* sound_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    SwrContext* swr_ = nullptr;
    int videoIndex_ = -1, soundIndex_ = -1;
    int soundChannels_ = 0, soundRate_ = 0;
    double duration_ = 0;

    double lastFrameTime_ = 0;
    std::deque<Frame> frames_;
};

}  // namespace
}  // namespace detail
}  // namespace plat

extern "C" __attribute__((visibility("default"))) bool vh_media_open_stream(
    const plat::detail::MediaModuleHost& host, const std::string& path, plat::WindowHandle window,
    uint32_t message, const plat::MediaOptions& options, std::unique_ptr<plat::MediaStream>* out,
    std::string* error) {
    using namespace plat::detail;
    if (host.version != kMediaModuleVersion || !host.now || !host.createAudioDevice || !host.postMessage) {
        if (error) *error = "the movie decoder library does not match the program";
        return false;
    }
    av_log_set_level(AV_LOG_QUIET);
    auto stream = std::make_unique<FfmpegStream>(host);
    if (!stream->Open(path, window, message, options, error)) return false;
    *out = std::move(stream);
    return true;
}
