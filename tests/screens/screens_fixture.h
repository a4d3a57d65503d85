// A small game database for the front end's data: strings "S<n>" for every
// entry, so a test reads which entry a text came from, items of each kind
// the descriptions treat apart, and the player levels of the character
// tests (through their fixture's source).
#pragma once

#include <memory>
#include <string>

#include "tests/characters/stats_fixture.h"

namespace screens_fixture {

// Item row cells by column for Item_Attr.txt.
using Cells = std::map<int, std::string>;

inline void Effect(Cells& c, int k, int code, int flag, int type, int a, int b) {
    const int base = 23 + 10 * k;
    c[base] = std::to_string(code);
    c[base + 1] = std::to_string(flag);
    c[base + 2] = std::to_string(type);
    c[base + 4] = std::to_string(a);
    c[base + 6] = std::to_string(b);
}

inline Cells Item(int type, int id, const char* name, int price, int mask, int w = 1, int h = 1) {
    return Cells{{1, std::to_string(type)},
                 {2, std::to_string(id)},
                 {3, name},
                 {4, "-"},
                 {5, "icon" + std::to_string(type) + "_" + std::to_string(id)},
                 {6, std::to_string(price)},
                 {11, std::to_string(mask)},
                 {113, "-"},
                 {116, "-"},
                 {117, "-"},
                 {114, std::to_string(w)},
                 {115, std::to_string(h)}};
}

inline std::string Items() {
    std::string items = fixture::Header(5);
    // A sword for jobs 1 and 3: minimum level 3 and attack 10, damage 10..20.
    Cells sword = Item(1, 5, "Sword", 100, 1010, 1, 3);
    sword[7] = "2";
    sword[12] = "3";
    sword[13] = "10";
    Effect(sword, 0, 251, 0, 0, -10, -20);
    items += fixture::Line(1, 117, sword);
    // A charm with everything: an extra value, every minimum and eight
    // effect lines, which with the price make 19 lines.
    Cells charm = Item(13, 9, "Charm", 10, 1111);
    charm[4] = "Old";
    charm[16] = "7";
    charm[12] = "1";
    charm[13] = "2";
    charm[14] = "3";
    charm[15] = "4";
    charm[22] = "2";
    Effect(charm, 0, 311, 1, 0, 5, 0);
    Effect(charm, 1, 311, 0, 0, -5, 0);
    Effect(charm, 2, 320, 0, 1, 3, 0);
    Effect(charm, 3, 201, 0, 0, 2, 0);
    Effect(charm, 4, 205, 0, 0, -1, 0);
    Effect(charm, 5, 0, 0, 6, 0, 0);
    Effect(charm, 6, 0, 0, 107, 0, 0);
    Effect(charm, 7, 202, 0, 0, 9, 0);
    items += fixture::Line(1, 117, charm);
    // A scroll not for sale, no job mask.
    items += fixture::Line(1, 117, Item(24, 1, "Scroll", -1, 0));
    // A job 4 weapon and a usable potion for job 2.
    items += fixture::Line(1, 117, Item(1, 2, "Stick", 10, 1));
    items += fixture::Line(1, 117, Item(18, 3, "Tonic", 10, 100));
    items += "Endoffile ";
    return items;
}

inline std::string Strings() {
    std::string s;
    for (int n = 0; n < 160; ++n) s += std::to_string(n) + "\tS" + std::to_string(n) + "\r\n";
    return s + "Endoffile";
}

inline std::unique_ptr<GameDatabase> Load() {
    fixture::MapSource src = fixture::Source();
    src.files["Item_Attr.txt"] = Items();
    src.files["String.txt"] = Strings();
    auto db = std::make_unique<GameDatabase>();
    db->Load(src);
    return db;
}

inline const GameDatabase* Shared() {
    static std::unique_ptr<GameDatabase> db = Load();
    return db.get();
}

}  // namespace screens_fixture
