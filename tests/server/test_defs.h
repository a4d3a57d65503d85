// Character definitions for the server's object tests, without sample content.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "characters/char_def_store.h"
#include "gamedata/game_database.h"

namespace botrig {

// The motion every dummy shares (frames and the root's backward travel per
// clip) read back through a store from an archive made here, and the attack
// marks given by kung-fu rows, as the server's characters get theirs.
class TestDefs {
  public:
    TestDefs() {
        CharDefinition d;
        auto set = [&](int c, int frames, float back) {
            d.clips[static_cast<size_t>(c)].frameCount = frames;
            d.clips[static_cast<size_t>(c)].travel[1] = back;
        };
        set(4, 20, 0);
        set(22, 20, -10);
        set(23, 20, -10);
        set(24, 30, -20);
        set(25, 10, 6);
        for (int c : {26, 27, 28, 30}) set(c, 12, 8);
        set(34, 10, 40);
        set(36, 15, 0);
        set(38, 20, 0);
        set(39, 10, 0);
        set(41, 20, 0);
        archive_ = WriteCharDefArchive({{"T", 0, &d}});
        store.SetFileReader([this](const std::string&, std::vector<uint8_t>* out) {
            *out = archive_;
            return true;
        });
        store.SetSource(1, "test.dat");
    }
    // A definition of its own: the standard marks (clip 22: 26 at frame 8;
    // 23: 27 at 8; 24: 28 at 10 and 34 at 16) with `clip`'s replaced by `marks`.
    CharDefinition* Make(std::vector<HitMark> marks = {{26, 8}}, int clip = 22) {
        std::vector<HitMark> lists[3] = {{{26, 8}}, {{27, 8}}, {{28, 10}, {34, 16}}};
        if (clip >= 22 && clip <= 24) lists[clip - 22] = std::move(marks);
        Row rows[3];
        for (int i = 0; i < 3; ++i) rows[i].Set(lists[i]);
        const KongFuRecord k[3] = {rows[0].Record(), rows[1].Record(), rows[2].Record()};
        return store.AcquireFor(++number_, "T000", &k[0], &k[1], &k[2]);
    }

    CharDefStore store;

  private:
    struct Row {
        DatabaseCell cells[95] = {};
        void Set(const std::vector<HitMark>& marks) {
            for (size_t i = 0; i < marks.size() && i < 2; ++i) {
                cells[91 + i].number = marks[i].frame;
                cells[93 + i].number = marks[i].value;
            }
        }
        KongFuRecord Record() const { return KongFuRecord(cells, 95); }
    };
    std::vector<uint8_t> archive_;
    int number_ = 0;
};

inline TestDefs& Defs() {
    static TestDefs defs;
    return defs;
}

}  // namespace botrig
