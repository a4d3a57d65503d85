// Feeds arbitrary bytes to the trigger-file reader, builds the objects of
// what it accepted against a builder that makes every object, and runs each
// object a few frames against a host that always answers "inside".
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_quiet_debug.h"
#include "game/stage/trigger_file.h"
#include "game/stage/trigger_objects.h"

namespace {

class AnyHost : public TriggerHost {
  public:
    int PlayerTouches(uint32_t, bool) override { return 1; }
    void RunTriggerTalk(TriggerObject& o) override { o.waiting = 1; }
    int AdvanceTalkBalloon(int) override { return 0; }
    void EndTriggerTalk(bool) override {}
    void SetChestPose(uint32_t, int) override {}
    float AnimateChest(uint32_t, float) override { return -3.0f; }
    void SetChestAlpha(uint32_t, float) override {}
    void HideChest(uint32_t) override {}
    void ReleasePlayerBlock(uint32_t) override {}
    void RequestTimedItem(const char* text) override {
        if (std::strlen(text) > 200) __builtin_trap();
    }
    float PlayerDistance(uint32_t) override { return 10.0f; }
    int StartSound(int32_t) override { return 1; }
    void SetSoundVolume(int, float) override {}
    void StopSound(int) override {}
};

class AnyBuilder : public TriggerBuilder {
  public:
    uint32_t CopyTriggerModel(const TriggerBlockRecord&) override { return 1; }
    uint32_t CreateBlockModel(const TriggerBlockRecord&, const char*) override { return 1; }
    uint32_t LoadChest(const TriggerBlockRecord&, uint32_t* root) override {
        *root = 2;
        return 3;
    }
    bool CreateProp(const TriggerBlockRecord&, const char*) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (QuietDebugOutput(), true);
    (void)quiet;
    TriggerFileData d;
    ReadTriggerFile("fuzz.trg", data, size, &d);
    AnyHost host;
    AnyBuilder builder;
    RegionTriggers lists;
    BuildTriggerObjects(d, builder, host, &lists);
    if (lists.objects.size() > kRegionTriggerSlots || lists.sounds.size() > kRegionSoundSlots ||
        lists.propCount > kRegionPropSlots)
        __builtin_trap();
    for (auto& o : lists.objects) {
        if (o->kind == kTriggerTreasure) static_cast<TreasureBox&>(*o).Open(host);
        o->Fire(host);
        for (int i = 0; i < 3; ++i) o->Update(1.0f, host);
    }
    for (auto& s : lists.sounds) s->Update(1.0f, host);
    return 0;
}
