// The networked form of the game world, the only world the client creates.
// For now it adds nothing to the world; the protocol client's level-start and
// return-to-menu handling come with it.
#pragma once

#include "game/world/game_world.h"

class NetGameWorld : public GameWorld {
  public:
    NetGameWorld() = default;
    ~NetGameWorld() override = default;
};
