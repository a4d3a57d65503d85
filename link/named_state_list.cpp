/*
 * Looks names up by a linear search over the entries, so an update keeps an entry's place and a
 * new name goes to the end.
 */
#include "link/named_state_list.h"

namespace gamelink {

void NamedStateList::SetState(std::string_view name, int32_t state) {
    name = name.substr(0, kMaxName);
    for (Entry& e : entries_) {
        if (e.name == name) {
            e.state = state;
            return;
        }
    }
    // A full list still updates the names it knows; new ones are dropped silently.
    if (entries_.size() >= kMaxEntries) return;
    entries_.push_back(Entry{std::string(name), state});
}

bool NamedStateList::GetState(std::string_view name, int32_t* state) const {
    name = name.substr(0, kMaxName);
    for (const Entry& e : entries_) {
        if (e.name == name) {
            // The caller may pass null to test for presence only.
            if (state) *state = e.state;
            return true;
        }
    }
    return false;
}

}  // namespace gamelink
