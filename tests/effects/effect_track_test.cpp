// Keys and tracks: interpolation at and between keys, repeated times, the
// spline through three or more keys, and the end-time rule.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/effect.h"
#include "tests/effects/effect_fixture.h"

namespace {

// Checks how keys become segments and how a track or its object turns a time into position, colour
// and rotation, with key values simple enough to work out by hand. The rig holds an effect with
// one object of a given track type; tests insert keys through it and then either evaluate the
// track directly or call SetTime on the object, which also applies the time window and fills the
// matrix. Evaluated values stay in the track between calls, so the order of the calls matters
// where a time matches no segment.
struct TrackRig {
    EffectContext context;
    Effect effect{context};
    EffectObject* object;
    explicit TrackRig(uint32_t type) {
        auto o = std::make_unique<EffectObject>(&effect, true);
        object = o.get();
        object->data->trackType = type;
        object->SetTrackType(type);
        effect.AddObject(std::move(o));
    }
    void Add(const EffectKeyframe& k) { object->InsertKey(k); }
    EffectTrack* Track() { return object->Track(); }
};

}  // namespace

TEST(EffectTrack, TwoKeysInterpolateEveryChannelAndTheRotationAlongTheShorterArc) {
    TrackRig rig(0);
    EffectKeyframe a = Key(rig.object, 0.0f, 0, 0, 0), b = Key(rig.object, 1.0f, 10, 20, 30);
    b.scale[0] = 3;
    b.colour[1] = 0;
    b.alpha = 0;
    // 90 degrees about z, stored negated: the slerp takes the shorter arc.
    const float s = std::sqrt(0.5f);
    // (0, 0, -s, -s) is the same rotation as (0, 0, s, s), but its dot product with the identity
    // is negative. Without a sign flip the halfway value would be a turn of 135 degrees the other
    // way instead of 45.
    b.rotation[2] = -s;
    b.rotation[3] = -s;
    rig.Add(a);
    rig.Add(b);
    const EffectObjectData* d = rig.object->data;
    EXPECT_EQ(d->startTime, 0.0f);
    EXPECT_EQ(d->endTime, 1.0f);
    EXPECT_EQ(d->duration, 1.0f);
    // The last key has no successor, so its next time is its own time and its segment has length
    // zero.
    EXPECT_EQ(d->keys[1]->nextTime, 1.0f);
    EXPECT_EQ(d->keys[1]->segmentLength, 0.0f);

    // The result is 1 when a segment holds the time. A segment includes its start but not its end.
    EXPECT_EQ(rig.Track()->Evaluate(0.5f), 1);
    EffectTrack* t = rig.Track();
    EXPECT_FLOAT_EQ(t->position[0], 5);
    EXPECT_FLOAT_EQ(t->position[2], 15);
    EXPECT_FLOAT_EQ(t->scale[0], 2);
    EXPECT_FLOAT_EQ(t->colour[1], 0.5f);
    EXPECT_FLOAT_EQ(t->alpha, 0.5f);
    // Half of 90 degrees about z: (0, 0, sin 22.5, cos 22.5).
    EXPECT_NEAR(t->rotation[2], std::sin(0.3926991f), 1e-5f);
    EXPECT_NEAR(t->rotation[3], std::cos(0.3926991f), 1e-5f);

    // Exactly at the end time no segment matches: the values stay.
    EXPECT_EQ(t->Evaluate(1.0f), 0);
    EXPECT_FLOAT_EQ(t->position[0], 5);
    // Past the end: the last key's values.
    EXPECT_EQ(t->Evaluate(2.0f), 0);
    EXPECT_FLOAT_EQ(t->position[0], 10);
    // Before the first key the result is also 0, but the first key's values are loaded.
    EXPECT_EQ(t->Evaluate(-1.0f), 0);
    EXPECT_FLOAT_EQ(t->position[0], 0);
}

