#include "game/app/level_test_hook.h"

#include <platform/input.h>
#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "characters/actor_stats.h"
#include "characters/char_def_store.h"
#include "characters/combo_timer.h"
#include "effects/target_finder.h"
#include "engine/core/engine_handle.h"
#include "game/stage/dropped_items.h"
#include "game/stage/scene.h"
#include "game/stage/stage.h"
#include "game/stage/stage_effects.h"
#include "game/stage/trigger_objects.h"
#include "scene/scene_node.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "talk/talk_session.h"
#include "talk/dialogue_host.h"
#include "screens/frontend/front_end_commands.h"
#include "screens/save_slots.h"

namespace {

// How near a corner of the way round a box counts as reached.
constexpr float kCornerReached = 15.0f;
// How long a walk may come no nearer before it steps aside, and for how long.
constexpr uint32_t kStallMs = 1500, kAsideMs = 1000;

// Frames to run after the region change, so the loading screen fades out.
constexpr int kSettleFrames = 60;
// How long the hosted game may take to start, in the world's own time (a
// slow machine's longer frames stretch it).
constexpr uint32_t kGameStartMs = 120000;

void PressKey(int scanCode, bool down) {
    if (scanCode > 0) plat::NullInput().SetKey(scanCode, down);
}

// The sample's bandits are character number 101.
constexpr int kBanditNumber = 101;
// Where the sample courtyard's bandits gather, and how near the player goes.
constexpr float kBanditCamp[3] = {600.0f, 400.0f, 0.0f};
constexpr float kCampReach = 60.0f;
// How long the hook waits for a defeated bandit's drop to come into view.
constexpr int kDropWaitFrames = 150;
// Frames of a press and of the pause after it, to start a chain and to pick up.
constexpr int kPressFrames = 3, kPauseFrames = 5;

// A key pressed again and again: down for kPressFrames, then up for kPauseFrames.
bool RhythmKeyDown(int tick) { return tick % (kPressFrames + kPauseFrames) < kPressFrames; }

// The action key as a player holds it in a fight: pressed to start a chain,
// then once in each stage's window, so the attacks chain into their stages.
bool AttackKeyDown(int tick) {
    const ComboTimer* combo = g_comboTimer.get();
    if (combo == nullptr || combo->CurrentStage() < 0) return RhythmKeyDown(tick);
    const ComboTimer::Stage& s = combo->StageAt(combo->CurrentStage());
    return combo->Clock() >= static_cast<float>(s.windowStart) + 1.0f && combo->Clock() <= static_cast<float>(s.windowEnd);
}

void ReleaseMoveKeys(const GameWorld& world) {
    for (int c : {GameWorld::kCmdUp, GameWorld::kCmdDown, GameWorld::kCmdLeft, GameWorld::kCmdRight})
        PressKey(world.commandKeys[c], false);
}

void HoldMoveKeys(const GameWorld& world, const MoveKeys& keys) {
    PressKey(world.commandKeys[GameWorld::kCmdUp], keys.up);
    PressKey(world.commandKeys[GameWorld::kCmdDown], keys.down);
    PressKey(world.commandKeys[GameWorld::kCmdRight], keys.right);
    PressKey(world.commandKeys[GameWorld::kCmdLeft], keys.left);
}

// A bandit still standing: shown, not knocked out, not fading.
bool Standing(const Actor* a, int number = kBanditNumber) {
    return a != nullptr && a->charNumber == number && a->action != kActKnockDown && a->action != kActFadeOut &&
           a->action != kActDefeated;
}

int NearestBandit(const GameWorld& world) {
    const Actor* bandit = NearestStandingCharacter(world, kBanditNumber);
    for (int i = 0; bandit != nullptr && i < Stage::kMaxNpcs; ++i)
        if (world.stage->npcs[i].get() == bandit) return i;
    return -1;
}

}  // namespace

bool NodePosition(uint32_t node, float out[3]) {
    return node != 0 && SceneNodeHandle(node).GetWorldPose(out, nullptr, nullptr) == 1;
}

bool PlayerPosition(const GameWorld& world, float out[3]) {
    const Actor* player = world.stage ? world.stage->player.get() : nullptr;
    return player != nullptr && NodePosition(player->node, out);
}

