// Sound nodes own one positional emitter of their scene's root.
#include "scene/sound_node.h"

#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/sound_device.h"
#include "engine/audio/sound_emitter.h"
#include "engine/audio/wave_file.h"
#include "engine/core/engine_root.h"
#include "engine/render/render_device.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "tests/scene/fake_environment.h"

namespace fs = std::filesystem;

namespace {

// Brings up an engine root on null audio, null graphics and a manual clock, with a scene graph on
// top and a folder holding one sound, "wind". The audio setting, clock and graphics override are
// put in place before the root is created, so that it starts on them.
class SoundNodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VH_AUDIO", "null", 1);
        plat::SetClockSource(&clock_);
        system_ = gfx::MakeNullSystem(gfx::NullSystemConfig{});
        gfx::SetSystemOverride(system_.get());
        rootHandle_ = CreateEngineRoot(nullptr, 0, 0, 640, 480, 32, 0, 1, 1, RootObjectHooks{});
        root_ = LookupEngineRoot(rootHandle_);
        ASSERT_NE(root_, nullptr);
        dir_ = fs::temp_directory_path() / ("vh_soundnode_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        plat::PcmSound pcm;
        pcm.samples.assign(22050, 1000);
        const auto bytes = WriteWave(pcm);
        std::ofstream(dir_ / "wind.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        root_->SetSoundFolder(dir_.string().c_str());
        scene_ = std::make_unique<SceneGraph>(root_, &env_, 1);
        // A value other than 1, so the first test can tell that the scene's factor reached the
        // audio output.
        scene_->distanceFactor = 0.25f;
        graph_.Set(RegisterSceneGraph(scene_.get()));
    }
    // Takes things down in reverse: the scene goes before the root, because its sound nodes own
    // emitters there. The clock and graphics overrides point at members of this fixture and must
    // be cleared before it is destroyed.
    void TearDown() override {
        UnregisterSceneGraph(scene_.get());
        scene_.reset();
        DestroyEngineRoot(rootHandle_);
        gfx::SetSystemOverride(nullptr);
        plat::SetClockSource(nullptr);
        fs::remove_all(dir_);
        unsetenv("VH_AUDIO");
    }
    // Walks the table and counts only occupied slots, since a slot can be empty and Count() alone
    // would not show how many emitters are alive.
    static int EmitterCount() {
        int live = 0;
        for (uint32_t i = 0; i < SoundEmitterTable().Count(); ++i)
            live += SoundEmitterTable().SlotObject(i) ? 1 : 0;
        return live;
    }
    SoundDevice* Device() const { return root_->Sound(); }

    plat::ManualClock clock_;
    std::unique_ptr<gfx::System> system_;
    uint32_t rootHandle_ = 0;
    EngineRoot* root_ = nullptr;
    fs::path dir_;
    FakeEnvironment env_;
    std::unique_ptr<SceneGraph> scene_;
    SceneGraphHandle graph_;
};

}  // namespace

TEST_F(SoundNodeTest, ANodeLoadsAndPlaysItsSoundWithItsSettings) {
    SceneNodeHandle node(graph_.CreateSoundNode(0));
    ASSERT_NE(node.Get(), 0u);
    auto* n = static_cast<SoundNode*>(LookupSceneNode(node.Get()));
    ASSERT_NE(n->Emitter(), nullptr);
    EXPECT_EQ(n->Emitter()->positional, 1);
    // Set while no sound is loaded: the node has to keep both settings and apply them once
    // SetSound succeeds, which the checks on the source and slot confirm.
    n->SetDistances(4.0f, 80.0f);
    n->SetVolume(0.5f);
    EXPECT_EQ(node.PlaySound(1), 0) << "nothing loaded yet";
    ASSERT_EQ(node.SetSound("wind"), 1);
    EXPECT_STREQ(n->soundName, "wind");
    plat::SourceParams p;
    const SoundDevice::Slot* slot = Device()->GetSlot(n->Emitter()->slot);
    ASSERT_TRUE(Device()->Output()->GetSourceParams(slot->path, &p));
    EXPECT_FLOAT_EQ(p.minDistance, 4.0f);
    EXPECT_FLOAT_EQ(p.maxDistance, 80.0f);
    EXPECT_EQ(slot->volume, -4800);
    EXPECT_FLOAT_EQ(Device()->Output()->DistanceFactor(), 0.25f);
    // Mode 2 plays in a loop, which the looping flag shows.
    EXPECT_EQ(node.PlaySound(2), 1);
    EXPECT_EQ(n->looping, 1);
    EXPECT_EQ(node.StopSound(), 1);
    EXPECT_EQ(n->playing, 0);
    EXPECT_EQ(node.SetSound("no-such-sound"), 0);
    EXPECT_EQ(SceneNodeHandle(graph_.CreateLight(0)).PlaySound(1), 0) << "other kinds are not sound nodes";
}

TEST_F(SoundNodeTest, ACloneAddsOneEmitterAndPlaysOnItsOwn) {
    SceneNodeHandle node(graph_.CreateSoundNode(0));
    ASSERT_EQ(node.SetSound("wind"), 1);
    const int before = EmitterCount();
    SceneNodeHandle copy(node.Clone());
    ASSERT_NE(copy.Get(), 0u);
    EXPECT_EQ(EmitterCount(), before + 1);
    auto* a = static_cast<SoundNode*>(LookupSceneNode(node.Get()));
    auto* b = static_cast<SoundNode*>(LookupSceneNode(copy.Get()));
    EXPECT_STREQ(b->soundName, "") << "the name is not copied";
    EXPECT_NE(a->Emitter()->slot, b->Emitter()->slot);
    // The clone plays although its name is empty, so it received the sound itself and not just a
    // name to load later.
    EXPECT_EQ(copy.PlaySound(1), 1);
    // Stopping the original must leave the clone playing; this works because each has its own
    // slot.
    node.StopSound();
    EXPECT_TRUE(Device()->IsPlaying(b->Emitter()->slot));
    graph_.DestroyNode(copy.Get());
    EXPECT_EQ(EmitterCount(), before) << "the node's emitter goes with it";
}
