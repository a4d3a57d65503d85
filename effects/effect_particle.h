// The PARTICLE kind: a fixed pool of up to 2000 flying quads simulated by the
// effect library, emitted from a linked object or matrix, steered towards a
// target or along a path, spinning and fading; all particle objects share one
// CPU mesh and push it into their own node.
#pragma once

#include <memory>
#include <vector>

#include "effects/effect_object.h"

struct EffectParticleRecord {
    int32_t index = -1;
    int32_t alive = 1;
    float position[3] = {0, 0, 0};
    float targetLocal[3] = {0, 0, 0};
    float targetPoint[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float spinAxis[3] = {0, 0, 1};
    EffectMatrix matrix;
    float width = 0, height = 0;
    float speed = 0, startSpeed = 0;
    float age = 0;
    float turnTimer = 0;
    float life = 0;
    float turnInterval = 10.0f;
    float spinSpeed = 0;
    float spinAngle = 0;
};

class EffectParticle : public EffectObject {
  public:
    static constexpr int kMaxCapacity = 2000;
    static constexpr size_t kExtraSize = 28;

    EffectParticle(Effect* owner, bool createData);
    ~EffectParticle() override;

    void ApplyMaterial() override;
    void ComputeBounds() override;
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    int SetTime(float t) override;
    int Build() override;
    void ReleaseResources() override;
    void Apply() override;
    int ResolveLinks() override;
    void UpdateVisibility() override;
    int CopyTo(EffectObject* target) override;

    void ResetPool();
    void Spawn(EffectParticleRecord& p);
    void Remove(int slot);
    void Simulate();
    // Writes the live quads into the shared mesh.
    void BuildQuads();
    // The quads of the owner's context that every particle system fills.
    EffectMesh& SharedMesh() const;

    int32_t liveCount = 0;
    int32_t capacity = 50;
    int32_t removeAtEnd = 0;
    int32_t slowDown = 0;
    float fadeInFraction = 0.5f;
    float fadeOutStart = 0.5f;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    int32_t started = 0;
    std::vector<EffectParticleRecord> pool;
    EffectObject* emitter = nullptr;
    EffectObject* target = nullptr;
    EffectObject* path = nullptr;
    int32_t emitterLinkKind = 0;
    int32_t targetLinkKind = 0;
    const EffectMatrix* emitterMatrix = nullptr;
    const EffectMatrix* targetMatrix = nullptr;
    char emitterName[kEffectNameSize] = {};
    char targetName[kEffectNameSize] = {};
    char pathName[kEffectNameSize] = {};
    float steering = 3.0f;
    float lifeRange[2] = {1.0f, 2.0f};
    float sizeRange[2] = {2.0f, 2.0f};
    float storedValues[2] = {2.0f, 2.0f};
    float speedRange[2] = {20.0f, 10.0f};
    float turnRange[2] = {0.2f, 0.4f};
    float spinRange[2] = {360.0f, 720.0f};
    int32_t spin = 0;
    int32_t triangles = 0;
    float directionBox[2][3] = {{-1, -1, -1}, {1, 1, 1}};
    float turnJitter[3] = {0.2f, 0.2f, 0.2f};

  private:
    void Respawn(int* slot);
};
