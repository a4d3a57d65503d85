// Which index template a character shows for an action: three tables (two
// for players, one for non-player characters), each a generic list by
// action and a list specific to character numbers, filled from the effect
// index and searched front to back (the first entry read wins).
#pragma once

#include <cstdint>
#include <vector>

struct EffectIndexRecord;

// A record's state matches s when it equals s, or is -1 and s is not 0.
inline bool ActionStateMatches(int32_t recordState, int32_t s) {
    return recordState == s || (recordState == -1 && s != 0);
}

// 0 for non-player characters (kind 3); otherwise the weapon motion set,
// except that motion set 1 without a weapon item counts as 0.
int32_t ActionEffectState(int32_t kind, int32_t weaponItemType, int32_t motionSet);

class ActionEffectTable {
  public:
    struct Generic {
        int32_t action, templateIndex;
    };
    struct Specific {
        int32_t number, state, action, templateIndex;  // state unused in the NPC table
    };

    // Each keeps its list ordered by key, a new entry after every entry
    // with an equal or smaller key.
    void AddGeneric(int32_t action, int32_t templateIndex);
    void AddPlayerEntry(int32_t number, int32_t state, int32_t action, int32_t templateIndex);
    void AddNpcEntry(int32_t number, int32_t action, int32_t templateIndex);

    // Template index or -1.
    int32_t FindPlayer(int32_t number, int32_t state, int32_t action) const;
    int32_t FindNpc(int32_t number, int32_t action) const;

    const std::vector<Generic>& GenericList() const { return generic_; }
    const std::vector<Specific>& SpecificList() const { return specific_; }

  private:
    std::vector<Generic> generic_;
    std::vector<Specific> specific_;
};

// The manager's three tables.
struct ActionEffectTables {
    ActionEffectTable playerA, playerB, npc;

    // Registers the entries of record r as the index describes.
    void Register(const EffectIndexRecord& record, int32_t r);
    // Player table B for numbers whose remainder by 10 is 2, else A.
    const ActionEffectTable& PlayerTable(int32_t number) const;
    // The template for (character number, action state, action); -1 none.
    int32_t Find(int32_t number, int32_t state, int32_t action) const;
    // The template indices a character of this kind, number and state
    // references, one per table entry (a template named by several entries
    // comes several times): players every generic pair of their table and
    // their matching specific records; kind 3 the specific NPC records of
    // its number (901..945 as 901).
    std::vector<int32_t> Referenced(int32_t kind, int32_t number, int32_t state) const;
    void Clear();
};

// Numbers 901..945 share the entries of 901.
inline int32_t NpcTableNumber(int32_t n) {
    return n >= 901 && n <= 945 ? 901 : n;
}