const DroppedItem* NearestDrop(const GameWorld& world, const std::vector<int>& skip) {
    const Stage* stage = world.stage.get();
    float p[3] = {};
    if (stage == nullptr || !PlayerPosition(world, p)) return nullptr;
    const DroppedItem* best = nullptr;
    float bestDistance = 0.0f;
    for (const auto& d : stage->droppedItems) {
        float q[3] = {};
        if (!d || d->hidden || !NodePosition(d->node, q)) continue;
        if (std::find(skip.begin(), skip.end(), d->dropId) != skip.end()) continue;
        const float distance = std::hypot(q[0] - p[0], q[1] - p[1]);
        if (best == nullptr || distance < bestDistance) best = d.get(), bestDistance = distance;
    }
    return best;
}

bool DropGoal(const GameWorld& world, const DroppedItem& drop, float to[2], float* reach) {
    const Actor* player = world.stage ? world.stage->player.get() : nullptr;
    float p[3] = {}, q[3] = {}, front[3] = {0.0f, 1.0f, 0.0f};
    if (drop.marked || player == nullptr || !NodePosition(player->node, p) || !NodePosition(drop.node, q)) return false;
    SceneNodeHandle(player->node).GetWorldPose(nullptr, front, nullptr);
    const float dx = q[0] - p[0], dy = q[1] - p[1], d = std::hypot(dx, dy);
    const float along = dx * front[0] + dy * front[1], frontLength = std::hypot(front[0], front[1]);
    // In front and in range: the stage marks it in its next frame.
    if (d <= kDropInRange && along > 0.1f * d * frontLength) return false;
    if (d < kDropBackOff) {
        // Near but beside or behind the player (it came there fighting, or
        // walked past): back off on its own side, then come in facing it.
        const float ux = d > 0.5f ? -dx / d : -front[0], uy = d > 0.5f ? -dy / d : -front[1];
        to[0] = q[0] + ux * (kDropBackOff + 10.0f);
        to[1] = q[1] + uy * (kDropBackOff + 10.0f);
        *reach = 4.0f;
        return true;
    }
    to[0] = q[0];
    to[1] = q[1];
    *reach = kDropStop;
    return true;
}

const Actor* NearestStandingCharacter(const GameWorld& world, int number, float* distance) {
    float p[3] = {};
    if (!world.stage || !PlayerPosition(world, p)) return nullptr;
    const Actor* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < Stage::kMaxNpcs; ++i) {
        const Actor* a = world.stage->npcs[i].get();
        float q[3] = {};
        if (!Standing(a, number) || !NodePosition(a->node, q)) continue;
        const float d = std::hypot(q[0] - p[0], q[1] - p[1]);
        if (best == nullptr || d < bestDistance) {
            best = a;
            bestDistance = d;
        }
    }
    if (best != nullptr && distance != nullptr) *distance = bestDistance;
    return best;
}

