// Particle objects: emission at the placement, the seeded simulation, remove
// at end, capacity limits, degenerate lives and fades, path and target links.
#include "effects/effect_particle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/effect_shapes.h"
#include "tests/effects/effect_fixture.h"

namespace {

class EffectParticleTest : public EffectFixture {
  protected:
    EffectParticle* Make(Effect& e, float t1 = 10.0f) {
        auto o = std::make_unique<EffectParticle>(&e, true);
        EffectParticle* p = o.get();
        p->InsertKey(Key(p, 0.0f));
        p->InsertKey(Key(p, t1));
        e.AddObject(std::move(o));
        return p;
    }
    // Frames of 1/30 s from just after the start.
    static void Run(Effect& e, int frames) {
        e.Context().AdvanceClock(1.0f / 30.0f);
        for (int i = 1; i <= frames; ++i) {
            e.Evaluate(static_cast<float>(i) / 30.0f);
            e.UpdateVisibility();
        }
    }
    static bool Finite(const float* v) {
        return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
    }
};

}  // namespace

TEST_F(EffectParticleTest, UnlinkedParticlesStartAtThePlacementAndASeedRepeatsTheRun) {
    float first[3] = {0, 0, 0};
    int live = -1;
    for (int pass = 0; pass < 2; ++pass) {
        plat::SRand(7);
        Effect e(context_);
        e.placement.Translate(100, 0, 0, true);
        EffectParticle* p = Make(e);
        p->lifeRange[0] = p->lifeRange[1] = 5.0f;
        p->Build();
        e.Restart();
        ASSERT_EQ(p->liveCount, 50);
        for (int i = 0; i < p->liveCount; ++i) EXPECT_EQ(p->pool[static_cast<size_t>(i)].position[0], 100.0f);
        // Exactly at its start the object is inactive.
        EXPECT_EQ(p->SetTime(0.0f), 0);
        Run(e, 30);
        EXPECT_EQ(p->liveCount, 50);
        for (int i = 0; i < p->liveCount; ++i) {
            const float* pos = p->pool[static_cast<size_t>(i)].position;
            const float d[3] = {pos[0] - 100, pos[1], pos[2]};
            // At most 20 units a second for one second.
            EXPECT_LE(EffectVectorLength(d), 20.0f + 1e-3f);
        }
        EXPECT_EQ(Node(p->node)->visible, 1);
        if (pass == 0) {
            std::memcpy(first, p->pool[0].position, sizeof first);
            live = p->liveCount;
        } else {
            EXPECT_EQ(p->liveCount, live);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(p->pool[0].position[c], first[c]);
        }
    }
}

TEST_F(EffectParticleTest, RemoveAtEndEmptiesThePoolUntilTheNextPassThroughTheStart) {
    Effect e(context_);
    EffectParticle* p = Make(e);
    p->removeAtEnd = 1;
    p->lifeRange[0] = 0.1f;
    p->lifeRange[1] = 0.5f;
    p->Build();
    e.Restart();
    Run(e, 20);
    EXPECT_EQ(p->liveCount, 0);
    // The quads of removed particles collapse in the node.
    const float* v = Vertices(p->node);
    for (int i = 0; i < VertexCount(p->node) * 8; i += 8) EXPECT_EQ(v[i], 0.0f);
    e.Evaluate(0.0f);  // back at the start: the next pass resets the pool
    e.Evaluate(0.1f);
    EXPECT_EQ(p->liveCount, 50);
}

TEST_F(EffectParticleTest, CapacityIsHeldToTheRangeOfThePool) {
    struct Case {
        int32_t stored, built;
    };
    for (Case c : {Case{5000, 2000}, Case{-7, 0}, Case{INT32_MIN, 0}, Case{2000, 2000}}) {
        Effect e(context_);
        EffectParticle* p = Make(e);
        p->capacity = c.stored;
        p->Build();
        e.Restart();
        EXPECT_EQ(p->capacity, c.built);
        EXPECT_EQ(p->liveCount, c.built);
        Run(e, 2);
        EXPECT_EQ(VertexCount(p->node), 4 * c.built);
    }
}

