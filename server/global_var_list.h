// The level's global variables: small numbers that scripts and talk
// conditions test and set. The server keeps the list of its world; each
// client keeps a copy. On the wire an index has 6 bits and a value 8.
#pragma once

#include <cstdint>
#include <vector>

#include "link/bit_packet.h"

namespace gameserver {

class GlobalVarList {
  public:
    // A list that travels holds at most this many values (a 6-bit count).
    static constexpr size_t kMaxWire = 63;

    GlobalVarList() { values_.reserve(16); }
    virtual ~GlobalVarList() = default;

    void Add(int32_t value) { values_.push_back(value); }
    // Indexes at or past the end (a 6-bit index from the wire can exceed a
    // short list) are ignored: Set does nothing, Get gives 0.
    bool Set(size_t index, int32_t value);
    int32_t Get(size_t index) const { return index < values_.size() ? values_[index] : 0; }
    bool Has(size_t index) const { return index < values_.size(); }
    void Clear() { values_.clear(); }
    size_t Size() const { return values_.size(); }

    // u6 count, then count values of 8 bits (their low bits).
    bool Write(gamelink::BitPacket& packet) const;
    // Makes the list exactly as long as the received count; a list that does
    // not read whole leaves this one unchanged.
    bool Read(gamelink::BitPacket& packet);

  private:
    std::vector<int32_t> values_;
};

class ClientGlobalVarList : public GlobalVarList {
  public:
    ~ClientGlobalVarList() override = default;
};

}  // namespace gameserver
