#include "server/server_world.h"

namespace gameserver {

void ServerWorld::SwitchScene(int level) {
    level_ = level;
    globals_.Clear();
    holders_.clear();
    monsters_.clear();
    itemGroups_.clear();
    pools_.clear();
}

GroundItemPool* ServerWorld::Pool(int sceneNumber) {
    if (!SceneExists(sceneNumber)) return nullptr;
    auto& pool = pools_[sceneNumber];
    if (!pool) pool = std::make_unique<GroundItemPool>(sceneNumber);
    return pool.get();
}

void ServerWorld::RemovePlayer(ServerPlayer& player) {
    for (auto& [scene, slots] : holders_) {
        for (int& h : slots) {
            if (h == player.Id()) h = -1;
        }
    }
    player.scene = -1;
}

bool ServerWorld::ClaimObject(int sceneNumber, int slot, uint16_t playerId) {
    if (slot < 0 || slot >= kSceneObjects || !SceneExists(sceneNumber)) return false;
    auto it = holders_.find(sceneNumber);
    if (it == holders_.end()) {
        std::array<int, kSceneObjects> free{};
        free.fill(-1);
        it = holders_.emplace(sceneNumber, free).first;
    }
    int& h = it->second[static_cast<size_t>(slot)];
    if (h != -1 && h != playerId) return false;
    h = playerId;
    return true;
}

bool ServerWorld::ReleaseObject(int sceneNumber, int slot, uint16_t playerId) {
    if (slot < 0 || slot >= kSceneObjects) return false;
    auto it = holders_.find(sceneNumber);
    if (it == holders_.end()) return false;
    int& h = it->second[static_cast<size_t>(slot)];
    if (h != playerId) return false;
    h = -1;
    return true;
}

int ServerWorld::ObjectHolder(int sceneNumber, int slot) const {
    auto it = holders_.find(sceneNumber);
    if (it == holders_.end() || slot < 0 || slot >= kSceneObjects) return -1;
    return it->second[static_cast<size_t>(slot)];
}

int ServerWorld::MonsterState(const std::string& name) const {
    auto it = monsters_.find(name);
    return it == monsters_.end() ? 3 : it->second;
}

void ServerWorld::SetMonsterState(const std::string& name, int state) {
    if (monsters_.size() < kMaxGroups || monsters_.count(name)) monsters_[name] = state;
}

int ServerWorld::ItemGroupState(const std::string& name) const {
    auto it = itemGroups_.find(name);
    return it == itemGroups_.end() ? 0 : it->second;
}

void ServerWorld::SetItemGroupState(const std::string& name, int state) {
    if (itemGroups_.size() < kMaxGroups || itemGroups_.count(name)) itemGroups_[name] = state;
}

}  // namespace gameserver
