/*
 * Turns one object's attack on another into timed reactions and plays those as moves. ResolveHit
 * settles the outcome at once through the virtual TestHit, but queues what clients will see in
 * pending; ProcessPendingActions later copies a due entry into action and hp and starts a clip or
 * the knock-away. UpdateMove then drives whichever of the two moveState selects. GetHp is thus the
 * settled value, while hp is the displayed one and lags behind it. Timed moves share one set of
 * move fields, so starting one replaces the one before.
 */
#include "server/server_object.h"

#include <algorithm>

namespace gameserver {

ServerObject::ServerObject(int type) : typeCode(type) {}

ServerObject::~ServerObject() {
    TakeDefinition(nullptr, nullptr);
}

const CharDefinition& ServerObject::Definition() const {
    static const CharDefinition kNone;
    return definition != nullptr ? *definition : kNone;
}

// The release comes last and uses the saved old store, because the new definition may belong to
// another one. Passing null for both, as the destructor does, gives up the held definition without
// a successor.
void ServerObject::TakeDefinition(CharDefStore* store, CharDefinition* def) {
    CharDefinition* old = definition;
    CharDefStore* oldStore = defStore;
    definition = store != nullptr ? def : nullptr;
    defStore = store;
    if (old != nullptr && oldStore != nullptr) oldStore->Release(old);
}

bool ServerObject::TestHit(int, ServerObject&, HitResult&) {
    return false;
}

void ServerObject::OnHit(float, int, bool) {}

void ServerObject::SetShapes(const std::vector<ServerBody*>* g0, const std::vector<ServerBody*>* g1,
                             const std::vector<ServerBody*>* g2) {
    groups.clear();
    SetGroup(0, g0);
    SetGroup(1, g1);
    SetGroup(2, g2);
    groupLists[0] = g0;
    groupLists[1] = g1;
    groupLists[2] = g2;
}

bool ServerObject::HitFromBehind(ServerObject& a) {
    if (characterNumber > 600) return true;
    // As a side effect the attacker is turned towards this object in the ground plane. If both
    // then face the same way, the blow lands on the back: attacker at (0,0), target at (10,0)
    // facing (1,0) gives a dot product of 1, so behind. At zero distance the attacker keeps its
    // facing.
    Vec3 d = position - a.position;
    d.z = 0;
    float len = Length(d);
    if (len > 0) a.facing = d * (1.0f / len);
    return Dot(facing, a.facing) > 0;
}

// Extra frames the blow needs to cover the distance: at 80 units, kind 1 adds 4 frames and kind 2
// adds 10.
float ServerObject::HitDelay(int n, const ServerObject& target) const {
    float dist = Length(target.position - position);
    switch (attackKind[n]) {
        case 1:
            return dist * 0.05f;
        case 2:
            return dist * 0.125f;
        default:
            return 0;
    }
}

// Returns true once a reaction, guard included, has been queued; damage is then the hit points
// really lost. The attacker's action must already be set, since the attack index comes from it.
bool ServerObject::ResolveHit(ServerObject& a, int& damage) {
    damage = 0;
    a.contactIds.push_back(id);
    if (GetHp() < 1 || hittable == 0) return false;
    int n = a.action - kActTargetAttack1;
    // Only the three targeted attacks resolve; anything else would index
    // past the attack kinds and clips.
    if (n < 0 || n > 2) return false;
    bool behind = HitFromBehind(a);
    hitFromBehind = behind ? 1 : 0;
    hp = GetHp();
    const int before = hp;
    // A copy: the server thread may replace the marks while client actors
    // read them.
    const HitMarkList marks = a.Definition().HitMarks(n + 22);
    if (marks.count <= 0) return false;
    const size_t m = static_cast<size_t>(std::min(marks.count, 2));

    opponent = &a;
    HitResult result;
    bool hit = TestHit(n, a, result);
    result.count = std::clamp(result.count, 0, 2);
    ActorAction reaction;
    if (hit && (behind || characterNumber >= 600)) {
        reaction = HeavyHitAction(n);
    } else if (hit && (marks.marks[0].value == 34 || (n == 2 && a.attackKind[2] != 2))) {
        reaction = kActBlownAway;
    } else if (hit) {
        reaction = HitAction(n);
    } else {
        reaction = kActGuard;
    }

    if (hit) {
        hpAfterHit = GetHp();
        damage = before - hpAfterHit;
        // The rolled damage may exceed what was left, so the parts are cut to the real loss. With
        // 50 hit points and parts 40 and 30, the loss is 50: the first part stays 40 and the
        // second becomes 10.
        if (result.damage[0] + result.damage[1] > damage) {
            int remaining = damage;
            for (int i = 0; i < result.count; ++i) {
                if (result.damage[i] > remaining) {
                    result.damage[i] = remaining;
                    for (int j = i + 1; j < result.count; ++j) result.damage[j] = 0;
                    break;
                }
                remaining -= result.damage[i];
            }
        }
    }

    // Travel delay less the frames the attack clip has already played; adding a mark's frame gives
    // the moment of the blow. With a delay of 4, 2 frames played and a mark at 12, the reaction is
    // due in 14.
    float base = a.HitDelay(n, *this) - a.moveElapsed;
    if (!hit) {
        pending.push_back(
            {kActGuard, 1, 25, base + static_cast<float>(marks.marks[0].frame), 0, 0, 0, a.id, 0});
        return true;
    }

    int sum = 0;
    for (size_t i = 0; i < m; ++i) {
        bool last = i + 1 == m;
        int part = static_cast<int>(i) < result.count ? result.damage[i] : 0;
        sum += part;
        PendingAction p;
        p.action = reaction;
        p.first = i == 0 ? 1 : 0;
        // Clip 0 together with kActBlownAway is the signal on which ProcessPendingActions starts
        // the knock-away, so it goes on the last blow.
        p.clip = behind ? 30 : (reaction == kActBlownAway && last) ? 0 : marks.marks[i].value;
        p.time = base + static_cast<float>(marks.marks[i].frame);
        p.setsHp = 1;
        p.hpValue = std::max(0, last ? hpAfterHit : before - sum);
        p.damage = part;
        p.sourceId = a.id;
        p.critical = static_cast<int>(i) < result.count && result.criticalFlag[i] == 1 ? 1 : 0;
        pending.push_back(p);
        OnHit(p.time, p.damage, false);
    }

    // status[3] throws damage back: half, rounded down, above 2 points, otherwise all of it, so 7
    // returns 3 and 2 returns 2. It shows when the attacker's clip ends, and the self flag of
    // OnHit marks it as thrown back.
    if (a.status[3]) {
        int s = result.damage[0] + result.damage[1];
        int r = s > 2 ? static_cast<int>(static_cast<float>(s) * 0.5f) : s;
        PendingAction p;
        p.action = reaction;
        p.first = 1;
        p.clip = pending.back().clip;
        p.time = static_cast<float>(
            static_cast<int>(static_cast<float>(a.Definition().Clip(n + 22).frameCount) - a.moveElapsed));
        p.setsHp = 1;
        p.hpValue = std::max(a.hp - r, 0);
        p.damage = r;
        p.sourceId = id;
        a.pending.push_back(p);
        a.OnHit(p.time, r, true);
    }
    return true;
}

bool ServerObject::ProcessPendingActions(float dt) {
    bool applied = false;
    for (size_t i = 0; i < pending.size();) {
        pending[i].time -= dt;
        if (pending[i].time > 0) {
            ++i;
            continue;
        }
        PendingAction p = pending[i];
        // The index stays put after the erase, because the next entry has moved into this place.
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        applied = true;
        if (p.first) ++actionSerial;
        contactIds.assign(1, p.sourceId);
        action = p.action;
        if (p.setsHp) hp = p.hpValue;
        if (opponent) FaceOpponent();
        if (p.action == kActBlownAway && p.clip == 0) {
            moveState = 2;
            knockback.Start(this, -p.time);
        } else {
            BeginTimedMove(p.clip, true);
        }
    }
    return applied;
}

void ServerObject::FaceOpponent() {
    if (!opponent || characterNumber >= 600) return;
    Vec3 d = opponent->position - position;
    float len = Length(d);
    if (len == 0) return;
    facing = d * ((hitFromBehind == 1 ? -1.0f : 1.0f) / len);
}

void ServerObject::BeginTimedMove(int clip, bool setState) {
    // The knock-away passes false: moveState has to stay 2, or UpdateMove would stop stepping the
    // sequence.
    if (setState) moveState = 1;
    const ClipInfo& c = Definition().Clip(clip);
    moveElapsed = 0;
    moveDuration = static_cast<float>(c.frameCount);
    // Positive clip travel becomes backward movement: travel[1] of 60 over 20 frames gives a
    // distance of -60 and a speed of -3 per frame.
    moveDistance = -c.travel[1];
    // A clip without frames moves nowhere instead of dividing by zero.
    moveSpeed = moveDuration > 0 ? moveDistance / moveDuration : 0;
}

bool ServerObject::AdvanceMove(float dt, bool respectOpponent) {
    if (moveElapsed >= moveDuration) return true;
    // Clipped to what is left, so that the clip covers its exact travel: with 9 of 10 frames
    // played, a dt of 3 moves one frame's worth.
    float step = std::min(dt, moveDuration - moveElapsed);
    moveElapsed += dt;
    bool hold = false;
    if (respectOpponent && opponent) {
        float f = Dot(facing, opponent->facing);
        bool closing = (f < 0 && moveSpeed >= 0) || (f >= 0 && moveSpeed <= 0);
        hold = closing && Length(opponent->position - position) <= radius + opponent->radius;
    }
    if (!hold) MoveOnNavMesh(step * moveSpeed);
    if (moveElapsed >= moveDuration) {
        knockOutcome = 0;
        moveDistance = 0;
        return true;
    }
    return false;
}

bool ServerObject::UpdateMove(float dt) {
    if (moveState == 1) return AdvanceMove(dt, true);
    if (moveState == 2 && action == kActBlownAway) {
        int r = knockback.Step(dt);
        if (r == 1 || r == 2) {
            // Written after Step, because AdvanceMove clears knockOutcome when a clip ends.
            knockOutcome = r;
            moveDuration = 0;
            return true;
        }
        return false;
    }
    return true;
}

bool ServerObject::MoveOnNavMesh(float distance) {
    if (!navMesh) return false;
    return navMesh->Move(position, facing, distance, radius, position, facing);
}

void ServerObject::StepMovement(float dt) {
    if (pushActive) {
        pushClock += dt;
        // The push lasts until the clock, set to 1 at the wall contact, reaches 30. It has to be
        // added to force before Step runs.
        if (pushClock < 30) {
            force += pushVelocity * 0.9f;
        } else {
            pushActive = 0;
            pushVelocity = {};
        }
    }
    Step(status[2] ? dt * 0.0005f : dt);
    if (!navMesh) return;
    if (!navMesh->Move(position, velocityDir, speed, radius, position, velocityDir)) {
        pushActive = 1;
        pushClock = 1.0f;
        pushVelocity += navMesh->LastWallNormal() * 5.0e8f;
    }
}

void ServerObject::QueueKnockAway(int sourceId) {
    pending.push_back({kActBlownAway, 1, 0, 0, 0, 0, 0, sourceId, 0});
}

void KnockbackSequence::Start(ServerObject* owner, float delay) {
    owner_ = owner;
    slideTime_ = 6.0f;
    if (delay >= 0) {
        owner_->BeginTimedMove(34, false);
        state_ = 2;
    } else {
        waitTime_ = -delay;
        state_ = 1;
    }
}

int KnockbackSequence::Step(float dt) {
    if (!owner_) return 0;
    switch (state_) {
        case 1:
            waitTime_ -= dt;
            if (waitTime_ <= 0) {
                owner_->BeginTimedMove(34, false);
                state_ = 2;
            }
            return 0;
        case 2:
            if (owner_->AdvanceMove(dt, true)) state_ = 3;
            return 0;
        case 3:
            if (slideTime_ > 0) {
                // A blocked slide means a wall. Without a nav mesh MoveOnNavMesh also returns
                // false, so the wall branch is taken at once. At 8 units per frame, a free slide
                // of 6 frames covers 48.
                bool moved = owner_->MoveOnNavMesh(dt * -8.0f);
                slideTime_ -= dt;
                if (!moved) {
                    owner_->BeginTimedMove(39, false);
                    state_ = 6;
                }
            } else {
                owner_->BeginTimedMove(36, false);
                state_ = 4;
                slideTime_ -= dt;
            }
            return 0;
        case 4:
            if (owner_->AdvanceMove(dt, true)) {
                owner_->BeginTimedMove(38, false);
                state_ = 5;
            }
            return 0;
        case 5:
            return owner_->AdvanceMove(dt, true) ? 1 : 0;
        case 6:
            if (owner_->AdvanceMove(dt, true)) {
                owner_->BeginTimedMove(41, false);
                state_ = 7;
            }
            return 0;
        case 7:
            return owner_->AdvanceMove(dt, true) ? 2 : 0;
        default:
            return 0;
    }
}

}  // namespace gameserver