Steer MoveKeysTowards(const GameWorld& world, const float to[2], float reach, MoveKeys* keys) {
    *keys = MoveKeys{};
    float p[3] = {};
    const Scene* scene = world.stage ? world.stage->scene : nullptr;
    if (scene == nullptr || !PlayerPosition(world, p)) return Steer::kNoPlayer;
    const float dx = to[0] - p[0], dy = to[1] - p[1];
    const float distance = std::hypot(dx, dy);
    if (distance <= reach) return Steer::kArrived;
    float front[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    SceneNodeHandle(scene->cameraHandle).GetWorldPose(nullptr, front, up);
    const float right[2] = {front[1] * up[2] - front[2] * up[1], front[2] * up[0] - front[0] * up[2]};
    const float ahead = (dx * front[0] + dy * front[1]) / distance;
    const float aside = (dx * right[0] + dy * right[1]) / distance;
    constexpr float kCone = 0.38f;
    keys->up = ahead > kCone;
    keys->down = ahead < -kCone;
    keys->right = aside > kCone;
    keys->left = aside < -kCone;
    return Steer::kMoving;
}

namespace {

// The ground-plane box of a node's bounds as the world places it.
bool NodeBox(uint32_t handle, WalkBox* out) {
    SceneNode* n = LookupSceneNode(handle);
    if (n == nullptr) return false;
    float b[6] = {};
    n->GetBoundingBox(b);  // x, y and z, each min then max
    if (!(b[0] <= b[1]) || !(b[2] <= b[3])) return false;
    Matrix44 m;
    std::memcpy(&m, n->GetWorldMatrix(), sizeof m);
    out->x0 = out->y0 = 1e30f;
    out->x1 = out->y1 = -1e30f;
    for (int i = 0; i < 8; ++i) {
        const float corner[3] = {b[i & 1], b[2 + ((i >> 1) & 1)], b[4 + ((i >> 2) & 1)]};
        const Vec3 w = TransformPoint(m, corner);
        out->x0 = std::min(out->x0, w.x);
        out->x1 = std::max(out->x1, w.x);
        out->y0 = std::min(out->y0, w.y);
        out->y1 = std::max(out->y1, w.y);
    }
    return true;
}

WalkBox Widened(const WalkBox& b, float by) {
    return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by};
}

bool Inside(const WalkBox& b, const float p[2]) {
    return p[0] > b.x0 && p[0] < b.x1 && p[1] > b.y0 && p[1] < b.y1;
}

// Where the segment from `a` to `b` enters the box, as a share of its
// length; below 0 when it misses. A segment that starts inside enters at 0.
float EntersAt(const WalkBox& box, const float a[2], const float b[2]) {
    float t0 = 0.0f, t1 = 1.0f;
    const float lo[2] = {box.x0, box.y0}, hi[2] = {box.x1, box.y1};
    for (int k = 0; k < 2; ++k) {
        const float d = b[k] - a[k];
        if (std::fabs(d) < 1e-6f) {
            if (a[k] <= lo[k] || a[k] >= hi[k]) return -1.0f;
            continue;
        }
        float ta = (lo[k] - a[k]) / d, tb = (hi[k] - a[k]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 >= t1) return -1.0f;
    }
    return t0;
}

}  // namespace

std::vector<WalkBox> PlayerBlockers(const GameWorld& world) {
    std::vector<WalkBox> out;
    const Stage* stage = world.stage.get();
    if (stage == nullptr || stage->scene == nullptr) return out;
    WalkBox b;
    // The kinds Stage::RegisterBlockers pairs the player with.
    for (const auto& o : stage->scene->objects) {
        const bool blocks = o->kind == kSceneKindSolid || o->kind == kSceneKindMorphSolid ||
                            o->kind == kSceneKindCollision || o->kind == kSceneKindCollisionW;
        if (blocks && NodeBox(o->node, &b)) out.push_back(b);
    }
    for (const auto& t : stage->triggerObjects)
        if (t && t->blocks && NodeBox(t->node, &b)) out.push_back(b);
    return out;
}

void WayPast(const std::vector<WalkBox>& boxes, const float from[2], const float to[2], float girth,
             float clearance, float out[2]) {
    out[0] = to[0];
    out[1] = to[1];
    const WalkBox* first = nullptr;
    float firstAt = 2.0f;
    for (const WalkBox& raw : boxes) {
        const WalkBox box = Widened(raw, girth);
        if (Inside(box, to)) continue;
        const float t = EntersAt(box, from, to);
        if (t >= 0.0f && t < firstAt) {
            firstAt = t;
            first = &raw;
        }
    }
    if (first == nullptr) return;
    const WalkBox box = Widened(*first, girth), round = Widened(*first, clearance);
    const bool stuck = Inside(box, from);
    auto corner = [&round](int i, float c[2]) {
        c[0] = (i & 1) ? round.x1 : round.x0;
        c[1] = (i & 2) ? round.y1 : round.y0;
    };
    // The way on from a corner: straight to `to` when in plain view, else by
    // the better of its two neighbours (round a box, one more corner at most).
    auto onwards = [&](const float c[2], int i) {
        if (EntersAt(box, c, to) < 0.0f) return std::hypot(to[0] - c[0], to[1] - c[1]);
        float best = 1e30f;
        for (int j : {i ^ 1, i ^ 2}) {
            float n[2];
            corner(j, n);
            best = std::min(best, std::hypot(n[0] - c[0], n[1] - c[1]) + std::hypot(to[0] - n[0], to[1] - n[1]));
        }
        return best;
    };
    float best = 1e30f;
    for (int i = 0; i < 4; ++i) {
        float c[2];
        corner(i, c);
        const float near = std::hypot(c[0] - from[0], c[1] - from[1]);
        // A corner reached is passed by: the next one takes over.
        if (near < kCornerReached) continue;
        // From inside the margin every way out starts "in" the box: the
        // nearest corner is on the player's own side.
        if (!stuck && EntersAt(box, from, c) >= 0.0f) continue;
        const float cost = stuck ? near : near + onwards(c, i);
        if (cost < best) {
            best = cost;
            out[0] = c[0];
            out[1] = c[1];
        }
    }
}

