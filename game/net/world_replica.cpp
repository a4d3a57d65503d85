#include "game/net/world_replica.h"

#include <algorithm>

namespace gamelink {

WorldReplica::WorldReplica() {
    npcs_.reserve(50);
}

void WorldReplica::Reset(int sceneNumber) {
    scene_ = sceneNumber;
    for (PlayerEntry& p : players_) p.Roll();
    npcs_.clear();
    groundItems.Reset();
    removedIds.Reset();
    charactersSeen_ = 0;
}

void WorldReplica::BeginFrame() {
    damage.received = false;
    reward.received = false;
    itemRefIn.ClearReceived();
    prevFlags_ = flags_;
    flags_ = {};
    for (PlayerEntry& p : players_) p.Roll();
    for (NpcEntry& n : npcs_) n.Roll();
    groundItems.BeginSnapshot();
    removedIds.ClearReceived();
    charactersSeen_ = 0;
}

WorldReplica::PlayerEntry* WorldReplica::Player(uint32_t id) {
    for (PlayerEntry& p : players_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

WorldReplica::NpcEntry* WorldReplica::Npc(uint32_t id) {
    for (NpcEntry& n : npcs_) {
        if (n.id == id) return &n;
    }
    return nullptr;
}

const WorldReplica::PlayerEntry* WorldReplica::FindPlayer(uint32_t id) const {
    return const_cast<WorldReplica*>(this)->Player(id);
}

const WorldReplica::NpcEntry* WorldReplica::FindNpc(uint32_t id) const {
    return const_cast<WorldReplica*>(this)->Npc(id);
}

void WorldReplica::AddPlayer(uint32_t id, int sceneNumber) {
    PlayerEntry p;
    p.id = id;
    p.seen = p.prevSeen = sceneNumber == scene_ ? 1 : 0;
    players_.push_back(p);
}

void WorldReplica::RemovePlayer(uint32_t id) {
    auto it =
        std::find_if(players_.begin(), players_.end(), [id](const PlayerEntry& p) { return p.id == id; });
    if (it != players_.end()) players_.erase(it);
}

void WorldReplica::MarkPlayerSeen(uint32_t id) {
    if (PlayerEntry* p = Player(id)) p->seen = 1;
}

bool WorldReplica::IsPlayerSeen(uint32_t id) const {
    const PlayerEntry* p = FindPlayer(id);
    return p && p->seen != 0;
}

bool WorldReplica::HasPlayerChanged(uint32_t id) const {
    const PlayerEntry* p = FindPlayer(id);
    return p && p->seen != p->prevSeen;
}

void WorldReplica::SetPlayerByte(uint32_t id, int i, uint8_t value) {
    PlayerEntry* p = Player(id);
    if (p && i >= 0 && i < kFlagCount) p->bytes[static_cast<size_t>(i)] = value;
}

void WorldReplica::CommitPlayer(uint32_t id) {
    if (PlayerEntry* p = Player(id)) {
        p->prevSeen = p->seen;
        p->prevBytes = p->bytes;
    }
}

void WorldReplica::AddNpc(uint32_t id) {
    NpcEntry n;
    n.id = id;
    n.seen = n.prevSeen = 1;
    npcs_.push_back(n);
}

bool WorldReplica::HasNpc(uint32_t id) const {
    return FindNpc(id) != nullptr;
}

void WorldReplica::RemoveNpc(uint32_t id) {
    auto it = std::find_if(npcs_.begin(), npcs_.end(), [id](const NpcEntry& n) { return n.id == id; });
    if (it != npcs_.end()) npcs_.erase(it);
}

void WorldReplica::MarkNpcSeen(uint32_t id) {
    if (NpcEntry* n = Npc(id)) {
        n->seen = 1;
        ++charactersSeen_;
    }
}

bool WorldReplica::HasNpcChanged(uint32_t id) const {
    const NpcEntry* n = FindNpc(id);
    return n && n->seen != n->prevSeen;
}

void WorldReplica::SetNpcByte(uint32_t id, int i, uint8_t value) {
    NpcEntry* n = Npc(id);
    if (n && i >= 0 && i < kFlagCount) n->bytes[static_cast<size_t>(i)] = value;
}

void WorldReplica::SetFrameFlag(int i, uint8_t value) {
    if (i >= 0 && i < kFlagCount) flags_[static_cast<size_t>(i)] = value;
}

}  // namespace gamelink
