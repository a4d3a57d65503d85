// A townsperson or other character placed by the level rather than spawned:
// it stands still or wanders round its home, can be hidden, shown and moved
// by scripts and carried by a player. Its placement record follows it, so
// later scene-state messages report where it is. Server thread only.
#pragma once

#include "server/server_object.h"
#include "server/spawn_defs.h"

class GameDatabase;

namespace gameserver {

class ServerPlayer;

class PlacedNpc : public ServerObject {
  public:
    enum WalkState { kStanding = 0, kWalking = 1, kWaiting = 4 };

    PlacedNpc(NpcPlacementDef* placement, const GameDatabase* db);

    void SetShapes(const std::vector<ServerBody*>* g0, const std::vector<ServerBody*>* g1,
                   const std::vector<ServerBody*>* g2) override;
    void Update(float dt) override;

    void StartWalking();
    void StopWalking();
    void Release();
    void MoveTo(Vec3 pos);
    bool Shown() const { return placement && placement->shown; }
    bool Walks() const { return placement && placement->walks; }

    NpcPlacementDef* placement;
    int walkState = kStanding;
    int emote = 0;
    ServerPlayer* holder = nullptr;
    float wait = 0;
};

}  // namespace gameserver
