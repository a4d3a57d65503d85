// The media player's movie and music on the engine's devices over the null
// graphics system: the movie decoders are loaded only while a movie lives, and
// a program whose decoder library is missing logs why and carries on.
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

#if defined(__SANITIZE_ADDRESS__)
#define VH_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_LEAK_CHECKED 1
#endif
#endif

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

// True while the movie decoder library is mapped into this process.
bool DecoderLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libvh_media_ffmpeg.so") != std::string::npos;
}

class MediaPlayerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("VH_AUDIO", "null", 1);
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
        system_ = gfx::MakeNullSystem(gfx::NullSystemConfig{});
        gfx::SetSystemOverride(system_.get());
        handle_ = CreateEngineRoot(nullptr, 0, 0, 640, 480, 32, 0, 1, 1, RootObjectHooks{});
        ASSERT_NE(LookupEngineRoot(handle_), nullptr);
        devices_ = std::make_unique<EngineDevices>(*LookupEngineRoot(handle_));
        player_.Init(devices_.get(), &world_);
        g_log.clear();
        plat::SetDebugOutputSink(KeepLog);
    }
    void TearDown() override {
        plat::SetDebugOutputSink(nullptr);
        player_.StopMovie();
        player_.StopMusic();
        devices_.reset();
        DestroyEngineRoot(handle_);
        gfx::SetSystemOverride(nullptr);
        unsetenv("VH_MEDIA_LIBRARY");
    }

    static fs::path dir_;
    WorldMedia world_{dir_.string() + "/"};
    std::unique_ptr<gfx::System> system_;
    uint32_t handle_ = 0;
    std::unique_ptr<EngineDevices> devices_;
    MediaPlayer player_;
};
fs::path MediaPlayerTest::dir_;

}  // namespace

TEST_F(MediaPlayerTest, TheMovieDecodersAreLoadedOnlyWhileAMovieLives) {
    EXPECT_FALSE(DecoderLoaded()) << "nothing has played yet";
    ASSERT_EQ(player_.PlayMusic("menu.mp3", 2), 1);
    EXPECT_TRUE(player_.HasMusic());
    EXPECT_FALSE(DecoderLoaded()) << "music plays without the movie decoders";

    ASSERT_EQ(player_.PlayMovie("opening.mpeg", 1), 1) << g_log;
    EXPECT_TRUE(player_.IsMoviePlaying());
    EXPECT_EQ(world_.movieStates, 1);
    EXPECT_TRUE(DecoderLoaded());

    player_.StopMovie();
#if !VH_LEAK_CHECKED  // the leak-checked build keeps every loaded library mapped
    EXPECT_FALSE(DecoderLoaded()) << "the last movie gone, its decoders go too";
#endif
    ASSERT_EQ(player_.PlayMovie("opening.mpeg", 1), 1) << "and come back for the next one";
    EXPECT_TRUE(DecoderLoaded());
}

TEST_F(MediaPlayerTest, AMissingDecoderLibraryIsLoggedAndTheMenuMusicStillPlays) {
    setenv("VH_MEDIA_LIBRARY", (dir_ / "no_such_decoders.so").c_str(), 1);
    EXPECT_EQ(player_.PlayMovie("opening.mpeg", 1), 0);
    EXPECT_FALSE(player_.IsMoviePlaying());
    EXPECT_EQ(world_.movieStates, 0) << "the world goes on without the movie state";
    EXPECT_NE(g_log.find("the movie decoder library cannot be loaded"), std::string::npos) << g_log;
    EXPECT_NE(g_log.find("no_such_decoders.so"), std::string::npos) << g_log;

    // A library that is not the decoders is refused the same way.
    g_log.clear();
    setenv("VH_MEDIA_LIBRARY", "libc.so.6", 1);
    EXPECT_EQ(player_.PlayMovie("opening.mpeg", 1), 0);
    EXPECT_NE(g_log.find("not the movie decoder library"), std::string::npos) << g_log;

    EXPECT_EQ(player_.PlayMusic("menu.mp3", 2), 1);
    EXPECT_TRUE(player_.HasMusic());
}
