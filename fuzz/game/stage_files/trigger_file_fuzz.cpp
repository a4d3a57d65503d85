// Feeds arbitrary bytes to the trigger-file reader, makes the object of each
// block it accepted, and runs each object a few frames against a host that
// always answers "inside".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_quiet_debug.h"
#include "game/stage/trigger_file.h"
#include "game/stage/trigger_objects.h"

namespace {

// Answers with fixed values and keeps no state, so what the objects do depends on the input alone.
class AnyHost : public TriggerHost {
  public:
    int PlayerTouches(uint32_t, bool) override { return 1; }
    // Marks the object as waiting, so the updates that follow run with a talk pending.
    void RunTriggerTalk(TriggerObject& o) override { o.waiting = 1; }
    int AdvanceTalkBalloon(int) override { return 0; }
    void EndTriggerTalk(bool) override {}
    void SetChestPose(uint32_t, int) override {}
    float AnimateChest(uint32_t, float) override { return -3.0f; }
    void SetChestAlpha(uint32_t, float) override {}
    void HideChest(uint32_t) override {}
    void ReleasePlayerBlock(uint32_t) override {}
    void RequestTimedItem(const char* text) override {
        // Measuring the text also reads it up to its terminator; more than 200 characters traps.
        if (std::strlen(text) > 200) __builtin_trap();
    }
    float PlayerDistance(uint32_t) override { return 10.0f; }
    int StartSound(int32_t) override { return 1; }
    void SetSoundVolume(int, float) override {}
    void StopSound(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (QuietDebugOutput(), true);
    (void)quiet;
    TriggerFileData d;
    // The result is not looked at: the loop below walks whatever blocks the reader left in d.
    ReadTriggerFile("fuzz.trg", data, size, &d);
    AnyHost host;
    // Each block becomes the object the region loader makes of it.
    uint32_t node = 1;
    for (const TriggerBlockRecord& b : d.blocks) {
        char partner[kTriggerNameSize];
        LadderPartnerName(b.name, b.type == TriggerType::kLadderTop, partner);
        // The partner name must end with a NUL inside its buffer, even when the block's own name
        // is of full length.
        if (std::memchr(partner, 0, sizeof partner) == nullptr) __builtin_trap();
        std::unique_ptr<TriggerObject> o;
        if (b.type == TriggerType::kTreasure) {
            auto box = std::make_unique<TreasureBox>();
            // A chest takes two node numbers, which is why node advances by 2 for each block: the
            // first three blocks start at 1, 3 and 5.
            box->Init(node, node + 1, b.name, host);
            box->itemType = b.itemType;
            box->itemId = b.itemId;
            // Opened before the common Fire and Update calls, so those also meet a chest that has
            // already been asked to open.
            box->Open(host);
            o = std::move(box);
        } else if (b.type == TriggerType::kSound) {
            auto area = std::make_unique<SoundArea>();
            area->Init(node, b.soundId, b.name);
            area->range = static_cast<float>(b.soundRange);
            o = std::move(area);
        } else if (b.type != TriggerType::kNone && b.type != TriggerType::kNpc) {
            o = std::make_unique<TriggerObject>();
            o->Init(node, b.name);
        }
        node += 2;
        // Blocks of type kNone and kNpc make no object and end here, after their node numbers were
        // used up.
        if (!o) continue;
        o->Fire(host);
        for (int i = 0; i < 3; ++i) o->Update(1.0f, host);
    }
    return 0;
}
