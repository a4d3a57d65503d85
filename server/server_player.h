// The server's copy of one joined player: what the join, entry and update
// handlers write, its record, and its two reliable ends (requests in, events
// out). A stand-in for the full server player (weapons, view, life states)
// that the simulation work brings; server thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "characters/actor_stats.h"
#include "link/event_batches.h"
#include "link/game_messages.h"
#include "link/sync_channels.h"

namespace gameserver {

class ServerPlayer {
  public:
    ServerPlayer(uint16_t id, gamelink::RequestHandler* requests) : events(id), requests(id, requests), id_(id) {}

    uint16_t Id() const { return id_; }

    uint32_t lobbyId = 0xFFFFFFFFu;
    int seat = -1;
    int scene = -1;
    gamelink::Vec3f pos;
    gamelink::Vec3f previousPos;
    uint32_t facing = 0;
    uint32_t action = 0;
    uint32_t serial = 0;
    uint32_t lastSerial = 256;  // none yet
    float actionTime = 0;
    uint32_t weapon = 0;
    uint32_t stance = 0;
    uint32_t emote = 0;
    uint32_t pendingEffect = 0;
    gamelink::CameraRecord camera;
    uint32_t fieldOfView = 0;
    float farPlane = 0;
    ActorStats profile;
    uint32_t character = 0;
    bool ready = false;
    int inWorld = 0;
    bool statesAcked = false;
    uint32_t modeChoice = 0;
    int scores[3] = {0, 0, 0};
    float timeSinceUpdate = 0;
    // Versus snapshots this player was sent, modulo 8: every eighth carries
    // the match countdown.
    int versusCounter = 0;
    // The delay in seconds of the last timed item this player scheduled.
    float pendingTimedDelay = -1;

    gamelink::ActionQueue events;
    gamelink::RequestReceiver requests;
    gamelink::IdListSender idList;
    gamelink::GroundItemSync groundItems;
    gamelink::ItemRefReceiver itemUse{true};
    gamelink::ItemRefSender itemRefs{false};

  private:
    uint16_t id_;
};

}  // namespace gameserver
