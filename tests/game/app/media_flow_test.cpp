// The opening movie, music, sounds and the slide show in the whole
// application, in this process on the null window backend with the build's
// sample content (scripts/make-sample.sh).
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <platform/window.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/audio/sound_device.h"
#include "engine/audio/sound_emitter.h"
#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/core/root_hooks.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "engine/video/movie_handle.h"
#include "game/app/game_app.h"
#include "game/world/game_world.h"
#include "game/world/media_player.h"
#include "game/world/slide_show.h"

namespace fs = std::filesystem;

namespace {

// Runs the whole application in the test's own process on null window and audio backends, and
// checks the movie, the menu music, the sound slots and the slide show. SetUp lays out a temporary
// game folder, makes its bin the current directory and creates the application. The tests then
// move time on themselves: Turn handles waiting messages and runs one frame step, and TurnUntil
// repeats that until a condition holds. Some slide show tests call the show's own Update instead,
// so the number of steps is exact. TearDown closes the window and destroys the application before
// it restores the directory and environment.
class MediaFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(VH_GAME_DIR) / "Data" / "Media" / "opening.mpeg"))
            << "run scripts/make-sample.sh first";
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder.
        game_ = fs::temp_directory_path() / ("vh_media_" + std::to_string(::getpid()));
        fs::create_directories(game_ / "bin");
        // A link, not a copy: remove_all in TearDown deletes the link itself and leaves the
        // build's sample content in place.
        fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", game_ / "Data");
        // Both backends are chosen through the environment, so the variables must be set before
        // the application is created below.
        setenv("VH_WINDOW", "null", 1);
        setenv("VH_AUDIO", "null", 1);
        old_ = fs::current_path();
        fs::current_path(game_ / "bin");
        // Paths resolved under the earlier current directory would no longer fit after the change
        // to bin, so cached ones are dropped before the application is created.
        plat::FlushPathCache();
        // As the program's entry does: the 2-D layers come from their subsystem.
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        app_ = std::make_unique<GameApp>();
        app_->SetRootHooks(hooks);
        app_->windowed = 0;
        app_->width = 800;
        app_->height = 600;
        ASSERT_EQ(app_->Create(plat::ModuleInstance()), kAppOk)
            << (app_->StartupError() ? app_->StartupError() : "");
        ASSERT_NE(World(), nullptr);
    }
    void TearDown() override {
        if (app_ && app_->window) plat::SendMessage(app_->window, plat::kMsgClose, 0, 0);
        app_.reset();
        // The current directory lies inside game_, so it has to be left before the folder is
        // deleted.
        fs::current_path(old_);
        fs::remove_all(game_);
        unsetenv("VH_WINDOW");
        unsetenv("VH_AUDIO");
    }
    // One turn of the loop: messages, then the frame step.
    void Turn() {
        plat::Message m;
        while (plat::PeekMessage(&m)) plat::DispatchMessage(m);
        if (World()) app_->OnFrame();
        plat::SleepMs(5);
    }
    bool TurnUntil(const std::function<bool()>& done, double seconds) {
        // Each turn sleeps 5 ms, so the limit is counted at 200 turns a second: 2.0 gives up to
        // 400 turns. Work within the turns comes on top, so the real wait can be longer than
        // `seconds`. A condition that already holds costs no turn.
        for (int i = 0; i < seconds * 200 && !done(); ++i) Turn();
        return done();
    }

    GameWorld* World() const { return app_->World(); }

    fs::path game_, old_;
    std::unique_ptr<GameApp> app_;
};

TEST_F(MediaFlow, TheOpeningMoviePlaysToItsEndAndTheMenuMusicStarts) {
    EXPECT_EQ(World()->State(), kStateMovie);
    ASSERT_NE(World()->Media()->movie, 0u);
    ASSERT_TRUE(TurnUntil([this] { return World()->State() == kStateMenu; }, 20.0))
        << "the movie's end leads to the menu";
    EXPECT_EQ(World()->Media()->movie, 0u) << "the ended movie was stopped and destroyed";
    ASSERT_TRUE(TurnUntil([this] { return World()->Media()->HasMusic(); }, 2.0));
    MovieHandle music;
    music.Set(World()->Media()->music);
    EXPECT_EQ(music.GetState(), 3) << "the menu music runs";
}

