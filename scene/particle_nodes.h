// Particle nodes: an emitter (kind 22) owns a fixed pool of particles that it
// emits at its world position and integrates in whole time steps; a force
// (kind 21) pushes the particles of every emitter of its scene. The engine
// does not draw particles: effect code reads their positions.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/scene_node.h"

struct Particle {
    int32_t alive = 0;
    float birth = 0.0f;
    float life = 0.0f;
    float forceFactor = 0.0f;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float acceleration[3] = {0, 0, 0};
    float previous[3] = {0, 0, 0};
    Particle* nextFree = nullptr;
};

class ParticleEmitterNode;

class ParticleForceNode : public SceneNode {
  public:
    explicit ParticleForceNode(SceneGraph* scene);

    void SetMode(int mode) { forceMode = mode; }
    void SetStrength(float s) { strength = s; }
    void Apply(ParticleEmitterNode* emitter, Particle* particle);

    using Callback = void (*)(uint32_t emitter, uint32_t force, int particle);
    int32_t forceMode = 2;  // 0 none, 2 radial, 5 swirl about the front, other: along the front
    float strength = 1.0f;
    Callback callback = nullptr;
};

class ParticleEmitterNode : public SceneNode {
  public:
    static constexpr int kShapeValues = 64;

    explicit ParticleEmitterNode(SceneGraph* scene);

    // n >= 1; the old pool and its particles are dropped.
    void SetCapacity(int n);
    void SetEmitterMode(int mode);
    void SetParticlesPerEmit(int n) { perEmission = n; }
    void SetEmitRate(int n);
    void SetParticleLife(float life) { baseLife = life; }
    // At most 64 values are taken; returns how many were copied.
    int SetEmitterShape(const float* values, int n);
    void Update(float time);
    void Emit(float time);
    Particle* GetParticle(int index);
    void FreeParticle(int index);
    int IndexOfParticle(const Particle* record) const;
    void RewindParticles() { cursor = 0; }
    int NextParticle(int* outIndex, float* outPosition);

    int LiveCount() const { return live; }
    int Capacity() const { return static_cast<int>(pool_.size()); }

    int32_t emissionMode = 1;
    float duration = -1.0f;
    float elapsed = 0.0f;
    int32_t emitting = 1;
    int32_t applyForces = 1;
    float shape[kShapeValues] = {};
    int32_t emitRate = 1;
    float emitInterval = 1.0f;
    int32_t perEmission = 1;
    float baseLife = 300.0f;
    int32_t lifeSpread = 10;
    int32_t cursor = 0;
    int32_t live = 0;
    std::vector<ParticleForceNode*> ownForces;  // forces for this emitter only

  private:
    std::vector<Particle> pool_;
    Particle* freeList_ = nullptr;
};
