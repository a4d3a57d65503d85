/*
 * Flies thrown and shot objects: Spawn builds a hidden Projectile and launches it, and the list's
 * updates take it from waiting through flying and, at a target, fading to done, when the list
 * deletes it. With a target it turns towards the character on each step; without one it goes
 * straight until its time is up. The named effect belongs to the projectile until the delay ends
 * and to the EffectPlayer afterwards. Flight and fade read the target, so RemoveByTarget has to
 * run before that character is deleted.
 */
#include "effects/projectiles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "characters/actor.h"
#include "effects/character_anchor.h"
#include "effects/effect_player.h"
#include "engine/core/engine_facade.h"
#include "scene/scene_facade.h"

Projectile::Projectile(const ViewHandles& views, EffectPlayer* player, const char* model, const char* effect,
                       float s)
    : player_(player) {
    scene = views.sceneGraph;
    node = SceneGraphHandle(scene).CreateGroupNode(0);
    if (model != nullptr && model[0] != '\0') {
        EngineRootHandle root;
        root.Set(views.engineRoot);
        // Models are named bare and set no texture folder of their own.
        root.SetTextureFolder("");
        SceneNodeHandle(node).LoadModel(model);
    }
    if (effect != nullptr && effect[0] != '\0') {
        if (player_ != nullptr) owned_ = player_->CreateNamedEffect(effect);
        if (owned_) owned_->SetVisible(false);
    }
    speed = s;
    timer = 0.0f;
    SceneNodeHandle(node).SetVisible(0);
    state = kWaiting;
}

Projectile::~Projectile() {
    if (node != 0) SceneGraphHandle(scene).DestroyNode(node);
    // A copy never handed over goes with the projectile (owned_); one the
    // manager plays is let go so the manager deletes it when it ends.
    LetEffectGo();
}

// Ends the loop instead of deleting, as the manager owns the copy; the pointer is dropped because
// that copy may be gone soon after. Calling it again does nothing.
void Projectile::LetEffectGo() {
    if (played_ != nullptr) played_->SetLooping(false);
    played_ = nullptr;
}

// The direction is used as given, so its length scales straight flight: (1, 0, 0) at speed 20
// moves 20 units a game frame, (2, 0, 0) moves 40. Homing replaces it with a unit vector.
void Projectile::Launch(const float start[3], const float dir[3], const TargetEntry& entry, float d) {
    target = entry.character;
    targetPart = entry.part;
    for (int i = 0; i < 3; ++i) {
        position[i] = start[i];
        direction[i] = dir[i];
    }
    float front[3] = {direction[0], direction[1], direction[2]};
    SceneNodeHandle(node).SetWorldPose(position, front, nullptr);
    // A delay that is no number would never run out.
    delay = std::isnan(d) ? 0.0f : d;
}

void Projectile::FlightStep(float dt) {
    for (int i = 0; i < 3; ++i) position[i] += direction[i] * speed * dt;
    float front[3] = {direction[0], direction[1], direction[2]};
    SceneNodeHandle n(node);
    n.SetWorldPose(position, front, nullptr);
    n.SetVisible(1);
    if (played_ != nullptr) {
        EffectMatrix m;
        if (const float* w = n.GetWorldMatrix()) m.Set(w);
        played_->SetLocalMatrix(m);
    }
}

bool Projectile::Update(float dt) {
    switch (state) {
        case kWaiting:
            delay -= dt;
            // The update that ends the delay does not move the projectile; flight starts with the
            // next one, even for a delay of 0.
            if (delay <= 0.0f) {
                state = kFlying;
                if (owned_) {
                    owned_->SetLooping(true);
                    owned_->SetVisible(true);
                    played_ = player_ != nullptr ? player_->Play(std::move(owned_), nullptr) : nullptr;
                    owned_.reset();
                }
            }
            return false;
        case kFlying: {
            if (target != nullptr) {
                float aim[3], radius = 0.0f;
                CharacterAnchor(&target->Sector(), targetPart, aim, &radius);
                const float d[3] = {aim[0] - position[0], aim[1] - position[1], aim[2] - position[2]};
                const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                // The ground plane is x-y (z is up): a target within its radius
                // there counts as reached at any height. Sitting exactly on the
                // aim is an arrival too, with no direction to turn to.
                const float ground = d[0] * d[0] + d[1] * d[1];
                bool flies = false;
                if (len > 0.0f) {
                    const float to[3] = {d[0] / len, d[1] / len, d[2] / len};
                    // Below zero the aim lies behind: at speed 500 with the aim 100 ahead, one
                    // step overshoots by 400, the facing becomes -1 and that counts as arrival.
                    // With a radius of 30, an aim 20 away on the ground is reached too (900 >
                    // 400).
                    const float facing = to[0] * direction[0] + to[1] * direction[1] + to[2] * direction[2];
                    if (facing >= 0.0f && radius * radius <= ground) {
                        for (int i = 0; i < 3; ++i) direction[i] = to[i];
                        flies = true;
                    }
                }
                if (!flies) {
                    SceneNodeHandle(node).SetWorldPose(aim, nullptr, nullptr);
                    state = kFading;
                    // Serves as the alpha from here on, while straight flight counts its time in
                    // it.
                    timer = 1.0f;
                    LetEffectGo();
                    return false;
                }
                flightTime += dt;
                if (flightTime > kHomingLimit) {
                    LetEffectGo();
                    state = kDone;
                }
            } else {
                timer += dt;
                if (timer > kStraightLimit) {
                    LetEffectGo();
                    state = kDone;
                }
            }
            // Also runs in the update that sets done; the list deletes the projectile on the next
            // one.
            FlightStep(dt);
            return false;
        }
        case kFading: {
            float aim[3];
            if (CharacterAnchor(target != nullptr ? &target->Sector() : nullptr, targetPart, aim, nullptr))
                SceneNodeHandle(node).SetWorldPose(aim, nullptr, nullptr);
            // From 1 at 0.03 a game frame, the fade takes 34 updates with a dt of 1.
            timer -= dt * kFadeRate;
            if (timer <= 0.0f)
                state = kDone;
            else
                SceneNodeHandle(node).SetAlpha(timer);
            return false;
        }
        case kDone:
            return true;
        default:
            return false;
    }
}

ProjectileList::~ProjectileList() = default;

// The kind picks just the speed: 9 gives 500, any other 20.
void ProjectileList::Spawn(int kind, const char* model, const char* effect, const float start[3],
                           const float direction[3], const TargetEntry& target, float delay,
                           const Actor* owner) {
    auto p = std::make_unique<Projectile>(
        views_, player_, model, effect,
        kind == Projectile::kFastKind ? Projectile::kFastSpeed : Projectile::kSpeed);
    p->owner = owner;
    p->Launch(start, direction, target, delay);
    list_.push_back(std::move(p));
}

void ProjectileList::Update(float dt) {
    for (size_t i = 0; i < list_.size();) {
        // After an erase the next projectile sits at i, so the index stays; stepping on would skip
        // it.
        if (list_[i]->Update(dt))
            list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void ProjectileList::RemoveByTarget(const Actor* character) {
    // Projectiles in straight flight have a null target, so a null argument would remove them all.
    if (character == nullptr) return;
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [character](const auto& p) { return p->target == character; }),
                list_.end());
}

void ProjectileList::RemoveByOwner(const Actor* character) {
    if (character == nullptr) return;
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [character](const auto& p) { return p->owner == character; }),
                list_.end());
}

// Each destructor still calls into an effect being played, so the EffectPlayer's copies must exist
// until this is done.
void ProjectileList::Clear() {
    list_.clear();
}
