/*
 * Picks a target by lowest score, then turns target, health and ready skill into a decision code.
 * ChooseTarget and Reset, among others, raise changed_, and Decide stays silent until it is up,
 * except while an earlier flee choice keeps SelfCare running. The brain lists its owner in the
 * target's watchers, which ChooseTarget reads to spread characters over players, so that entry
 * must come out before target_ changes. LoadNpcSkills fills the slots that NextReadySkill rotates
 * through.
 */
#include "server/npc_brain.h"

#include <platform/sys.h>

#include <algorithm>

namespace gameserver {

void NpcBrain::SetMode(int targetMode, int attackStyle, int skillsEnabled) {
    // The random modes are rolled once here and then kept: a roll of 20000 gives 20000 * 3 / 32768
    // = 1.
    targetMode_ = targetMode == 3 ? plat::Rand() * 3 / 32768 : targetMode;
    attackStyle_ = attackStyle == 4 ? plat::Rand() * 4 / 32768 : attackStyle;
    skillsEnabled_ = skillsEnabled;
    changed_ = true;
}

void NpcBrain::SetCare(int threshold, int flee, int heal) {
    careThreshold = threshold;
    fleeShare = flee;
    healShare = heal;
}

// Leaves target_ itself set; callers replace or clear it afterwards. The target must still exist,
// since its list is edited.
void NpcBrain::LeaveTarget() {
    if (target_) {
        auto& w = target_->watchers;
        w.erase(std::remove(w.begin(), w.end(), &owner_), w.end());
    }
    registered_ = false;
}

// The lowest score wins. Watchers count by their square, so an unwatched player at squared
// distance 90000 (score 90) beats one with a single watcher at 8000 (100 + 4). Mode 1 favours high
// level and little damage, mode 2 low level and a small share of hit points left.
void NpcBrain::ChooseTarget(const std::vector<ServerObject*>& players) {
    if (targetMode_ == -1 || suspended_ || target_) return;
    candidates_ = players;
    struct Scored {
        double score;
        ServerObject* p;
    };
    std::vector<Scored> list;
    for (ServerObject* p : players) {
        if (!p) continue;
        float d2 = Length2(p->position - owner_.position);
        if (!(d2 < farRange2)) continue;
        float distance = d2 < nearRange2 ? d2 * 0.0005f : d2 * 0.001f;
        long long n = static_cast<long long>(p->watchers.size());
        long long crowd = n * n * 100;
        long long mode = 0;
        long long maxHp = p->GetMaxHp(), hp = p->GetHp(), level = p->Level();
        // A target without maximum hit points or level scores nothing
        // rather than dividing by zero.
        if (targetMode_ == 1 && maxHp * level != 0) mode = (maxHp - hp) * 100 / (maxHp * level);
        if (targetMode_ == 2 && maxHp != 0) mode = hp * level * 100 / maxHp;
        double score = static_cast<double>(mode + crowd) + distance;
        // upper_bound puts equal scores behind earlier ones, so ties go to the player listed
        // first.
        auto at = std::upper_bound(list.begin(), list.end(), score,
                                   [](double s, const Scored& e) { return s < e.score; });
        list.insert(at, {score, p});
    }
    changed_ = true;
    if (!list.empty()) {
        target_ = list.front().p;
        target_->watchers.push_back(&owner_);
        registered_ = true;
        targetState_ = 2;
    } else {
        target_ = nullptr;
        targetState_ = 1;
    }
}

void NpcBrain::NoTarget() {
    // Returning when the state is already 1 keeps repeated calls from raising changed_ and forcing
    // the same idle decision again.
    if (suspended_ || targetState_ == 1) return;
    targetState_ = 1;
    changed_ = true;
    LeaveTarget();
    target_ = nullptr;
}

// Touches neither targetState_ nor changed_, so swapping the target does not by itself bring a new
// decision.
void NpcBrain::SetTarget(ServerObject* player) {
    LeaveTarget();
    target_ = player;
    if (target_) {
        target_->watchers.push_back(&owner_);
        registered_ = true;
    }
}

void NpcBrain::Forget(ServerObject* player) {
    if (target_ != player) return;
    LeaveTarget();
    target_ = nullptr;
    targetState_ = 0;
    suspended_ = false;
    changed_ = true;
}

// Acts below careThreshold percent: 40 of 100 hit points with a threshold of 50 compares 4000 with
// 5000 and goes on. Returns true just when a new choice is made; during the cooldown it returns
// false and Decide carries on with its ordinary choice.
bool NpcBrain::SelfCare(float dt, NpcDecision& decision) {
    if (static_cast<long long>(owner_.hp) * 100 >= static_cast<long long>(owner_.maxHp) * careThreshold)
        return false;
    if (careCooldown_ <= 0) {
        // A roll at or above fleeShare gives code 4, a lower one code 6, so a larger fleeShare
        // makes code 6 likelier.
        if (plat::Rand() * 100 / 32767 >= fleeShare) {
            decision.code = 4;
            caring_ = true;
        } else {
            decision.code = 6;
            // For code 6 the skill field carries the amount, not a slot: 200 maximum hit points at
            // a share of 50 give 100.
            decision.skill = owner_.maxHp * healShare / 100;
            caring_ = false;
        }
        careCooldown_ = 150;
        return true;
    }
    careCooldown_ -= dt;
    return false;
}

int NpcBrain::NextReadySkill() {
    // While locked, the running skill is returned without testing energy again or moving the
    // rotation on.
    if (skills_.locked) return skills_.current;
    if (skills_.count <= 0) {
        skills_.current = -1;
        return -1;
    }
    int s = std::clamp(skills_.next, 0, skills_.count - 1);
    const NpcSkillSlot& slot = skills_.slots[s];
    if (static_cast<float>(slot.cost) <= owner_.energy && !owner_.status[1]) {
        skills_.current = s;
        skills_.locked = true;
        // The view cone takes the skill's shape, so later cone tests measure this skill's reach.
        // The rotation moves on only here; a slot that is not ready is tried again next time.
        owner_.viewCone.Set(slot.range, slot.angle, slot.above, slot.below);
        skills_.next = s + 1 >= skills_.count ? 0 : s + 1;
    } else {
        skills_.current = -1;
    }
    return skills_.current;
}

bool NpcBrain::Decide(float dt, NpcDecision& decision) {
    if (suspended_) {
        suspendTime_ -= dt;
        decision.target = target_;
        if (suspendTime_ <= 0) {
            // Must be cleared before Reset, which ignores reason 5 while the brain is suspended.
            suspended_ = false;
            Reset(5);
            return false;
        }
    }
    if (caring_ && SelfCare(dt, decision)) return true;
    if (!changed_) return false;
    decision.target = nullptr;
    if (targetState_ != 2) {
        decision.code = 0;
        changed_ = false;
        return true;
    }
    decision.target = target_;
    if (SelfCare(dt, decision)) {
        changed_ = false;
        return true;
    }
    // An unregistered target or disabled skills count as no ready skill, so the character
    // approaches or idles but does not attack.
    int skill = registered_ && skillsEnabled_ ? NextReadySkill() : -1;
    decision.skill = skill;
    if (skill < 0) {
        // Without any skill there is no range to approach to: keep wandering.
        if (skills_.count <= 0) {
            decision.code = 0;
            decision.target = nullptr;
            decision.canAttack = false;
            changed_ = false;
            return true;
        }
        decision.code = 3;
        decision.canAttack = false;
        decision.skill = skills_.next + 1 >= skills_.count ? 0 : skills_.next + 1;
        changed_ = false;
        return true;
    }
    decision.canAttack = true;
    decision.code = attackStyle_ == 1 ? 2 : attackStyle_ == 3 ? 3 : 1;
    changed_ = false;
    return true;
}

void NpcBrain::Reset(int reason) {
    changed_ = true;
    // During a suspension just reason 6 gets through, so a hit or a second reason 2 neither drops
    // the target nor lengthens the wait.
    if (suspended_ && reason != 6) return;
    if (reason == 2) {
        suspendTime_ += 450;
        targetState_ = 2;
        suspended_ = true;
        return;
    }
    LeaveTarget();
    target_ = nullptr;
    targetState_ = 0;
    suspended_ = false;
    // The cost is taken when the attack ends; NextReadySkill merely checked that the energy was
    // there. The bounds test covers current being -1.
    if (reason == 1 && skills_.current >= 0 && skills_.current < skills_.count)
        owner_.energy -= static_cast<float>(skills_.slots[skills_.current].cost);
}

}  // namespace gameserver

