// Trigger files: the interactive things a region places each time it is
// entered (volumes, treasure boxes, push-pull blocks, ladder ends, sound
// areas and characters). The reader turns the bytes of one file into one
// record per block; trigger_objects.h builds the objects from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TriggerType : int32_t {
    kNone,  // a type word that matches nothing: the block creates nothing
    kTrigger,
    kLadderTop,
    kLadderBottom,
    kPushPull,
    kTreasure,
    kNpc,
    kSound,
};

constexpr int kTriggerNameSize = 32;
constexpr int kTriggerPathSize = 128;
constexpr int32_t kTriggerDefaultSoundRange = 500;

struct TriggerBlockRecord {
    char name[kTriggerNameSize] = {};
    TriggerType type = TriggerType::kNone;
    // The placement, a 4 x 3 matrix row by row; identity when the block had
    // no M line (hasMatrix false, and the reader logs it).
    float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    bool hasMatrix = false;
    char npcFile[kTriggerPathSize] = {};
    char model[kTriggerPathSize] = {};
    bool hasModel = false;
    int32_t soundId = 0;
    int32_t soundRange = kTriggerDefaultSoundRange;
    int32_t itemType = 0, itemId = 0;
    bool blocks = false;   // "BL...": the player collides with it
    bool hidden = false;   // "HI...": an NPC that starts hidden
    bool enabled = false;  // "ENA...": a volume or ladder that is switched on
};

struct TriggerFileData {
    std::vector<TriggerBlockRecord> blocks;  // in file order, "kNone" blocks left out
};

// Reads one trigger file; `fileName` only names it in log lines. Every block
// starts from the defaults above: values do not carry over from the block
// before. False when the file ends inside a block or without its
// "ENDOFFILE" line; `out` then holds the blocks completed before that.
bool ReadTriggerFile(std::string_view fileName, const uint8_t* data, size_t size, TriggerFileData* out);

// The name of a ladder end's partner: the last character becomes 'b' for a
// top and 't' for a bottom.
void LadderPartnerName(const char* name, bool top, char out[kTriggerNameSize]);

// Writer for the sample content and the tests: a file that reads back as
// `data` (a comment line first, CR LF line ends, every word followed by a blank as the reader
// wants of a type word).
std::string WriteTriggerFile(const TriggerFileData& data);
