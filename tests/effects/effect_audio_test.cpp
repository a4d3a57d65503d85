// Audio objects on the null sound device: the window rule, empty names and
// copies on their own nodes.
#include "effects/effect_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/wave_file.h"
#include "scene/sound_node.h"
#include "tests/effects/effect_fixture.h"

namespace fs = std::filesystem;

namespace {

class EffectAudioTest : public EffectFixture {
  protected:
    void SetUp() override {
        EffectFixture::SetUp();
        // The process id keeps test processes that run at the same time from sharing, or deleting,
        // each other's folder.
        dir_ = fs::temp_directory_path() / ("vh_effect_audio_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        plat::PcmSound pcm;
        pcm.samples.assign(22050, 1000);
        const auto bytes = WriteWave(pcm);
        std::ofstream(dir_ / "chime.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The tests give bare file names, so the folder must be known before Make builds an
        // object.
        EngineRootHandle root;
        root.Set(rootHandle_);
        root.SetSoundFolder(dir_.string().c_str());
    }
    void TearDown() override {
        // The fixture is torn down first, so the file stays in place until that is done.
        EffectFixture::TearDown();
        fs::remove_all(dir_);
    }
    // The keys at 1.0 and 2.0 bound the window in which the sound plays. The effect takes
    // ownership, so the returned pointer is valid as long as e keeps the object.
    EffectAudio* Make(Effect& e, const char* sound) {
        auto o = std::make_unique<EffectAudio>(&e, true);
        EffectAudio* a = o.get();
        a->SetSoundName(sound);
        a->InsertKey(Key(a, 1.0f));
        a->InsertKey(Key(a, 2.0f));
        a->Build();
        e.AddObject(std::move(o));
        return a;
    }
    // Reads the state from the scene node, not from the object; -1 tells a missing node from a
    // silent one.
    static int Playing(const EffectAudio* a) {
        auto* n = static_cast<SoundNode*>(LookupSceneNode(a->node));
        return n != nullptr ? n->playing : -1;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(EffectAudioTest, TheSoundPlaysInsideItsWindowOnly) {
    Effect e(context_);
    EffectAudio* a = Make(e, "chime.wav");
    ASSERT_NE(a->node, 0u);
    struct Step {
        float t;
        int result;
        uint32_t playing;
    };
    // The start is exclusive and the end inclusive: 1.0 is silent and 2.0 still plays. The last
    // two steps go back in time, into the window and then before it.
    const Step steps[] = {{0.5f, 0, 0}, {1.0f, 0, 0},  {1.1f, 1, 1}, {1.5f, 1, 1},
                          {2.0f, 1, 1}, {2.01f, 0, 0}, {1.2f, 1, 1}, {0.9f, 0, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(a->SetTime(s.t), s.result) << s.t;
        EXPECT_EQ(a->playing, s.playing) << s.t;
        EXPECT_EQ(Playing(a), static_cast<int>(s.playing)) << s.t;
    }
}

TEST_F(EffectAudioTest, AnEmptyOrMissingSoundBuildsNoNodeAndCopiesPlayOnTheirOwn) {
    Effect e(context_);
    EffectAudio* none = Make(e, "");
    EffectAudio* missing = Make(e, "nothing.wav");
    EXPECT_EQ(none->node, 0u);
    EXPECT_EQ(missing->node, 0u);
    // Without a node the object still follows its window: 1.5 lies between the keys, so it reports
    // playing.
    EXPECT_EQ(missing->SetTime(1.5f), 1);
    EXPECT_EQ(missing->playing, 1u);

    Effect tpl(context_);
    EffectAudio* a = Make(tpl, "chime.wav");
    a->playMode = 2;
    Effect copy(context_);
    tpl.CopyTo(&copy);
    auto* b = static_cast<EffectAudio*>(copy.Object(0));
    ASSERT_NE(b->node, 0u);
    EXPECT_NE(b->node, a->node);
    EXPECT_EQ(b->playMode, 2u);
    // Only the copy is moved in time, so a node shared with the template would show in the last
    // check.
    b->SetTime(1.5f);
    EXPECT_EQ(Playing(b), 1);
    EXPECT_EQ(Playing(a), 0);
}
