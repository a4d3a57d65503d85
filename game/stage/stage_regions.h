// The level's regions: up to 20 slots filled in the level file's order, the
// region being played and the first one entered.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "game/stage/region.h"

class StageRegions {
  public:
    static constexpr int kMax = 20;

    std::span<const std::unique_ptr<Region>> Slots() const { return slots_; }
    int32_t Count() const { return count_; }
    // Puts a region in the next free slot; null (and the region gone) when all are used.
    Region* Add(std::unique_ptr<Region> region);
    // The region the level file marks as the start; null when none is.
    Region* Start() const;
    // Every slot emptied and none current (the first region entered is kept).
    void Clear();
    // Every region unloaded, the current one last, then all of them gone.
    void UnloadAll();

    Region* Current() const { return current_; }
    void SetCurrent(Region* region) { current_ = region; }
    Region* First() const { return first_; }
    void SetFirst(Region* region) { first_ = region; }
    const char* CurrentName() const { return currentName_; }
    // Cut to the name's 63 characters.
    void SetCurrentName(const char* name);
    int32_t Entries() const { return entries_; }
    void CountEntry() { ++entries_; }

  private:
    std::unique_ptr<Region> slots_[kMax];
    Region* current_ = nullptr;
    Region* first_ = nullptr;
    int32_t count_ = 0;
    char currentName_[64] = {};
    int32_t entries_ = 0;
};
