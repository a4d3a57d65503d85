/*
 * Gives the effect shapes their geometry, file data, random sampling and containment tests. The
 * solid and flat shapes turn their dimensions into half extents and a mesh, which goes to a scene
 * node; sampling goes from object space to world through `matrix`, and tests mostly come back
 * through `inverseMatrix`, so both must be current. Shapes whose data is a run of floats use one
 * field table for saving, loading and copying. Spheres take turns with one mesh held by the
 * context. A ribbon first samples its two links over the whole effect into private paths, then
 * redraws its quads from those paths whenever its time is set.
 */
#include "effects/effect_shapes.h"

#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/effect.h"
#include "effects/effect_context.h"
#include "effects/effect_io.h"
#include "scene/scene_facade.h"

// Scales by 1/32767, so a `Rand` value of 0 gives 0 and 32767 gives about 1. The samplers use the
// result to pick a place between two ends of a range.
float EffectRandomFraction() {
    return static_cast<float>(plat::Rand()) * (1.0f / 32767.0f);
}

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// Run from the constructors: sets the kind code and its bounded name, then asks for a unique
// object name based on `word`.
template <class T>
void InitShape(T* o, int code, const char* word) {
    o->kind = code;
    CopyBounded(o->kindName, sizeof o->kindName, EffectKindName(code));
    o->SetUniqueName(word);
}

// Base CopyTo, then the kind's own fields.
template <class T, class F>
int CopyShape(T* self, EffectObject* target, F&& fields) {
    // The qualified call runs the base copy directly; a plain `CopyTo` would dispatch back to the
    // shape's own override and recurse. When the base refuses, the shape's own fields in the
    // target stay untouched.
    if (!self->EffectObject::CopyTo(target)) return 0;
    // The cast is unchecked, so the target must really be a `T`.
    fields(static_cast<T*>(target));
    return 1;
}

// A kind whose own data is a run of floats after the object's: one list of
// them, in file order, serves Save, Load and CopyTo.
template <class T, size_t N>
using FloatFields = float T::*const[N];

// The base data goes first and the floats follow in table order. That order is the file layout:
// moving an entry in a table would make existing files load into the wrong fields.
template <class T, size_t N>
void SaveFloats(T* self, EffectWriter& w, const FloatFields<T, N>& fields) {
    self->EffectObject::Save(w);
    for (float T::*f : fields) w.F32(self->*f);
}

// Reads in the order `SaveFloats` writes and stops at the first failed read. Fields read before
// the failure keep their new values, so an object whose load returned false is partly filled.
template <class T, size_t N>
bool LoadFloats(T* self, EffectReader& r, const FloatFields<T, N>& fields) {
    if (!self->EffectObject::Load(r)) return false;
    for (float T::*f : fields)
        if (!r.F32(&(self->*f))) return false;
    return true;
}

// The lambda holds the table by reference, which works because `CopyShape` calls it before
// returning.
template <class T, size_t N>
int CopyFloats(T* self, EffectObject* target, const FloatFields<T, N>& fields) {
    return CopyShape(self, target, [self, &fields](T* t) {
        for (float T::*f : fields) t->*f = self->*f;
    });
}

// Adding, removing or moving an entry in one of these tables changes saving, loading and copying
// together, and the array size in the type has to follow.
constexpr FloatFields<EffectBox, 3> kBoxFields = {&EffectBox::width, &EffectBox::height, &EffectBox::depth};
constexpr FloatFields<EffectBillboard, 2> kBillboardFields = {&EffectBillboard::width,
                                                              &EffectBillboard::height};
constexpr FloatFields<EffectPlane, 2> kPlaneFields = {&EffectPlane::width, &EffectPlane::height};
constexpr FloatFields<EffectCylinder, 5> kCylinderFields = {
    &EffectCylinder::topRadius, &EffectCylinder::bottomRadius, &EffectCylinder::height,
    &EffectCylinder::startAngle, &EffectCylinder::endAngle};
constexpr FloatFields<EffectDonut, 6> kDonutFields = {&EffectDonut::innerRadius, &EffectDonut::outerRadius,
                                                      &EffectDonut::sweepStart,  &EffectDonut::sweepEnd,
                                                      &EffectDonut::tubeStart,   &EffectDonut::tubeEnd};
constexpr FloatFields<EffectSphere, 5> kSphereFields = {
    &EffectSphere::radius, &EffectSphere::latitudeStart, &EffectSphere::latitudeEnd,
    &EffectSphere::longitudeStart, &EffectSphere::longitudeEnd};

// `m` turned a quarter about its own x axis after a move by `pivot` along
// its axes: the frame of the turned meshes of BOX and PLANE.
EffectMatrix TurnedFrame(const EffectMatrix& m, const float* pivot) {
    EffectMatrix f = m;
    f.Translate(pivot[0], pivot[1], pivot[2], false);
    f.RotateX(kQuarterTurn);
    return f;
}

