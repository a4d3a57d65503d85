/*
 * Keeps one scene's ground items from creation through delay, reservation and ageing to removal.
 * Create hands out an empty item that the caller fills with Set; Tick then ages that item and
 * reports by its result, while taking it out of the pool is a separate call.
 */
#include "server/ground_items.h"

#include <algorithm>

namespace gameserver {

void GroundItem::Set(int t, int v, int owner, float life, float wait) {
    type = t;
    value = v;
    ownerId = owner;
    lifetime = life;
    delay = wait;
    // A caller that wants a timed item held for its owner must set the reservation after this
    // call; at 0 the first visible step frees it.
    reservation = 0;
    visible = wait == 0.0f ? 1 : 0;
}

gamelink::GroundItemRecord GroundItem::Record() const {
    return gamelink::GroundItemRecord{static_cast<uint32_t>(id), static_cast<uint32_t>(type),
                                      static_cast<uint32_t>(value), position};
}

int GroundItem::Tick(float dt) {
    if (!visible) {
        // The life does not run during the delay, and the step that shows the item takes nothing
        // from it.
        delay -= dt;
        if (delay > 0) return 0;
        delay = 0;
        visible = 1;
        return 1;
    }
    // A lifetime of -1 means no ageing, and such an item also keeps its owner.
    if (ownerId >= 0 && lifetime != -1.0f) {
        reservation = static_cast<int32_t>(static_cast<float>(reservation) - dt);
        if (reservation <= 0) ownerId = -1;
    }
    if (lifetime != -1.0f) {
        lifetime -= dt;
        if (lifetime <= 0) {
            lifetime = 0;
            return 2;
        }
    }
    return 0;
}

GroundItem* GroundItemPool::Create() {
    if (items_.size() >= kMaxItems) return nullptr;
    auto item = std::make_unique<GroundItem>();
    item->id = nextId_++;
    items_.push_back(std::move(item));
    // The pointer stays valid while the vector grows, since only the owning pointers move; it ends
    // when the item is removed.
    return items_.back().get();
}

GroundItem* GroundItemPool::FindByTypeValue(int type, int value) {
    for (auto& i : items_) {
        if (i->type == type && i->value == value) return i.get();
    }
    return nullptr;
}

void GroundItemPool::Remove(int32_t id) {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const auto& i) { return i->id == id; });
    if (it != items_.end()) items_.erase(it);
}

bool GroundItemPool::TakeForPicker(int pickerId, uint32_t id, GroundItem* out) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& i) {
        // Ids 1 and 4097 look alike in 12 bits; the search then takes the oldest one this picker
        // may have.
        return (static_cast<uint32_t>(i->id) & 0xFFFu) == (id & 0xFFFu) &&
               (i->ownerId < 0 || i->ownerId == pickerId);
    });
    if (it == items_.end()) return false;
    // Copied before the erase destroys the item.
    if (out) *out = **it;
    items_.erase(it);
    return true;
}

void GroundItemPool::RemoveOwnedBy(int playerId, std::vector<int32_t>* ids) {
    std::erase_if(items_, [&](const auto& i) {
        if (i->ownerId != playerId) return false;
        if (ids) ids->push_back(i->id);
        return true;
    });
}

void GroundItemPool::PurgeTimed() {
    std::erase_if(items_, [](const auto& i) { return i->lifetime != -1.0f; });
}

}  // namespace gameserver
