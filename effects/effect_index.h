// The effect index "effect.idx": which effect file a character shows for an
// action. A u16 record count, then records of a name (u8 length, at most 31
// bytes), the first and last action id, and entries saying which characters
// the record is for. Read from bytes with every count and name checked
// against what remains; written for the sample content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct EffectIndexEntry {
    int8_t kind = 0;  // 1 one character, 2 every NPC, 3 every player, 4 table B, 5 table A, 6 NPCs 901..945
    uint16_t number = 0;  // character number (kind 1)
    int8_t state = 0;     // action state; -1 any non-zero state
};

struct EffectIndexRecord {
    // False for a record that was refused or cut short: its template keeps
    // an empty name and registers nothing.
    bool valid = false;
    std::string name;  // effect file name without folder and ".ef"
    uint8_t firstAction = 0, lastAction = 0;
    std::vector<EffectIndexEntry> entries;
};

struct EffectIndex {
    static constexpr size_t kMaxNameLength = 31;
    // One per template, in file order. Never more than the bytes could hold
    // (every record takes at least 4 bytes), whatever the count claims.
    std::vector<EffectIndexRecord> records;
    // Problems met while reading (one line each, naming the offset); empty
    // for a clean file.
    std::vector<std::string> problems;
};

// Reads an index image. A record whose name is longer than 31 bytes is
// refused (its template stays nameless) and reading goes on after it; a
// record cut short by the end of the data is not registered and ends the
// read. False only when not even the count can be read.
bool ReadEffectIndex(const uint8_t* data, size_t size, const char* fileName, EffectIndex* out);

// The file image of these records (every record written; names longer than
// 31 bytes and more than 255 entries are cut).
std::vector<uint8_t> WriteEffectIndex(const std::vector<EffectIndexRecord>& records);
