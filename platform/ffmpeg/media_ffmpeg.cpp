// The movie decoder program: opens one movie or music file on FFmpeg and
// streams its frames, converted to BGRA, and its sound, as 16-bit samples,
// to the client over standard output (media_wire.h). It decodes as far ahead
// as the client reads: a full socket holds it. Run by the client, which
// keeps the clock, plays the sound and shows the frames.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/media_wire.h"

namespace plat::detail {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Rounds to the nearest microsecond: 1/30 of a second becomes 33333.
int64_t Micros(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * 1e6));
}

// Writes whole records; false once the client is gone.
class Channel {
  public:
    // Borrows the descriptor and never closes it.
    explicit Channel(int fd) : fd_(fd) {}
    bool Send(const WireWriter& record) { return Send(record.Data().data(), record.Data().size()); }
    // A write may take part of the data, so it goes on from where the last one stopped. It blocks
    // while the socket is full, which is what holds the decoder to the client's pace.
    bool Send(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
};

// Owns all the FFmpeg objects of one file and borrows the channel. Open must succeed before
// SendHeader, Rewind or ReadAndSend is called, since these use `format_` and the packet without
// checking.
class FfmpegDecoder {
  public:
    FfmpegDecoder(Channel* out) : out_(out) {}
    // Each of these calls accepts null, so this also cleans up after an Open that failed halfway.
    ~FfmpegDecoder() {
        sws_freeContext(sws_);
        swr_free(&swr_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&video_);
        avcodec_free_context(&sound_);
        avformat_close_input(&format_);
    }

    bool Open(const std::string& path, bool withSound, std::string* error) {
        int r = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
        if (r < 0) return Fail(error, "cannot open: " + AvError(r));
        r = avformat_find_stream_info(format_, nullptr);
        if (r < 0) return Fail(error, "no stream information: " + AvError(r));
        // A stream that cannot be opened leaves its index at -1 and its context null; one usable
        // stream of the two is enough to go on.
        videoIndex_ = OpenDecoder(AVMEDIA_TYPE_VIDEO, &video_);
        if (withSound) soundIndex_ = OpenDecoder(AVMEDIA_TYPE_AUDIO, &sound_);
        if (videoIndex_ < 0 && soundIndex_ < 0)
            return Fail(error, "neither video nor sound that can be decoded");
        // The client works out the length of each frame from the header's size, so a size outside
        // its limits is refused before the header goes out.
        if (video_ && (video_->width <= 0 || video_->height <= 0 || video_->width > kWireMaxSide ||
                       video_->height > kWireMaxSide)) {
            return Fail(error, "video size out of range");
        }
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) return Fail(error, "out of memory");
        return true;
    }

    // The rewind flag tells whether the input can seek. An unknown duration, which FFmpeg gives as
    // a negative number, is sent as 0, and so is the frame time of a file without video.
    bool SendHeader() {
        WireWriter w;
        w.U8(kWireHeader);
        w.U8(video_ ? 1 : 0);
        w.U8(sound_ ? 1 : 0);
        w.U8(format_->pb && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0 ? 1 : 0);
        w.I32(video_ ? video_->width : 0);
        w.I32(video_ ? video_->height : 0);
        w.I64(format_->duration > 0 ? Micros(static_cast<double>(format_->duration) / AV_TIME_BASE) : 0);
        w.I64(Micros(FrameSeconds()));
        return out_->Send(w);
    }

