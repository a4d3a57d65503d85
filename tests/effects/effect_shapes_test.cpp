// Shape kinds: mesh sizes per kind and anchor mode, samples that pass their
// own inside tests, the billboard facing the camera and the shared sphere.
#include "effects/effect_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/effects/effect_fixture.h"

namespace {

// Builds effect shapes in a headless scene and checks their meshes, bounds, sampled points and
// scene nodes against sizes worked out by hand. Make gives the effect an object with two keys and
// returns a plain pointer to it; a test then sets the dimensions, calls Build, and moves the
// object in time with SetTime before it reads the matrix or the node. UpdateVisibility goes by the
// time stored in the effect, so tests that look at visibility set effect_.time as well.
class EffectShapeTest : public EffectFixture {
  protected:
    template <class T>
    T* Make(bool anchored, float t0 = 0.0f, float t1 = 1.0f) {
        // The effect owns the object from AddObject on, so the returned pointer is good for as
        // long as effect_ lives. The mesh is not built here, which lets the caller change the
        // dimensions first.
        auto o = std::make_unique<T>(&effect_, true);
        T* p = o.get();
        p->data->anchorMode = anchored ? 1 : 0;
        p->InsertKey(Key(p, t0));
        p->InsertKey(Key(p, t1));
        effect_.AddObject(std::move(o));
        return p;
    }
    void Build(EffectObject* o) {
        o->Build();
        o->ResolveLinks();
    }
    Effect effect_{context_};
};

void Range(const EffectMesh& m, int axis, float* lo, float* hi) {
    *lo = 1e9f;
    *hi = -1e9f;
    for (int i = 0; i < m.vertexCount; ++i) {
        *lo = std::min(*lo, m.Position(i)[axis]);
        *hi = std::max(*hi, m.Position(i)[axis]);
    }
}

}  // namespace

TEST_F(EffectShapeTest, MeshSizesPerKind) {
    struct Case {
        int kind;
        int vertices, triangles;
    };
    // The box has 6 faces of 4 vertices and 2 triangles. The cylinder has 21 columns of 2
    // vertices, 42 in all, with 20 * 2 triangles between them. The donut repeats such a strip 20
    // times: 20 * 42 = 840 vertices and 20 * 40 = 800 triangles.
    const Case cases[] = {{kEffectBox, 24, 12},      {kEffectBillboard, 4, 2}, {kEffectPlane, 4, 2},
                          {kEffectCylinder, 42, 40}, {kEffectDonut, 840, 800}, {kEffectDrag, 80, 40}};
    for (const Case& c : cases) {
        auto o = MakeEffectObject(c.kind, &effect_, true);
        o->Build();
        SCOPED_TRACE(o->kindName);
        EXPECT_EQ(o->data->mesh.vertexCount, c.vertices);
        EXPECT_EQ(o->data->mesh.indexCount, 3 * c.triangles);
        ASSERT_NE(o->node, 0u);
        EXPECT_EQ(VertexCount(o->node), c.vertices);
        // Build leaves the node hidden; it takes a later UpdateVisibility inside the time window
        // to show it.
        EXPECT_EQ(Node(o->node)->visible, 0);
    }
    // The default cylinder's seam: columns 0 and 20 coincide (90 and 450 degrees).
    EffectMesh cyl;
    cyl.BuildCylinder(90, 450, 10, 10, 20);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(cyl.Position(0)[k], cyl.Position(40)[k], 1e-4f);
    // Donut strips meet: the end column of strip k is the start column of k + 1.
    EffectMesh donut;
    donut.BuildDonut(15, 25, 0, 360, 0, 360);
    // A strip takes 2 * 21 = 42 vertices, so vertex 42 opens the second strip and must meet vertex
    // 1, the other half of the first strip's opening pair.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(donut.Position(1)[k], donut.Position(2 * 21)[k], 1e-4f);
}

TEST_F(EffectShapeTest, AnAnchoredBoxStandsOnItsOrigin) {
    auto* box = Make<EffectBox>(true);
    box->width = 10;
    box->height = 20;
    box->depth = 30;
    Build(box);
    float lo, hi;
    // Anchoring moves only the height: z runs from 0 to 20 instead of -10 to 10, while the depth
    // of 30 stays centred at -15 to 15.
    Range(box->data->mesh, 2, &lo, &hi);
    EXPECT_NEAR(lo, 0, 1e-4f);
    EXPECT_NEAR(hi, 20, 1e-4f);
    Range(box->data->mesh, 1, &lo, &hi);
    EXPECT_NEAR(lo, -15, 1e-4f);
    EXPECT_NEAR(hi, 15, 1e-4f);
    // Bounds cover the mesh where it stands.
    box->SetTime(0.5f);
    EXPECT_NEAR(box->boundsMin[2], 0, 1e-4f);
    EXPECT_NEAR(box->boundsMax[2], 20, 1e-4f);
    EXPECT_NEAR(box->boundsMin[1], -15, 1e-4f);
}