TEST_F(EffectParticleTest, ZeroLivesAndEdgeFadeFractionsGiveNoNonFiniteValues) {
    Effect e(context_);
    EffectParticle* p = Make(e);
    p->lifeRange[0] = p->lifeRange[1] = 0.0f;
    p->slowDown = 1;
    p->fadeIn = p->fadeOut = 1;
    p->fadeInFraction = 0.0f;
    p->fadeOutStart = 1.0f;
    p->Build();
    e.Restart();
    Run(e, 5);
    for (int i = 0; i < p->liveCount; ++i) ASSERT_TRUE(Finite(p->pool[static_cast<size_t>(i)].position));
    const float* v = Vertices(p->node);
    for (int i = 0; i < 4 * p->liveCount * 8; ++i) ASSERT_TRUE(std::isfinite(v[i])) << i;
}

TEST_F(EffectParticleTest, AShortExtraBlockKeepsTheDefaultsItDoesNotReach) {
    Effect src(context_);
    EffectParticle* p = Make(src);
    p->spin = 1;
    p->turnJitter[0] = 0.9f;
    std::vector<uint8_t> bytes = src.Save();
    // Cut the 28-byte block to 16: spin, triangles and the spin range stay.
    const size_t base = 15 + 16 + 4 + std::strlen(p->name) + 16 + 8 + 97 + 4 + 2 * 112;
    ASSERT_EQ(bytes[base], 28);
    bytes[base] = 16;
    bytes.erase(bytes.begin() + static_cast<long>(base + 4 + 16),
                bytes.begin() + static_cast<long>(base + 4 + 28));
    Effect e(context_);
    ASSERT_EQ(e.LoadFromMemory(bytes.data(), bytes.size(), "short.ef"), 1) << e.LastError();
    auto* q = static_cast<EffectParticle*>(e.Object(0));
    EXPECT_EQ(q->spin, 1);
    EXPECT_FLOAT_EQ(q->turnJitter[0], 0.2f);
}

TEST_F(EffectParticleTest, PathAndTargetLinks) {
    Effect e(context_);
    auto path = std::make_unique<EffectPath>(&e, true);
    path->SetName("route");
    path->InsertKey(Key(path.get(), 0.0f, 7, 8, 9));
    path->InsertKey(Key(path.get(), 10.0f, 0, 0, 0));
    e.AddObject(std::move(path));
    EffectParticle* p = Make(e);
    std::strcpy(p->pathName, "route");
    p->Build();
    e.Restart();
    Run(e, 3);
    // A path of length 0: every particle is back at the path's first key.
    ASSERT_EQ(p->liveCount, 50);
    for (int i = 0; i < p->liveCount; ++i) EXPECT_EQ(p->pool[static_cast<size_t>(i)].position[0], 7.0f);

    // Born again there, a particle goes on with the rest of its step: it
    // ages and its spinning quad stands at the path's first key.
    p->spin = 1;
    Run(e, 4);
    for (int i = 0; i < p->liveCount; ++i) {
        const EffectParticleRecord& r = p->pool[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(r.age, e.frameStep);
        float at[3];
        r.matrix.GetRow(3, at);
        EXPECT_EQ(at[0], 7.0f);
        EXPECT_EQ(at[1], 8.0f);
        EXPECT_EQ(at[2], 9.0f);
    }

    // A target sphere around the emitter catches every particle on its first step.
    Effect t(context_);
    auto sphere = std::make_unique<EffectSphere>(&t, true);
    sphere->SetName("goal");
    sphere->radius = 1000;
    sphere->InsertKey(Key(sphere.get(), 0.0f));
    sphere->InsertKey(Key(sphere.get(), 10.0f));
    sphere->Build();
    t.AddObject(std::move(sphere));
    EffectParticle* q = Make(t);
    std::strcpy(q->targetName, "goal");
    q->removeAtEnd = 1;
    q->Build();
    t.Restart();
    Run(t, 1);
    EXPECT_EQ(q->liveCount, 0);
}