TEST(EffectTrack, AnObjectIsActiveFromItsFirstToItsLastKeyAndKeepsItsMatrixOutside) {
    TrackRig rig(0);
    rig.Add(Key(rig.object, 1.0f, 1, 0, 0));
    rig.Add(Key(rig.object, 2.0f, 3, 0, 0));
    EXPECT_EQ(rig.object->SetTime(1.5f), 1);
    EXPECT_FLOAT_EQ(rig.object->matrix.Get(3, 0), 2.0f);
    EXPECT_EQ(rig.object->SetTime(1.0f), 1);
    EXPECT_FLOAT_EQ(rig.object->matrix.Get(3, 0), 1.0f);
    // SetTime counts the end time as active although the track finds no segment there. The matrix
    // therefore shows what the previous call left, 1, and not the last key's 3.
    EXPECT_EQ(rig.object->SetTime(2.0f), 1);
    EXPECT_FLOAT_EQ(rig.object->matrix.Get(3, 0), 1.0f);  // the end time keeps the last values
    EXPECT_EQ(rig.object->SetTime(2.0001f), 0);
    EXPECT_EQ(rig.object->SetTime(0.9999f), 0);
    // Outside the window the track is not applied: evaluating it past the end would have given 3,
    // yet the matrix still holds 1.
    EXPECT_FLOAT_EQ(rig.object->matrix.Get(3, 0), 1.0f);
}

TEST(EffectTrack, KeysThatShareATimeKeepTheirOrderAndASplineOverThemFallsBackToLinear) {
    for (uint32_t type : {0u, 1u}) {
        TrackRig rig(type);
        rig.Add(Key(rig.object, 0.0f, 0, 0, 0));
        rig.Add(Key(rig.object, 1.0f, 1, 0, 0));
        rig.Add(Key(rig.object, 1.0f, 2, 0, 0));
        rig.Add(Key(rig.object, 1.0f, 3, 0, 0));
        rig.Add(Key(rig.object, 2.0f, 4, 0, 0));
        const auto& keys = rig.object->data->keys;
        for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(keys[static_cast<size_t>(i)]->position[0], float(i));
        // Keys with equal times were inserted behind one another, and sorting again must be stable
        // or positions 1, 2 and 3 could change places.
        rig.object->SortKeys();
        for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(keys[static_cast<size_t>(i)]->position[0], float(i));
        EXPECT_EQ(rig.Track()->Evaluate(0.5f), 1);
        EXPECT_FLOAT_EQ(rig.Track()->position[0], 0.5f);
        // The zero-length segments match nothing; the one after them does.
        EXPECT_EQ(rig.Track()->Evaluate(1.5f), 1);
        // The segment from time 1 to 2 starts at the last of the three equal keys, so halfway is
        // (3 + 4) / 2 = 3.5.
        EXPECT_FLOAT_EQ(rig.Track()->position[0], 3.5f);
        if (type == 1) {
            // Five keys would be enough for a spline; the repeated times alone keep it inactive.
            EXPECT_FALSE(static_cast<SplineTrack*>(rig.Track())->Active());
        }
    }
}