void PlayerWalk::Reset() {
    started_ = false;
    closest_ = 1e9f;
    asideUntil_ = 0;
    detours_ = 0;
}

Steer PlayerWalk::Next(const GameWorld& world, const float to[2], float reach, uint32_t nowMs, MoveKeys* keys) {
    *keys = MoveKeys{};
    float p[3] = {};
    const Actor* player = world.stage ? world.stage->player.get() : nullptr;
    if (player == nullptr || !PlayerPosition(world, p)) return Steer::kNoPlayer;
    if (std::hypot(to[0] - p[0], to[1] - p[1]) <= reach) return MoveKeysTowards(world, to, reach, keys);
    // A step aside runs its course first.
    if (nowMs < asideUntil_) {
        if (MoveKeysTowards(world, aside_, 0.0f, keys) == Steer::kMoving) return Steer::kMoving;
        asideUntil_ = 0;
    }
    // The margin a body keeps from a box it collides with, and the way round
    // its corners a little wider, so that the eight key directions do not
    // cut into it.
    const CharDefinition* def = player->charDef;
    const float body = def != nullptr ? std::max(def->bodyShape[0], def->bodyShape[1]) : 0.0f;
    const float girth = std::max(body, 15.0f), clearance = girth + 30.0f;
    float heading[2];
    WayPast(PlayerBlockers(world), p, to, girth, clearance, heading);
    const bool corner = heading[0] != to[0] || heading[1] != to[1];
    const float distance = std::hypot(heading[0] - p[0], heading[1] - p[1]);
    // Progress is measured towards the point steered to; a new one (a
    // corner passed, the goal moved on) starts the count again.
    if (!started_ || std::hypot(heading[0] - heading_[0], heading[1] - heading_[1]) > 20.0f) {
        started_ = true;
        heading_[0] = heading[0];
        heading_[1] = heading[1];
        closest_ = distance;
        closerAt_ = nowMs;
    } else if (distance < closest_ - 2.0f) {
        closest_ = distance;
        closerAt_ = nowMs;
    } else if (nowMs - closerAt_ > kStallMs) {
        // No nearer: step aside, across the way and a little on, one side
        // and then the other the next time.
        side_ = -side_;
        ++detours_;
        const float dx = (heading[0] - p[0]) / std::max(distance, 1.0f), dy = (heading[1] - p[1]) / std::max(distance, 1.0f);
        aside_[0] = p[0] - dy * 100.0f * static_cast<float>(side_) + dx * 30.0f;
        aside_[1] = p[1] + dx * 100.0f * static_cast<float>(side_) + dy * 30.0f;
        asideUntil_ = nowMs + kAsideMs;
        started_ = false;
        MoveKeysTowards(world, aside_, 0.0f, keys);
        return Steer::kMoving;
    }
    return MoveKeysTowards(world, heading, corner ? 0.0f : reach, keys);
}

namespace {

// A character this near runs straight in whichever way the player faces
// (150 on the server's ground, less a margin for the client's late view);
// the player faces it from here on.
constexpr float kBlowsNear = 130.0f;
// A character short of energy for its next blow holds off up to twice the
// blow's reach; one farther off while no blow lands for this long (it may
// not have seen the player) is walked up to.
constexpr float kBlowsFar = 230.0f;
constexpr uint32_t kBlowsPatienceMs = 6000;
// Facing within about 45 degrees of the character counts as facing it.
constexpr float kFacingCos = 0.7f;

}  // namespace

void BlowWait::Reset() {
    walk_.Reset();
    walking_ = false;
    health_ = -1;
    blowAt_ = 0;
}

