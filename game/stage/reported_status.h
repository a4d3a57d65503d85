// What the server's snapshots last showed of one other player or server
// character: whether it was in view and its five status flags, in this
// snapshot and the one before. The stage's cast keeps one beside each such
// character, so it comes and goes with the character itself. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class ReportedStatus {
  public:
    static constexpr int kFlagCount = 5;
    using Flags = std::array<uint8_t, kFlagCount>;

    // A new snapshot: this one's state becomes the previous, and nothing is
    // seen or set yet.
    void Roll() {
        prevSeen_ = seen_;
        prevFlags_ = flags_;
        seen_ = 0;
        flags_ = {};
    }
    // A character just made: seen (or not) now and before, so its arrival
    // is no change to play.
    void Start(bool seen) { seen_ = prevSeen_ = seen ? 1 : 0; }
    void See() { seen_ = 1; }
    // Flag `i` (0..4) of this snapshot; others are ignored.
    void SetFlag(int i, uint8_t value) {
        if (i >= 0 && i < kFlagCount) flags_[static_cast<size_t>(i)] = value;
    }
    // Flags 0..4 from the low five bits of a snapshot's flag byte.
    void SetFlagBits(uint8_t bits) {
        for (int i = 0; i < kFlagCount; ++i)
            flags_[static_cast<size_t>(i)] = static_cast<uint8_t>((bits >> i) & 1);
    }
    // The change was played: the previous state is taken to be this one.
    void Commit() {
        prevSeen_ = seen_;
        prevFlags_ = flags_;
    }

    bool Seen() const { return seen_ != 0; }
    bool PrevSeen() const { return prevSeen_ != 0; }
    bool SeenChanged() const { return seen_ != prevSeen_; }
    const Flags& CurrentFlags() const { return flags_; }
    const Flags& PreviousFlags() const { return prevFlags_; }
    bool FlagsChanged() const { return flags_ != prevFlags_; }
    // Calls `f(flag, on)` for each flag this snapshot changed.
    template <class F>
    void ForEachFlagChange(F&& f) const {
        for (int i = 0; i < kFlagCount; ++i) {
            const auto k = static_cast<size_t>(i);
            if (flags_[k] != prevFlags_[k]) f(i, flags_[k] != 0);
        }
    }

  private:
    uint8_t seen_ = 0;
    uint8_t prevSeen_ = 0;
    Flags flags_{};
    Flags prevFlags_{};
};