TEST_F(MediaFlow, EscapeSkipsTheOpeningMovie) {
    ASSERT_EQ(World()->State(), kStateMovie);
    Turn();
    plat::PostMessage(app_->window, plat::kMsgKeyDown, 27, 0);
    ASSERT_TRUE(TurnUntil([this] { return World()->State() == kStateMenu; }, 2.0));
    EXPECT_EQ(World()->Media()->movie, 0u);
}

TEST_F(MediaFlow, EachMenuStepPresentsOnce) {
    plat::PostMessage(app_->window, plat::kMsgKeyDown, 27, 0);
    ASSERT_TRUE(
        TurnUntil([this] { return World()->State() == kStateMenu && World()->MenuFrames() > 0; }, 5.0));
    RenderDevice* device = LookupRenderDevice(LookupEngineRoot(app_->root)->Device());
    ASSERT_NE(device, nullptr);
    // The baseline is taken after the first menu frame, so presents made during the movie are left
    // out.
    const uint64_t presents = device->device->Stats().presents;
    const int frames = World()->MenuFrames();
    ASSERT_TRUE(TurnUntil([&] { return World()->MenuFrames() >= frames + 10; }, 10.0));
    EXPECT_EQ(device->device->Stats().presents - presents,
              static_cast<uint64_t>(World()->MenuFrames() - frames));
}

TEST_F(MediaFlow, SoundsOfTheTablePlayAndNumbersOutsideItAreIgnored) {
    SoundPlayer* sounds = World()->Sounds();
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(sounds->Play(150, 1), -1);
    EXPECT_EQ(sounds->Play(-1, 1), -1);
    EXPECT_EQ(sounds->Next(), 0) << "an ignored number uses no slot";
    ASSERT_EQ(sounds->Play(10, 1), 0);
    EXPECT_EQ(sounds->GetSlot(0)->playing, 1);
    // Fills the remaining slots, so the next index wraps from the last one back to 0.
    for (int i = 1; i < SoundPlayer::kSlotCount; ++i) sounds->Play(20, 1);
    EXPECT_EQ(sounds->Next(), 0);
    // Row 5 names no file: the 51st sound reuses slot 0 but plays nothing (not the swing it held).
    EXPECT_EQ(sounds->Play(5, 1), 0);
    EXPECT_EQ(sounds->GetSlot(0)->playing, 0);
    EXPECT_EQ(sounds->GetSlot(0)->sound, -1);
    // Pausing twice plays again in the stored mode.
    ASSERT_EQ(sounds->Play(11, 2), 1);
    sounds->PauseSound(11);
    EXPECT_EQ(sounds->GetSlot(1)->paused, 1);
    EXPECT_EQ(sounds->GetSlot(1)->playing, 0);
    sounds->PauseSound(11);
    EXPECT_EQ(sounds->GetSlot(1)->paused, 0);
    EXPECT_EQ(sounds->GetSlot(1)->playing, 1);
    sounds->StopSound(11);
    EXPECT_EQ(sounds->GetSlot(1)->playing, 0);
}

TEST_F(MediaFlow, TheSoundSettingReachesEverySoundPlayedAfterIt) {
    SoundPlayer* sounds = World()->Sounds();
    ASSERT_NE(sounds, nullptr);
    SoundDevice* device = LookupEngineRoot(app_->root)->Sound();
    ASSERT_NE(device, nullptr);
    // The level the device gives the sound of a player slot, in hundredths of a decibel.
    auto level = [&](int i) {
        const SoundEmitter* e = LookupSoundEmitter(sounds->GetSlot(i)->emitter);
        return e && device->GetSlot(e->slot) ? device->GetSlot(e->slot)->volume : 1;
    };
    // Set before any slot exists: the first sound's new emitter must still take it.
    World()->Settings().SetGammaAndVolumes(World()->Levels().gamma, World()->Levels().music, 25);
    ASSERT_EQ(sounds->Play(10, 1), 0);
    // Both expected levels fit (setting - 100) x 96: 25 gives -75 x 96 = -7200, and 50 gives -50 x
    // 96 = -4800.
    EXPECT_EQ(level(0), -7200);
    // Slot 0 is not played again here, so the new level has to reach an emitter that already
    // exists.
    World()->Settings().SetGammaAndVolumes(World()->Levels().gamma, World()->Levels().music, 50);
    EXPECT_EQ(level(0), -4800);
    // Every play loads its file into a fresh device slot; the emitter's level goes with it.
    for (int i = 1; i < SoundPlayer::kSlotCount; ++i) sounds->Play(20, 1);
    ASSERT_EQ(sounds->Play(10, 1), 0);
    EXPECT_EQ(level(0), -4800);
    EXPECT_EQ(level(1), -4800);
}