Steer BlowWait::Next(const GameWorld& world, const Actor& npc, uint32_t nowMs, MoveKeys* keys) {
    *keys = MoveKeys{};
    const Actor* player = world.stage ? world.stage->player.get() : nullptr;
    float p[3] = {}, front[3] = {0, 1, 0};
    if (player == nullptr || world.localStats == nullptr ||
        SceneNodeHandle(player->node).GetWorldPose(p, front, nullptr) != 1)
        return Steer::kNoPlayer;
    const int health = world.localStats->Word(stats_id::kHealth);
    if (health != health_) {
        health_ = health;
        blowAt_ = nowMs;
        walking_ = false;
    }
    if (!player->controllable) {
        walk_.Reset();
        return Steer::kArrived;
    }
    const float* at = npc.smoother.target;
    const float dx = at[0] - p[0], dy = at[1] - p[1], distance = std::hypot(dx, dy);
    walking_ = distance > kBlowsNear && (walking_ || (distance > kBlowsFar && nowMs - blowAt_ > kBlowsPatienceMs));
    if (walking_) return walk_.Next(world, at, kBlowsNear, nowMs, keys);
    walk_.Reset();
    const float facing = std::hypot(front[0], front[1]);
    if (distance > kBlowsNear || facing <= 0.0f || (dx * front[0] + dy * front[1]) >= kFacingCos * distance * facing)
        return Steer::kArrived;
    // A turn: the movement keys face the player their way at once.
    return MoveKeysTowards(world, at, 0.0f, keys);
}

std::unique_ptr<LevelTestHook> LevelTestHook::FromEnvironment() {
    const char* level = std::getenv("VH_ENTER_LEVEL");
    if (level == nullptr || level[0] == '\0') return nullptr;
    auto hook = std::make_unique<LevelTestHook>();
    hook->level_ = std::atoi(level);
    if (const char* walk = std::getenv("VH_WALK_FRAMES"); walk != nullptr && walk[0] != '\0')
        hook->walkFrames_ = std::atoi(walk);
    if (const char* region = std::getenv("VH_CHANGE_REGION"); region != nullptr) hook->region_ = region;
    if (const char* host = std::getenv("VH_HOST_CHAPTER"); host != nullptr) hook->hostChapter_ = std::atoi(host) != 0;
    if (const char* fight = std::getenv("VH_FIGHT"); fight != nullptr) hook->fight_ = std::atoi(fight) != 0;
    if (const char* frames = std::getenv("VH_FIGHT_FRAMES"); frames != nullptr && frames[0] != '\0')
        hook->fightFrames_ = std::atoi(frames);
    return hook;
}

void LevelTestHook::Log(GameWorld& world, const char* what) const {
    const Stage* stage = world.stage.get();
    float p[3] = {};
    const bool hasPlayer = PlayerPosition(world, p);
    int npcs = 0;
    if (stage != nullptr)
        for (const auto& n : stage->npcs) npcs += n ? 1 : 0;
    plat::DebugPrintf(
        "LevelHook: %s: level %d, state %d, stage active %d, region %s, player %s (%.1f %.1f %.1f), %d server "
        "characters\n",
        what, world.levelNumber, world.state, stage != nullptr ? stage->active : 0,
        stage != nullptr && stage->currentRegion != nullptr ? stage->currentRegion->name : "(none)",
        hasPlayer ? "at" : "none", static_cast<double>(p[0]), static_cast<double>(p[1]),
        static_cast<double>(p[2]), npcs);
}

