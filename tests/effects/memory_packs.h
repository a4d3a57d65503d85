// Effect files served from memory by bare name, as the effects pack serves
// them, for tests of the effect manager.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/files/pack_entry_source.h"

namespace test_support {

class MemoryPacks : public PackEntrySource {
  public:
    // Matches on the part after the last slash of either kind, so "a\b/c.eff" finds "c.eff". A
    // failed open leaves the entry opened before it, and its position, untouched.
    bool OpenPackEntry(const char* name, int packIndex) override {
        if (packIndex != kPackEff || name == nullptr) return false;
        std::string key = name;
        const size_t slash = key.find_last_of("\\/");
        if (slash != std::string::npos) key = key.substr(slash + 1);
        auto it = files.find(key);
        if (it == files.end()) return false;
        // Points into the map. Adding other files leaves it valid, but erasing this one while it
        // is open would not.
        current = &it->second;
        at = 0;
        ++opened;
        return true;
    }
    size_t ReadPackEntry(int, void* buffer, size_t count) override {
        if (current == nullptr) return 0;
        // The position never passes the size of an unchanged entry, so the subtraction cannot
        // wrap; at the end it gives 0.
        const size_t n = std::min(count, current->size() - at);
        std::memcpy(buffer, current->data() + at, n);
        at += n;
        return n;
    }
    int ClosePackEntry(int) override {
        current = nullptr;
        return 1;
    }
    std::map<std::string, std::vector<uint8_t>> files;
    const std::vector<uint8_t>* current = nullptr;
    size_t at = 0;
    int opened = 0;
};

}  // namespace test_support