// Turns the half extents into eight corners in `frame`, then takes the smallest and largest value
// on each axis. Starting from corner 0 and not from zero keeps the origin out of the bounds of a
// shape that stands far from it.
void BoundsOf(EffectObject* o, const EffectMatrix& frame) {
    o->boundsMatrix = frame;
    float corners[8][3];
    EffectBoxCorners(o->halfExtents, frame, corners);
    for (int c = 0; c < 3; ++c) o->boundsMin[c] = o->boundsMax[c] = corners[0][c];
    for (auto& p : corners)
        for (int c = 0; c < 3; ++c) {
            o->boundsMin[c] = std::min(o->boundsMin[c], p[c]);
            o->boundsMax[c] = std::max(o->boundsMax[c], p[c]);
        }
}

// Relies on `inverseMatrix` belonging to the current `matrix`; a stale inverse would test the
// point against an old placement.
void ToObject(const EffectObject* o, const float* world, float* out) {
    EffectTransformPoint(out, world, o->inverseMatrix);
}

// The last step of the samplers: the local point goes through `matrix` to world space, and the
// local copy is written when the caller passes a buffer for it.
void Finish(EffectObject* o, const float* local, float* outWorld, float* outLocal) {
    EffectTransformPoint(outWorld, local, o->matrix);
    if (outLocal != nullptr) std::memcpy(outLocal, local, 3 * sizeof(float));
}

}  // namespace

// Stores the returned node handle in `node`, so the blend options, which come after it, apply to
// the new node. The ribbon passes false to leave them out.
void EffectShape::Upload(bool blend) {
    node = UploadEffectMesh(Context(), Context().Scene(), &data->mesh, data->material.material,
                            data->material.meshOption);
    if (blend) ApplyBlendOptions();
}

// --- BOX --------------------------------------------------------------------

EffectBox::EffectBox(Effect* o, bool createData) : EffectShape(o, createData) {
    InitShape(this, kEffectBox, "Box");
}

void EffectBox::Save(EffectWriter& w) {
    SaveFloats(this, w, kBoxFields);
}

bool EffectBox::Load(EffectReader& r) {
    return LoadFloats(this, r, kBoxFields);
}

// The mesh is built when it has no vertices yet, so a second call uploads the same vertices and
// doesn't add the pivot twice. New dimensions change the extents and pivot at once, but the
// vertices only after the mesh has been emptied.
int EffectBox::Build() {
    EffectObject::Build();
    halfExtents[0] = width / 2;
    halfExtents[1] = height / 2;
    halfExtents[2] = depth / 2;
    // The turn below lays the height along z, so the lift is on z too. An anchored box of height 4
    // spans -2 to 2, gets a pivot of 2 and then stands from 0 to 4.
    pivotOffset[2] = Anchored() ? height / 2 : 0.0f;
    if (data->mesh.vertexCount == 0 && data->mesh.BuildBox(width, height, depth)) {
        EffectMatrix turn;
        turn.RotateX(kQuarterTurn);
        // Turn first, then move: the pivot is given along the object's own axes, and turning after
        // the move would swing it round to another axis.
        data->mesh.Transform(turn);
        data->mesh.Translate(pivotOffset[0], pivotOffset[1], pivotOffset[2]);
    }
    Upload(true);
    return 1;
}

void EffectBox::ComputeBounds() {
    // The half extents are in width, height, depth order, before the quarter turn, so the frame
    // has to carry the turn for the bounds to fit the mesh.
    BoundsOf(this, TurnedFrame(matrix, pivotOffset));
}

// The box is sampled and tested in its mesh's frame (turned, on its pivot).
void EffectBox::SamplePoint(float* outWorld, float* outLocal) {
    const float e[3] = {width / 2, height / 2, depth / 2};
    float p[3];
    // Picks evenly between -e and +e: with e = 2, a fraction of 0.25 gives -1.
    for (int i = 0; i < 3; ++i) p[i] = -e[i] + EffectRandomFraction() * 2 * e[i];
    // Applies the quarter turn by hand, mesh y to object z and mesh z to object -y, then adds the
    // pivot. Unanchored, (1, 2, 3) becomes (1, -3, 2).
    const float local[3] = {p[0] + pivotOffset[0], -p[2] + pivotOffset[1], p[1] + pivotOffset[2]};
    Finish(this, local, outWorld, outLocal);
}

int EffectBox::ContainsPoint(const float* world) {
    float q[3];
    ToObject(this, world, q);
    // Undoes the sampler's mapping: the pivot comes off, object z is read back as mesh y and
    // object -y as mesh z. Unanchored, (1, -3, 2) gives (1, 2, 3) again. Changing one of the two
    // mappings means changing the other.
    const float x = q[0] - pivotOffset[0], y = q[2] - pivotOffset[2], z = -(q[1] - pivotOffset[1]);
    return std::fabs(x) <= width / 2 && std::fabs(y) <= height / 2 && std::fabs(z) <= depth / 2 ? 1 : 0;
}