bool LevelTestHook::Step(GameWorld& world) {
    const bool due = world.steps >= 1.0f;
    if (due) gameMs_ += static_cast<double>(world.steps) * static_cast<double>(GameWorld::kFramePeriod) * 1000.0;
    // A notice lives for a while of the game's clock; on a slow machine it
    // may be gone again by the time the visit ends, so whether one showed in
    // play is remembered.
    if (world.state == kStatePlay && world.HasNotice()) noticeSeen_ = true;
    switch (phase_) {
        case kWaitForMenu:
            if (world.state != kStateMenu || world.menuFrames < 1) return false;
            if (hostChapter_) {
                // A new player's chapter: a character is made and chosen first,
                // so the server gets a living record.
                SaveSlotList& slots = GameSaveSlots();
                const int slot = slots.CreateNewLocalCharacter(1, 1, 0, 0, "Tester");
                if (slot >= 0) slots.ShowSaveSlot(slot, world.width);
                if (!HostChapterGame(level_)) {
                    Log(world, "chapter not hosted");
                    return true;
                }
                Log(world, "chapter hosted");
                hostedAt_ = GameMs();
                phase_ = kWaitForGame;
                return false;
            }
            world.EnterLevel(level_);
            Log(world, "entered");
            phase_ = kSkipSlides;
            return world.stage == nullptr;
        case kWaitForGame:
            if (world.stage == nullptr) {
                if (GameMs() - hostedAt_ < kGameStartMs) return false;
                Log(world, "no game start");
                return true;
            }
            frames_ = 0;
            Log(world, "entered");
            phase_ = kSkipSlides;
            return false;
        case kSkipSlides:
            // The chapter's opening slide show ends on the cancel key.
            if (world.state == kStateSlideShow) {
                if (due) PressKey(world.commandKeys[GameWorld::kCmdUiCancel], (++frames_ & 1) != 0);
                return false;
            }
            PressKey(world.commandKeys[GameWorld::kCmdUiCancel], false);
            if (world.state != kStatePlay) return false;
            Log(world, "playing");
            PlayerPosition(world, from_);
            frames_ = 0;
            budget_ = 0;
            phase_ = fight_ ? kSeekBandit : kWalk;
            return false;
        case kWalk:
            PressKey(world.commandKeys[GameWorld::kCmdUp], true);
            if (due && world.state == kStatePlay) ++frames_;
            if (frames_ < walkFrames_) return false;
            PressKey(world.commandKeys[GameWorld::kCmdUp], false);
            {
                float to[3] = {};
                PlayerPosition(world, to);
                const float moved = std::hypot(to[0] - from_[0], to[1] - from_[1]);
                plat::DebugPrintf("LevelHook: walked %d frames, moved %.1f\n", frames_,
                                  static_cast<double>(moved));
            }
            Log(world, "walked");
            phase_ = kChangeRegion;
            return false;
        case kSeekBandit:
        case kFight:
        case kSeekDrop:
        case kPickUp:
            if (due && world.state == kStatePlay) ++budget_;
            if (budget_ > fightFrames_) {
                ReleaseMoveKeys(world);
                PressKey(world.commandKeys[GameWorld::kCmdAction], false);
                plat::DebugPrintf("LevelHook: fight ran out of time in phase %d\n", static_cast<int>(phase_));
                phase_ = kChangeRegion;
                return false;
            }
            FightStep(world, due);
            return false;
        case kChangeRegion:
            if (!region_.empty()) {
                world.ChangeRegion(region_.c_str());
                Log(world, "changed region");
            }
            frames_ = 0;
            phase_ = kSettle;
            return false;
        case kSettle:
            if (due) ++frames_;
            if (frames_ < kSettleFrames) return false;
            plat::DebugPrintf("LevelHook: notice %s\n", noticeSeen_ ? "shown" : "none");
            if (fight_) {
                std::string seen;
                for (int a = 0; a < 64; ++a) {
                    if (actionsSeen_ & (uint64_t{1} << a)) seen += " " + std::to_string(a);
                }
                plat::DebugPrintf("LevelHook: player actions seen:%s\n", seen.c_str());
            }
            if (moneyAfter_ >= 0) {
                // The pick-up counted once: nothing more arrived while settling.
                int money = 0, items = 0;
                Belongings(world, &money, &items);
                plat::DebugPrintf("LevelHook: belongings after settling: money %d, items %d (%s)\n", money, items,
                                  money == moneyAfter_ && items == itemsAfter_ ? "unchanged" : "changed");
            }
            Log(world, "done");
            phase_ = kDone;
            return true;
        case kDone:
            return true;
    }
    return true;
}

void LevelTestHook::Belongings(const GameWorld& world, int* money, int* items) const {
    *money = *items = 0;
    const ActorStats* stats = world.localStats;
    if (stats == nullptr) return;
    *money = stats->GetMoney();
    for (int i = 0; i < ActorStats::kInventorySlots; ++i) *items += stats->Inventory(i).type > 0 ? 1 : 0;
}

bool LevelTestHook::Approach(const GameWorld& world, const float to[3], float reach) {
    MoveKeys keys;
    const Steer steer = walk_.Next(world, to, reach, GameMs(), &keys);
    HoldMoveKeys(world, keys);
    return steer == Steer::kMoving;
}

