/*
 * Runs particle emitters and the force nodes that act on them. An emitter keeps its particles in a
 * fixed pool, with unused slots linked through nextFree, so emitting takes a slot and freeing
 * returns it without allocating. Update splits time into whole steps; in each it emits, frees
 * expired particles, lets the forces add to the acceleration, and then moves the particle.
 * SetCapacity must come first, since without a pool nothing can be emitted.
 */
#include "scene/particle_nodes.h"

#include <platform/sys.h>

#include <cmath>
#include <cstring>

#include "engine/core/engine_handle.h"
#include "engine/core/object_list.h"
#include "scene/collision.h"
#include "scene/scene_graph.h"

namespace {

Vec3 Normal(const Vec3& v) {
    Vec3 out = v;
    Vec3Normalize(&out);
    return out;
}

// An integer in [-bound, bound].
int Spread(int bound) {
    // A bound of 2 takes the remainder by 5, giving 0 to 4, and shifts it to -2 to 2.
    return bound > 0 ? plat::Rand() % (2 * bound + 1) - bound : 0;
}

}  // namespace

ParticleForceNode::ParticleForceNode(SceneGraph* scene) : SceneNode(scene) {
    kind = kNodeParticleForce;
}

// Adds to the acceleration, which Update clears before each step, so several forces sum up. Mode 2
// points from the node to the particle, so a negative strength pulls; mode 5 pushes around the
// node's front axis.
void ParticleForceNode::Apply(ParticleEmitterNode* emitter, Particle* p) {
    Vec3 q, front;
    GetWorldPose(&q, &front, nullptr);
    const Vec3 pos{p->position[0], p->position[1], p->position[2]};
    Vec3 v{0, 0, 0};
    switch (forceMode) {
        case 0:
            break;
        case 2:
            v = Normal(Sub(pos, q));
            break;
        case 5:
            v = Normal(Cross(front, Sub(pos, q)));
            break;
        default:
            v = front;
            break;
    }
    p->acceleration[0] += v.x * strength;
    p->acceleration[1] += v.y * strength;
    p->acceleration[2] += v.z * strength;
    if (callback != nullptr)
        callback(SceneNodeHandleOf(emitter), SceneNodeHandleOf(this), emitter->IndexOfParticle(p));
}

ParticleEmitterNode::ParticleEmitterNode(SceneGraph* scene) : SceneNode(scene) {
    kind = kNodeParticleEmitter;
}

// Discards all particles and rebuilds the free list. Since nextFree points into the pool, the pool
// must not be resized without relinking, and earlier particle pointers become invalid.
void ParticleEmitterNode::SetCapacity(int n) {
    if (n < 1) return;
    pool_.assign(static_cast<size_t>(n), Particle{});
    for (size_t i = 0; i + 1 < pool_.size(); ++i) pool_[i].nextFree = &pool_[i + 1];
    freeList_ = &pool_[0];
    live = 0;
    cursor = 0;
}

void ParticleEmitterNode::SetEmitterMode(int mode) {
    emissionMode = mode;
    if (mode == 2 && std::fabs(shape[0]) < 0.00001f) shape[0] = shape[1] = 100.0f;
}

void ParticleEmitterNode::SetEmitRate(int n) {
    emitRate = n;
    emitInterval = n != 0 ? 1.0f / static_cast<float>(n) : 0.0f;
}

int ParticleEmitterNode::SetEmitterShape(const float* values, int n) {
    if (n < 1 || values == nullptr) return 0;
    // The shape holds 64 values; more would run past it.
    n = std::min(n, kShapeValues);
    std::memcpy(shape, values, sizeof(float) * static_cast<size_t>(n));
    return n;
}