int EffectBox::CopyTo(EffectObject* t) {
    return CopyFloats(this, t, kBoxFields);
}

// --- BILLBOARD --------------------------------------------------------------

EffectBillboard::EffectBillboard(Effect* o, bool createData) : EffectShape(o, createData) {
    InitShape(this, kEffectBillboard, "Board");
}

void EffectBillboard::Save(EffectWriter& w) {
    SaveFloats(this, w, kBillboardFields);
}

bool EffectBillboard::Load(EffectReader& r) {
    return LoadFloats(this, r, kBillboardFields);
}

int EffectBillboard::Build() {
    EffectObject::Build();
    // The larger side serves all three axes because the quad turns with the camera and has no
    // fixed thin direction.
    const float h = std::max(width, height) / 2;
    halfExtents[0] = halfExtents[1] = halfExtents[2] = h;
    if (data->mesh.vertexCount == 0) data->mesh.BuildQuad(width, height);
    Upload(true);
    return 1;
}

// Samples lie in the object's own x-z plane; the camera doesn't enter into it, unlike the drawn
// quad.
void EffectBillboard::SamplePoint(float* outWorld, float* outLocal) {
    const float x = -width / 2 + EffectRandomFraction() * width;
    const float z = -height / 2 + EffectRandomFraction() * height;
    const float local[3] = {x, 0, z};
    Finish(this, local, outWorld, outLocal);
}

int EffectBillboard::ContainsPoint(const float* world) {
    float q[3];
    ToObject(this, world, q);
    // A flat shape has no depth to be inside of, so points less than 0.1 off the plane count as on
    // it.
    return std::fabs(q[1]) < 0.1f && std::fabs(q[0]) <= width / 2 && std::fabs(q[2]) <= height / 2 ? 1 : 0;
}

// Rebuilds the quad's corners facing the camera and writes them into the node's own vertices,
// leaving `data->mesh` as it was. A hidden node returns before that work, so its corners are stale
// until it is shown again.
void EffectBillboard::UpdateVisibility() {
    if (node == 0) return;
    SceneNodeHandle n(node);
    if (!VisibleByRule()) {
        n.SetVisible(0);
        return;
    }
    n.SetVisible(1);
    const EffectTrack* track = Track();
    // Without a track the plain size is used. The height takes the z scale because the quad's
    // second side runs along z in object space.
    const float w = width * (track != nullptr ? track->scale[0] : 1.0f);
    const float h = height * (track != nullptr ? track->scale[2] : 1.0f);
    float p[3], r[3], u[3];
    matrix.GetRow(3, p);
    Context().CameraMatrix().GetRow(0, r);
    Context().CameraMatrix().GetRow(1, u);
    const int* count = static_cast<const int*>(n.GetMeshPartInfo(1));
    float* v = static_cast<float*>(const_cast<void*>(n.GetMeshPartInfo(0)));
    // Four corners are written below, so a node with no vertex data or fewer than four vertices is
    // left alone.
    if (count == nullptr || v == nullptr || *count < 4) return;
    float q[4][3];
    for (int c = 0; c < 3; ++c) {
        // Starts half a width and half a height back from the centre, then walks round the edge.
        // With w = 4 and h = 2 the corners are (-2, -1), (2, -1), (2, 1) and (-2, 1) along the
        // camera's right and up rows.
        q[0][c] = p[c] - (r[c] * w + u[c] * h) / 2;
        q[1][c] = q[0][c] + r[c] * w;
        q[2][c] = q[1][c] + u[c] * h;
        q[3][c] = q[0][c] + u[c] * h;
    }
    // Vertices are eight floats apart and begin with the position; the other five floats of each
    // are kept.
    for (int i = 0; i < 4; ++i) std::memcpy(v + i * 8, q[i], sizeof q[i]);
    // Comes after the writes, so the node is flagged once its new corners are in place.
    FlagEffectNode(node, 1);
}

int EffectBillboard::CopyTo(EffectObject* t) {
    return CopyFloats(this, t, kBillboardFields);
}

// --- PLANE ------------------------------------------------------------------

EffectPlane::EffectPlane(Effect* o, bool createData) : EffectShape(o, createData) {
    InitShape(this, kEffectPlane, "Rectangle");
}

void EffectPlane::Save(EffectWriter& w) {
    SaveFloats(this, w, kPlaneFields);
}

bool EffectPlane::Load(EffectReader& r) {
    return LoadFloats(this, r, kPlaneFields);
}

