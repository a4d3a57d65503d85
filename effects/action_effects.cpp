/*
 * Maps a character's action to the index of the effect template shown for it. Register expands
 * each valid index record over its action range into table entries, and Find later picks one table
 * by character number and scans it. Every insertion goes behind entries with the same key, so
 * registration order decides between rivals and records must be registered in the order of their
 * priority. Referenced walks the same lists to gather the templates a character may need.
 */
#include "effects/action_effects.h"

#include <algorithm>

#include "effects/effect_index.h"

// The result feeds the state test in ActionStateMatches, where 0 is special: a record state of -1
// matches every state but 0. So motion set 1 with weapon item type -1 gives 0 and misses those
// records, while motion set 1 with a weapon gives 1 and meets them.
int32_t ActionEffectState(int32_t kind, int32_t weaponItemType, int32_t motionSet) {
    if (kind == 3) return 0;
    if (motionSet == 1 && weaponItemType == -1) return 0;
    return motionSet;
}

void ActionEffectTable::AddGeneric(int32_t action, int32_t templateIndex) {
    // upper_bound lands behind equal actions, which keeps the earliest one in front. If action 5
    // is added with template 10 and then with template 12, a search for 5 returns 10.
    auto at = std::upper_bound(generic_.begin(), generic_.end(), action,
                               [](int32_t a, const Generic& g) { return a < g.action; });
    generic_.insert(at, Generic{action, templateIndex});
}

void ActionEffectTable::AddPlayerEntry(int32_t number, int32_t state, int32_t action, int32_t templateIndex) {
    // The order is by number alone. Entries of one number stay in the order they were added,
    // whatever their states and actions, and FindPlayer relies on that to choose among several
    // matches.
    auto at = std::upper_bound(specific_.begin(), specific_.end(), number,
                               [](int32_t n, const Specific& s) { return n < s.number; });
    specific_.insert(at, Specific{number, state, action, templateIndex});
}

void ActionEffectTable::AddNpcEntry(int32_t number, int32_t action, int32_t templateIndex) {
    // The 0 only fills the field; FindNpc does not compare states.
    AddPlayerEntry(number, 0, action, templateIndex);
}

int32_t ActionEffectTable::FindPlayer(int32_t number, int32_t state, int32_t action) const {
    // The generic list comes first, so a generic entry for the action hides a specific one, even
    // one that was registered earlier.
    for (const Generic& g : generic_)
        if (g.action == action) return g.templateIndex;
    // The first match wins, not the closest one: if a record with state -1 was added before one
    // with state 4, a character in state 4 gets the -1 record's template.
    for (const Specific& s : specific_)
        if (s.number == number && s.action == action && ActionStateMatches(s.state, state))
            return s.templateIndex;
    return -1;
}

int32_t ActionEffectTable::FindNpc(int32_t number, int32_t action) const {
    for (const Generic& g : generic_)
        if (g.action == action) return g.templateIndex;
    for (const Specific& s : specific_)
        if (s.number == number && s.action == action) return s.templateIndex;
    return -1;
}

void ActionEffectTables::Register(const EffectIndexRecord& record, int32_t r) {
    if (!record.valid) return;
    for (const EffectIndexEntry& e : record.entries) {
        // The range includes both ends, so actions 3 to 5 make three entries for each index entry;
        // a first action above the last makes none.
        for (int32_t a = record.firstAction; a <= record.lastAction; ++a) {
            const int32_t n = e.number;
            switch (e.kind) {
                case 1:
                    // The split at 50 and the remainder test must stay in step with Find and
                    // PlayerTable, or entries land in a table that is not searched for them.
                    // Number 12 goes to playerB, 13 to playerA, and 50 to npc, where the entry's
                    // state is dropped.
                    if (n < 50) {
                        (n % 10 == 2 ? playerB : playerA).AddPlayerEntry(n, e.state, a, r);
                    } else {
                        npc.AddNpcEntry(n, a, r);
                    }
                    break;
                case 2:
                    npc.AddGeneric(a, r);
                    break;
                // A lookup reads one player table only, so an entry meant for both has to be
                // stored in each.
                case 3:
                    playerA.AddGeneric(a, r);
                    playerB.AddGeneric(a, r);
                    break;
                case 4:
                    playerB.AddGeneric(a, r);
                    break;
                case 5:
                    playerA.AddGeneric(a, r);
                    break;
                // The entry's own number is ignored here. NpcTableNumber turns 901 to 945 into 901
                // at lookup, so this one entry serves that whole range.
                case 6:
                    npc.AddNpcEntry(901, a, r);
                    break;
                default:
                    break;
            }
        }
    }
}

const ActionEffectTable& ActionEffectTables::PlayerTable(int32_t number) const {
    return number % 10 == 2 ? playerB : playerA;
}

int32_t ActionEffectTables::Find(int32_t number, int32_t state, int32_t action) const {
    if (number < 50) return PlayerTable(number).FindPlayer(number, state, action);
    return npc.FindNpc(NpcTableNumber(number), action);
}

std::vector<int32_t> ActionEffectTables::Referenced(int32_t kind, int32_t number, int32_t state) const {
    std::vector<int32_t> out;
    // The kind chooses the table here, whereas Find goes by the number. For kind 3 the state plays
    // no part and the generic npc entries are not listed.
    if (kind != 3) {
        const ActionEffectTable& t = PlayerTable(number);
        for (const auto& g : t.GenericList()) out.push_back(g.templateIndex);
        for (const auto& s : t.SpecificList())
            if (s.number == number && ActionStateMatches(s.state, state)) out.push_back(s.templateIndex);
    } else {
        const int32_t n = NpcTableNumber(number);
        for (const auto& s : npc.SpecificList())
            if (s.number == n) out.push_back(s.templateIndex);
    }
    return out;
}

void ActionEffectTables::Clear() {
    *this = ActionEffectTables{};
}
