// The items lying on the stage's ground: the drops the server announces and
// takes away, the local player's requests to pick one up, and what the local
// player drops. Owned by the world and reached through GameWorld::Drops; it
// reads the stage, the link, the game mode and the held icon through the
// world's accessors. Main thread only.
#pragma once

class DroppedItem;
class GameWorld;

class WorldDrops {
  public:
    explicit WorldDrops(GameWorld& world) : world_(world) {}
    WorldDrops(const WorldDrops&) = delete;
    WorldDrops& operator=(const WorldDrops&) = delete;

    // A drop the server announced: placed in the first free of the stage's
    // 300 slots; a type outside 1..30 or a full table adds nothing. 1 added.
    int Add(int itemType, int itemId, const float* position, int dropId, int amount);
    void Remove(int dropId);
    // The action key on a dropped item: asks the server for it.
    void RequestPickUp(DroppedItem* item);
    // The server gave drop `dropId` to player `playerId`.
    void PickUp(int playerId, int dropId);
    // The held icon let go outside the inventory.
    void DropHeld();
    // One item dropped at the local player's feet; nothing without a player.
    void DropAtPlayer(int type, int id);
    void Send(int itemType, int itemId, const float* position);

  private:
    // The local record's item change, reported to the game link.
    void ChangeLocalItem(int itemType, int itemId, int op, int count);

    GameWorld& world_;
};