int EffectPlane::Build() {
    EffectObject::Build();
    halfExtents[0] = width / 2;
    halfExtents[1] = height / 2;
    // Gives the flat quad some thickness in its bounds. In the turned frame this third extent lies
    // along the object's y axis, across the plane.
    halfExtents[2] = 3.0f;
    pivotOffset[1] = Anchored() ? height / 2 : 0.0f;
    // The turn and pivot are baked in just once, when the vertices are made; later builds upload
    // them as they are.
    if (data->mesh.vertexCount == 0 && data->mesh.BuildQuad(width, height)) {
        EffectMatrix turn;
        turn.RotateX(kQuarterTurn);
        data->mesh.Transform(turn);
        data->mesh.Translate(pivotOffset[0], pivotOffset[1], pivotOffset[2]);
    }
    Upload(true);
    return 1;
}

void EffectPlane::ComputeBounds() {
    BoundsOf(this, TurnedFrame(matrix, pivotOffset));
}

// Sampled and tested where the mesh lies: the x-z plane moved by the pivot.
void EffectPlane::SamplePoint(float* outWorld, float* outLocal) {
    const float x = -width / 2 + EffectRandomFraction() * width;
    const float z = -height / 2 + EffectRandomFraction() * height;
    const float local[3] = {x + pivotOffset[0], pivotOffset[1], z + pivotOffset[2]};
    Finish(this, local, outWorld, outLocal);
}

int EffectPlane::ContainsPoint(const float* world) {
    float q[3];
    ToObject(this, world, q);
    // Takes off the pivot the sampler adds, so the checks below are centred on the quad.
    for (int i = 0; i < 3; ++i) q[i] -= pivotOffset[i];
    return std::fabs(q[1]) < 0.1f && std::fabs(q[0]) <= width / 2 && std::fabs(q[2]) <= height / 2 ? 1 : 0;
}

int EffectPlane::CopyTo(EffectObject* t) {
    return CopyFloats(this, t, kPlaneFields);
}

// --- CYLINDER -----------------------------------------------------------------

EffectCylinder::EffectCylinder(Effect* o, bool createData) : EffectShape(o, createData) {
    InitShape(this, kEffectCylinder, "Cylinder");
}

void EffectCylinder::Save(EffectWriter& w) {
    SaveFloats(this, w, kCylinderFields);
}

bool EffectCylinder::Load(EffectReader& r) {
    return LoadFloats(this, r, kCylinderFields);
}

int EffectCylinder::Build() {
    EffectObject::Build();
    // The wider end decides the x and y extents, so a cone with radii 1 and 3 gets 3 on both.
    const float rmax = std::max(topRadius, bottomRadius);
    halfExtents[0] = halfExtents[1] = rmax;
    halfExtents[2] = height / 2;
    pivotOffset[2] = Anchored() ? height / 2 : 0.0f;
    // Needs no quarter turn, unlike the box, because its axis already runs along z.
    if (data->mesh.vertexCount == 0 &&
        data->mesh.BuildCylinder(startAngle, endAngle, bottomRadius, topRadius, height))
        data->mesh.Translate(pivotOffset[0], pivotOffset[1], pivotOffset[2]);
    Upload(true);
    return 1;
}

// One frame for mesh, sample and test: the axis is z, the bottom radius at
// -height/2 and the top radius at +height/2, moved by the pivot.
void EffectCylinder::SamplePoint(float* outWorld, float* outLocal) {
    const float a = (startAngle + EffectRandomFraction() * (endAngle - startAngle)) * kEffectDegToRad;
    // One fraction drives both radius and height, which puts the point on the slanted side. With
    // bottom radius 3, top radius 1 and height 4, u = 0.25 gives radius 2.5 at z = -1 before the
    // pivot.
    const float u = EffectRandomFraction();
    const float r = bottomRadius + (topRadius - bottomRadius) * u;
    const float local[3] = {r * std::cos(a) + pivotOffset[0], r * std::sin(a) + pivotOffset[1],
                            -height / 2 + u * height + pivotOffset[2]};
    Finish(this, local, outWorld, outLocal);
}

int EffectCylinder::ContainsPoint(const float* world) {
    // Keeps the division below from meeting a zero height; written this way round, it turns away
    // NaN as well.
    if (!(height > 0.0f)) return 0;
    float q[3];
    ToObject(this, world, q);
    for (int i = 0; i < 3; ++i) q[i] -= pivotOffset[i];
    // Turns the height into 0 at the bottom and 1 at the top, then compares with the radius at
    // that level. With radii 3 and 1 and height 4, z = -1 gives u = 0.25 and a limit of 2.5.
    const float u = (q[2] + height / 2) / height;
    if (u < 0.0f || u > 1.0f) return 0;
    return std::sqrt(q[0] * q[0] + q[1] * q[1]) < bottomRadius + (topRadius - bottomRadius) * u ? 1 : 0;
}

