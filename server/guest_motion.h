// What a guest's client may say about where things are and how often it may
// speak to the others: positions finite and inside the scene, moves no
// longer than running and a knock-back allow, carried and led objects beside
// their carrier, script messages only for the sender's own scene, and a rate
// for chat and relays. Every refusal is one limited log line naming the
// client; none ends its link. Server thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "link/game_messages.h"
#include "server/sim_math.h"

namespace gameserver {

class ServerPlayer;
class ServerScene;
struct LevelDefinitions;

// Where a scene's characters may be: the navigation mesh's box with a
// margin (players stand on ground the mesh covers, and jump and fall above
// it). Without a mesh any finite point within a far limit.
struct SceneBox {
    static constexpr float kSideMargin = 200.0f;
    static constexpr float kHeightMargin = 2000.0f;
    static constexpr float kFarLimit = 1.0e6f;

    Vec3 min{-kFarLimit, -kFarLimit, -kFarLimit};
    Vec3 max{kFarLimit, kFarLimit, kFarLimit};

    static SceneBox Of(const ServerScene* scene);
    bool Contains(Vec3 p) const;
    // The nearest point inside; the box's centre for a point that is not finite.
    Vec3 Clamp(Vec3 p) const;
};

bool IsFinite(Vec3 p);
inline Vec3 ToVec3(const gamelink::Vec3f& v) {
    return {v.x, v.y, v.z};
}

// A token bucket: `burst` at once, `perSecond` after.
class GuestRate {
  public:
    GuestRate(float burst, float perSecond) : burst_(burst), perSecond_(perSecond), tokens_(burst) {}
    bool Take(uint32_t nowMs);

  private:
    float burst_, perSecond_, tokens_;
    uint32_t lastMs_ = 0;
    bool started_ = false;
};

class GuestMotion {
  public:
    // Running speed (units a frame) that no honest record exceeds, and the
    // one the client uses when the record names none.
    static constexpr float kFastestRun = 10.0f;
    static constexpr float kDefaultRun = 3.7f;
    // Jumps, dashes and skills move faster than a run for a moment: the
    // allowance grows at twice the run and holds a second and a half of it,
    // plus one knock-back slide and the latency of a late update.
    static constexpr float kRunFactor = 2.0f;
    static constexpr float kHeldFrames = 45.0f;
    static constexpr float kKnockbackSlack = 200.0f;
    // A respawn, a revive or a script's teleport moves the player at once: a
    // far place on the scene's ground that the client keeps reporting
    // (moving on from it at an honest pace) for this long is taken, at most
    // once per kRelocationGapMs.
    static constexpr uint32_t kRelocationSettleMs = 1000;
    static constexpr uint32_t kRelocationGapMs = 5000;
    // A pushed block and a led character stay beside their player.
    static constexpr float kHoldReach = 300.0f;
    static constexpr float kCarrySlack = 50.0f;

    // Chat: a human's typing never reaches this; relays: a level's script
    // may set the states of many objects at once.
    static constexpr float kChatBurst = 20.0f, kChatPerSecond = 5.0f;
    static constexpr float kRelayBurst = 100.0f, kRelayPerSecond = 20.0f;

    // A player was put into a scene (entry, region change): its reported
    // position is kept inside the scene, and its allowance starts afresh.
    void Placed(ServerPlayer& player, const ServerScene* scene, uint32_t nowMs);
    // Whether the player's reported position may be taken. False (with a
    // log line) leaves the server's copy where it was.
    bool AcceptMove(const ServerPlayer& player, const ServerScene* scene, const gamelink::Vec3f& reported,
                    uint32_t nowMs);
    // The distance the last accepted report moved the player.
    float LastStep(int clientId) const;
    // A push-pull block's new place: finite, inside, beside the holder and
    // no farther from where it lay than the holder's own step.
    bool AcceptCarry(const ServerPlayer& player, const ServerScene* scene, Vec3 from,
                     const gamelink::Vec3f& to) const;
    // A led placed character's reported place: finite, inside, beside its leader.
    bool AcceptLed(const ServerPlayer& player, const ServerScene* scene, const gamelink::Vec3f& to) const;

    // Chat and relays (trade, race, timers, scripts' notices) per client.
    bool MayChat(int clientId, uint32_t nowMs);
    bool MayRelay(int clientId, uint32_t nowMs);

    void Forget(int clientId) { guests_.erase(clientId); }

  private:
    struct Guest {
        float allowance = 0;
        uint32_t lastMs = 0;
        float lastStep = 0;
        bool far = false;  // a far place is being watched
        Vec3 farPlace;
        uint32_t farSince = 0, farLastMs = 0;
        uint32_t lastRelocationMs = 0;
        bool relocated = false;
        GuestRate chat{kChatBurst, kChatPerSecond};
        GuestRate relays{kRelayBurst, kRelayPerSecond};
    };
    static float RunRate(const ServerPlayer& player);
    bool WatchFarPlace(Guest& g, const ServerPlayer& player, const ServerScene* scene, Vec3 to,
                       uint32_t nowMs);

    std::unordered_map<int, Guest> guests_;
};

// Script messages about a scene: only from a player standing in it. A
// message whose scene the sender is not in is refused with a log line.
bool FromOwnScene(const ServerPlayer* sender, int sceneNumber, int clientId, const char* what);
// The region that holds an NPC placement of that name, -1 when none does.
int PlacementRegion(const LevelDefinitions& defs, const std::string& name);
// The region an object's script name names ("rg02_door": the two hex digits
// after its first two characters), as the client works it out; 0 when there
// are none.
int ObjectNameRegion(const std::string& text);
// Whether the level has a region of that number (any number while the level
// has no region list to say).
bool LevelHasScene(const LevelDefinitions& defs, int sceneNumber);

}  // namespace gameserver
