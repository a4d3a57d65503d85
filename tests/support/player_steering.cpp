#include "tests/support/player_steering.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "characters/actor_stats.h"
#include "characters/char_def_store.h"
#include "engine/core/engine_handle.h"
#include "game/stage/dropped_items.h"
#include "game/stage/scene.h"
#include "game/stage/stage.h"
#include "game/stage/trigger_objects.h"
#include "game/world/game_world.h"
#include "scene/scene_node.h"

namespace {

// How near a corner of the way round a box counts as reached.
constexpr float kCornerReached = 15.0f;
// How long a walk may come no nearer before it steps aside, and for how long.
constexpr uint32_t kStallMs = 1500, kAsideMs = 1000;

}  // namespace

bool NodePosition(uint32_t node, float out[3]) {
    return node != 0 && SceneNodeHandle(node).GetWorldPose(out, nullptr, nullptr) == 1;
}

bool PlayerPosition(const GameWorld& world, float out[3]) {
    const Actor* player = world.CurrentStage() ? world.CurrentStage()->Player() : nullptr;
    return player != nullptr && NodePosition(player->Node(), out);
}

const DroppedItem* NearestDrop(const GameWorld& world, const std::vector<int>& skip) {
    const Stage* stage = world.CurrentStage();
    float p[3] = {};
    if (stage == nullptr || !PlayerPosition(world, p)) return nullptr;
    const DroppedItem* best = nullptr;
    float bestDistance = 0.0f;
    for (const auto& d : stage->Cast().DroppedItems()) {
        float q[3] = {};
        if (!d || d->hidden || !NodePosition(d->node, q)) continue;
        if (std::find(skip.begin(), skip.end(), d->dropId) != skip.end()) continue;
        const float distance = std::hypot(q[0] - p[0], q[1] - p[1]);
        if (best == nullptr || distance < bestDistance) best = d.get(), bestDistance = distance;
    }
    return best;
}

bool DropGoal(const GameWorld& world, const DroppedItem& drop, float to[2], float* reach) {
    const Actor* player = world.CurrentStage() ? world.CurrentStage()->Player() : nullptr;
    float p[3] = {}, q[3] = {}, front[3] = {0.0f, 1.0f, 0.0f};
    if (drop.marked || player == nullptr || !NodePosition(player->Node(), p) || !NodePosition(drop.node, q))
        return false;
    SceneNodeHandle(player->Node()).GetWorldPose(nullptr, front, nullptr);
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

bool StandingCharacter(const Actor* a, int number) {
    return a != nullptr && a->Identity().CharNumber() == number && a->Motion().Action() != kActKnockDown &&
           a->Motion().Action() != kActFadeOut && a->Motion().Action() != kActDefeated;
}

const Actor* NearestStandingCharacter(const GameWorld& world, int number, float* distance) {
    float p[3] = {};
    if (!world.CurrentStage() || !PlayerPosition(world, p)) return nullptr;
    const Actor* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < Stage::kMaxNpcs; ++i) {
        const Actor* a = world.CurrentStage()->Cast().Npcs()[i].get();
        float q[3] = {};
        if (!StandingCharacter(a, number) || !NodePosition(a->Node(), q)) continue;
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
    const Scene* scene = world.CurrentStage() ? world.CurrentStage()->CurrentScene() : nullptr;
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
    const Stage* stage = world.CurrentStage();
    if (stage == nullptr || stage->CurrentScene() == nullptr) return out;
    WalkBox b;
    // The kinds Stage::RegisterBlockers pairs the player with.
    for (const auto& o : stage->CurrentScene()->objects) {
        const bool blocks = o->kind == kSceneKindSolid || o->kind == kSceneKindMorphSolid ||
                            o->kind == kSceneKindCollision || o->kind == kSceneKindCollisionW;
        if (blocks && NodeBox(o->node, &b)) out.push_back(b);
    }
    for (const auto& t : stage->Cast().TriggerObjects())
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
            best =
                std::min(best, std::hypot(n[0] - c[0], n[1] - c[1]) + std::hypot(to[0] - n[0], to[1] - n[1]));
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

Steer PlayerWalk::Next(const GameWorld& world, const float to[2], float reach, uint32_t nowMs,
                       MoveKeys* keys) {
    *keys = MoveKeys{};
    float p[3] = {};
    const Actor* player = world.CurrentStage() ? world.CurrentStage()->Player() : nullptr;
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
    const CharDefinition* def = player->Identity().CharDef();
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
        const float dx = (heading[0] - p[0]) / std::max(distance, 1.0f),
                    dy = (heading[1] - p[1]) / std::max(distance, 1.0f);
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
    const Actor* player = world.CurrentStage() ? world.CurrentStage()->Player() : nullptr;
    float p[3] = {}, front[3] = {0, 1, 0};
    if (player == nullptr || world.LocalStats() == nullptr ||
        SceneNodeHandle(player->Node()).GetWorldPose(p, front, nullptr) != 1)
        return Steer::kNoPlayer;
    const int health = world.LocalStats()->Word(stats_id::kHealth);
    if (health != health_) {
        health_ = health;
        blowAt_ = nowMs;
        walking_ = false;
    }
    if (!player->Motion().Controllable()) {
        walk_.Reset();
        return Steer::kArrived;
    }
    const float* at = npc.Motion().Smoother().target;
    const float dx = at[0] - p[0], dy = at[1] - p[1], distance = std::hypot(dx, dy);
    walking_ =
        distance > kBlowsNear && (walking_ || (distance > kBlowsFar && nowMs - blowAt_ > kBlowsPatienceMs));
    if (walking_) return walk_.Next(world, at, kBlowsNear, nowMs, keys);
    walk_.Reset();
    const float facing = std::hypot(front[0], front[1]);
    if (distance > kBlowsNear || facing <= 0.0f ||
        (dx * front[0] + dy * front[1]) >= kFacingCos * distance * facing)
        return Steer::kArrived;
    // A turn: the movement keys face the player their way at once.
    return MoveKeysTowards(world, at, 0.0f, keys);
}