void LevelTestHook::FightStep(GameWorld& world, bool due) {
    Stage* stage = world.stage.get();
    if (stage == nullptr || world.state != kStatePlay) return;
    if (stage->player && stage->player->action >= 0 && stage->player->action < 64)
        actionsSeen_ |= uint64_t{1} << stage->player->action;
    // One jump on the way, the key held for a few frames.
    if (jumpFrames_ < kPressFrames) {
        PressKey(world.commandKeys[GameWorld::kCmdJump], true);
        if (due) ++jumpFrames_;
    } else if (jumpFrames_ == kPressFrames) {
        PressKey(world.commandKeys[GameWorld::kCmdJump], false);
        ++jumpFrames_;
    }
    const int actionKey = world.commandKeys[GameWorld::kCmdAction];
    switch (phase_) {
        case kSeekBandit: {
            banditSlot_ = NearestBandit(world);
            if (banditSlot_ < 0) {
                // The server shows its characters near the player only: head
                // for the courtyard's bandit camp until one comes into view.
                Approach(world, kBanditCamp, kCampReach);
                return;
            }
            ReleaseMoveKeys(world);
            const Actor* bandit = stage->npcs[banditSlot_].get();
            plat::DebugPrintf("LevelHook: bandit in slot %d (server id %d)\n", banditSlot_, bandit->netId);
            banditHealth_ = -1;
            walk_.Reset();
            frames_ = 0;
            phase_ = kFight;
            return;
        }
        case kFight: {
            const Actor* bandit = stage->npcs[banditSlot_].get();
            if (bandit == nullptr) {
                // Left the view: another one, or the same when it comes back.
                plat::DebugPrintf("LevelHook: bandit left the view\n");
                ReleaseMoveKeys(world);
                PressKey(actionKey, false);
                phase_ = kSeekBandit;
                return;
            }
            if (!Standing(bandit)) {
                ReleaseMoveKeys(world);
                PressKey(actionKey, false);
                plat::DebugPrintf("LevelHook: bandit defeated after %d frames, %d attacks, stages%s%s%s\n", budget_,
                                  attacks_, (stagesSeen_ & 1) ? " 1" : "", (stagesSeen_ & 2) ? " 2" : "",
                                  (stagesSeen_ & 4) ? " 3" : "");
                // Items already lying about are not its drop.
                earlierDrops_.clear();
                for (const auto& d : stage->droppedItems)
                    if (d) earlierDrops_.push_back(d->dropId);
                dropId_ = -1;
                frames_ = 0;
                phase_ = kSeekDrop;
                return;
            }
            int targets = 0;
            if (stage->effects) stage->effects->finder.GetTargets(&targets);
            float at[3] = {}, p[3] = {};
            NodePosition(bandit->node, at);
            PlayerPosition(world, p);
            const int32_t action = stage->player->action;
            if (action >= kActAttack1 && action <= kActTargetAttack3 && action != lastAction_) {
                ++attacks_;
                // Stages 1..3, untargeted (23..25) or on targets (26..28).
                stagesSeen_ |= 1 << ((action - kActAttack1) % 3);
            }
            lastAction_ = action;
            if (banditHealth_ >= 0 && bandit->health < banditHealth_)
                plat::DebugPrintf("LevelHook: bandit hit: health %d -> %d\n", banditHealth_, bandit->health);
            banditHealth_ = bandit->health;
            if (due && budget_ % 150 == 0)
                plat::DebugPrintf("LevelHook: fighting: player (%.0f %.0f) action %d, bandit (%.0f %.0f) action %d "
                                  "health %d, %d targets, %d attacks, taken %d busy %d melee %d, swing %d frames, status %d balloon %d\n",
                                  static_cast<double>(p[0]), static_cast<double>(p[1]), stage->player->action,
                                  static_cast<double>(at[0]), static_cast<double>(at[1]), bandit->action,
                                  bandit->health, targets,
                                  attacks_, world.actionConsumed, stage->player->busy, stage->player->canMelee,
                                  stage->player->charDef != nullptr ? stage->player->charDef->Clip(22).frameCount : -1,
                                  stage->player->statusEffects[1],
                                  world.talkSession && world.talkSession->host ? world.talkSession->host->balloon : -9);
            if (targets == 0) {
                // Out of reach: walk on towards it, the action key up.
                PressKey(actionKey, false);
                Approach(world, at, 1.0f);
                frames_ = 0;
                return;
            }
            ReleaseMoveKeys(world);
            walk_.Reset();
            // The rhythm counts world frames: the input is read only in a
            // frame whose game step is due, not in every client frame.
            if (due) ++ticks_;
            PressKey(actionKey, AttackKeyDown(ticks_));
            return;
        }
        case kSeekDrop: {
            // The bandit's drop: the item nearest to where it fell.
            if (dropId_ < 0) {
                const DroppedItem* drop = NearestDrop(world, earlierDrops_);
                if (drop == nullptr) {
                    // Drops are rolled: a bandit may leave none, then the next one.
                    if (due && ++frames_ > kDropWaitFrames) {
                        plat::DebugPrintf("LevelHook: no drop; the next bandit\n");
                        phase_ = kSeekBandit;
                    }
                    return;
                }
                dropId_ = drop->dropId;
                walk_.Reset();
                // The kill's reward comes with the bandit's end, before its
                // drop shows: what the player has now is what the drop adds to.
                Belongings(world, &moneyBefore_, &itemsBefore_);
                float q[3] = {}, p[3] = {};
                NodePosition(drop->node, q);
                PlayerPosition(world, p);
                plat::DebugPrintf("LevelHook: drop %d in view: item type %d, amount %d, at (%.0f %.0f), player at "
                                  "(%.0f %.0f)\n",
                                  dropId_, drop->itemType, drop->amount, static_cast<double>(q[0]),
                                  static_cast<double>(q[1]), static_cast<double>(p[0]), static_cast<double>(p[1]));
            }
            for (const auto& d : stage->droppedItems) {
                if (!d || d->dropId != dropId_) continue;
                if (due && budget_ % 150 == 0) {
                    float p[3] = {};
                    PlayerPosition(world, p);
                    const Actor* me = stage->player.get();
                    plat::DebugPrintf("LevelHook: seeking drop: player (%.0f %.0f) action %d, may move %d, moving %d, "
                                      "input %u, drop marked %d, detours %d\n",
                                      static_cast<double>(p[0]), static_cast<double>(p[1]), me->action, me->mayMove,
                                      stage->moving, stage->inputBits, d->marked, walk_.Detours());
                }
                float to[3] = {}, reach = 0.0f;
                if (DropGoal(world, *d, to, &reach) && Approach(world, to, reach)) return;
                ReleaseMoveKeys(world);
                if (!d->marked) return;
                frames_ = 0;
                phase_ = kPickUp;
                return;
            }
            dropId_ = -1;  // gone before we got there: the next one
            return;
        }
        case kPickUp: {
            const DroppedItem* drop = nullptr;
            for (const auto& d : stage->droppedItems)
                if (d && d->dropId == dropId_) drop = d.get();
            if (drop != nullptr) {
                if (due && budget_ % 150 == 0)
                    plat::DebugPrintf("LevelHook: picking up: drop marked %d, player action %d, action taken %d, "
                                      "held icon %d, notice %d\n",
                                      drop->marked, stage->player->action, world.actionConsumed, world.HeldItems().HeldIcon(),
                                      world.HasNotice() ? 1 : 0);
                if (!drop->marked) {
                    // Pushed off it, or turned away: walk to it again.
                    PressKey(actionKey, false);
                    walk_.Reset();
                    phase_ = kSeekDrop;
                    return;
                }
                if (due) ++ticks_;
                PressKey(actionKey, RhythmKeyDown(ticks_));
                return;
            }
            PressKey(actionKey, false);
            int money = 0, items = 0;
            Belongings(world, &money, &items);
            plat::DebugPrintf("LevelHook: drop %d %s: money %d -> %d, items %d -> %d\n", dropId_,
                              money != moneyBefore_ || items != itemsBefore_ ? "picked up" : "gone", moneyBefore_,
                              money, itemsBefore_, items);
            moneyAfter_ = money;
            itemsAfter_ = items;
            frames_ = 0;
            phase_ = kChangeRegion;
            return;
        }
        default:
            return;
    }
}
