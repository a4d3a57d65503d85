// A small game database for the character tests: a sword, a second blade,
// clothes, a potion, a status cure, player levels 1..50 of kind 1, one
// bandit and its skill. Built in memory through the real table readers.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "gamedata/game_database.h"

namespace fixture {

class MapSource : public DatabaseFileSource {
  public:
    std::map<std::string, std::string> files;
    bool ReadFile(const char* path, std::vector<uint8_t>* out) override {
        std::string p(path);
        auto it = files.find(p.substr(p.find_last_of('\\') + 1));
        if (it == files.end()) return false;
        out->assign(it->second.begin(), it->second.end());
        return true;
    }
};

// One tab-separated line for columns first..last; unnamed cells are "0".
inline std::string Line(int first, int last, const std::map<int, std::string>& cells) {
    std::string s;
    for (int c = first; c <= last; ++c) {
        if (c > first) s += '\t';
        auto it = cells.find(c);
        s += it == cells.end() ? "0" : it->second;
    }
    return s + "\r\n";
}

inline std::string Header(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "#\r\n";
    return s;
}

struct Row {
    int attr, target, kind, chance, min, max, duration, interval;
};

// Puts effect row k of an item (base 23) or a skill (base 11) into `cells`.
inline void PutRow(std::map<int, std::string>& cells, int base, int k, const Row& r) {
    int b = base + 10 * k;
    const int offsets[] = {0, 1, 2, 3, 4, 6, 8, 9};
    const int values[] = {r.attr, r.target, r.kind, r.chance, r.min, r.max, r.duration, r.interval};
    for (int i = 0; i < 8; ++i) cells[b + offsets[i]] = std::to_string(values[i]);
}

inline std::string Item(int type, int id, const char* name, int price, int energyCost,
                        const std::vector<Row>& rows) {
    std::map<int, std::string> c = {
        {1, std::to_string(type)},  {2, std::to_string(id)},          {3, name},  {4, "-"},   {5, "icon"},
        {6, std::to_string(price)}, {16, std::to_string(energyCost)}, {113, "0"}, {116, "0"}, {117, "0"}};
    for (size_t k = 0; k < rows.size(); ++k) PutRow(c, 23, static_cast<int>(k), rows[k]);
    return Line(1, 117, c);
}

inline MapSource Source() {
    MapSource src;
    std::string items = Header(5);
    // Sword: a damage row, an attack bonus, a mana cost and a poison row.
    items += Item(1, 5, "Sword", 100, 10,
                  {Row{251, 0, 0, 90, -20, -30, 0, 0}, Row{317, 0, 200, 100, 5, 5, 0, 0},
                   Row{314, 0, 200, 100, -4, -4, 0, 0}, Row{300, 1, 4, 100, 5, 5, 90, 30},
                   Row{320, 0, 1, 100, 3, 3, 60, 0}});
    // Spear: type 7 (its practice is the tally of id 336).
    items += Item(7, 3, "Spear", 120, 12, {Row{251, 0, 0, 100, -10, -10, 0, 0}});
    // Staff: first row is no damage row.
    items += Item(3, 8, "Staff", 50, 0, {Row{318, 0, 200, 100, 2, 2, 0, 0}});
    items += Item(2, 10, "Robe", 40, 0, {Row{318, 0, 200, 100, 7, 7, 0, 0}});
    items += Item(4, 2, "Potion", -1, 0, {Row{311, 0, 0, 100, 30, 30, 0, 0}});
    items += Item(4, 3, "Elixir", 10, 0, {Row{317, 0, 1, 100, 6, 6, 60, 0}, Row{320, 0, 0, 100, 2, 2, 0, 0}});
    items += Item(4, 4, "Antidote", 10, 0, {Row{0, 0, 11, 100, 0, 0, 0, 0}});
    // Tonic: +10..19 on attribute 320 at once.
    items += Item(4, 5, "Tonic", 10, 0, {Row{320, 0, 0, 100, 10, 20, 0, 0}});
    // War drum, for a non-player character: a cure of poison, +2 on word 1
    // at once, a timed +5 on word 57 (attack) and a player-only row.
    items += Item(4, 6, "War drum", 10, 0,
                  {Row{0, 0, 11, 100, 0, 0, 0, 0}, Row{201, 0, 0, 100, 2, 2, 0, 0},
                   Row{257, 0, 1, 100, 5, 5, 60, 0}, Row{311, 0, 0, 100, 9, 9, 0, 0}});
    // Cleansing blade: a damage row, a cure of the wielder's poison and a
    // bleeding row (attribute 251) on the target.
    items += Item(1, 6, "Cleansing blade", 100, 0,
                  {Row{251, 0, 0, 100, -10, -10, 0, 0}, Row{0, 0, 11, 100, 0, 0, 0, 0},
                   Row{251, 1, 2, 100, -5, -5, 30, 10}});
    items += "Endoffile ";
    src.files["Item_Attr.txt"] = items;

    // Player levels of kind 1: cells 1..52 in the C file, 61..82 in the other.
    std::string lvC = Header(4) + Line(1, 52, {}), lv = Header(4) + Line(61, 82, {});
    for (int level = 1; level <= 50; ++level) {
        std::string L = std::to_string(level);
        lvC += Line(1, 52,
                    {{3, "1"},
                     {4, "Rank" + L},
                     {5, "-"},
                     {7, "-"},
                     {8, L},
                     {11, std::to_string(100 + 10 * level)},
                     {12, "2"},
                     {13, "30"},
                     {14, std::to_string(40 + 4 * level)},
                     {15, "1"},
                     {16, "30"},
                     {17, std::to_string(20 + 2 * level)},
                     {18, std::to_string(5 + level)},
                     {19, std::to_string(10 + level)},
                     {21, std::to_string(60 + 2 * level)},
                     {22, "3"},
                     {23, "15"},
                     {26, "6999"}});
        lv += Line(61, 82,
                   {{61, std::to_string(100 * level)},
                    {62, std::to_string(100 + 10 * level)},
                    {63, std::to_string(40 + 4 * level)},
                    {64, std::to_string(60 + 2 * level)}});
    }
    src.files["Player_LV_C.txt"] = lvC + "Endoffile ";
    src.files["Player_LV.txt"] = lv + "Endoffile ";

    // The bandit: words 10 exp, 12 max health, 16 money, 51 health, 57 attack,
    // 58 defence, 59 hit level, 67 poison resistance.
    src.files["NPC_Enemy_Attr.txt"] =
        Header(4) +
        Line(1, 48, {{2, "b7"}, {4, "Bandit"}, {5, "-"}, {7, "b"}, {10, "40"}, {12, "150"}, {16, "25"}}) +
        "Endoffile ";
    src.files["NPC_Enemy_Attr_C.txt"] =
        Header(4) + Line(51, 96, {{51, "150"}, {57, "38"}, {58, "6"}, {59, "12"}, {67, "3"}}) + "Endoffile ";

    // The bandit's skill: a damage row and a poison row on the target.
    std::map<int, std::string> kf = {{2, "700"}, {3, "Slash"}, {113, "0"}, {114, "0"}};
    PutRow(kf, 11, 0, Row{311, 1, 0, 85, -8, -14, 0, 0});
    PutRow(kf, 11, 1, Row{300, 1, 4, 25, 4, 4, 90, 30});
    // A shout: no damage row, only a stun on the target.
    std::map<int, std::string> shout = {{2, "701"}, {3, "Shout"}, {113, "0"}, {114, "0"}};
    PutRow(shout, 11, 0, Row{300, 1, 5, 100, 4, 4, 60, 0});
    // A rallying blow: a damage row, +4 attack for the bandit itself (target
    // flag 0, word 57) and +3 defence on the player (attribute 318).
    std::map<int, std::string> rally = {{2, "702"}, {3, "Rally"}, {113, "0"}, {114, "0"}};
    PutRow(rally, 11, 0, Row{311, 1, 0, 100, -1, -1, 0, 0});
    PutRow(rally, 11, 1, Row{257, 0, 1, 100, 4, 4, 60, 0});
    PutRow(rally, 11, 2, Row{318, 1, 1, 100, 3, 3, 60, 0});
    src.files["KongFu.txt"] =
        Header(5) + Line(1, 114, kf) + Line(1, 114, shout) + Line(1, 114, rally) + "Endoffile ";
    src.files["String.txt"] = "74\tYour bag is full\r\nEndoffile";
    return src;
}

inline std::unique_ptr<GameDatabase> Load() {
    auto db = std::make_unique<GameDatabase>();
    MapSource src = Source();
    db->Load(src);
    return db;
}

// One loaded copy for the whole test binary; nothing changes it.
inline const GameDatabase* Shared() {
    static std::unique_ptr<GameDatabase> db = Load();
    return db.get();
}

}  // namespace fixture