namespace gameserver {

void LoadNpcSkills(const GameDatabase* db, const NpcRecord& row, NpcSkills& skills, int attackKind[3]) {
    skills = NpcSkills{};
    for (int c = 46; c <= 48; ++c) {
        int code = row.Num(c);
        if (code == 0) continue;
        KongFuRecord k = FindKongFuRecord(db, code);
        if (!k) continue;
        // Slots are packed: if the middle code is unknown, the third one lands in slot 1, and
        // attackKind uses the same numbering. Entries past count are not written.
        NpcSkillSlot& s = skills.slots[skills.count];
        s.cost = k.Num(5);
        s.range = static_cast<float>(k.Num(6));
        s.angle = static_cast<float>(k.Num(7));
        s.below = static_cast<float>(k.Num(8));
        s.above = static_cast<float>(k.Num(9));
        s.firstHitFrame = static_cast<float>(k.Num(91));
        s.kongFuIndex = FindKongFuIndex(db, code);
        const char* t114 = k.Text(114);
        const char* t113 = k.Text(113);
        int kind;
        // Two texts starting with '0' give kind 0, "$m" gives 2, another '$' text gives 0, and
        // anything else gives 1.
        if (t114[0] == '0' && t113[0] == '0') {
            kind = 0;
        } else if (t114[0] == '$') {
            kind = t114[1] == 'm' ? 2 : 0;
        } else {
            kind = 1;
        }
        attackKind[skills.count] = kind;
        ++skills.count;
    }
    if (skills.count > 0) {
        // A random first slot keeps characters with the same skills from all opening with the same
        // one.
        int n = plat::Rand() * skills.count / 32768;
        skills.next = n >= skills.count ? skills.count - 1 : n;
    } else {
        skills.next = -1;
    }
}

}  // namespace gameserver
