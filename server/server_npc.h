// The server object of a monster or other non-player character: its brain
// picks a target among the players near its spawner and hands the body a
// decision; the body's state machine carries it out with steering, timed
// moves and the shared hit rule: idle and wander, chase, close in and strike,
// recover from hits and knock-aways, flee, heal, die or leave. Times are
// frames of 1/30 s. Server thread only; owned by its scene.
#pragma once

#include <utility>
#include <vector>

#include "characters/npc_stats.h"
#include "gamedata/game_database.h"
#include "server/monster_spawner.h"
#include "server/npc_brain.h"
#include "server/server_object.h"

namespace gameserver {

class ServerPlayer;

class ServerNpc : public ServerObject {
  public:
    enum Kind { kEnemy = 0, kBoss = 1, kOther = 2 };
    enum State {
        kWaiting = 0,
        kStanding = 1,
        kWandering = 2,
        kStopping = 3,
        kChasing = 4,
        kFleeing = 5,
        kAttacking = 6,
        kHit = 7,
        kReacting = 8,
        kDown = 9,
        kGettingUp = 10,
        kTurning = 11,
        kClosingIn = 12,
        kAboutToStrike = 13,
        kDying = 16,
        kApproaching = 17,
        kHealing = 18,
        kLeaving = 19
    };
    static constexpr float kAttackRunning = -1000.0f;

    // `db` gives the enemy row named by kind letter and number; `spawner`
    // (may be null) gives the anchor, leash and start pose; `defs` (may be
    // null) the shared character definition of "%c%03d".
    ServerNpc(const GameDatabase* db, int kind, int number, int npcId, MonsterSpawner* spawner, Vec3 position,
              Vec3 direction, CharDefStore* defs = nullptr);
    ~ServerNpc() override;

    static char KindLetter(int kind);
    void Configure(const NpcRecord& npcRow, const AiRecord& aiRow);

    // ---- ServerObject
    bool TestHit(int n, ServerObject& attacker, HitResult& result) override;
    void SetShapes(const std::vector<ServerBody*>* g0, const std::vector<ServerBody*>* g1,
                   const std::vector<ServerBody*>* g2) override;
    void Update(float dt) override;
    void SetSeen(bool seen) override;
    int GetHp() const override { return stats.Word(npc_word::kHealth); }
    int GetMaxHp() const override { return stats.Word(npc_word::kMaxHealth); }
    bool TestTarget(ServerObject* player) override;
    void ApplyItem(int type, int itemId) override { stats.ApplyItem(db_, type, itemId); }

    bool OnAttacked(ServerPlayer& player);
    void SendAway();
    void ForgetPlayer(ServerPlayer& player);
    void Stop(bool notify, int reason);
    bool TryAttack();
    void Place(Vec3 pos, Vec3 direction);

    int kind = kEnemy;
    Vec3 frontPoint;
    NpcDecision decision;
    NpcSkills skills;
    NpcBrain brain{*this, skills};
    uint8_t isStatic = 0;
    int state = kWaiting;
    MonsterSpawner* spawner = nullptr;
    float timer = 60;
    float chaseTimer = 0, attackDelay = 0;
    int aiActive = 0;
    uint8_t countsForSpawner = 1;
    NpcStats stats;
    ServerPlayer* killer = nullptr;
    NpcRecord npcRow;
    std::vector<std::pair<int, int>> damageBy;
    int damagePool = 0;
    uint8_t spawnerAnswer = 0;
    float unseenTime = 0;
    uint8_t holdsAttackSlot = 0;

  private:
    void DecisionStep(float dt);
    void IdleDecision();
    void IdleUpdate(float dt);
    void ChooseMoveSpeed();
    void StartChase(bool flank);
    void ChaseUpdate(float dt, bool approach);
    void StartApproach();
    void AttackUpdate(float dt);
    void StartFlee();
    void StartHeal();
    void Recovery(float dt);
    void SetAction(ActorAction a);
    void ReleaseAttackSlot();
    float SkillRange() const;
    float Uniform() const;
    bool HasTarget() const { return decision.target != nullptr; }

    const GameDatabase* db_;  // the rows and rules the character reads; not owned
};

}  // namespace gameserver
