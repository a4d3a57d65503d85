#include "game/net/save_game_tuple.h"

#include <string>
#include <string_view>

#include "characters/actor_stats.h"
#include "gamedata/game_database.h"
#include "middleware/util/gut_log.h"

namespace {
constexpr int kFlagTexts = 5;
constexpr int kFlagChars = 30;

void CopyText(std::string_view from, SaveGameTuple& t, int index) {
    t.SetString(index, GUtString(std::string(from).c_str()));
}
}  // namespace

void WriteSaveGameTuple(const ActorStats& stats, SaveGameTuple& t) {
    using namespace savegame;
    CopyText(stats.Name(), t, kName);
    CopyText(stats.Filename(), t, kFilename);
    CopyText(stats.Nickname(), t, kNickname);
    t.SetInt(kHeadId, stats.Word(stats_id::kHeadId));
    t.SetInt(kBodyId, stats.Word(stats_id::kBodyId));
    for (int k = 0; k < kFlagTexts; ++k) {
        const int first = stats_id::kMissionTable + kFlagChars * k;
        // A flag past the text's end reads back as -1, so trailing -1 flags
        // travel as a shorter text and come back exactly.
        int length = kFlagChars;
        while (length > 0 && stats.Word(first + length - 1) == -1) --length;
        char text[kFlagChars + 1] = {};
        for (int j = 0; j < length; ++j) {
            const int id = first + j;
            int32_t v = stats.Word(id);
            // A character of code 0 would end the text and lose every flag
            // after it: a -1 before other flags cannot travel.
            if (v < 0 || v > 254) {
                auto line = GUtTheLog().LockLine();
                GUtTheLog()
                    .WriteText("WriteSaveGameTuple(), flag ")
                    .WriteInt(id)
                    .WriteText(" value ")
                    .WriteInt(v)
                    .WriteText(" does not fit the save text, clamped\n");
                v = v < 0 ? 0 : 254;
            }
            text[j] = static_cast<char>(v + 1);
        }
        t.SetString(kFlag0 + k, GUtString(text));
    }
    for (int n = 0; n <= 52; ++n) t.SetInt(Attr(n), stats.Word(301 + n));
    for (int k = 0; k < ActorStats::kInventorySlots; ++k) {
        const ItemSlot s = stats.Inventory(k);
        const int base = kInventory0 + 4 * k;
        t.SetInt(base, s.type);
        t.SetInt(base + 1, s.id);
        t.SetInt(base + 2, s.ix);
        t.SetInt(base + 3, s.iy);
    }
    for (int set = 0; set < 3; ++set) {
        for (int n = 0; n < 12; ++n) {
            const ItemSlot s = stats.Equipment(set, n);
            t.SetInt(Equipment(set, n, 0), s.type);
            t.SetInt(Equipment(set, n, 1), s.id);
            t.SetInt(Equipment(set, n, 2), s.ix);
            t.SetInt(Equipment(set, n, 3), s.iy);
        }
    }
}

void ReadSaveGameTuple(const SaveGameTuple& t, ActorStats& stats) {
    using namespace savegame;
    stats.SetName(t.GetString(kName).CStr());
    stats.SetFilename(t.GetString(kFilename).CStr());
    stats.SetNickname(t.GetString(kNickname).CStr());
    stats.Set(stats_id::kHeadId, t.GetInt(kHeadId));
    stats.Set(stats_id::kBodyId, t.GetInt(kBodyId));
    for (int k = 0; k < kFlagTexts; ++k) {
        const GUtString& text = t.GetString(kFlag0 + k);
        for (int j = 0; j < kFlagChars; ++j) {
            const int c = j < text.Length() ? static_cast<unsigned char>(text.GetAt(j)) : 0;
            stats.Set(stats_id::kMissionTable + kFlagChars * k + j, c - 1);
        }
    }
    for (int n = 0; n <= 52; ++n) stats.Set(301 + n, t.GetInt(Attr(n)));
    for (int k = 0; k < ActorStats::kInventorySlots; ++k) {
        ItemSlot s = stats.Inventory(k);
        const int base = kInventory0 + 4 * k;
        s.type = t.GetInt(base);
        s.id = t.GetInt(base + 1);
        s.ix = t.GetInt(base + 2);
        s.iy = t.GetInt(base + 3);
        stats.SetInventory(k, s);
    }
    const GameDatabase* db = stats.Rules();
    for (int set = 0; set < 3; ++set) {
        for (int n = 0; n < 12; ++n) {
            ItemSlot s = stats.Equipment(set, n);
            s.type = t.GetInt(Equipment(set, n, 0));
            s.id = t.GetInt(Equipment(set, n, 1));
            s.ix = t.GetInt(Equipment(set, n, 2));
            s.iy = t.GetInt(Equipment(set, n, 3));
            // The tuple carries no costs; the weapons' mana and energy costs
            // come from the item table as equipping fills them, or the cost
            // check before an attack would never hold one back.
            s.manaCost = s.energyCost = 0;
            if (GetItemRecord(db, s.type, s.id))
                GetItemWeaponCosts(db, s.type, s.id, false, &s.manaCost, &s.energyCost);
            stats.SetEquipment(set, n, s);
        }
    }
    stats.FindLevelRow();
    DbRecord row = db ? db->PlayerLevels().Row(stats.Word(stats_id::kLevelRow)) : DbRecord();
    // The lobby's record may name a kind and level the table does not have;
    // then the row index still points at some other row, which must not be used.
    if (!row || row.Num(3) != stats.Word(stats_id::kKind) || row.Num(8) != stats.Word(stats_id::kLevel)) {
        GUtTheLog().WriteText("ReadSaveGameTuple(), no level row for the saved kind and level\n");
        return;
    }
    for (int c = 54; c <= 82; ++c) stats.Set(300 + c, row.NumOrZero(c));
}
