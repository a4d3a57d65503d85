// Items lying in one scene, each with its id, item, position, owner and
// ageing; at most 300 per scene. Server thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "link/game_messages.h"
#include "link/sync_channels.h"

namespace gameserver {

struct GroundItem {
    virtual ~GroundItem() = default;

    // Fills the item; visible exactly when it shows at once.
    void Set(int type, int value, int ownerId, float lifetime, float delay);
    gamelink::GroundItemRecord Record() const;
    // One step of `dt` frames: 1 when a delayed item shows now, 2 when its
    // life ran out, else 0.
    int Tick(float dt);

    int32_t id = 0;
    int32_t type = 0;
    int32_t value = 0;
    gamelink::Vec3f position;
    int32_t reservation = 0;
    int ownerId = -1;  // the player it is reserved for; -1 for anyone
    int group = -1;    // the item group that placed it; -1 for none
    int32_t visible = 1;
    float delay = 0;
    float lifetime = -1.0f;
};

class GroundItemPool {
  public:
    static constexpr size_t kMaxItems = 300;

    explicit GroundItemPool(int sceneNumber) : sceneNumber_(sceneNumber) { items_.reserve(64); }

    int SceneNumber() const { return sceneNumber_; }
    // A new item with the next id; null when 300 live.
    GroundItem* Create();
    GroundItem* FindByTypeValue(int type, int value);
    void Remove(int32_t id);
    // Takes the item of that id (its low 12 bits, as on the wire) when it is
    // nobody's or the picker's.
    bool TakeForPicker(int pickerId, uint32_t id, GroundItem* out);
    // Removes every item reserved for the player, giving their ids.
    void RemoveOwnedBy(int playerId, std::vector<int32_t>* ids);
    void PurgeTimed();
    size_t Count() const { return items_.size(); }
    const std::vector<std::unique_ptr<GroundItem>>& Items() const { return items_; }

  private:
    int sceneNumber_;
    int32_t nextId_ = 0;
    std::vector<std::unique_ptr<GroundItem>> items_;
};

}  // namespace gameserver
