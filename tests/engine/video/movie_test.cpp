// Movies over generated MPEG files: their frames, rectangles, volumes, the
// end of a stream posted as the media event, looping, files that cannot play
// and a decoder program that is missing, fails or dies.
#include "engine/video/movie.h"

#include <gtest/gtest.h>
#include <platform/media.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Plays small generated media files through Movie and checks its states, frames and end events.
// The fixture writes those files once for the suite and gives each of its tests a new window,
// whose procedure adds to this global counter because it has no fixture object to reach. A test
// opens a file, sets a rectangle and plays, then pumps the window so that the end event can be
// counted, and calls Update to make the movie act on it. The counter is shared, so it has to be
// zero before each wait.
int g_mediaEvents = 0;
plat::LResult CountingProc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    if (m == kMediaEventMessage) ++g_mediaEvents;
    return plat::DefWindowProc(w, m, wp, lp);
}

class MovieTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("VH_AUDIO", "null", 1);
        setenv("VH_WINDOW", "null", 1);
        // The process id keeps test runs that overlap from writing into, or removing, each other's
        // files.
        dir_ = fs::temp_directory_path() / ("vh_movie_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        plat::MediaWriteOptions shape;
        shape.width = 64;
        shape.height = 48;
        shape.seconds = 0.4;
        std::string error;
        ASSERT_TRUE(plat::WriteMediaFile(Path("short.mpeg"), shape, &error)) << error;
        shape.video = false;
        shape.seconds = 0.5;
        ASSERT_TRUE(plat::WriteMediaFile(Path("tune.mp3"), shape, &error)) << error;
        // The file exists and has a movie's extension but no media in it. The temporary stream
        // closes at the end of the statement, so the text is on disk before a test opens it.
        std::ofstream(Path("broken.mpeg"), std::ios::binary) << "not a movie at all";
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static std::string Path(const char* name) { return (dir_ / name).string(); }

    void SetUp() override {
        plat::WindowDesc desc;
        desc.proc = CountingProc;
        window_ = plat::CreateAppWindow(desc);
        ASSERT_NE(window_, nullptr);
        g_mediaEvents = 0;
    }
    // Runs after the test body, so a Movie local to the test is destroyed while its window still
    // exists.
    void TearDown() override { plat::DestroyAppWindow(window_); }

    // Pumps the window until a media event arrived or `seconds` passed.
    bool WaitForMediaEvent(double seconds) {
        // A pass sleeps 5 ms, so 200 passes make about a second: 5.0 gives 1000 passes and 0.005
        // gives exactly one. Time spent dispatching is not counted, so the real wait can be
        // longer.
        for (int i = 0; i < seconds * 200 && g_mediaEvents == 0; ++i) {
            plat::Message m;
            while (plat::PeekMessage(&m)) plat::DispatchMessage(m);
            if (g_mediaEvents == 0) plat::SleepMs(5);
        }
        return g_mediaEvents > 0;
    }

    // Takes the frames of a playing stream until its media event (or 5 s)
    // and counts them; `coloured` tells whether any frame showed colour.
    int PlayToTheEnd(plat::MediaStream* stream, bool* coloured) {
        std::vector<uint8_t> bgra;
        int frames = 0, w = 0, h = 0;
        // The frame is taken before the window is pumped, one 5 ms pass at a time, which makes
        // 1000 passes the 5 s limit.
        for (int i = 0; i < 1000 && g_mediaEvents == 0; ++i) {
            if (stream->TakeVideoFrame(&bgra, &w, &h)) {
                ++frames;
                EXPECT_EQ(w, stream->VideoWidth());
                EXPECT_EQ(h, stream->VideoHeight());
                EXPECT_EQ(bgra.size(), static_cast<size_t>(w) * h * 4);
                // Looks at bytes 0 and 2 of each four-byte pixel, blue and red. The flag is only
                // ever raised, so the caller must start it at false.
                for (size_t t = 0; t + 2 < bgra.size(); t += 4)
                    *coloured = *coloured || bgra[t] > 64 || bgra[t + 2] > 64;
            }
            WaitForMediaEvent(0.005);
        }
        return frames;
    }

    static fs::path dir_;
    plat::WindowHandle window_ = nullptr;
};
fs::path MovieTest::dir_;

}  // namespace