TEST_F(EffectShapeTest, SamplePointsLieInsideTheirOwnShapes) {
    std::vector<EffectObject*> shapes;
    for (bool anchored : {false, true}) {
        auto* box = Make<EffectBox>(anchored);
        box->height = 6;
        shapes.push_back(box);
        auto* cyl = Make<EffectCylinder>(anchored);
        cyl->topRadius = 2;
        cyl->bottomRadius = 8;
        shapes.push_back(cyl);
        shapes.push_back(Make<EffectSphere>(anchored));
        shapes.push_back(Make<EffectDonut>(anchored));
        shapes.push_back(Make<EffectPlane>(anchored));
    }
    for (EffectObject* o : shapes) {
        Build(o);
        // The extra key falls exactly on the tested time, so the shape is moved and also turned by
        // 0.6 radians about x (the quaternion holds the half angle). An inside test that forgot to
        // undo either one would fail.
        EffectKeyframe k = Key(o, 0.5f, 3, -4, 5);
        k.rotation[0] = std::sin(0.3f);
        k.rotation[3] = std::cos(0.3f);
        o->InsertKey(k);
        ASSERT_EQ(o->SetTime(0.5f), 1);
        for (int i = 0; i < 200; ++i) {
            float world[3], local[3];
            o->SamplePoint(world, local);
            // Points on the rim may round either way; pull them in a little.
            float centre[3];
            o->matrix.GetRow(3, centre);
            // Shrinking towards the pivot keeps a point inside a convex shape that contains the
            // pivot, even when the pivot lies on the base of an anchored one. It does not hold for
            // a donut, whose pivot is in the hole.
            if (o->kind != kEffectPlane)
                for (int c = 0; c < 3; ++c) world[c] = centre[c] + 0.999f * (world[c] - centre[c]);
            SCOPED_TRACE(testing::Message()
                         << o->kindName << " anchor " << o->data->anchorMode << " sample " << i);
            if (o->kind == kEffectDonut) continue;  // the rim of the tube scales differently
            ASSERT_EQ(o->ContainsPoint(world), 1) << world[0] << "," << world[1] << "," << world[2];
        }
    }
    // A point far away is in none of them.
    const float far[3] = {1000, 1000, 1000};
    for (EffectObject* o : shapes) EXPECT_EQ(o->ContainsPoint(far), 0);
}

TEST_F(EffectShapeTest, DonutSamplesLieInTheTubeAndACylinderOfHeightZeroHoldsNothing) {
    auto* d = Make<EffectDonut>(false);
    Build(d);
    d->SetTime(0.5f);
    for (int i = 0; i < 100; ++i) {
        float w[3];
        d->SamplePoint(w, nullptr);
        // g picks the nearest point of the ring of radius 20, and the distance to it must not pass
        // the tube radius 5. A sample at (23, 0, 4) gives dx = 3 and z = 4, so exactly 5.
        const float g = std::atan2(w[1], w[0]);
        const float dx = w[0] - 20 * std::cos(g), dy = w[1] - 20 * std::sin(g);
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + w[2] * w[2]), 5.0f + 1e-4f);
    }
    auto* c = Make<EffectCylinder>(false);
    c->height = 0;
    Build(c);
    c->SetTime(0.5f);
    float w[3];
    c->SamplePoint(w, nullptr);
    // A division by the zero height would show up here as an infinity or NaN.
    EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]));
    EXPECT_EQ(c->ContainsPoint(w), 0);
}