    // Flushing discards frames held from the old position and lets a decoder that was drained at
    // the end of the file take packets again.
    void Rewind() {
        av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BACKWARD);
        if (video_) avcodec_flush_buffers(video_);
        if (sound_) avcodec_flush_buffers(sound_);
    }

    // Reads one packet and sends what it decodes. `more` turns false at the
    // end of the file; false when the client is gone.
    bool ReadAndSend(bool* more) {
        const int r = av_read_frame(format_, packet_);
        AVPacket* send = r < 0 ? nullptr : packet_;  // a null packet drains the decoders
        bool sent = true;
        // A packet goes to the decoder of its own stream, and packets of other streams are
        // skipped; the null packet goes to both, so each gives up its last frames.
        for (auto [codec, index] : {std::pair{video_, videoIndex_}, std::pair{sound_, soundIndex_}}) {
            if (!codec || (send && send->stream_index != index)) continue;
            // A damaged packet is skipped and playback goes on with the next one.
            if (avcodec_send_packet(codec, send) < 0 && send) continue;
            // One packet can give no frame or several. Reading until the decoder has no more
            // leaves it ready to accept the next packet.
            while (avcodec_receive_frame(codec, frame_) == 0) {
                // Once a send has failed the remaining frames are still taken and released, but
                // not sent.
                if (sent) sent = codec == video_ ? SendVideo(frame_) : SendSound(frame_);
                av_frame_unref(frame_);
            }
        }
        if (send) av_packet_unref(packet_);
        *more = r >= 0;
        return sent;
    }

  private:
    static bool Fail(std::string* error, const std::string& why) {
        if (error) *error = why;
        return false;
    }

    // Returns the stream's index and hands the opened context to `out`, or returns -1 and leaves
    // `out` as it was.
    int OpenDecoder(AVMediaType type, AVCodecContext** out) {
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format_, type, -1, -1, &codec, 0);
        if (index < 0 || !codec) return -1;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (!c || avcodec_parameters_to_context(c, format_->streams[index]->codecpar) < 0 ||
            avcodec_open2(c, codec, nullptr) < 0) {
            // Accepts a null context, so one branch serves the failed allocation and the two later
            // failures.
            avcodec_free_context(&c);
            return -1;
        }
        *out = c;
        return index;
    }

    // Seconds per frame, the inverse of the average rate: 25/1 gives 0.04, 30000/1001 about
    // 0.03337. An unknown rate counts as 25 frames a second.
    double FrameSeconds() const {
        if (videoIndex_ < 0) return 0.0;
        const AVRational rate = format_->streams[videoIndex_]->avg_frame_rate;
        return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    }

    // Seconds from the start of the stream. With a time base of 1/90000, a start of 3600 and a
    // timestamp of 183600, the result is 2.04 - 0.04 = 2.0. Frames without a timestamp, or from
    // before the start, get 0.
    double TimeOf(const AVFrame* f, int streamIndex) const {
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts == AV_NOPTS_VALUE) return 0.0;
        const AVStream* s = format_->streams[streamIndex];
        double t = static_cast<double>(pts) * av_q2d(s->time_base);
        if (s->start_time != AV_NOPTS_VALUE) t -= static_cast<double>(s->start_time) * av_q2d(s->time_base);
        return std::max(0.0, t);
    }

    bool SendVideo(const AVFrame* f) {
        // Scales to the size sent in the header even if the stream changes size midway, because
        // the client expects that many bytes per frame. The context is rebuilt only when the
        // frame's size or format changes.
        sws_ = sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                    video_->width, video_->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
        if (!sws_) return true;  // a frame that cannot be converted is left out
        // Four bytes a pixel with no padding between rows: 640x480 takes 1228800 bytes. The buffer
        // is kept from frame to frame.
        bgra_.resize(static_cast<size_t>(video_->width) * video_->height * 4);
        uint8_t* planes[4] = {bgra_.data(), nullptr, nullptr, nullptr};
        int strides[4] = {video_->width * 4, 0, 0, 0};
        sws_scale(sws_, f->data, f->linesize, 0, f->height, planes, strides);
        WireWriter w;
        w.U8(kWireVideo);
        w.I64(Micros(TimeOf(f, videoIndex_)));
        // The pixels go straight from the buffer, not through the writer, which would copy them.
        // Nothing may be sent between the two parts, as they form one record.
        return out_->Send(w) && out_->Send(bgra_.data(), bgra_.size());
    }

    // Sends at most two channels; sound with more is mixed down. A frame that cannot be used is
    // skipped and still returns true, because false means the client is gone.
    bool SendSound(const AVFrame* f) {
        const int channels = std::min(f->ch_layout.nb_channels, 2);
        if (channels <= 0 || f->sample_rate <= 0 || f->sample_rate > kWireMaxRate) return true;
        // Built from the first usable frame, which also fixes the channel count sent from then on.
        // Input and output rates are equal, so just the sample format and the channel layout are
        // converted.
        if (!swr_) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, channels);
            AVChannelLayout inLayout = f->ch_layout;  // the library takes it as writable
            if (swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, f->sample_rate, &inLayout,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
                swr_init(swr_) < 0) {
                // Leaves `swr_` null, so the next frame tries the setup again.
                swr_free(&swr_);
                return true;
            }
            soundChannels_ = channels;
            soundRate_ = f->sample_rate;
        }
        // An upper limit per channel that includes samples the converter still holds; `got` below
        // is the true count.
        const int capacity = swr_get_out_samples(swr_, f->nb_samples);
        if (capacity <= 0 || static_cast<uint32_t>(capacity) > kWireMaxSamples) return true;
        samples_.resize(static_cast<size_t>(capacity) * soundChannels_);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(samples_.data())};
        const int got =
            swr_convert(swr_, planes, capacity, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (got <= 0) return true;
        WireWriter w;
        w.U8(kWireSound);
        w.U8(static_cast<uint8_t>(soundChannels_));
        w.I32(soundRate_);
        w.U32(static_cast<uint32_t>(got));
        // Low byte first whatever the machine's own order: 0x1234 is written as 34 12, and -2,
        // which is 0xFFFE, as FE FF.
        for (size_t i = 0; i < static_cast<size_t>(got) * soundChannels_; ++i) {
            w.U8(static_cast<uint8_t>(samples_[i] & 0xFF));
            w.U8(static_cast<uint8_t>((samples_[i] >> 8) & 0xFF));
        }
        return out_->Send(w);
    }

    Channel* out_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* sound_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    SwrContext* swr_ = nullptr;
    // -1 means the file has no such stream in use; the matching context is then null.
    int videoIndex_ = -1, soundIndex_ = -1;
    int soundChannels_ = 0, soundRate_ = 0;
    std::vector<uint8_t> bgra_;
    std::vector<int16_t> samples_;
};