int EffectCylinder::CopyTo(EffectObject* t) {
    return CopyFloats(this, t, kCylinderFields);
}

// --- DONUT --------------------------------------------------------------------

EffectDonut::EffectDonut(Effect* o, bool createData) : EffectShape(o, createData) {
    InitShape(this, kEffectDonut, "Donut");
}

void EffectDonut::Save(EffectWriter& w) {
    SaveFloats(this, w, kDonutFields);
}

bool EffectDonut::Load(EffectReader& r) {
    return LoadFloats(this, r, kDonutFields);
}

int EffectDonut::Build() {
    EffectObject::Build();
    halfExtents[0] = halfExtents[1] = outerRadius;
    // Half the gap between the radii is the tube's radius: 8 and 10 give 1, so the ring reaches 10
    // in x and y and 1 in z.
    halfExtents[2] = (outerRadius - innerRadius) / 2;
    pivotOffset[2] = Anchored() ? (outerRadius - innerRadius) / 2 : 0.0f;
    if (data->mesh.vertexCount == 0 &&
        data->mesh.BuildDonut(innerRadius, outerRadius, sweepStart, sweepEnd, tubeStart, tubeEnd))
        data->mesh.Translate(pivotOffset[0], pivotOffset[1], pivotOffset[2]);
    Upload(true);
    return 1;
}

void EffectDonut::SamplePoint(float* outWorld, float* outLocal) {
    // `g` goes round the ring and `u` round the tube; both are picked in degrees and turned into
    // radians.
    const float g = (sweepStart + EffectRandomFraction() * (sweepEnd - sweepStart)) * kEffectDegToRad;
    const float u = (tubeStart + EffectRandomFraction() * (tubeEnd - tubeStart)) * kEffectDegToRad;
    // A point inside the tube: the third fraction picks its distance from
    // the tube's centre circle.
    const float e = EffectRandomFraction() * (outerRadius - innerRadius) / 2;
    // Radius of the tube's centre circle, 9 for radii 8 and 10. With e = 0.5 and u = 0 the point
    // lies 9.5 from the axis in the ring's plane.
    const float R = (innerRadius + outerRadius) / 2;
    const float x[3] = {std::cos(g), std::sin(g), 0};
    const float local[3] = {R * x[0] + e * std::cos(u) * x[0], R * x[1] + e * std::cos(u) * x[1],
                            e * std::sin(u)};
    Finish(this, local, outWorld, outLocal);
}

int EffectDonut::ContainsPoint(const float* world) {
    float q[3];
    ToObject(this, world, q);
    // The point's own angle round z gives the nearest spot on the centre circle, which leaves a
    // distance to compare with the tube's radius. For radii 8 and 10, (9.5, 0, 0) is 0.5 from (9,
    // 0, 0) and counts as inside.
    const float g = std::atan2(q[1], q[0]);
    const float R = (innerRadius + outerRadius) / 2;
    const float d[3] = {q[0] - R * std::cos(g), q[1] - R * std::sin(g), q[2]};
    return EffectVectorLength(d) < (outerRadius - innerRadius) / 2 ? 1 : 0;
}

int EffectDonut::CopyTo(EffectObject* t) {
    return CopyFloats(this, t, kDonutFields);
}

// --- SPHERE -------------------------------------------------------------------

EffectMesh& EffectSphere::SharedMesh() const {
    return Context().SphereMesh();
}

EffectSphere::EffectSphere(Effect* o, bool createData) : EffectShape(o, createData) {
    InitShape(this, kEffectSphere, "Sphere");
}

void EffectSphere::Save(EffectWriter& w) {
    SaveFloats(this, w, kSphereFields);
}

bool EffectSphere::Load(EffectReader& r) {
    return LoadFloats(this, r, kSphereFields);
}

int EffectSphere::Build() {
    EffectObject::Build();
    halfExtents[0] = halfExtents[1] = halfExtents[2] = radius;
    pivotOffset[2] = Anchored() ? radius : 0.0f;
    // The shared unit sphere stays centred; each sphere's pivot goes into
    // its own node matrix (UpdateVisibility).
    EffectMesh& shared = SharedMesh();
    // The first sphere built in a context makes the mesh and later ones find it filled. It has
    // radius 1, and each sphere's own radius comes in as a scale on its node.
    if (shared.vertexCount == 0) shared.BuildUnitSphere(1.0f);
    // Does the upload itself because `Upload` would send `data->mesh`, which a sphere doesn't
    // fill.
    node = UploadEffectMesh(Context(), Context().Scene(), &shared, data->material.material,
                            data->material.meshOption);
    ApplyBlendOptions();
    return 1;
}

