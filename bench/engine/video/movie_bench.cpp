// movie_bench [FILE] [PASSES] [ROUNDS]: decodes a movie (the sample's opening
// movie by default) into a texture of the render device through the movie
// player, and the same file with FFmpeg's own decoder alone, PASSES times
// each (default 20) split into ROUNDS rounds (default 5) that alternate which
// side goes first. Prints the median and range of each side's frames decoded
// per second and of the ratio player / FFmpeg taken round by round. Run with
// SDL_VIDEODRIVER=offscreen when there is no display.
//
// The player runs as the client runs it, its stream reading the decoder
// program ahead on its own thread against the process clock; here that clock is the benchmark's own,
// stepped to make each next frame due as soon as the last one is uploaded, so
// the player goes as fast as its decoding and uploading allow.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <platform/sys.h>
#include <platform/window.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/spread.h"
#include "engine/core/engine_root.h"
#include "engine/video/movie.h"

namespace {

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

plat::LResult Proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// The process clock in microseconds, moved only by the benchmark; the
// stream's thread reads it.
class SteppedClock : public plat::ClockSource {
  public:
    static constexpr int64_t kTicksPerSecond = 1'000'000;
    bool Counter(int64_t* ticks) override {
        *ticks = now_.load(std::memory_order_acquire);
        return true;
    }
    bool Frequency(int64_t* ticksPerSecond) override {
        *ticksPerSecond = kTicksPerSecond;
        return true;
    }
    int64_t Now() const { return now_.load(std::memory_order_acquire); }
    void Set(int64_t ticks) { now_.store(ticks, std::memory_order_release); }

  private:
    std::atomic<int64_t> now_{kTicksPerSecond};
};

// Seconds between the video frames of `path`, 0 when it cannot be read.
double FramePeriod(const char* path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return 0;
    double period = 0;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVRational rate = index >= 0 ? format->streams[index]->avg_frame_rate : AVRational{0, 1};
        if (rate.num > 0 && rate.den > 0) period = av_q2d(av_inv_q(rate));
    }
    avformat_close_input(&format);
    return period;
}

// Frames through the player into the device texture, all passes together;
// -1 when the file does not open or the player stops short of the end.
int DecodeToTextures(const char* path, int passes, plat::WindowHandle window, uint32_t device) {
    const double period = FramePeriod(path);
    if (period <= 0) return -1;
    SteppedClock clock;
    plat::SetClockSource(&clock);
    int frames = 0;
    for (int pass = 0; pass < passes && frames >= 0; ++pass) {
        Q2WVideoDDK player(window);
        plat::MediaOptions options;
        options.sound = false;
        if (!player.OpenWith(path, options)) {
            frames = -1;
            break;
        }
        player.SetVideoRect(0, 0, 640, 480);
        const int64_t start = clock.Now();
        player.Play(1);
        int w = 0, h = 0, rect[4];
        // Halfway into frame k only frame k is due; the end comes when the
        // clock passes the last frame.
        for (int k = 0; player.GetState() == 3; ++k) {
            clock.Set(start + std::llround((k + 0.5) * period * SteppedClock::kTicksPerSecond));
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (player.FramesUploaded() <= k) {
                player.RefreshTexture(device, &w, &h, rect);
                if (player.FramesUploaded() > k) break;
                player.Update();
                if (player.GetState() != 3) break;
                if (std::chrono::steady_clock::now() > giveUp) {
                    std::fprintf(stderr, "movie_bench: the player stalled at frame %d\n", k);
                    plat::SetClockSource(nullptr);
                    return -1;
                }
                std::this_thread::yield();
            }
        }
        frames += player.FramesUploaded();
    }
    plat::SetClockSource(nullptr);
    return frames;
}

// Frames decoded by FFmpeg alone (no conversion, no upload).
int DecodeWithFfmpeg(const char* path, int passes) {
    int frames = 0;
    for (int pass = 0; pass < passes; ++pass) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return -1;
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(c, format->streams[index]->codecpar);
        avcodec_open2(c, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool more = true;
        while (more) {
            more = av_read_frame(format, packet) >= 0;
            if (more && packet->stream_index != index) {
                av_packet_unref(packet);
                continue;
            }
            avcodec_send_packet(c, more ? packet : nullptr);
            while (avcodec_receive_frame(c, frame) == 0) ++frames;
            if (more) av_packet_unref(packet);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&c);
        avformat_close_input(&format);
    }
    return frames;
}

using bench::Spread;
using bench::SpreadOf;

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(VH_GAME_DIR) + "/Data/Media/opening.mpeg";
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    setenv("VH_AUDIO", "null", 0);
    plat::WindowDesc desc;
    desc.title = "movie_bench";
    desc.proc = Proc;
    desc.width = 640;
    desc.height = 480;
    desc.visible = false;
    plat::WindowHandle window = plat::CreateAppWindow(desc);
    if (!window) {
        std::fprintf(stderr, "movie_bench: no window\n");
        return 1;
    }
    const uint32_t rootHandle = CreateEngineRoot(window, 0, 0, 640, 480, 32, 0, 1, 1, RootObjectHooks{});
    EngineRoot* root = LookupEngineRoot(rootHandle);
    if (!root) {
        std::fprintf(stderr, "movie_bench: no engine root\n");
        return 1;
    }
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const int perRound = std::max(1, passes / rounds);
    std::vector<double> oursRates, theirsRates, ratios;
    for (int round = 0; round < rounds; ++round) {
        double oursRate = 0, theirsRate = 0;
        auto runOurs = [&] {
            const double t0 = Seconds();
            const int frames = DecodeToTextures(path.c_str(), perRound, window, root->Device());
            oursRate = frames > 0 ? frames / (Seconds() - t0) : 0;
        };
        auto runTheirs = [&] {
            const double t0 = Seconds();
            const int frames = DecodeWithFfmpeg(path.c_str(), perRound);
            theirsRate = frames > 0 ? frames / (Seconds() - t0) : 0;
        };
        if (round % 2 == 0) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        if (oursRate <= 0 || theirsRate <= 0) {
            std::fprintf(stderr, "movie_bench: %s cannot be decoded\n", path.c_str());
            return 1;
        }
        oursRates.push_back(oursRate);
        theirsRates.push_back(theirsRate);
        ratios.push_back(oursRate / theirsRate);
    }
    const Spread ours = SpreadOf(oursRates), theirs = SpreadOf(theirsRates), ratio = SpreadOf(ratios);
    std::printf("%s, %d rounds of %d passes, alternating which side goes first\n", path.c_str(), rounds,
                perRound);
    std::printf("movie player into textures: median %.1f frames/s (%.1f .. %.1f)\n", ours.median, ours.low,
                ours.high);
    std::printf("FFmpeg decode alone:        median %.1f frames/s (%.1f .. %.1f)\n", theirs.median,
                theirs.low, theirs.high);
    std::printf("ratio player / FFmpeg, round by round: median %.2f (%.2f .. %.2f)\n", ratio.median,
                ratio.low, ratio.high);
    DestroyEngineRoot(rootHandle);
    plat::DestroyAppWindow(window);
    return 0;
}
