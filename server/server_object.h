// The common base of the server's game objects (players, non-player
// characters, placed characters): hit points as clients see them, the
// action shown, timed reactions, timed moves driven by clip travel,
// knock-away, and the rule by which one object's attack hits another.
// Times are frames of 1/30 s. Server thread only; owned by the scene. The
// character definition comes from the store the client shares with the
// server thread: counted there, released by the object, and its hit marks
// read only through copies taken under the store's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "characters/char_def_store.h"
#include "gamedata/actor_action.h"
#include "server/nav_mesh.h"
#include "server/server_body.h"

namespace gameserver {

class ServerObject;

// A reaction that becomes visible at a given time.
struct PendingAction {
    ActorAction action = kActIdle;
    uint8_t first = 0;
    int clip = 0;
    float time = 0;
    uint8_t setsHp = 0;
    int hpValue = 0;
    int damage = 0;
    int sourceId = 0;
    uint8_t critical = 0;
};

struct HitResult {
    int count = 0;
    int damage[2] = {0, 0};
    int criticalFlag[2] = {0, 0};
};

// Thrown back along clip 34, a slide of 6 frames, then a fall and get-up or,
// against a wall, a slump.
class KnockbackSequence {
  public:
    virtual ~KnockbackSequence() = default;
    void Start(ServerObject* owner, float delay);
    // 0 while running, 1 after a fall, 2 after a wall slump.
    int Step(float dt);
    int State() const { return state_; }

  private:
    int state_ = 0;
    ServerObject* owner_ = nullptr;
    float slideTime_ = 0;
    float waitTime_ = 0;
};

class ServerObject : public ServerBody {
  public:
    enum TypeCode { kPlayer = 0, kPlaced = 2, kNpc = 3 };

    explicit ServerObject(int typeCode);
    ~ServerObject() override;
    ServerObject(const ServerObject&) = delete;
    ServerObject& operator=(const ServerObject&) = delete;

    virtual bool TestHit(int n, ServerObject& attacker, HitResult& result);
    virtual void OnHit(float time, int damage, bool self);
    virtual void SetShapes(const std::vector<ServerBody*>* g0, const std::vector<ServerBody*>* g1,
                           const std::vector<ServerBody*>* g2);
    virtual void Update(float dt) = 0;
    virtual void SetSeen(bool) {}
    virtual int GetHp() const { return 0; }
    virtual int GetMaxHp() const { return 0; }
    virtual bool TestTarget(ServerObject*) { return false; }
    // An item used on the object.
    virtual void ApplyItem(int, int) {}
    // The level a target's score weighs its hit points by (players).
    virtual int Level() const { return 1; }

    // Resolves the attacker's current attack against this object.
    bool ResolveHit(ServerObject& attacker, int& damage);
    bool HitFromBehind(ServerObject& attacker);
    bool ProcessPendingActions(float dt);
    bool UpdateMove(float dt);
    bool AdvanceMove(float dt, bool respectOpponent);
    void BeginTimedMove(int clip, bool setState);
    void StepMovement(float dt);
    bool MoveOnNavMesh(float distance);
    void QueueKnockAway(int sourceId);
    void FaceOpponent();
    void ResetSpeeds() {
        walkSpeed = 0.8f;
        runSpeed = 2.3f;
    }
    // The object's definition; an empty one (no clips, no marks) while it
    // has none.
    const CharDefinition& Definition() const;
    // Takes `def` (already counted by `store`) and releases the one held
    // before; a null store leaves the object without a counted definition.
    void TakeDefinition(CharDefStore* store, CharDefinition* def);

    int typeCode;
    int id = -1;
    int sceneNumber = -1;
    int characterNumber = 0;
    int maxHp = 0;
    int hp = 0;
    int hpAfterHit = 0;
    float energy = 0, energyMax = 0, energyRegen = 0;
    uint8_t status[5] = {0, 0, 0, 0, 0};
    uint8_t present = 1;
    CharDefStore* defStore = nullptr;
    CharDefinition* definition = nullptr;
    ActorAction action = kActIdle;  // the action clients show
    int actionSerial = 0;
    float moveElapsed = 0, moveDuration = 0;
    uint8_t hittable = 1;
    std::vector<int> contactIds;
    int moveState = -1;
    std::vector<PendingAction> pending;
    int knockOutcome = 0;
    int attackKind[3] = {0, 0, 0};
    float walkSpeed = 0.8f, runSpeed = 2.3f;
    NavMesh* navMesh = nullptr;
    KnockbackSequence knockback;
    float moveDistance = 0, moveSpeed = 0;
    ServerObject* opponent = nullptr;
    int hitFromBehind = 0;
    const std::vector<ServerBody*>* groupLists[3] = {nullptr, nullptr, nullptr};
    // Non-player characters that have chosen this object as their target,
    // and how many of them hold its one attack slot.
    std::vector<ServerObject*> watchers;
    int attackerCount = 0;
    uint8_t pushActive = 0;
    float pushClock = 0;
    Vec3 pushVelocity;

  private:
    float HitDelay(int n, const ServerObject& target) const;
};

}  // namespace gameserver