void EffectSphere::SamplePoint(float* outWorld, float* outLocal) {
    const float fl = EffectRandomFraction();
    const float q =
        (longitudeStart + EffectRandomFraction() * (longitudeEnd - longitudeStart)) * kEffectDegToRad;
    // The distance is picked evenly from 0 to the radius, so points gather more thickly near the
    // centre than an even spread through the volume would.
    const float d = EffectRandomFraction() * radius;
    const float p = (latitudeStart + fl * (latitudeEnd - latitudeStart)) * kEffectDegToRad;
    const float local[3] = {d * std::cos(p) * std::cos(q) + pivotOffset[0],
                            d * std::cos(p) * std::sin(q) + pivotOffset[1], d * std::sin(p) + pivotOffset[2]};
    Finish(this, local, outWorld, outLocal);
}

int EffectSphere::ContainsPoint(const float* world) {
    float c[3];
    // Carries the centre into world space, so the distance is measured there and the inverse
    // matrix isn't needed.
    EffectTransformPoint(c, pivotOffset, matrix);
    const float d[3] = {world[0] - c[0], world[1] - c[1], world[2] - c[2]};
    return EffectVectorLength(d) < radius ? 1 : 0;
}

// Borrows the shared mesh for one push: sets this sphere's colour and texture offset, copies the
// mesh into the node, then takes the offset back. The push has to come between the two, before
// another sphere writes its own values.
void EffectSphere::UpdateVisibility() {
    if (node == 0) return;
    SceneNodeHandle n(node);
    if (!VisibleByRule()) {
        n.SetVisible(0);
        return;
    }
    n.SetVisible(1);
    EffectMesh& shared = SharedMesh();
    const EffectTrack* track = Track();
    if (track != nullptr)
        shared.SetColour(track->colour[0], track->colour[1], track->colour[2], track->alpha);
    const EffectMaterial& m = data->material;
    float du = 0, dv = 0;
    if ((m.uvSpeed[0] != 0.0f || m.uvSpeed[1] != 0.0f) && owner != nullptr) {
        // The offset comes from the total elapsed time and not from a frame step: speed 0.5 after
        // 3 s gives 1.5. It therefore has to start from unshifted coordinates each time.
        du = m.uvSpeed[0] * owner->elapsedTime;
        dv = m.uvSpeed[1] * owner->elapsedTime;
        shared.OffsetTexCoords(du, dv);
    }
    PushEffectMesh(node, 2 | 4, shared);
    EffectMatrix placed = matrix;
    // Move first, then scale, so the pivot keeps its length in the object's units and isn't
    // multiplied by the radius.
    placed.Translate(pivotOffset[0], pivotOffset[1], pivotOffset[2], false);
    placed.Scale(radius, radius, radius);
    float m12[12];
    placed.Get4x3(m12);
    n.SetMatrix(m12, 0);
    // Puts the texture coordinates back; otherwise the shift would add up from frame to frame and
    // show on the other spheres too.
    if (du != 0.0f || dv != 0.0f) shared.OffsetTexCoords(-du, -dv);
}

int EffectSphere::CopyTo(EffectObject* t) {
    return CopyFloats(this, t, kSphereFields);
}

// --- PATH ---------------------------------------------------------------------

EffectPath::EffectPath(Effect* o, bool createData) : EffectShape(o, createData) {
    InitShape(this, kEffectPath, "Path");
    matrix.SetIdentity();
    inverseMatrix.SetIdentity();
    baseMatrix.SetIdentity();
    inverseBaseMatrix.SetIdentity();
}

// Picks a moment between the start and end times and returns the path's position there. This moves
// the path's own clock, and the local output is left unwritten, so callers can't count on it.
void EffectPath::SamplePoint(float* outWorld, float*) {
    const float t = StartTime() + EffectRandomFraction() * (EndTime() - StartTime());
    SetTime(t);
    const EffectTrack* track = Track();
    const float zero[3] = {0, 0, 0};
    EffectTransformPoint(outWorld, track != nullptr ? track->position : zero, matrix);
}

// Inside means within 1 unit of the last key's position, compared as stored without going through
// `matrix`. A path without keys contains nothing.
int EffectPath::ContainsPoint(const float* world) {
    if (data->keys.empty()) return 0;
    const float* p = data->keys.back()->position;
    const float d[3] = {world[0] - p[0], world[1] - p[1], world[2] - p[2]};
    return EffectVectorLength(d) < 1.0f ? 1 : 0;
}

// --- DRAG ---------------------------------------------------------------------

EffectDrag::EffectDrag(Effect* o, bool createData) : EffectShape(o, createData) {
    InitShape(this, kEffectDrag, "Drag");
    // There is no data yet when the object is made with `createData` false, as when it is to
    // receive a copy.
    if (data != nullptr) data->pathSampling[0] = data->pathSampling[1] = 0;
    matrix.SetIdentity();
}

EffectDrag::~EffectDrag() {
    // The paths have to be released here, since by the time the base destructor runs this class's
    // members are gone.
    EffectDrag::ReleaseResources();
}

