// What the client has learned of the server's monster groups: group name to
// state (0 stopped, 1 spawning, 2 cleared), in the order names were first set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gamelink {

class NamedStateList {
  public:
    static constexpr size_t kMaxName = 31;
    // Names kept at most: the server's announcements cannot grow it without end.
    static constexpr size_t kMaxEntries = 1024;

    NamedStateList() = default;
    virtual ~NamedStateList() = default;

    // Names are compared exactly (case matters) after cutting to 31 bytes.
    void SetState(std::string_view name, int32_t state);
    bool GetState(std::string_view name, int32_t* state) const;
    size_t Size() const { return entries_.size(); }

  private:
    struct Entry {
        std::string name;
        int32_t state = 0;
    };
    std::vector<Entry> entries_;
};

}  // namespace gamelink
