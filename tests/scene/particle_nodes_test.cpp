#include "scene/particle_nodes.h"

#include <platform/sys.h>

#include <array>
#include <cmath>

#include "tests/scene/scene_fixture.h"

namespace {

class ParticleTest : public SceneFixture {
  protected:
    ParticleEmitterNode* Emitter(int capacity, int perEmission) {
        auto* e = static_cast<ParticleEmitterNode*>(Node(scene_->CreateParticleEmitter(0)));
        e->SetCapacity(capacity);
        e->SetParticlesPerEmit(perEmission);
        return e;
    }
};

TEST_F(ParticleTest, LiveCountsFollowTheSteps) {
    ParticleEmitterNode* e = Emitter(100, 10);
    e->Update(1.0f);
    EXPECT_EQ(e->LiveCount(), 10);
    ParticleEmitterNode* f = Emitter(100, 10);
    f->Update(2.5f);  // two whole steps, then half a step's worth
    EXPECT_EQ(f->LiveCount(), 25);
    // The pool bounds emission silently.
    ParticleEmitterNode* small = Emitter(4, 10);
    small->Update(3.0f);
    EXPECT_EQ(small->LiveCount(), 4);
    EXPECT_EQ(small->GetParticle(4), nullptr);
    EXPECT_NE(small->GetParticle(3), nullptr);
    small->FreeParticle(99);
    EXPECT_EQ(small->LiveCount(), 4);
}

TEST_F(ParticleTest, SeededEmitterPositions) {
    plat::SRand(7);
    ParticleEmitterNode* e = Emitter(50, 3);
    e->Translate(10, 20, 30, 0);
    e->Update(1.0f);
    e->emitting = 0;
    e->applyForces = 0;
    std::vector<std::array<float, 3>> velocity;
    for (int i = 0; i < 3; ++i) {
        const Particle* p = e->GetParticle(i);
        velocity.push_back({p->velocity[0], p->velocity[1], p->velocity[2]});
        for (float v : p->velocity) {
            EXPECT_LE(std::fabs(v), 1.0f);
            EXPECT_FLOAT_EQ(v * 64.0f, std::round(v * 64.0f));
        }
    }
    e->Update(4.0f);
    // Emitted at the node and moved once in the first step, then four more.
    int index = -1;
    float pos[3];
    e->RewindParticles();
    int seen = 0;
    while (e->NextParticle(&index, pos)) {
        const auto& v = velocity[static_cast<size_t>(index)];
        EXPECT_FLOAT_EQ(pos[0], 10 + 5 * v[0]);
        EXPECT_FLOAT_EQ(pos[1], 20 + 5 * v[1]);
        EXPECT_FLOAT_EQ(pos[2], 30 + 5 * v[2]);
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    // The same seed gives the same particles.
    plat::SRand(7);
    ParticleEmitterNode* again = Emitter(50, 3);
    again->Update(1.0f);
    EXPECT_FLOAT_EQ(again->GetParticle(2)->velocity[1], velocity[2][1]);
}

TEST_F(ParticleTest, ForcesApplyOncePerStep) {
    ParticleEmitterNode* e = Emitter(10, 1);
    e->SetEmitterMode(3);  // no position or velocity: the particle sits at the origin
    e->Emit(1.0f);
    e->emitting = 0;
    auto* force = static_cast<ParticleForceNode*>(Node(scene_->CreateParticleForce(0)));
    force->Translate(-2, 0, 0, 0);
    e->Update(1.0f);
    const Particle* p = e->GetParticle(0);
    EXPECT_FLOAT_EQ(p->acceleration[0], 1.0f);
    EXPECT_FLOAT_EQ(p->position[0], 1.0f);
    // Three steps in one call: the force acts once in each of them.
    e->Update(3.0f);
    EXPECT_FLOAT_EQ(p->acceleration[0], 1.0f);
    EXPECT_FLOAT_EQ(p->velocity[0], 4.0f);
    EXPECT_FLOAT_EQ(p->position[0], 1 + 2 + 3 + 4);
    // A constant force along the front (-Y by default).
    force->SetMode(1);
    force->SetStrength(0.5f);
    e->Update(1.0f);
    EXPECT_FLOAT_EQ(p->acceleration[1], -0.5f);
}

TEST_F(ParticleTest, LifeDurationAndShape) {
    ParticleEmitterNode* e = Emitter(10, 1);
    e->SetParticleLife(0);
    e->lifeSpread = 0;
    e->SetEmitterMode(3);
    e->Emit(1.0f);
    e->emitting = 0;
    e->Update(1.0f);
    EXPECT_EQ(e->LiveCount(), 0);  // freed without moving
    ParticleEmitterNode* d = Emitter(100, 1);
    d->duration = 10;
    for (int i = 0; i < 12; ++i) d->Update(1.0f);
    EXPECT_EQ(d->LiveCount(), 11);  // updates while the elapsed time is at most 10
    d->Update(1.0f);
    EXPECT_EQ(d->LiveCount(), 11);
    float values[100] = {};
    values[63] = 5;
    EXPECT_EQ(e->SetEmitterShape(values, 100), 64);
    EXPECT_EQ(e->shape[63], 5.0f);
    EXPECT_EQ(e->SetEmitterShape(values, 0), 0);
    ParticleEmitterNode* flat = Emitter(10, 1);
    flat->SetEmitterMode(2);
    EXPECT_EQ(flat->shape[0], 100.0f);
}

}  // namespace
