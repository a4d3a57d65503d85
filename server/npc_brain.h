// The decision maker of a non-player character: picks a target among the
// players near its spawner, watches its own hit points (flee or heal), picks
// the skill to attack with and hands the body a decision code:
// 0 idle, 1 chase (pursue), 2 chase (flank), 3 approach for a skill,
// 4 flee, 6 heal. Times are frames of 1/30 s. Server thread only.
#pragma once

#include <vector>

#include "gamedata/game_database.h"
#include "server/server_object.h"

namespace gameserver {

// A skill of the character as its kung-fu row gives it.
struct NpcSkillSlot {
    int cost = 0;                // energy (cell 5)
    float range = 0, angle = 0;  // cells 6, 7
    float above = 0, below = 0;  // cells 9, 8
    float firstHitFrame = 0;     // cell 91
    int kongFuIndex = -1;
};

struct NpcSkills {
    NpcSkillSlot slots[3];
    int count = 0;
    int next = 0;      // the rotating slot
    int current = -1;  // the slot of the running attack
    bool locked = false;
};

struct NpcDecision {
    int code = 0;
    ServerObject* target = nullptr;
    int skill = -1;
    bool canAttack = false;
};

class NpcBrain {
  public:
    NpcBrain(ServerObject& owner, NpcSkills& skills) : owner_(owner), skills_(skills) {}
    ~NpcBrain() { LeaveTarget(); }
    NpcBrain(const NpcBrain&) = delete;
    NpcBrain& operator=(const NpcBrain&) = delete;

    // Mode 3 and style 4 pick at random.
    void SetMode(int targetMode, int attackStyle, int skillsEnabled);
    void SetCare(int threshold, int fleeShare, int healShare);
    void ChooseTarget(const std::vector<ServerObject*>& players);
    void NoTarget();
    void SetTarget(ServerObject* player);
    bool Decide(float dt, NpcDecision& decision);
    // 1 attack finished (pays the skill), 2 got up (keeps the target 450
    // frames), 3 hit or sent away, 5 timed out, 6 lost the target.
    void Reset(int reason);
    // The player is gone: forget it without touching it again.
    void Forget(ServerObject* player);
    int NextReadySkill();

    ServerObject* Target() const { return target_; }
    int TargetState() const { return targetState_; }
    int TargetMode() const { return targetMode_; }
    bool Suspended() const { return suspended_; }

    float nearRange2 = 10000.0f, farRange2 = 1.0e6f;
    int careThreshold = 50, fleeShare = 50, healShare = 50;

  private:
    bool SelfCare(float dt, NpcDecision& decision);
    void LeaveTarget();

    ServerObject& owner_;
    NpcSkills& skills_;
    std::vector<ServerObject*> candidates_;
    int targetState_ = 0;
    bool changed_ = false;
    bool suspended_ = false;
    float suspendTime_ = 0;
    int targetMode_ = -1;
    int attackStyle_ = 0;
    int skillsEnabled_ = 0;
    bool caring_ = false;
    float careCooldown_ = 0;
    ServerObject* target_ = nullptr;
    bool registered_ = false;
};

}  // namespace gameserver

namespace gameserver {

// Fills the skill slots of a non-player character from cells 46, 47 and 48
// of its NPC row: each skill code found in the kung-fu table takes the next
// slot with its cost, reach and attack kind (0 melee, 1 fast projectile,
// 2 slow projectile); unknown codes are left out.
void LoadNpcSkills(const GameDatabase* db, const NpcRecord& row, NpcSkills& skills, int attackKind[3]);

}  // namespace gameserver
