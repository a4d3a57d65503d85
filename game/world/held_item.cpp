/*
 * Forwards each question about the held icon to the front end's icon table, looked up afresh on
 * every call, so nothing is cached here.
 */
#include "game/world/held_item.h"

#include "game/world/game_world.h"
#include "screens/front_end.h"
#include "screens/item_icons.h"

namespace {

// Null when the world, its front end or the table is missing; callers must check before use.
ItemIconTable* Icons(const GameWorld* world) {
    const FrontEnd* front = world != nullptr ? world->Front() : nullptr;
    return front != nullptr ? front->icons.get() : nullptr;
}

}  // namespace

int FrontEndHeldItems::HeldIcon() {
    ItemIconTable* icons = Icons(world_);
    return icons != nullptr ? icons->HeldIcon() : 0;
}

// Without a table, type and id stay unwritten.
bool FrontEndHeldItems::PollHeldItem(int* type, int* id) {
    ItemIconTable* icons = Icons(world_);
    return icons != nullptr && icons->PollHeldItem(type, id);
}

int FrontEndHeldItems::HeldMoney() {
    ItemIconTable* icons = Icons(world_);
    return icons != nullptr ? icons->HeldMoney() : 0;
}

void FrontEndHeldItems::DropHeldIcon() {
    if (ItemIconTable* icons = Icons(world_)) icons->PutBackHeldIcon();
}

// A true answer doesn't prove that a grid exists.
bool FrontEndHeldItems::HasRoomForItem(int type, int id) {
    ItemIconTable* icons = Icons(world_);
    return icons == nullptr || icons->HasRoomForItem(type, id);
}
