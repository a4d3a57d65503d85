// The "savegame" schema: the player's saved game as 405 named attributes.
// Its mapping onto the character statistics record is the game's
// (game/net/save_game_tuple.h).
#pragma once

#include "middleware/ds/gds_tuple.h"

struct SaveGameSchema {
    static GDsSchemaEntry* Table();
    static const GDsSchemaInfo* Infos();
};

using SaveGameTuple = GDsTupleT<SaveGameSchema, 400, 1, 13>;
using SaveGameSchemaT = GDsSchemaT<SaveGameSchema>;

// Attribute indices of the schema.
namespace savegame {
constexpr int kName = 0, kNickname = 1, kFilename = 2, kHeadId = 3, kBodyId = 4, kAccountId = 5;
constexpr int kFlag0 = 6;         // "flag0".."flag9"
constexpr int kAttr0 = 16;        // "attr0".."attr52": attribute 301 + N
constexpr int kInventory0 = 69;   // "i00t".. : 48 slots of four
constexpr int kEquipment0 = 261;  // "e000t".. : 3 sets x 12 slots of four
constexpr int kEntryCount = 405;
constexpr int Attr(int n) {
    return kAttr0 + n;
}
constexpr int Equipment(int set, int slot, int part) {
    return kEquipment0 + 4 * (12 * set + slot) + part;
}
}  // namespace savegame

// "Name:" followed by the name.
GUtString SaveGameNameText(const SaveGameTuple& tuple);