// Waits for the client's next request: 1 a rewind, 0 none within `waitMs`
// (-1 waits for good), -1 the client is gone.
int NextRequest(int fd, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, waitMs);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return 0;
    // When the client closes its end, poll returns and the read yields 0 bytes, which is how its
    // departure is noticed. A byte other than the rewind request is swallowed and counts as no
    // request.
    uint8_t byte = 0;
    ssize_t n;
    do {
        n = ::read(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    return byte == kWireRewind ? 1 : 0;
}

// Returns the exit code: 1 when the file could not be opened, 0 once the client is gone. Reaching
// the end of the file does not end the loop, as the client may still ask for a rewind.
int Run(const std::string& path, bool withSound, Channel* out, int requests) {
    FfmpegDecoder decoder(out);
    std::string error;
    if (!decoder.Open(path, withSound, &error)) {
        // The client refuses longer texts, so the message is cut to 1024 bytes.
        error.resize(std::min<size_t>(error.size(), kWireMaxText));
        WireWriter w;
        w.U8(kWireFailure);
        w.U32(static_cast<uint32_t>(error.size()));
        w.Bytes(error.data(), error.size());
        out->Send(w);
        return 1;
    }
    if (!decoder.SendHeader()) return 0;
    bool atEnd = false;
    // Looks for a request before every packet, so a rewind is served once the packet in hand has
    // been decoded and sent.
    for (;;) {
        // At the end of the file there is nothing to do but wait for a rewind.
        const int request = NextRequest(requests, atEnd ? -1 : 0);
        if (request < 0) return 0;
        if (request > 0) {
            // The seek comes before the reply and the reply before any new frame, so whatever the
            // client reads ahead of 'W' still belongs to the old position.
            decoder.Rewind();
            atEnd = false;
            WireWriter w;
            w.U8(kWireRewound);
            if (!out->Send(w)) return 0;
            continue;
        }
        // An unknown byte can end the wait without a rewind; going back to waiting keeps 'E' from
        // being sent twice.
        if (atEnd) continue;
        bool more = true;
        if (!decoder.ReadAndSend(&more)) return 0;
        if (!more) {
            atEnd = true;
            WireWriter w;
            w.U8(kWireEnd);
            if (!out->Send(w)) return 0;
        }
    }
}

}  // namespace
}  // namespace plat::detail

// Usage: vh_movie_decoder sound|silent FILE, standard input and output
// joined to the client.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    // Records go to a copy of standard output; anything a library prints
    // there goes to standard error instead of into the records.
    const int records = ::dup(STDOUT_FILENO);
    if (records < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 2;
    av_log_set_level(AV_LOG_QUIET);
    plat::detail::Channel out(records);
    // Any first argument other than "sound" plays without sound.
    return plat::detail::Run(argv[2], std::strcmp(argv[1], "sound") == 0, &out, STDIN_FILENO);
}
