// Short generated movies and tunes for the sample content: MPEG-1 video of
// moving colour bars with an MPEG audio tone in an MPEG program stream, or an
// MP3 tune alone.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <platform/media.h>

#include <cmath>

namespace plat {
namespace {

// Owns everything one WriteMediaFile call allocates, so an early return at any step releases it.
// The two streams are the exception: they belong to the format context and are freed with it. For
// a tune alone, video and videoStream stay null.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Writer() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        if (format) {
            // Freeing the format context does not close its output, so the file is closed first.
            // pb is still null when the failure came before avio_open.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Returns false so that a failing step can report and leave in one statement; with a null error
// the reason is dropped.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Hands one frame to the encoder and writes every packet that is ready. An encoder may hold frames
// back, so a call that yields no packet still succeeds. A null frame tells the encoder that the
// input has ended and brings out what it held.
bool Drain(Writer& w, AVCodecContext* c, AVStream* s, const AVFrame* f) {
    if (avcodec_send_frame(c, f) < 0) return false;
    while (avcodec_receive_packet(c, w.packet) == 0) {
        // Encoders count in samples or frames, while the muxer may have chosen another unit when
        // the header was written. With a 1/90000 stream, frame 1 at 25 frames per second becomes
        // tick 3600.
        av_packet_rescale_ts(w.packet, c->time_base, s->time_base);
        w.packet->stream_index = s->index;
        // This call takes over the packet's data and leaves the packet blank, so the same one can
        // be filled again without an unref.
        if (av_interleaved_write_frame(w.format, w.packet) < 0) return false;
    }
    return true;
}

const AVCodec* SoundEncoder(bool mp3) {
    if (mp3)
        if (const AVCodec* c = avcodec_find_encoder(AV_CODEC_ID_MP3)) return c;
    return avcodec_find_encoder(AV_CODEC_ID_MP2);
}

}  // namespace

bool WriteMediaFile(const std::string& path, const MediaWriteOptions& shape, std::string* error) {
    // This level is global to FFmpeg in the process and stays set after the return.
    av_log_set_level(AV_LOG_QUIET);
    Writer w;
    const char* muxer = shape.video ? "mpeg" : "mp3";
    if (avformat_alloc_output_context2(&w.format, nullptr, muxer, path.c_str()) < 0 || !w.format)
        return Fail(error, std::string("no ") + muxer + " muxer");
    w.packet = av_packet_alloc();
    w.frame = av_frame_alloc();
    if (!w.packet || !w.frame) return Fail(error, "out of memory");

    if (shape.video) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
        if (!codec) return Fail(error, "no MPEG-1 video encoder");
        w.video = avcodec_alloc_context3(codec);
        w.video->width = shape.width;
        w.video->height = shape.height;
        // One tick is one frame, which lets the frame number serve as the timestamp.
        w.video->time_base = AVRational{1, shape.framesPerSecond};
        w.video->framerate = AVRational{shape.framesPerSecond, 1};
        w.video->pix_fmt = AV_PIX_FMT_YUV420P;
        w.video->gop_size = 12;
        w.video->bit_rate = 800000;
        if (avcodec_open2(w.video, codec, nullptr) < 0) return Fail(error, "cannot open the video encoder");
        w.videoStream = avformat_new_stream(w.format, nullptr);
        avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
        w.videoStream->time_base = w.video->time_base;
    }
    const AVCodec* soundCodec = SoundEncoder(!shape.video);
    if (!soundCodec) return Fail(error, "no MPEG audio encoder");
    w.sound = avcodec_alloc_context3(soundCodec);
    w.sound->sample_rate = 44100;
    w.sound->bit_rate = 128000;
    // Takes the first sample format the encoder lists, which is why the fill loop below has to
    // handle float, 32-bit and 16-bit samples, planar or interleaved.
    w.sound->sample_fmt = soundCodec->sample_fmts ? soundCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&w.sound->ch_layout, 2);
    w.sound->time_base = AVRational{1, 44100};
    if (avcodec_open2(w.sound, soundCodec, nullptr) < 0) return Fail(error, "cannot open the audio encoder");
    w.soundStream = avformat_new_stream(w.format, nullptr);
    avcodec_parameters_from_context(w.soundStream->codecpar, w.sound);
    w.soundStream->time_base = w.sound->time_base;

    // The path is first touched here, so a missing or refused encoder leaves an existing file as
    // it was.
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot write " + path);
    if (avformat_write_header(w.format, nullptr) < 0) return Fail(error, "cannot write the header");

    // Both counts are cut to whole units: 2.5 seconds at 25 frames per second gives 110250 samples
    // and 62 frames.
    const int64_t totalSamples = static_cast<int64_t>(shape.seconds * 44100);
    const int64_t totalFrames = shape.video ? static_cast<int64_t>(shape.seconds * shape.framesPerSecond) : 0;
    int64_t samplePos = 0, framePos = 0;
    // Sound is always sent in full chunks, so it may run slightly past the end: 110250 samples
    // take 96 chunks of 1152, or 110592 samples.
    const int chunk = w.sound->frame_size > 0 ? w.sound->frame_size : 1152;
    double phase = 0;
    while (samplePos < totalSamples || framePos < totalFrames) {
        // The stream that is behind in time goes next, sound first on a tie, which keeps the two
        // interleaved. Without video the first test is already true, so the frame rate is never
        // divided by.
        const bool soundNext =
            framePos >= totalFrames ||
            (samplePos < totalSamples && static_cast<double>(samplePos) / 44100.0 <=
                                             static_cast<double>(framePos) / shape.framesPerSecond);
        if (soundNext) {
            // The encoder may still hold a reference to the last buffer, so each turn drops ours
            // and allocates a new one. It also clears the fields left by the other kind of frame.
            av_frame_unref(w.frame);
            w.frame->nb_samples = chunk;
            w.frame->format = w.sound->sample_fmt;
            av_channel_layout_copy(&w.frame->ch_layout, &w.sound->ch_layout);
            w.frame->sample_rate = 44100;
            if (av_frame_get_buffer(w.frame, 0) < 0) return Fail(error, "out of memory");
            const bool planar = av_sample_fmt_is_planar(w.sound->sample_fmt);
            for (int i = 0; i < chunk; ++i) {
                const double t = static_cast<double>(samplePos + i) / 44100.0;
                // The tune repeats from its start: with three notes of 0.5 seconds, t = 1.7 gives
                // 3, which wraps to note 0.
                const size_t note =
                    shape.notes.empty() ? 0 : static_cast<size_t>(t / shape.noteSeconds) % shape.notes.size();
                const double hz = shape.notes.empty() ? 440.0 : shape.notes[note];
                // Adding up the phase keeps the wave continuous when the pitch changes; computing
                // it from t would make it jump, heard as a click.
                phase += 2 * M_PI * hz / 44100.0;
                // Each note rises to full level over its first 50 ms; 25 ms in, the factor is 0.5.
                const double fade = std::min(1.0, std::fmod(t, shape.noteSeconds) * 20.0);
                const double v = 0.3 * fade * std::sin(phase);
                for (int ch = 0; ch < 2; ++ch) {
                    if (w.sound->sample_fmt == AV_SAMPLE_FMT_FLTP ||
                        w.sound->sample_fmt == AV_SAMPLE_FMT_FLT) {
                        float* out = reinterpret_cast<float*>(w.frame->data[planar ? ch : 0]);
                        out[planar ? i : i * 2 + ch] = static_cast<float>(v);
                    } else if (w.sound->sample_fmt == AV_SAMPLE_FMT_S32P ||
                               w.sound->sample_fmt == AV_SAMPLE_FMT_S32) {
                        int32_t* out = reinterpret_cast<int32_t*>(w.frame->data[planar ? ch : 0]);
                        out[planar ? i : i * 2 + ch] = static_cast<int32_t>(v * 2147483647.0);
                    } else {
                        int16_t* out = reinterpret_cast<int16_t*>(w.frame->data[planar ? ch : 0]);
                        out[planar ? i : i * 2 + ch] = static_cast<int16_t>(v * 32767.0);
                    }
                }
            }
            w.frame->pts = samplePos;
            samplePos += chunk;
            if (!Drain(w, w.sound, w.soundStream, w.frame)) return Fail(error, "audio encoding failed");
        } else {
            av_frame_unref(w.frame);
            w.frame->width = shape.width;
            w.frame->height = shape.height;
            w.frame->format = AV_PIX_FMT_YUV420P;
            if (av_frame_get_buffer(w.frame, 0) < 0) return Fail(error, "out of memory");
            // Eight colour bars sliding to the left, a frame counter band at the bottom.
            static const uint8_t kBars[8][3] = {{235, 128, 128}, {210, 16, 146},  {170, 166, 16},
                                                {145, 54, 34},   {106, 202, 222}, {81, 90, 240},
                                                {41, 240, 110},  {16, 128, 128}};
            for (int y = 0; y < shape.height; ++y) {
                for (int x = 0; x < shape.width; ++x) {
                    // At width 320 a bar is 40 pixels wide, so by frame 10 the shift of 40 pixels
                    // has brought bar 1 to the left edge.
                    const int bar = ((x + static_cast<int>(framePos) * 4) * 8 / shape.width) % 8;
                    // The band grows from the left with progress: frame 31 of 62 fills 160 of 320
                    // pixels.
                    const bool band =
                        y > shape.height * 7 / 8 &&
                        x < static_cast<int>(framePos * shape.width / std::max<int64_t>(totalFrames, 1));
                    w.frame->data[0][y * w.frame->linesize[0] + x] = band ? 235 : kBars[bar][0];
                    // Chroma has half the resolution both ways, so each 2x2 block takes the colour
                    // of its top left pixel.
                    if ((x & 1) == 0 && (y & 1) == 0) {
                        w.frame->data[1][(y / 2) * w.frame->linesize[1] + x / 2] = band ? 128 : kBars[bar][1];
                        w.frame->data[2][(y / 2) * w.frame->linesize[2] + x / 2] = band ? 128 : kBars[bar][2];
                    }
                }
            }
            w.frame->pts = framePos++;
            if (!Drain(w, w.video, w.videoStream, w.frame)) return Fail(error, "video encoding failed");
        }
    }
    // Flushes the frames the encoders still hold; this has to come before the trailer, or the end
    // of the movie would be lost.
    if (w.video) Drain(w, w.video, w.videoStream, nullptr);
    Drain(w, w.sound, w.soundStream, nullptr);
    if (av_write_trailer(w.format) < 0) return Fail(error, "cannot finish " + path);
    return true;
}

}  // namespace plat
