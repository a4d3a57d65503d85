// A scripted fight through the effect manager with the sample effects, for
// the effect tests and the effect manager benchmark: four characters swing
// every 20 frames, each swing sparks on a foe, and the two that hold the
// sample staff's magic throw it every 45 frames. With effects off there is
// no effect index and no magic text, so nothing has an effect to show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/effect_context.h"
#include "effects/effect_manager.h"
#include "effects/game_effect_samples.h"
#include "tests/effects/memory_packs.h"

namespace scripted_fight {

class Fighter : public EffectActor, public EffectCharacterSource {
  public:
    Fighter(int32_t kind, int32_t number, const char* text) : kind_(kind), number_(number) {
        if (text != nullptr) text_ = text;
    }
    EffectCharacterSource* EffectSource() override { return this; }
    int32_t EffectId() const override { return number_; }
    int32_t EffectKind() const override { return kind_; }
    int32_t EffectNumber() const override { return number_; }
    int32_t EffectWeaponItemType() const override { return 1; }
    int32_t EffectMotionSet() const override { return 1; }
    const char* EffectText(int slot) const override {
        return slot == 0 && !text_.empty() ? text_.c_str() : nullptr;
    }
    void SetMagicKey(int slot, int32_t key) override { keys[slot] = key; }
    void EffectBodyPoint(int, float* out3) const override {
        out3[0] = static_cast<float>(number_);
        out3[1] = 40.0f;
        out3[2] = 0.0f;
    }
    void EffectFront(float* out3) const override {
        out3[0] = 0;
        out3[1] = 1;
        out3[2] = 0;
    }
    int32_t GetSegmentCount() override { return 0; }
    int GetSegmentName(int32_t, char*, size_t) override { return 0; }
    uint32_t GetSegment(int32_t) override { return 0; }
    int32_t GetWeaponCount() override { return 0; }
    uint32_t GetRootNode() override { return 0; }
    uint32_t GetWeapon(int32_t) override { return 0; }
    const float* GetWeaponOffset(int32_t) override { return zero_; }
    const float* GetWeaponRotation(int32_t) override { return zero_; }

    int32_t keys[3] = {};

  private:
    int32_t kind_, number_;
    std::string text_;
    float zero_[3] = {};
};

struct Tally {
    double frames = 0.0;
    double playing = 0.0;  // summed over the frames: instances, running magic and flights
    size_t mostPlaying = 0;
    size_t magicLaunched = 0;
    // What is left once every fighter is removed and one more frame ran.
    size_t leftPlaying = 0;
    size_t leftMagicSets = 0;
    size_t leftCharacters = 0;
};

// Runs `frames` frames of the fight on a fresh manager whose effects make
// their nodes in `scene` (a scene graph of a live engine root, or 0: none).
inline Tally Run(bool effectsOn, int frames, uint32_t scene) {
    test_support::MemoryPacks packs;
    for (SampleEffectFile& f : MakeSampleGameEffects()) packs.files[f.name] = std::move(f.bytes);
    Tally t;
    {
        EffectManager manager;
        manager.Context().SetFileSource(&packs);
        manager.Context().SetScene(scene, 2, 0);
        manager.Context().SetCloneScene(scene);
        if (effectsOn) {
            const std::vector<uint8_t> index = MakeSampleEffectIndex();
            manager.LoadIndexFromMemory(index.data(), index.size(), "effect.idx");
        }
        const char* magic = effectsOn ? kSampleStaffMagic : nullptr;
        Fighter hero(0, 11, magic), friendA(1, 21, nullptr), bandit(3, 101, magic), thief(3, 102, nullptr);
        Fighter* all[4] = {&hero, &friendA, &bandit, &thief};
        for (Fighter* f : all) manager.AddCharacter(*f);
        uint32_t now = 1000;
        for (int frame = 0; frame < frames; ++frame) {
            for (int i = 0; i < 4; ++i) {
                if ((frame + 5 * i) % 20 == 0) {
                    manager.CreateActionEffect(*all[i], 22 + frame / 20 % 3, false, true);
                    manager.CreateActionEffect(*all[(i + 2) % 4], 29, false, true);
                }
                if (all[i]->keys[0] != 0 && (frame + 7 * i) % 45 == 0) {
                    MagicTarget aim{all[(i + 2) % 4], 0};
                    if (manager.LaunchMagicProjectile(3, 1, *all[i], &aim, 4.0f)) ++t.magicLaunched;
                }
            }
            now += 33;
            manager.UpdateAt(1.0f, now);
            size_t n = manager.PlayingCount();
            for (const auto& s : manager.MagicSets()) n += s->projectiles.size() + s->running.size();
            t.playing += static_cast<double>(n);
            t.mostPlaying = n > t.mostPlaying ? n : t.mostPlaying;
            t.frames += 1.0;
        }
        for (Fighter* f : all) manager.RemoveCharacter(*f);
        manager.UpdateAt(1.0f, now + 33);
        t.leftPlaying = manager.PlayingCount();
        t.leftMagicSets = manager.MagicSets().size();
        t.leftCharacters = manager.CharacterCount();
    }
    return t;
}

}  // namespace scripted_fight