TEST_F(MovieTest, APlayedMovieEndsWithTheMediaEventAndIsStopped) {
    Movie movie(window_);
    ASSERT_EQ(movie.Open(Path("short.mpeg").c_str()), 1);
    EXPECT_EQ(movie.Player()->AudioOnly(), 0);
    // In these tests state 1 is stopped, 2 paused and 3 playing.
    EXPECT_EQ(movie.GetState(), 1);
    ASSERT_EQ(movie.SetVideoRect(0, 0, 640, 480), 1);
    ASSERT_EQ(movie.Play(1), 1);
    EXPECT_EQ(movie.GetState(), 3);
    ASSERT_TRUE(WaitForMediaEvent(5.0));
    // Dispatching the window message did not use up the event itself: Update takes it, returns 1
    // and stops the movie, and a second call finds nothing.
    EXPECT_EQ(movie.Update(), 1);
    EXPECT_EQ(movie.GetState(), 1) << "played once: stopped at its end";
    EXPECT_EQ(movie.Update(), 0) << "no event is left";
}

TEST_F(MovieTest, APlayingMovieHandsOutItsFrames) {
    Movie movie(window_);
    ASSERT_EQ(movie.Open(Path("short.mpeg").c_str()), 1);
    plat::MediaStream* stream = movie.Player()->Stream();
    EXPECT_EQ(stream->VideoWidth(), 64);
    EXPECT_EQ(stream->VideoHeight(), 48);
    ASSERT_EQ(movie.SetVideoRect(0, 0, 64, 48), 1);
    ASSERT_EQ(movie.Play(1), 1);
    bool coloured = false;
    const int frames = PlayToTheEnd(stream, &coloured);
    // 0.4 s at 25 frames a second is 10 frames; the low bound leaves room for frames the polling
    // does not get to take.
    EXPECT_GE(frames, 3) << "a 0.4 s movie at 25 frames a second";
    EXPECT_TRUE(coloured) << "the bars are drawn";
    EXPECT_EQ(g_mediaEvents, 1) << "and it ended";
}

TEST_F(MovieTest, ADecoderThatIsMissingFailsOrDiesEndsTheMovie) {
    // Passes the real decoder's first bytes on, then goes, as a crash would.
    const std::string dying = Path("dying_decoder");
    // The script quotes the decoder's path and forwards its arguments unchanged, while head closes
    // the pipe after 30000 bytes.
    std::ofstream(dying) << "#!/bin/sh\n'" << VH_MOVIE_DECODER << "' \"$@\" | head -c 30000\n";
    fs::permissions(dying, fs::perms::owner_all);
    const struct {
        std::string decoder;
        bool opens;
    } cases[] = {{Path("no_such_decoder"), false}, {"/bin/false", false}, {dying, true}};
    for (const auto& c : cases) {
        plat::SetMovieDecoderProgram(c.decoder);
        g_mediaEvents = 0;
        Movie movie(window_);
        if (!c.opens) {
            std::string error;
            // Opening the stream directly gives the error text, which must name the decoder;
            // Movie::Open reports just 0.
            EXPECT_EQ(plat::OpenMediaStream(Path("short.mpeg"), nullptr, 0, {}, &error), nullptr);
            EXPECT_NE(error.find(c.decoder), std::string::npos) << error;
            EXPECT_EQ(movie.Open(Path("short.mpeg").c_str()), 0) << c.decoder;
            continue;
        }
        ASSERT_EQ(movie.Open(Path("short.mpeg").c_str()), 1);
        ASSERT_EQ(movie.SetVideoRect(0, 0, 64, 48), 1);
        ASSERT_EQ(movie.Play(1), 1);
        bool coloured = false;
        const int frames = PlayToTheEnd(movie.Player()->Stream(), &coloured);
        EXPECT_GE(frames, 1) << "what it sent is shown";
        // At four bytes a pixel a frame takes 64 * 48 * 4 = 12288 bytes, so two take 24576 and a
        // third would need 36864.
        EXPECT_LE(frames, 2) << "and no more: 30000 bytes hold two frames of 64 by 48";
        EXPECT_EQ(g_mediaEvents, 1) << "and the movie ends where its decoder did";
        EXPECT_EQ(movie.Update(), 1);
        EXPECT_EQ(movie.GetState(), 1);
    }
    plat::SetMovieDecoderProgram("");
}

