/*
 * Drives a non-player character one update at a time in two modes. While aiActive is 1, the
 * brain's decision code selects a handler; while it is 0, a fixed sequence such as waiting,
 * reacting, dying or leaving runs instead. A new decision goes to a start method that sets state,
 * action, limits and steering, and later updates count timers down and move the body. Handlers
 * hand control back through Stop(true, reason), which frees the target before the brain chooses
 * again. One timer field serves many states, so its meaning depends on the state, and a raised
 * actionSerial marks an action as begun afresh.
 */
#include "server/server_npc.h"

#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "server/server_player.h"

namespace gameserver {

namespace {

constexpr float kTwoPi = 6.2831853f;

}  // namespace

// The letter begins the definition name built in the constructor: kind kBoss with number 7 gives
// "B007".
char ServerNpc::KindLetter(int k) {
    switch (k) {
        case kEnemy:
            return 'E';
        case kBoss:
            return 'B';
        case kOther:
            return 'N';
        default:
            return '?';
    }
}

// Dividing by 32767 makes a draw of 32767 exactly 1, so ranges built on this include their upper
// end: Uniform() * 150 + 60 spans 60 to 210 frames, or 2 to 7 seconds.
float ServerNpc::Uniform() const {
    return static_cast<float>(plat::Rand()) / 32767.0f;
}

// The order matters. Stats are loaded before health is read from them, the definition is taken
// before Place and the radius use its shapes, and Place runs before position can serve as the
// anchor.
ServerNpc::ServerNpc(const GameDatabase* db, int k, int number, int npcId, MonsterSpawner* sp, Vec3 pos,
                     Vec3 dir, CharDefStore* defs)
    : ServerObject(kNpc), kind(k), db_(db) {
    npcRow = FindNpcRecord(db, number);
    if (npcRow) stats.LoadFromNpcTable(npcRow);
    characterNumber = number;
    maxHp = hp = hpAfterHit = damagePool = GetHp();
    if (defs != nullptr) {
        // The %03d width is a minimum, so larger numbers print in full; even the longest int with
        // its letter and terminator fits in 16 bytes.
        char name[16];
        std::snprintf(name, sizeof name, "%c%03d", KindLetter(k), number);
        TakeDefinition(defs, defs->AcquireFor(number, name, nullptr, nullptr, nullptr));
    }
    ResetSpeeds();
    walkSpeed = 2.0f;
    runSpeed = 4.0f;
    id = npcId;
    spawner = sp;
    Place(pos, dir);
    // The wider of the two body extents becomes the radius, with 20 in place of zero. baseRadius
    // keeps the normal size, because a strike doubles radius and AttackUpdate later restores it
    // from there.
    radius = std::max(Definition().bodyShape[0], Definition().bodyShape[1]);
    if (radius == 0) radius = 20.0f;
    baseRadius = radius;
    maxSpeed = 2 * walkSpeed;
    maxForce = 0.6f;
    // Without a spawner definition the character is anchored where it was placed, and leash keeps
    // its default.
    if (spawner && spawner->definition) {
        anchor = spawner->definition->position;
        leash = spawner->definition->radius;
    } else {
        anchor = position;
    }
    // The blocks carry no start pose of their own: monsters rise in one of
    // the three entrance poses.
    action = EntryAction(plat::Rand() * 3 / 32768);
    // Numbers from 600 up are static. Update then skips their decisions and movement, though it
    // still checks their health, and the entrance pose drawn above gives way to idle.
    if (number < 600) {
        isStatic = 0;
        steerMode = kWander;
    } else {
        isStatic = 1;
        steerMode = kNone;
        speed = 0;
        predicted = position;
        action = kActIdle;
        radius = baseRadius = 40.0f;
    }
}

// Releasing the slot writes to the target, so a target still set here must be alive. ForgetPlayer
// drops a leaving player beforehand for that reason.
ServerNpc::~ServerNpc() {
    ReleaseAttackSlot();
    decision.target = nullptr;
}

// The given point is where the front of the body goes, so the centre is set back along dir by
// frontShape[1]. With an offset of 10, dir (1,0,0) and x = 100, the centre lands at 90 and the
// front at 100. Update rebuilds frontPoint with the same offset, and dir should have unit length
// for the distances to hold.
void ServerNpc::Place(Vec3 pos, Vec3 dir) {
    frontPoint = pos;
    position = pos - dir * Definition().frontShape[1];
    predicted = lastPosition = position;
    facing = dir;
}

// Applies the table rows on top of the constructor's defaults. Speeds are held in tenths, so 35
// becomes 3.5, and the energy rate is divided by 30 because Update multiplies it by frames: 15
// becomes 0.5 a frame.
void ServerNpc::Configure(const NpcRecord& row, const AiRecord& ai) {
    npcRow = row;
    energy = static_cast<float>(row.Num(61));
    energyMax = static_cast<float>(row.Num(14));
    energyRegen = static_cast<float>(row.Num(62)) / 30.0f;
    // A row without speeds keeps the defaults: at speed 0 the character
    // could neither wander nor ever reach a target.
    if (row.Num(64) > 0) walkSpeed = static_cast<float>(row.Num(64)) * 0.1f;
    if (row.Num(65) > 0) runSpeed = static_cast<float>(row.Num(65)) * 0.1f;
    if (ai) {
        brain.SetMode(ai.Num(2), ai.Num(3), ai.Num(4));
        brain.SetCare(ai.Num(5), ai.Num(6), ai.Num(7));
        // This mode varies the characters: each starts with a random share of its energy, and
        // about half of them regain none.
        if (ai.Num(4) == 2) {
            energy = Uniform() * energy;
            if (plat::Rand() > 16383.5f) energyRegen = 0;
        }
    }
    LoadNpcSkills(db_, row, skills, attackKind);
    // The skills' hit marks go on the shared definition; the store swaps
    // them in under its lock, so client actors reading them see old or new.
    if (defStore != nullptr && definition != nullptr && definition != defStore->Fallback()) {
        KongFuRecord rows[3];
        int found = 0;
        // Zero codes and codes without a record are skipped and the rest packed to the front.
        // Codes 0, 12 and 9, with records for the last two, fill rows[0] and rows[1] and leave the
        // third pointer null.
        for (int c = 46; c <= 48 && found < 3; ++c) {
            const int code = row.Num(c);
            if (code == 0) continue;
            if (KongFuRecord k = FindKongFuRecord(db_, code)) rows[found++] = k;
        }
        // The pointers refer to the local array and are valid only until this block ends.
        defStore->AttachKongFuMarks(definition, found > 0 ? &rows[0] : nullptr,
                                    found > 1 ? &rows[1] : nullptr, found > 2 ? &rows[2] : nullptr);
    }
}

// The three numbers are range, pushApart and pushOverlap. Group 2 has the strongest push apart but
// a far weaker overlap push, 300 against 10000.
void ServerNpc::SetShapes(const std::vector<ServerBody*>* g0, const std::vector<ServerBody*>* g1,
                          const std::vector<ServerBody*>* g2) {
    ServerObject::SetShapes(g0, g1, g2);
    SetGroupParams(0, 15.0f, 200.0f, 10000.0f);
    SetGroupParams(1, 1.0f, 200.0f, 10000.0f);
    SetGroupParams(2, 15.0f, 300.0f, 300.0f);
}

// Update lets unseenTime grow, and a sighting sets it back to zero. For a static character either
// call does so; for the others, seen == false leaves the clock running.
void ServerNpc::SetSeen(bool seen) {
    if (seen || isStatic) unseenTime = 0;
}

// Tells whether a strike begun now could reach the target. A target with queued actions is
// refused, as is an untargetable player; the type is checked before the cast because other objects
// are not ServerPlayers.
bool ServerNpc::TestTarget(ServerObject* o) {
    if (!o || !o->pending.empty()) return false;
    if (o->typeCode == kPlayer && static_cast<ServerPlayer*>(o)->untargetable) return false;
    float first = 0;
    if (skills.current >= 0 && skills.current < skills.count)
        first = skills.slots[skills.current].firstHitFrame;
    // The cone is tested against where the target will be when the blow lands, plus 10 frames. A
    // first hit at frame 12 looks 22 frames ahead; without a valid current skill it looks 10
    // ahead.
    return TargetInCone(*o, o->PredictAlongFacing(first + 10));
}

// Works out hit n of a player's attack, once per weapon in hand, and returns whether it did damage
// in total. The result is cleared first, so a refused attacker or an absent second weapon leaves
// no old values behind.
bool ServerNpc::TestHit(int n, ServerObject& attacker, HitResult& result) {
    result = HitResult{};
    if (attacker.typeCode != kPlayer) return false;
    auto& a = static_cast<ServerPlayer&>(attacker);
    const int extended = a.stance == 2 ? 1 : 0;
    auto one = [&](int w) {
        AttackResult r = a.stats.ResolveAttackOnNpc(stats, 0, a.weaponType[w], a.weaponId[w], n, w,
                                                    a.comboDamage[w], extended);
        // Hit 0 stores its damage for each weapon, later hits pass that value back into the
        // calculation, and hit 2 clears it for the next series.
        if (n == 0) a.comboDamage[w] = r.damage;
        if (n == 2) a.comboDamage[w] = 0;
        result.damage[w] = r.damage;
        result.criticalFlag[w] = r.critical;
    };
    one(0);
    result.count = 1;
    if (a.weaponSlot[1] >= 0) {
        one(1);
        result.count = 2;
    }
    a.AnnounceWeapons(a.weaponType[0], a.weaponType[1]);
    const int sum = result.damage[0] + result.damage[1];
    // Damage taken also feeds energy, up to the maximum: 90 of 100 and a hit for 25 gives 100.
    energy = std::min(energy + static_cast<float>(sum), energyMax);
    return sum != 0;
}

// Raises the serial only when the action changes, so choosing the same walk again does not restart
// it. Code that must restart an action raises actionSerial itself.
void ServerNpc::SetAction(ActorAction a) {
    if (action != a) ++actionSerial;
    action = a;
}

// Must run while decision.target still names the character whose slot was taken, hence before the
// target is cleared. Clearing the flag makes a second call harmless to the count.
void ServerNpc::ReleaseAttackSlot() {
    if (holdsAttackSlot && decision.target) {
        decision.target->attackerCount = std::max(0, decision.target->attackerCount - 1);
    }
    holdsAttackSlot = 0;
}

// With notify the brain is reset and takes over again; without it the character enters a fixed
// sequence. State, action and timer are left alone, so a caller passing false has to set the state
// that Update will then run.
void ServerNpc::Stop(bool notify, int reason) {
    ReleaseAttackSlot();
    decision.target = nullptr;
    if (!notify) {
        aiActive = 0;
    } else {
        brain.Reset(reason);
        aiActive = 1;
    }
}

// Starts a 60-frame fade-out, after which Update clears present and tells the spawner. OnAttacked
// refuses hits in this state, so the departure cannot be interrupted by one.
void ServerNpc::SendAway() {
    Stop(false, 3);
    state = kLeaving;
    timer = 60;
    countsForSpawner = 0;
    action = kActFadeOut;
    ++actionSerial;
}

// Removes the references held to a player about to go, so that no later update follows a dead
// pointer. Damage entries are matched by id, the others by address.
void ServerNpc::ForgetPlayer(ServerPlayer& player) {
    std::erase_if(damageBy, [&](const auto& e) { return e.first == player.id; });
    if (killer == &player) killer = nullptr;
    if (opponent == &player) opponent = nullptr;
    if (steerTarget == &player) steerTarget = nullptr;
    // The target goes without being touched again: the player is leaving.
    if (decision.target == &player) {
        holdsAttackSlot = 0;
        decision.target = nullptr;
    }
    brain.Forget(&player);
    // A character running a fixed sequence (waiting to start, reacting,
    // dying, leaving) finishes it: waking its brain here would keep a dying
    // or leaving character in the scene for good.
    if (aiActive == 1) {
        // This applies even when the target was a different player; Stop then gives that player's
        // attack slot back as usual.
        Stop(true, 6);
        ++actionSerial;
    }
}

// Uses the decided skill's range, falls back to the first skill when the index is out of bounds,
// and gives 0 with no skills.
float ServerNpc::SkillRange() const {
    const int s = decision.skill;
    if (s >= 0 && s < skills.count) return skills.slots[s].range;
    return skills.count > 0 ? skills.slots[0].range : 0.0f;
}

void ServerNpc::Update(float dt) {
    unseenTime += dt;
    stats.UpdateTimedModifiers(dt);
    // Health and status flags are copied from the stats only when no actions are queued, so a hit
    // still being played out does not show here early.
    if (pending.empty()) {
        hp = GetHp();
        for (int i = 0; i < 5; ++i) status[i] = stats.StatusFlag(i) != 0 ? 1 : 0;
    }
    if (status[4]) {
        const float angle = static_cast<float>(plat::Rand()) * kTwoPi / 32767.0f;
        const float m = static_cast<float>(plat::Rand()) * 10000000.0f;
        force += Vec3{std::cos(angle) * m, std::sin(angle) * m, 0};
    }
    if (status[1]) decision.canAttack = false;

    if (aiActive == 0) {
        if (state == kWaiting) {
            // The brain is switched on at the end of the wait but makes its first decision in the
            // next update.
            timer -= dt;
            if (timer <= 0) aiActive = 1;
        } else if (state == kLeaving) {
            timer -= dt;
            if (timer <= 0 && present) {
                // Clearing present keeps the spawner from being told again on later updates.
                present = 0;
                if (spawner) spawner->OnRemoved();
            }
        } else {
            Recovery(dt);
        }
    } else if (hp < 1) {
        // Health that runs out while the brain is in charge leads straight to dying, static
        // characters included. Deaths from a player's hit go through Recovery instead.
        aiActive = 0;
        state = kDying;
        action = kActKnockDown;
        ++actionSerial;
        timer = 60;
    } else if (!isStatic) {
        DecisionStep(dt);
        energy = std::min(energy + dt * energyRegen, energyMax);
        switch (decision.code) {
            case 0:
                IdleUpdate(dt);
                break;
            case 1:
            case 2:
                ChaseUpdate(dt, false);
                break;
            case 3:
                ChaseUpdate(dt, true);
                break;
            case 4:
                // It flees until its self-care decides again (after the care
                // cooldown) or its target changes; no timer of its own.
                StepMovement(dt);
                break;
            case 6:
                timer -= dt;
                if (timer < 0) {
                    Stop(true, 5);
                    ++actionSerial;
                }
                break;
            default:
                break;
        }
    }
    // Done after the handlers, so that the cone and the front point match where the body ended up
    // in this update.
    if (!isStatic) viewCone.Place(position, facing);
    lastPosition = position;
    frontPoint = position + facing * Definition().frontShape[1];
}

// Candidates come from the players near the spawner, so a character without one has no target.
// When Decide returns false the current decision stands and no start method runs, which keeps
// timers and steering from being reset on each update.
void ServerNpc::DecisionStep(float dt) {
    std::vector<ServerObject*> players;
    if (spawner) {
        for (ServerPlayer* p : spawner->nearby) players.push_back(p);
    }
    if (!players.empty()) {
        brain.ChooseTarget(players);
    } else {
        brain.NoTarget();
    }
    if (!brain.Decide(dt, decision)) return;
    switch (decision.code) {
        case 0:
            IdleDecision();
            break;
        case 1:
            StartChase(false);
            break;
        case 2:
            StartChase(true);
            break;
        case 3:
            StartApproach();
            break;
        case 4:
            StartFlee();
            break;
        case 6:
            StartHeal();
            break;
        default:
            break;
    }
}

// A draw above 0.3 wanders for 60 to 210 frames. Otherwise a wandering character coasts to a stop,
// while one already at rest turns up to 0.1 and stands above it. A draw of 0.2 thus stops a walker
// but leaves a standing character standing.
void ServerNpc::IdleDecision() {
    const float u = Uniform();
    const bool wandering = state == kWandering;
    hittable = 1;
    if (u > 0.3f) {
        maxForce = 2.6f;
        timer = Uniform() * 150 + 60;
        maxSpeed = 2 * runSpeed;
        SetAction(kActArmedWalk);
        steerMode = kWander;
        state = kWandering;
        return;
    }
    if (wandering) {
        action = kActCoast;
        // A zero timer lets the next IdleUpdate settle the stop at once.
        timer = 0;
        state = kStopping;
    } else if (u <= 0.1f) {
        BeginTimedMove(4, true);
        action = kActOneShot4;
        state = kTurning;
    } else {
        action = kActIdle;
        state = kStanding;
        timer = Uniform() * 150 + 60;
    }
    ++actionSerial;
}

void ServerNpc::IdleUpdate(float dt) {
    timer -= dt;
    switch (state) {
        case kStanding:
            if (timer <= 0) IdleDecision();
            break;
        case kWandering:
            StepMovement(dt);
            if (timer <= 0) IdleDecision();
            break;
        case kStopping:
            if (timer <= 0) {
                // Walking is not among the choices here, so a character that has just stopped
                // stands, about 70% of the time, or turns before it can wander again.
                if (Uniform() > 0.3f) {
                    action = kActIdle;
                    state = kStanding;
                    timer = Uniform() * 150 + 60;
                } else {
                    BeginTimedMove(4, true);
                    action = kActOneShot4;
                    state = kTurning;
                }
                ++actionSerial;
            }
            break;
        case kTurning:
            if (UpdateMove(dt)) IdleDecision();
            break;
        default:
            // A state the idle code does not run (left over from a chase):
            // decide afresh.
            IdleDecision();
            break;
    }
}

// Compares squared distance: 40000 means 200 units. From there on it runs, unless status[2]
// forbids it; nearer, or without a target, it walks. The timer makes ChaseUpdate repeat the choice
// after 60 frames.
void ServerNpc::ChooseMoveSpeed() {
    ServerObject* t = decision.target;
    const float d2 = t ? Length2(t->position - position) : 0;
    if (d2 >= 40000.0f && !status[2]) {
        action = kActRun;
        maxSpeed = 2 * runSpeed;
        maxForce = 6.0f;
    } else {
        action = kActArmedWalk;
        maxSpeed = 2 * walkSpeed;
        maxForce = 4.0f;
    }
    timer = 60;
    ++actionSerial;
}

// ChooseMoveSpeed sets timer for the next speed check, while chaseTimer bounds the whole chase to
// 60 to 210 frames. No strike is tried until attackDelay, 10 to 40 frames, has passed.
void ServerNpc::StartChase(bool flank) {
    ChooseMoveSpeed();
    steerMode = flank ? kFlank : kPursue;
    steerTarget = decision.target;
    state = kChasing;
    hittable = 1;
    chaseTimer = (Uniform() * 5 + 2) * 30;
    attackDelay = Uniform() * 30 + 10;
}

// The distance band depends on whether it may attack. With a skill range of 100 it keeps between
// 80 and 100 when it may, and waits farther out, between 180 and 200, when it may not.
void ServerNpc::StartApproach() {
    state = kApproaching;
    maxForce = 0.2f;
    steerMode = kKeepRange;
    steerTarget = decision.target;
    const float range = SkillRange();
    if (decision.canAttack) {
        maxSpeed = 2 * walkSpeed;
        nearDistance = 0.8f * range;
        farDistance = range;
    } else {
        maxSpeed = 2.0f;
        nearDistance = 1.8f * range;
        farDistance = 2 * range;
    }
    SetAction(kActArmedWalk);
    hittable = 1;
    timer = (Uniform() * 5 + 2) * 30;
    attackDelay = Uniform() * 30 + 10;
}

// Carries out chases and approaches, which share the strike states. The approach flag tells them
// apart after a refused or abandoned strike, where an approach already has its range-keeping
// steering.
void ServerNpc::ChaseUpdate(float dt, bool approach) {
    // A strike under way finishes even when its target is gone: cut short,
    // it would keep its skill locked and its radii doubled, which only the
    // end of the attack gives back.
    if (!HasTarget() && state != kAttacking) {
        Stop(true, 6);
        return;
    }
    switch (state) {
        case kChasing:
            if (approach) break;
            chaseTimer -= dt;
            timer -= dt;
            if (chaseTimer <= 0) {
                Stop(true, 5);
                break;
            }
            attackDelay -= dt;
            if (timer <= 0) ChooseMoveSpeed();
            StepMovement(dt);
            // A target in reach starts a 10-frame pause without steering; canAttack is checked
            // again at its end, since it may have changed meanwhile.
            if (decision.canAttack && attackDelay < 0 && TestTarget(decision.target)) {
                state = kAboutToStrike;
                timer = 10;
            }
            break;
        case kApproaching:
            timer -= dt;
            if (timer <= 0) {
                Stop(true, 5);
                ++actionSerial;
                break;
            }
            attackDelay -= dt;
            StepMovement(dt);
            if (decision.canAttack && attackDelay < 0 && TestTarget(decision.target)) {
                state = kAboutToStrike;
                timer = 10;
            }
            break;
        case kAttacking:
            AttackUpdate(dt);
            break;
        case kClosingIn:
            StepMovement(dt);
            timer -= dt;
            // A refused strike (another holds the target's attack slot) keeps
            // it circling; only the timer or a lost target ends the wait.
            if (timer > 0 && decision.canAttack && TestTarget(decision.target)) {
                TryAttack();
            } else {
                Stop(true, 5);
            }
            break;
        case kAboutToStrike:
            timer -= dt;
            if (timer > 0) break;
            if (!decision.canAttack) {
                Stop(true, 5);
                if (approach) ++actionSerial;
                break;
            }
            // A refused strike is retried from kClosingIn for up to 100 frames. A chase must also
            // change from pursuit to range-keeping steering here.
            if (!TryAttack()) {
                state = kClosingIn;
                timer = 100;
                if (approach) {
                    action = kActArmedIdle;
                    ++actionSerial;
                } else {
                    maxSpeed = 2 * walkSpeed;
                    maxForce = 10.2f;
                    steerMode = kKeepRange;
                    steerTarget = decision.target;
                    const float range = SkillRange();
                    nearDistance = 2.8f * range;
                    farDistance = range;
                }
            }
            break;
        default:
            break;
    }
}

// Starts a strike, or returns false with nothing changed. Ordinary characters need the target's
// single attack slot, so a second one is refused while the first holds it; a boss neither needs
// nor takes a slot.
bool ServerNpc::TryAttack() {
    ServerObject* t = decision.target;
    if (!t) return false;
    if (kind != kBoss) {
        if (t->attackerCount > 0 && !holdsAttackSlot) return false;
        if (!holdsAttackSlot) {
            t->attackerCount += 1;
            holdsAttackSlot = 1;
        }
    }
    // Clamping keeps the move number below within 22 to 24, even when no skill is current.
    const int skill = std::clamp(skills.current, 0, 2);
    state = kAttacking;
    action = TargetAttackAction(skill);
    BeginTimedMove(skill + 22, true);
    int damage = 0;
    // The action set above stands when ResolveHit returns true. Otherwise the plain attack action
    // replaces it and both radii double, for example from 20 to 40, until AttackUpdate restores
    // them.
    if (!t->ResolveHit(*this, damage)) {
        action = AttackAction(skill);
        radius = baseRadius * 2;
        t->radius = t->baseRadius * 2;
    }
    hittable = 0;
    // This marker value means the move is still running; AttackUpdate does not count it down, so
    // the exact comparison there holds.
    timer = kAttackRunning;
    ++actionSerial;
    return true;
}

// Runs in two phases: first the move and its queued actions play to their end, then a rest of 10
// to 50 frames follows before the brain gets control back.
void ServerNpc::AttackUpdate(float dt) {
    if (timer == kAttackRunning) {
        ProcessPendingActions(dt);
        if (UpdateMove(dt) && pending.empty()) {
            hittable = 1;
            timer = Uniform() * 40 + 10;
        }
        return;
    }
    timer -= dt;
    if (timer < 0) {
        // The target is saved first because Stop clears it, and its radius still has to be
        // restored.
        ServerObject* t = decision.target;
        Stop(true, 1);
        skills.locked = false;
        ++actionSerial;
        radius = baseRadius;
        if (t) t->radius = t->baseRadius;
    }
}

// Going through SetAction lets a character that is already running flee without restarting its
// clip.
void ServerNpc::StartFlee() {
    state = kFleeing;
    SetAction(kActRun);
    timer = 150;
    hittable = 1;
    maxForce = 2.6f;
    steerMode = kFlee;
    steerTarget = nullptr;
    maxSpeed = 2 * runSpeed;
}

// In a heal decision the skill field carries the amount, with negatives taken as 0. The stats are
// capped at maximum health: 90 of 100 plus 25 becomes 100. Update ends the rest after 60 frames.
void ServerNpc::StartHeal() {
    const int h = std::max(0, decision.skill);
    state = kHealing;
    action = kActRest;
    timer = 60;
    hittable = 1;
    ++actionSerial;
    hp += h;
    stats.SetWord(npc_word::kHealth, std::min(GetHp() + h, GetMaxHp()));
    damagePool += h;
}

// Returns whether the hit took effect. A character with a queued action that sets its health to 0
// is already due to die and takes no more hits.
bool ServerNpc::OnAttacked(ServerPlayer& player) {
    for (const PendingAction& p : pending) {
        if (p.setsHp && p.hpValue == 0) return false;
    }
    if (state == kLeaving) return false;
    int damage = 0;
    // The hit is resolved before anything is stopped, so one that fails does not interrupt what
    // the character is doing.
    if (!ResolveHit(player, damage)) return false;
    Stop(false, 3);
    auto it =
        std::find_if(damageBy.begin(), damageBy.end(), [&](const auto& e) { return e.first == player.id; });
    if (it != damageBy.end()) {
        it->second += damage;
    } else {
        damageBy.emplace_back(player.id, damage);
    }
    aiActive = 0;
    state = kHit;
    brain.SetTarget(&player);
    return true;
}

// Carries a hit through its stages: kHit until ProcessPendingActions returns true, kReacting until
// move and queue are done, then either dying or lying down, getting up and returning to the brain.
void ServerNpc::Recovery(float dt) {
    switch (state) {
        case kHit:
            StepMovement(dt);
            if (ProcessPendingActions(dt)) state = kReacting;
            break;
        case kReacting:
            ProcessPendingActions(dt);
            if (UpdateMove(dt) && pending.empty()) {
                if (GetHp() > 0) {
                    timer = 0;
                    state = kDown;
                } else {
                    // The killer has to be taken from opponent before that is cleared below, and
                    // stays null when the opponent is not a player.
                    killer = opponent && opponent->typeCode == kPlayer ? static_cast<ServerPlayer*>(opponent)
                                                                       : nullptr;
                    timer = 60;
                    action = knockOutcome == 0 ? kActKnockDown : kActVanish;
                    ++actionSerial;
                    state = kDying;
                }
                opponent = nullptr;
            }
            break;
        case kDown:
            // Here the timer counts up from 0, and after more than 10 frames knockOutcome decides:
            // 0 returns to the brain at once, 1 plays move 38, and other values play move 41.
            timer += dt;
            if (timer > 10) {
                if (knockOutcome == 0) {
                    Stop(true, 2);
                    action = kActIdle;
                    hittable = 1;
                    ++actionSerial;
                    state = kStanding;
                } else if (knockOutcome == 1) {
                    action = kActGetUpA;
                    state = kGettingUp;
                    BeginTimedMove(38, true);
                } else {
                    action = kActGetUpB;
                    state = kGettingUp;
                    BeginTimedMove(41, true);
                }
            }
            break;
        case kGettingUp:
            if (AdvanceMove(dt, false)) {
                Stop(true, 2);
                ++actionSerial;
                state = kStanding;
            }
            break;
        case kDying:
            timer -= dt;
            if (timer <= 0 && present) {
                // Clearing present makes the kill reach the spawner once; its answer is kept in
                // spawnerAnswer, which is 0 without a spawner.
                present = 0;
                spawnerAnswer = spawner && spawner->OnKilled() ? 1 : 0;
            }
            break;
        default:
            // A hit that came while attacking or otherwise: settle any reaction.
            ProcessPendingActions(dt);
            break;
    }
}

}  // namespace gameserver