TEST(EffectTrack, ASplinePassesThroughEveryKeyAndTwoKeysMoveLinearly) {
    TrackRig rig(1);
    rig.Add(Key(rig.object, 0.0f, 0, 0, 0));
    rig.Add(Key(rig.object, 1.0f, 10, 5, 0));
    EXPECT_FALSE(static_cast<SplineTrack*>(rig.Track())->Active());
    rig.Track()->Evaluate(0.25f);
    EXPECT_FLOAT_EQ(rig.Track()->position[0], 2.5f);
    rig.Add(Key(rig.object, 2.0f, 0, 10, 0));
    rig.Add(Key(rig.object, 3.0f, 5, 0, 0));
    ASSERT_TRUE(static_cast<SplineTrack*>(rig.Track())->Active());
    for (const auto& k : rig.object->data->keys) {
        // At the end time no segment matches, so Evaluate would leave the previous key's values
        // and the comparison would fail.
        if (k->time >= 3.0f) continue;
        rig.Track()->Evaluate(k->time);
        EXPECT_NEAR(rig.Track()->position[0], k->position[0], 1e-4f);
        EXPECT_NEAR(rig.Track()->position[1], k->position[1], 1e-4f);
    }
    // Between keys the curve leaves the straight line.
    rig.Track()->Evaluate(1.5f);
    // A straight line from 10 at time 1 to 0 at time 2 would give 5 here.
    EXPECT_GT(std::fabs(rig.Track()->position[0] - 5.0f), 0.1f);
    float tangent[3];
    rig.Track()->TangentAt(tangent, 1.5f);
    EXPECT_NEAR(EffectVectorLength(tangent), 1.0f, 1e-5f);
    // A time beyond the keys has no direction of its own, and the tangent falls back to +x.
    rig.Track()->TangentAt(tangent, 9.0f);
    EXPECT_EQ(tangent[0], 1.0f);
}

TEST(EffectTrack, ATrackStartsFromTheMaterialDefaultsAndAnUnknownTypeIsLinear) {
    EffectContext context;
    Effect effect(context);
    EffectObject o(&effect, true);
    o.data->material.colour[0] = 0.25f;
    // The track copies the material colour when it is created, so the colour has to be set before
    // this call.
    o.SetTrackType(7);
    ASSERT_NE(o.Track(), nullptr);
    EXPECT_EQ(o.Track()->trackType, 0u);
    EXPECT_FLOAT_EQ(o.Track()->colour[0], 0.25f);
    EXPECT_FLOAT_EQ(o.Track()->waveFrequency, 5.0f);
    EXPECT_FLOAT_EQ(o.Track()->waveAmplitude, 5.0f);
    EXPECT_EQ(o.Track()->segmentCount, -1);  // no keys
    o.AddKeyPair(0.0f, 1.0f);
    // The segment count is the number of keys less one: -1 for none, 1 for the pair, 0 after one
    // is removed.
    EXPECT_EQ(o.Track()->segmentCount, 1);
    EXPECT_FLOAT_EQ(o.data->keys[0]->colour[0], 0.25f);
    o.RemoveKey(o.data->keys[1].get());
    EXPECT_EQ(o.Track()->segmentCount, 0);
    EXPECT_TRUE(o.Track()->segments.empty());
}

TEST(EffectTrack, ACircleMotionGoesRoundTheTrackPosition) {
    EffectContext context;
    Effect effect(context);
    auto owned = std::make_unique<EffectObject>(&effect, true);
    EffectObject* o = owned.get();
    o->data->pathMotion = 1;
    o->SetTrackType(0);
    o->InsertKey(Key(o, 0.0f, 0, 0, 0));
    EffectKeyframe b = Key(o, 10.0f, 10, 0, 0);
    o->InsertKey(b);
    for (auto& k : o->data->keys) {
        k->waveFrequency = 1.0f;
        k->waveAmplitude = 2.0f;
    }
    // The wave values were written straight into the stored keys, past InsertKey, so the track's
    // data is recomputed before it is used.
    o->RecomputeTimes();
    effect.AddObject(std::move(owned));
    for (float t : {0.0f, 0.25f, 1.6f}) {
        ASSERT_EQ(o->SetTime(t), 1);
        float p[3];
        o->matrix.GetRow(3, p);
        // Tangent (1,0,0): the circle lies in the y-z plane around the path.
        EXPECT_NEAR(p[0], t, 1e-4f);
        // Only the distance from the path is checked, which must equal the amplitude 2; the place
        // on the circle is left open.
        EXPECT_NEAR(std::sqrt(p[1] * p[1] + p[2] * p[2]), 2.0f, 1e-4f) << t;
    }
}
