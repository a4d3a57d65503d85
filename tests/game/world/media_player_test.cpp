// The media player's movie and music on the engine's devices over the null
// graphics system: the movie decoders never load into the client, and a
// program whose decoder is missing logs why and carries on.
#include "game/world/media_player.h"

#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <platform/media.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/app/engine_devices.h"
#include "engine/core/engine_root.h"
#include "engine/render/device_resources.h"

namespace fs = std::filesystem;

namespace {

std::string g_log;
void KeepLog(const char* text) {
    g_log += text;
}

// The world's side of the player: folders, screen and the movie state it enters.
class WorldMedia final : public MediaHost {
  public:
    explicit WorldMedia(std::string folder) : folder_(std::move(folder)) {}
    const char* MusicFolder() const override { return folder_.c_str(); }
    const char* MovieFolder() const override { return folder_.c_str(); }
    int ScreenWidth() const override { return 640; }
    int ScreenHeight() const override { return 480; }
    float MusicVolume() const override { return 0.5f; }
    const char* SoundName(int) const override { return nullptr; }
    void EnterMovieState() override { ++movieStates; }

    int movieStates = 0;

  private:
    std::string folder_;
};

// This process's decoder children, zombies included: their state letters
// (the kernel keeps the first 15 letters of a program's name).
std::string DecoderChildren() {
    // One letter per matching child, in no fixed order: the string's size is the number of
    // children, and an empty string means none.
    std::string states;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Many entries of /proc are not processes, and a process may end between the listing and
        // the read; an entry that gives no line is skipped.
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...
        const size_t close = line.rfind(')');
        // The fields are read from the last parenthesis on, because a program's name may hold
        // spaces or parentheses itself. A line such as "812 (vh_movie_decode) S 800" leaves " S
        // 800", read as state S and parent 800.
        if (close == std::string::npos || line.find("(vh_movie_decode") == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        // Decoders started by other test processes on the machine have another parent and are not
        // counted.
        if (parent == static_cast<long>(getpid())) states += state;
    }
    return states;
}

class MediaPlayerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("VH_AUDIO", "null", 1);
        // The process number keeps test processes that run at the same time out of each other's
        // folder, which TearDownTestSuite deletes whole.
        dir_ = fs::temp_directory_path() / ("vh_media_player_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        plat::MediaWriteOptions shape;
        shape.width = 64;
        shape.height = 48;
        shape.seconds = 0.4;
        std::string error;
        ASSERT_TRUE(plat::WriteMediaFile((dir_ / "opening.mpeg").string(), shape, &error)) << error;
        shape.video = false;
        ASSERT_TRUE(plat::WriteMediaFile((dir_ / "menu.mp3").string(), shape, &error)) << error;
    }
    static void TearDownTestSuite() {
        fs::remove_all(dir_);
        unsetenv("VH_AUDIO");
    }

    void SetUp() override {
        // The null system has to be the override before the root is created, and the devices are
        // built on that root. The override is a bare pointer, so system_ must live until TearDown
        // clears it.
        system_ = gfx::MakeNullSystem(gfx::NullSystemConfig{});
        gfx::SetSystemOverride(system_.get());
        handle_ = CreateEngineRoot(nullptr, 0, 0, 640, 480, 32, 0, 1, 1, RootObjectHooks{});
        ASSERT_NE(LookupEngineRoot(handle_), nullptr);
        devices_ = std::make_unique<EngineDevices>(*LookupEngineRoot(handle_));
        player_.Init(devices_.get(), &world_);
        // Cleared after the set-up, so a case's log holds only what is written from here on.
        g_log.clear();
        plat::SetDebugOutputSink(KeepLog);
    }
    void TearDown() override {
        // Taken apart in reverse: the player stops while the devices it was given still exist, and
        // the devices go before the root they were built on.
        plat::SetDebugOutputSink(nullptr);
        player_.StopMovie();
        player_.StopMusic();
        devices_.reset();
        DestroyEngineRoot(handle_);
        gfx::SetSystemOverride(nullptr);
        plat::SetMovieDecoderProgram("");
    }

    // Filled in SetUpTestSuite, before gtest constructs the first fixture object, so the
    // initializer of world_ can already read it.
    static fs::path dir_;
    WorldMedia world_{dir_.string() + "/"};
    std::unique_ptr<gfx::System> system_;
    uint32_t handle_ = 0;
    std::unique_ptr<EngineDevices> devices_;
    MediaPlayer player_;
};
fs::path MediaPlayerTest::dir_;

}  // namespace

TEST_F(MediaPlayerTest, AMovieIsDecodedByAProgramThatEndsWithIt) {
    ASSERT_EQ(player_.PlayMusic("menu.mp3", 2), 1);
    EXPECT_TRUE(player_.HasMusic());
    EXPECT_EQ(DecoderChildren(), "") << "music plays without the decoder";

    ASSERT_EQ(player_.PlayMovie("opening.mpeg", 1), 1) << g_log;
    EXPECT_TRUE(player_.IsMoviePlaying());
    EXPECT_EQ(world_.movieStates, 1);
    // One letter means exactly one decoder, whether it is running or sleeping at that moment.
    EXPECT_EQ(DecoderChildren().size(), 1u);

    player_.StopMovie();
    EXPECT_EQ(DecoderChildren(), "") << "stopped and waited for: not even a zombie is left";
    ASSERT_EQ(player_.PlayMovie("opening.mpeg", 1), 1) << "and a new one comes for the next movie";
    EXPECT_EQ(DecoderChildren().size(), 1u);
}

TEST_F(MediaPlayerTest, AMissingDecoderIsLoggedAndTheMenuMusicStillPlays) {
    // The path lies in the test's own folder, where nothing of that name is written, so the start
    // must fail.
    plat::SetMovieDecoderProgram((dir_ / "no_such_decoder").string());
    EXPECT_EQ(player_.PlayMovie("opening.mpeg", 1), 0);
    EXPECT_FALSE(player_.IsMoviePlaying());
    EXPECT_EQ(world_.movieStates, 0) << "the world goes on without the movie state";
    EXPECT_NE(g_log.find("cannot be started"), std::string::npos) << g_log;
    EXPECT_NE(g_log.find("no_such_decoder"), std::string::npos) << g_log;

    EXPECT_EQ(player_.PlayMusic("menu.mp3", 2), 1);
    EXPECT_TRUE(player_.HasMusic());
}