void EffectDrag::Save(EffectWriter& w) {
    EffectObject::Save(w);
    w.F32(trailLength);
    w.String(link1);
    w.String(link2);
}

bool EffectDrag::Load(EffectReader& r) {
    // Reads in the order `Save` writes, and the chain stops at the first failure. The buffer sizes
    // go along with the names to bound them.
    return EffectObject::Load(r) && r.F32(&trailLength) && r.String(link1, sizeof link1) &&
           r.String(link2, sizeof link2);
}

// Makes both paths afresh, so sampled keys from before are lost and `RecomputeTimes` has to run
// again. Until this has been called once, `RecomputeTimes` finds no paths and samples nothing.
void EffectDrag::SetTrackType(uint32_t type) {
    EffectObject::SetTrackType(type);
    pathA = std::make_unique<EffectPath>(owner, true);
    pathB = std::make_unique<EffectPath>(owner, true);
    for (EffectPath* p : {pathA.get(), pathB.get()}) {
        p->data->trackType = type;
        p->data->pathMotion = 0;
        p->SetTrackType(type);
    }
}

// Returns 1 even if a name isn't found; a linked object left null then makes `RecomputeTimes`
// return before it samples. Resolving must therefore come before sampling.
int EffectDrag::ResolveLinks() {
    if (owner == nullptr) return 0;
    linked1 = owner->FindObject(link1);
    linked2 = owner->FindObject(link2);
    linkedMatrix1 = owner->FindLinkMatrix(link1, this, nullptr);
    linkedMatrix2 = owner->FindLinkMatrix(link2, this, nullptr);
    return 1;
}

void EffectDrag::RecomputeTimes() {
    EffectObject::RecomputeTimes();
    // `sampling_` stops a nested call: evaluating the effect below must not start this ribbon's
    // sampling again.
    if (!pathA || !pathB || linked1 == nullptr || linked2 == nullptr || owner == nullptr || sampling_) return;
    std::lock_guard<std::recursive_mutex> guard(owner->lock);
    int samples = 0;
    // Counts the steps from start to end with the end included, so a span of exactly two steps
    // gives three samples, and stops at `kMaxSamples`.
    while (samples < kMaxSamples &&
           data->startTime + static_cast<float>(samples) * kSampleStep <= data->endTime) {
        ++samples;
    }
    // Every sample evaluates the whole effect at its full cost (particles
    // and vertices included): a damaged or hostile file with long ribbons
    // beside heavy objects must not hold the loading thread for minutes.
    const uint64_t work = static_cast<uint64_t>(samples) * owner->EvaluationCost();
    if (work > owner->loadWorkLeft) {
        // Static, so all ribbons share one limiter and a file full of them can't flood the log.
        static plat::LogLimiter limiter;
        limiter.Printf(
            "Warning: effect ribbon \"%s\" needs too much sampling (%d samples over %zu objects); "
            "it is not drawn\n",
            plat::EscapeLogText(name).c_str(), samples, owner->objects.size());
        // Empties the paths and clears `prepared`, so `SetTime` returns early and no keys from an
        // earlier sampling are drawn.
        pathA->FreeKeys();
        pathB->FreeKeys();
        pathA->RecomputeTimes();
        pathB->RecomputeTimes();
        prepared = 0;
        return;
    }
    // The budget belongs to the effect, so what this ribbon takes is no longer there for the next
    // one.
    owner->loadWorkLeft -= work;
    sampling_ = true;
    // While this is above zero, `SetTime` of the effect's ribbons returns early, so one ribbon's
    // sampling doesn't redraw the others at each step.
    ++owner->ribbonSampling;
    // Sampling evaluates the whole effect; its clock values are put back so
    // the texture scroll does not jump.
    const float elapsed = owner->elapsedTime, effectTime = owner->time, step = owner->frameStep;
    std::vector<std::unique_ptr<EffectKeyframe>> keysA, keysB;
    keysA.reserve(static_cast<size_t>(samples));
    keysB.reserve(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const float t = data->startTime + static_cast<float>(i) * kSampleStep;
        auto a = std::make_unique<EffectKeyframe>(pathA.get());
        auto b = std::make_unique<EffectKeyframe>(pathB.get());
        a->time = b->time = t;
        // Has to come before the matrices are read: evaluating is what moves the linked objects to
        // time `t`. Row 3 of each matrix is then its position.
        owner->Evaluate(t);
        if (linkedMatrix1 != nullptr) linkedMatrix1->GetRow(3, a->position);
        if (linkedMatrix2 != nullptr) linkedMatrix2->GetRow(3, b->position);
        keysA.push_back(std::move(a));
        keysB.push_back(std::move(b));
    }
    // The keys come in time order: the paths take them whole and sort and
    // build their segments once.
    pathA->data->keys = std::move(keysA);
    pathB->data->keys = std::move(keysB);
    pathA->RecomputeTimes();
    pathB->RecomputeTimes();
    // Restored after the paths are rebuilt; the drop in `ribbonSampling` and the set `prepared`
    // then let `SetTime` draw again.
    owner->elapsedTime = elapsed;
    owner->time = effectTime;
    owner->frameStep = step;
    --owner->ribbonSampling;
    prepared = 1;
    sampling_ = false;
}