void ParticleEmitterNode::Emit(float t) {
    Vec3 p, f, u;
    GetWorldPose(&p, &f, &u);
    const Vec3 side = Normal(Cross(f, u));
    // The fraction is dropped: 10 per emission with t at 0.25 gives 2. An empty free list ends the
    // loop early.
    const int n = static_cast<int>(std::trunc(static_cast<float>(perEmission) * t));
    for (int i = 0; i < n && freeList_ != nullptr; ++i) {
        Particle* r = freeList_;
        // The link must be taken before the slot is reset, which wipes it.
        freeList_ = r->nextFree;
        *r = Particle{};
        r->alive = 1;
        r->birth = 1.0f;
        r->forceFactor = 1.0f;
        r->life = baseLife + static_cast<float>(RandomInRange(-lifeSpread, lifeSpread, lifeSpread));
        ++live;
        if (emissionMode == 1) {
            for (float& v : r->velocity) v = static_cast<float>(RandomInRange(-64, 64, 65)) * (1.0f / 64.0f);
            r->position[0] = p.x;
            r->position[1] = p.y;
            r->position[2] = p.z;
        } else if (emissionMode == 2) {
            r->velocity[0] = std::fabs(f.x) >= 0.00001f ? static_cast<float>(plat::Rand() % 5) * 0.2f : 0.0f;
            r->velocity[1] = std::fabs(f.y) >= 0.00001f ? static_cast<float>(plat::Rand() % 5) * 0.2f : 0.0f;
            r->velocity[2] = std::fabs(f.z) >= 0.00001f ? static_cast<float>(plat::Rand() % 5) * f.z : 0.0f;
            // Whole-number offsets along the side and up axes: a shape value of 100 gives -100 to
            // 100.
            const float a = static_cast<float>(Spread(static_cast<int>(std::trunc(shape[0]))));
            const float b = static_cast<float>(Spread(static_cast<int>(std::trunc(shape[1]))));
            const Vec3 at = Add(p, Add(Scale(side, a), Scale(u, b)));
            r->position[0] = at.x;
            r->position[1] = at.y;
            r->position[2] = at.z;
        }
    }
}

// A t of 2.25 runs two steps with Emit(1) and ends with Emit(0.25). A duration of zero or less
// sets no limit; otherwise particles also stop moving once elapsed has passed it.
void ParticleEmitterNode::Update(float t) {
    const int steps = static_cast<int>(std::floor(t));
    if (duration > 0.0f) {
        if (elapsed > duration) return;
        elapsed += t;
    }
    // The lists are walked in place: the weather updates its emitter every
    // frame, and a frame's update allocates nothing.
    const ObjectListEntry* sceneForces = applyForces && scene != nullptr ? scene->Forces().first : nullptr;
    for (int s = 0; s < steps; ++s) {
        if (emitting) Emit(1.0f);
        for (size_t i = 0; i < pool_.size(); ++i) {
            Particle& r = pool_[i];
            if (!r.alive) continue;
            // Tested before life is lowered: a particle with life 3 moves in three steps and is
            // freed in the fourth.
            if (r.life <= 0.0f) {
                FreeParticle(static_cast<int>(i));
                continue;
            }
            std::memcpy(r.previous, r.position, sizeof r.position);
            r.life -= 1.0f;
            r.acceleration[0] = r.acceleration[1] = r.acceleration[2] = 0.0f;
            // Each force acts once per step, however many steps one call covers.
            if (applyForces) {
                for (const ObjectListEntry* e = sceneForces; e != nullptr; e = e->next)
                    static_cast<ParticleForceNode*>(e->object)->Apply(this, &r);
                for (ParticleForceNode* force : ownForces) force->Apply(this, &r);
            }
            for (int k = 0; k < 3; ++k) {
                r.acceleration[k] *= r.forceFactor;
                // Velocity changes before position, so a force already shows in the same step.
                r.velocity[k] += r.acceleration[k];
                r.position[k] += r.velocity[k];
            }
        }
    }
    const float rest = t - static_cast<float>(steps);
    if (emitting && rest > 0.00001f) Emit(rest);
}

Particle* ParticleEmitterNode::GetParticle(int index) {
    if (index < 0 || index >= Capacity()) return nullptr;
    return &pool_[static_cast<size_t>(index)];
}

void ParticleEmitterNode::FreeParticle(int index) {
    Particle* r = GetParticle(index);
    // The alive test keeps a slot from entering the free list twice, which would hand it out to
    // two particles.
    if (r == nullptr || !r->alive) return;
    *r = Particle{};
    r->nextFree = freeList_;
    freeList_ = r;
    --live;
}

int ParticleEmitterNode::IndexOfParticle(const Particle* record) const {
    if (pool_.empty() || record < pool_.data() || record >= pool_.data() + pool_.size()) return -1;
    return static_cast<int>(record - pool_.data());
}

// Walks the live particles one per call. The cursor stays between calls and rests at the end,
// giving 0, until it is set back.
int ParticleEmitterNode::NextParticle(int* outIndex, float* outPosition) {
    while (cursor < Capacity() && !pool_[static_cast<size_t>(cursor)].alive) ++cursor;
    if (cursor >= Capacity()) return 0;
    const Particle& r = pool_[static_cast<size_t>(cursor)];
    if (outIndex != nullptr) *outIndex = cursor;
    if (outPosition != nullptr) std::memcpy(outPosition, r.position, sizeof r.position);
    ++cursor;
    return 1;
}