TEST_F(MediaFlow, AThreePictureShowNeedsThreePressesAndEndsInTheMenu) {
    World()->Media()->StopMovie();
    ASSERT_TRUE(TurnUntil([this] { return World()->State() == kStateMenu; }, 2.0));
    SlideShow* show = World()->Slides();
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->opening[1].frames, 3) << "slideshow.txt from the dat pack";
    World()->StartSlideShow(1, 1);
    ASSERT_EQ(World()->State(), kStateSlideShow);
    EXPECT_EQ(show->running, 1);
    MovieHandle music;
    music.Set(World()->Media()->music);
    EXPECT_EQ(music.GetState(), 3) << "the show's music plays";
    int presses = 0;
    // Steps the show directly, without Turn. Advance is called only while a picture is held, so
    // each press counts for one picture; 400 updates bound the loop should the show not end.
    for (int i = 0; i < 400 && show->running; ++i) {
        if (show->phase == SlideShow::kHolding) {
            show->Advance();
            ++presses;
        }
        show->Update(1.0f);
    }
    EXPECT_EQ(show->running, 0);
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(World()->Media()->music, 0u) << "the show's music stops with it";
    // That loop never ran the world's frame step, so the return to the menu is given some turns
    // before it is checked.
    ASSERT_TRUE(TurnUntil([this] { return World()->State() == kStateMenu; }, 2.0));
    EXPECT_EQ(show->frontImage, 0u) << "the world released the pictures";
}

TEST_F(MediaFlow, TheBackPictureHoldsTheSameFramesInPagesOfItsOwn) {
    World()->Media()->StopMovie();
    SlideShow* show = World()->Slides();
    ASSERT_EQ(show->opening[1].frames, 3);
    show->Prepare(1, 1);
    ASSERT_NE(show->frontImage, 0u);
    ASSERT_NE(show->backImage, 0u);
    Image2DHandle front, back;
    front.Set(show->frontImage);
    back.Set(show->backImage);
    for (int frame = 0; frame < 3; ++frame) {
        int fw = 0, fh = 0, fp = 0, ff = 0, bw = 0, bh = 0, bp = 0, bf = 0;
        auto* f = static_cast<const uint8_t*>(front.LockFrame(frame, &fw, &fh, &fp, &ff));
        auto* b = static_cast<const uint8_t*>(back.LockFrame(frame, &bw, &bh, &bp, &bf));
        ASSERT_NE(f, nullptr) << frame;
        ASSERT_NE(b, nullptr) << frame;
        EXPECT_NE(f, b) << "a page of its own: the back's frame changes apart from the front's";
        ASSERT_EQ(fw, 1024);
        ASSERT_EQ(fh, 768);
        ASSERT_EQ(bw, fw);
        ASSERT_EQ(bh, fh);
        ASSERT_EQ(bp, fp);
        EXPECT_EQ(bf, ff);
        // Compares whole rows, pitch times height bytes. The equal sizes and pitches asserted
        // above keep the read inside both pages and make the offsets match.
        EXPECT_EQ(std::memcmp(f, b, static_cast<size_t>(fp) * static_cast<size_t>(fh)), 0) << frame;
        front.UnlockFrame(frame);
        back.UnlockFrame(frame);
    }
    EXPECT_EQ(back.LockFrame(3, nullptr, nullptr, nullptr, nullptr), nullptr) << "three frames, no more";
}

TEST_F(MediaFlow, FadingInTakesTwentyUpdatesAndCancelEndsAtOnce) {
    World()->Media()->StopMovie();
    SlideShow* show = World()->Slides();
    show->Prepare(1, 0);
    show->Start();
    int updates = 0;
    // The cap of 100 turns a fade that does not end into a failed count instead of a hang.
    while (show->phase == SlideShow::kFadingIn && updates < 100) {
        show->Update(6.0f);  // however much time passed
        ++updates;
    }
    EXPECT_EQ(updates, 20);
    EXPECT_EQ(show->music, 0) << "the closing show has no music";
    // UI cancel: advance, then stop at once.
    show->Advance();
    // Stop right after Advance must end the show within the call, with no further Update to finish
    // a fade.
    show->Stop();
    EXPECT_EQ(show->running, 0);
    EXPECT_EQ(show->phase, SlideShow::kStopped);
    EXPECT_EQ(World()->ViewState().blackScreenShown, 1) << "the black screen fades out after the show";
}

}  // namespace
