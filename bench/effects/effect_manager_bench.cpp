// A scripted 30-second fight through the effect manager, without drawing:
// four characters swing every 20 frames, each swing sparks on a foe, and two
// of them throw magic every 45 frames. Reports the effects playing per frame
// and the time of a manager frame, beside the same fight with effects off
// (no effect index and no magic texts, so nothing has an effect to show).
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "effects/effect_context.h"
#include "effects/effect_manager.h"
#include "effects/game_effect_samples.h"
#include "game/world/pack_entry_source.h"

namespace {

class SamplePacks : public PackEntrySource {
  public:
    SamplePacks() {
        for (SampleEffectFile& f : MakeSampleGameEffects()) files_[f.name] = std::move(f.bytes);
    }
    bool OpenPackEntry(const char* name, int packIndex) override {
        std::string key = name != nullptr ? name : "";
        const size_t slash = key.find_last_of("\\/");
        if (slash != std::string::npos) key = key.substr(slash + 1);
        auto it = files_.find(key);
        if (packIndex != kPackEff || it == files_.end()) return false;
        current_ = &it->second;
        at_ = 0;
        return true;
    }
    size_t ReadPackEntry(int, void* buffer, size_t count) override {
        if (current_ == nullptr) return 0;
        const size_t n = std::min(count, current_->size() - at_);
        std::memcpy(buffer, current_->data() + at_, n);
        at_ += n;
        return n;
    }
    int ClosePackEntry(int) override {
        current_ = nullptr;
        return 1;
    }

  private:
    std::map<std::string, std::vector<uint8_t>> files_;
    const std::vector<uint8_t>* current_ = nullptr;
    size_t at_ = 0;
};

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
    const char* EffectText(int slot) const override { return slot == 0 && !text_.empty() ? text_.c_str() : nullptr; }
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
    float GetElapsedTime() override { return 0; }
    int32_t GetClipCount() override { return 0; }
    int32_t PlayClip(int32_t) override { return 0; }
    void SetClipTime(float) override {}
    int32_t GetWeaponCount() override { return 0; }
    uint32_t GetRootNode() override { return 0; }
    uint32_t GetWeapon(int32_t) override { return 0; }
    const float* GetWeaponOffset(int32_t) override { return zero_; }
    const float* GetWeaponRotation(int32_t) override { return zero_; }
    int32_t LoadModelSet(const char*) override { return 0; }

    int32_t keys[3] = {};

  private:
    int32_t kind_, number_;
    std::string text_;
    float zero_[3] = {};
};

void ScriptedFight(benchmark::State& state) {
    const bool effectsOn = state.range(0) != 0;
    SamplePacks packs;
    ResetEffectContext();
    SetEffectFileSource(&packs);
    double playing = 0.0, frames = 0.0;
    for (auto _ : state) {
        EffectManager manager;
        if (effectsOn) {
            const std::vector<uint8_t> index = MakeSampleEffectIndex();
            manager.LoadIndexFromMemory(index.data(), index.size(), "effect.idx");
        }
        const char* magic = effectsOn ? "$magic_3_1" : nullptr;
        Fighter hero(0, 11, magic), friendA(1, 21, nullptr), bandit(3, 101, magic), thief(3, 102, nullptr);
        Fighter* all[4] = {&hero, &friendA, &bandit, &thief};
        for (Fighter* f : all) manager.AddCharacter(*f);
        uint32_t now = 1000;
        for (int frame = 0; frame < 900; ++frame) {
            for (int i = 0; i < 4; ++i) {
                if ((frame + 5 * i) % 20 == 0) {
                    manager.CreateActionEffect(*all[i], 22 + frame / 20 % 3, false, true);
                    manager.CreateActionEffect(*all[(i + 2) % 4], 29, false, true);
                }
                if (all[i]->keys[0] != 0 && (frame + 7 * i) % 45 == 0) {
                    MagicTarget aim{all[(i + 2) % 4], 0};
                    manager.LaunchMagicProjectile(3, 1, *all[i], &aim, 4.0f);
                }
            }
            now += 33;
            manager.UpdateAt(1.0f, now);
            size_t flying = 0;
            for (const auto& s : manager.MagicSets()) flying += s->projectiles.size() + s->running.size();
            playing += static_cast<double>(manager.PlayingCount() + flying);
            frames += 1.0;
        }
        for (Fighter* f : all) manager.RemoveCharacter(*f);
        manager.UpdateAt(1.0f, now + 33);
        if (manager.PlayingCount() != 0) state.SkipWithError("effects left after the fight");
    }
    state.counters["effects_per_frame"] = frames > 0 ? playing / frames : 0.0;
    state.counters["frame_time"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    SetEffectFileSource(nullptr);
}

}  // namespace

BENCHMARK(ScriptedFight)->Arg(1)->Arg(0)->ArgName("effects")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