TEST_F(MovieTest, ALoopingStreamRewindsAtItsEndAndKeepsRunning) {
    // Music through the sound file reader, a movie through the decoder program.
    const struct {
        const char* name;
        int audioOnly;
    } cases[] = {{"tune.mp3", 1}, {"short.mpeg", 0}};
    for (const auto& [name, audioOnly] : cases) {
        g_mediaEvents = 0;
        Movie stream(window_);
        ASSERT_EQ(stream.Open(Path(name).c_str()), 1) << name;
        EXPECT_EQ(stream.Player()->AudioOnly(), audioOnly) << name;
        ASSERT_EQ(stream.SetVideoRect(0, 0, 800, 600), 1);
        ASSERT_EQ(stream.Play(2), 1);
        ASSERT_TRUE(WaitForMediaEvent(5.0)) << name;
        stream.Update();
        EXPECT_EQ(stream.GetState(), 3) << name;
        // Both files last longer than 0.3 s (0.5 and 0.4), so a stream still standing at its end
        // would fail this.
        EXPECT_LT(stream.Player()->Stream()->Position(), 0.3) << name << " is back at the start";
        // Without this reset the next wait would return at once on the first end's count.
        g_mediaEvents = 0;
        ASSERT_TRUE(WaitForMediaEvent(5.0)) << name << " plays to its end again";
    }
}

TEST_F(MovieTest, RectanglesGatePlaying) {
    Movie movie(window_);
    ASSERT_EQ(movie.Open(Path("short.mpeg").c_str()), 1);
    EXPECT_EQ(movie.Play(1), 0) << "no rectangle yet";
    // The right edge, 5, lies left of the left edge, 10, so the rectangle is refused.
    EXPECT_EQ(movie.SetVideoRect(10, 0, 5, 100), 0);
    EXPECT_EQ(movie.SetVideoRect(0, 0, 0, 0), 1) << "equal edges are accepted";
    EXPECT_EQ(movie.Play(1), 0) << "but an empty rectangle does not play";
    EXPECT_EQ(movie.GetState(), 1);
    Movie music(window_);
    ASSERT_EQ(music.Open(Path("tune.mp3").c_str()), 1);
    EXPECT_EQ(music.Play(2), 0) << "music needs a rectangle too";
}

TEST_F(MovieTest, VolumeIsClampedAndSentInHundredthsOfADecibel) {
    Movie movie(window_);
    ASSERT_EQ(movie.Open(Path("short.mpeg").c_str()), 1);
    const struct {
        float level, stored;
        // The level is clamped first, then sent as (level - 1) * 10000: 0.25 gives -7500, and -0.2
        // becomes 0 and gives -10000.
        int sent;
    } cases[] = {{1.5f, 1.0f, 0}, {-0.2f, 0.0f, -10000}, {0.25f, 0.25f, -7500}, {0.5f, 0.5f, -5000}};
    for (const auto& c : cases) {
        movie.SetVolume(c.level);
        EXPECT_FLOAT_EQ(movie.Volume(), c.stored) << c.level;
        EXPECT_EQ(movie.Player()->VolumeLevel(), c.sent) << c.level;
    }
}

TEST_F(MovieTest, PauseAndStopOnAStoppedPlayerChangeNothing) {
    Movie movie(window_);
    ASSERT_EQ(movie.Open(Path("short.mpeg").c_str()), 1);
    EXPECT_EQ(movie.Player()->Pause(), 1);
    EXPECT_EQ(movie.Stop(), 1);
    EXPECT_EQ(movie.GetState(), 1);
    // Play returns 0 without a rectangle that has an area, so one is set before the paused state
    // can be reached.
    movie.SetVideoRect(0, 0, 64, 48);
    ASSERT_EQ(movie.Play(1), 1);
    EXPECT_EQ(movie.Player()->Pause(), 1);
    EXPECT_EQ(movie.GetState(), 2);
    EXPECT_EQ(movie.Stop(), 1);
    EXPECT_EQ(movie.GetState(), 1);
}

TEST_F(MovieTest, MissingAndBrokenFilesFailCleanly) {
    for (const std::string& path : {Path("missing.mpeg"), Path("broken.mpeg"), std::string()}) {
        Movie movie(window_);
        EXPECT_EQ(movie.Open(path.c_str()), 0) << path;
        // With a rectangle in place, the refusal to play comes from the failed open alone.
        movie.SetVideoRect(0, 0, 10, 10);
        EXPECT_EQ(movie.Play(1), 0);
        EXPECT_EQ(movie.Update(), 0);
        EXPECT_EQ(movie.GetState(), 1);
        movie.SetVolume(0.5f);
        EXPECT_FLOAT_EQ(movie.Volume(), 0.5f) << "the level is kept all the same";
    }
}

TEST(MovieNullMedia, TheNullBackendPlaysNothing) {
    setenv("VH_MEDIA", "null", 1);
    std::string error;
    EXPECT_EQ(plat::OpenMediaStream("whatever.mpeg", nullptr, 0, plat::MediaOptions{}, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The environment belongs to the whole process, so the setting is removed before other tests
    // open media.
    unsetenv("VH_MEDIA");
}
