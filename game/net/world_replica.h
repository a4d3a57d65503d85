// The protocol client's memory of the local player's scene as the server last
// showed it: which players and non-player characters exist, whether each was
// in view in this snapshot and the previous one, their five status flags now
// and before, the local player's own flags, and the receiving ends of the
// reliable records that ride in snapshots. Each snapshot starts with
// BeginFrame, marks what it saw and then asks what changed. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "link/sync_channels.h"

namespace gamelink {

class WorldReplica {
  public:
    static constexpr int kFlagCount = 5;

    // What one player or character showed in this snapshot and the last.
    struct SeenEntry {
        uint32_t id = 0;
        uint8_t seen = 0;
        std::array<uint8_t, kFlagCount> bytes{};
        uint8_t prevSeen = 0;
        std::array<uint8_t, kFlagCount> prevBytes{};
        // A new snapshot: this one's state becomes the previous, and nothing
        // is seen or set yet.
        void Roll() {
            prevSeen = seen;
            prevBytes = bytes;
            seen = 0;
            bytes = {};
        }
    };
    struct PlayerEntry : SeenEntry {};
    struct NpcEntry : SeenEntry {
        int32_t link = -1;
    };
    // A record the server repeats until acknowledged: whether this snapshot
    // carried one, and the sequence of the last one applied (-1 none yet).
    struct AckState {
        bool received = false;
        int sequence = -1;
    };

    WorldReplica();

    void Reset(int sceneNumber);
    void BeginFrame();

    void AddPlayer(uint32_t id, int sceneNumber);
    void RemovePlayer(uint32_t id);
    void MarkPlayerSeen(uint32_t id);
    bool IsPlayerSeen(uint32_t id) const;
    bool HasPlayerChanged(uint32_t id) const;
    void SetPlayerByte(uint32_t id, int i, uint8_t value);
    void CommitPlayer(uint32_t id);

    void AddNpc(uint32_t id);
    bool HasNpc(uint32_t id) const;
    void RemoveNpc(uint32_t id);
    void MarkNpcSeen(uint32_t id);
    bool HasNpcChanged(uint32_t id) const;
    void SetNpcByte(uint32_t id, int i, uint8_t value);

    void SetFrameFlag(int i, uint8_t value);
    uint8_t FrameFlag(int i) const { return i >= 0 && i < kFlagCount ? flags_[i] : 0; }
    uint8_t PrevFrameFlag(int i) const { return i >= 0 && i < kFlagCount ? prevFlags_[i] : 0; }

    const PlayerEntry* FindPlayer(uint32_t id) const;
    const NpcEntry* FindNpc(uint32_t id) const;
    const std::vector<PlayerEntry>& Players() const { return players_; }
    const std::vector<NpcEntry>& Npcs() const { return npcs_; }

    int32_t ownId = -1;
    int32_t SceneNumber() const { return scene_; }
    int32_t CharactersSeen() const { return charactersSeen_; }

    AckState damage;
    AckState reward;
    ItemRefSender itemRefOut{true};
    ItemRefReceiver itemRefIn{false};
    IdListReceiver removedIds;
    GroundItemReceiver groundItems;

  private:
    PlayerEntry* Player(uint32_t id);
    NpcEntry* Npc(uint32_t id);

    int32_t scene_ = -1;
    std::array<uint8_t, kFlagCount> flags_{};
    std::array<uint8_t, kFlagCount> prevFlags_{};
    std::vector<PlayerEntry> players_;
    std::vector<NpcEntry> npcs_;
    int32_t charactersSeen_ = 0;
};

}  // namespace gamelink