int EffectDrag::Build() {
    EffectObject::Build();
    // Makes one quad for each segment. The sizes given here don't last, because `SetTime`
    // overwrites the corner positions.
    if (data->mesh.vertexCount == 0) data->mesh.BuildDragStrip(kSegments, 10.0f, 10.0f);
    Upload(false);
    return 1;
}

int EffectDrag::SetTime(float t) {
    time = t;
    // While a ribbon samples its links, the others' quads are of no use.
    if (owner != nullptr && owner->ribbonSampling > 0) return 0;
    // Nothing can be drawn before sampling has succeeded and both paths have a track to read
    // positions from.
    if (prepared == 0 || !pathA || !pathB || pathA->Track() == nullptr || pathB->Track() == nullptr) return 0;
    if (EffectTrack* track = Track()) track->Evaluate(t);
    ApplyMaterial();
    // The tail doesn't reach back before the start. With a trail of 0.4 and a start of 0, t = 1
    // gives a tail at 0.6, while t = 0.1 gives 0 and a shorter ribbon.
    const float t0 = std::max(t - trailLength, data->startTime);
    // Negative once t is past the start, so the loop walks from the head back towards the tail.
    const float step = (t0 - t) / kSegments;
    // The paths were sampled in the effect's own space (a template loads at
    // the origin), so the ribbon's node stands where the effect stands.
    if (node != 0 && owner != nullptr) {
        float m12[12];
        owner->placement.Get4x3(m12);
        SceneNodeHandle(node).SetMatrix(m12, 0);
    }
    EffectMesh& mesh = data->mesh;
    // The loop writes four corners per segment, so a smaller mesh is left as it is.
    if (mesh.vertexCount < 4 * kSegments) return 1;
    float s = t;
    for (int i = 0; i < kSegments; ++i) {
        float a0[3], b0[3], a1[3], b1[3];
        pathA->SetTime(s);
        pathB->SetTime(s);
        // Copied out at once, because the next `SetTime` on the same path overwrites the track's
        // position.
        std::memcpy(a0, pathA->Track()->position, sizeof a0);
        std::memcpy(b0, pathB->Track()->position, sizeof b0);
        const float s1 = s + step;
        pathA->SetTime(s1);
        pathB->SetTime(s1);
        std::memcpy(a1, pathA->Track()->position, sizeof a1);
        std::memcpy(b1, pathB->Track()->position, sizeof b1);
        // The corners go round the quad: first edge now, first edge earlier, second edge earlier,
        // second edge now. Swapping two of them would twist the quad.
        std::memcpy(mesh.Position(4 * i), a0, sizeof a0);
        std::memcpy(mesh.Position(4 * i + 1), a1, sizeof a1);
        std::memcpy(mesh.Position(4 * i + 2), b1, sizeof b1);
        std::memcpy(mesh.Position(4 * i + 3), b0, sizeof b0);
        // The next quad starts where this one ended, so neighbouring quads share an edge and the
        // ribbon has no gaps.
        s = s1;
    }
    return 1;
}

// With the paths gone `SetTime` returns 0, even if `prepared` is still set.
void EffectDrag::ReleaseResources() {
    EffectObject::ReleaseResources();
    pathA.reset();
    pathB.reset();
}

int EffectDrag::CopyTo(EffectObject* t) {
    return CopyShape(this, t, [this](EffectDrag* d) {
        // Copied together with the sampled keys below, so the copy can draw without evaluating the
        // whole effect again.
        d->prepared = prepared;
        d->trailLength = trailLength;
        d->segmentCount = segmentCount;
        std::memcpy(d->link1, link1, sizeof link1);
        std::memcpy(d->link2, link2, sizeof link2);
        d->linked1 = linked1;
        d->linked2 = linked2;
        d->linkedMatrix1 = linkedMatrix1;
        d->linkedMatrix2 = linkedMatrix2;
        // The copy draws from paths of its own that share the template's
        // sampled keys; it never touches the template's paths.
        if (pathA && pathB) {
            // Made without data of their own, since `CopyDataTo` supplies it. Separate path
            // objects are needed because drawing moves a path's time back and forth.
            d->pathA = std::make_unique<EffectPath>(d->owner, false);
            d->pathB = std::make_unique<EffectPath>(d->owner, false);
            pathA->CopyDataTo(d->pathA.get());
            pathB->CopyDataTo(d->pathB.get());
        }
    });
}