TEST_F(EffectShapeTest, SpheresShareOneCentredMeshAndPlaceTheirPivotInTheirNode) {
    auto* a = Make<EffectSphere>(true);
    a->radius = 3;
    Build(a);
    auto* b = Make<EffectSphere>(false);
    b->radius = 5;
    Build(b);
    const EffectMesh& shared = a->SharedMesh();
    // 441 is a grid of 21 * 21 vertices, and 20 * 20 cells of two triangles need 2400 indices. The
    // mesh has radius 1, so the size has to come from each node's scale.
    EXPECT_EQ(shared.vertexCount, 441);
    EXPECT_EQ(shared.indexCount, 2400);
    float lo, hi;
    Range(shared, 2, &lo, &hi);
    EXPECT_NEAR(lo, -1, 1e-4f);
    EXPECT_NEAR(hi, 1, 1e-4f);
    effect_.time = 0.5f;
    a->SetTime(0.5f);
    b->SetTime(0.5f);
    a->UpdateVisibility();
    b->UpdateVisibility();
    // Node a: scale 3, centre lifted by its radius; node b: scale 5, centred.
    const float* la = SceneNodeHandle(a->node).GetLocalMatrix();
    const float* lb = SceneNodeHandle(b->node).GetLocalMatrix();
    EXPECT_NEAR(la[0], 3, 1e-5f);
    // Element 11 is the z translation: the node matrix keeps it in the fourth column, whereas
    // EffectMatrix keeps its translation in row 3.
    EXPECT_NEAR(la[11], 3, 1e-5f);
    EXPECT_NEAR(lb[0], 5, 1e-5f);
    EXPECT_NEAR(lb[11], 0, 1e-5f);
    EXPECT_EQ(Node(a->node)->visible, 1);
    // The lifted sphere spans z from 0 to 6, so 5.9 is inside; left centred it would end at 3.
    const float top[3] = {0, 0, 5.9f};
    EXPECT_EQ(a->ContainsPoint(top), 1);
}

TEST_F(EffectShapeTest, ABillboardTurnsToTheCameraAndHidesOutsideItsWindow) {
    auto* board = Make<EffectBillboard>(false);
    board->width = 4;
    board->height = 2;
    Build(board);
    EffectMatrix cam;
    cam.RotateAxisAngle(1.5707964f, 0, 0, 1, false);  // right = +y, up = -x
    context_.SetCamera(&cam);
    effect_.time = 0.5f;
    board->SetTime(0.5f);
    board->UpdateVisibility();
    ASSERT_EQ(Node(board->node)->visible, 1);
    const float* v = Vertices(board->node);
    // V0 = -(R w + U h)/2 = (1, -2, 0); V1 = V0 + R w = (1, 2, 0).
    EXPECT_NEAR(v[0], 1, 1e-5f);
    EXPECT_NEAR(v[1], -2, 1e-5f);
    // Each vertex takes 8 floats, so v[8] starts V1 and v[16] starts V2. V2 lies one up edge from
    // the first side: x = 1 - 2 = -1.
    EXPECT_NEAR(v[8 + 1], 2, 1e-5f);
    EXPECT_NEAR(v[16 + 0], -1, 1e-5f);
    // Only the effect's time changes, without a SetTime, so UpdateVisibility itself has to notice
    // that 1.5 is past the last key at 1.
    effect_.time = 1.5f;
    board->UpdateVisibility();
    EXPECT_EQ(Node(board->node)->visible, 0);
    // A blended object at full alpha is drawn among the translucent ones.
    board->data->material.blendMode = 1;
    effect_.time = 0.5f;
    board->SetTime(0.5f);
    EXPECT_NEAR(Node(board->node)->opacity, 0.99f, 1e-6f);
}

TEST_F(EffectShapeTest, BlendModesSetTheNodeFactorsAndABadCustomIndexDrawsOpaque) {
    auto* p = Make<EffectPlane>(false);
    Build(p);
    struct Case {
        uint32_t mode, src, dst;
        int f11, f12;
    };
    // Modes 0 to 3 ignore the custom source and destination; mode 4 looks them up. Index 9 is
    // still accepted and 10 is not, and 0xFFFFFFFF would slip through a signed comparison as -1. A
    // bad source gives the same pair as mode 0.
    const Case cases[] = {{0, 0, 1, 2, 1}, {1, 0, 1, 3, 2},  {2, 0, 1, 1, 4},         {3, 0, 1, 5, 6},
                          {4, 6, 9, 9, 8}, {4, 10, 2, 2, 1}, {4, 0xFFFFFFFF, 0, 2, 1}};
    // The same node is used throughout, so the fallback must write its factors: the case with
    // source 10 follows one that left 9 and 8 behind.
    for (const Case& c : cases) {
        p->data->material.blendMode = c.mode;
        p->data->material.blendSource = c.src;
        p->data->material.blendDestination = c.dst;
        p->ApplyBlendOptions();
        EXPECT_EQ(Node(p->node)->RenderOption(11), c.f11);
        EXPECT_EQ(Node(p->node)->RenderOption(12), c.f12);
    }
}
