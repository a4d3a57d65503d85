/*
 * Builds see-through debug shapes as vertex and face lists and hands them to the scene as one-part
 * meshes. Spheres come from splitting the triangles of an icosahedron or a dome down to a set
 * depth; the sector and the body are prisms laid out by index arithmetic. Each build fills its
 * part, calls BuildNode, then puts half alpha and the remembered shown state on node_. The
 * vertices themselves carry the placement, so moving a sphere rewrites them and builds the node
 * again.
 */
#include "characters/hit_volume_meshes.h"

#include <platform/sys.h>

#include <cmath>
#include <utility>

#include "engine/core/engine_facade.h"
#include "scene/geometry/game_geometry.h"
#include "scene/scene_facade.h"

namespace {

// 0.5257² + 0.8507² is about 1, so the twelve corners lie on the unit sphere, as AddTriangle
// needs.
constexpr float kA = 0.5257f, kB = 0.8507f;
const Vec3 kIcoVertices[SphereMesh::kIcosahedronVertices] = {
    {-kA, 0, kB}, {kA, 0, kB},   {-kA, 0, -kB}, {kA, 0, -kB}, {0, kB, kA},  {0, kB, -kA},
    {0, -kB, kA}, {0, -kB, -kA}, {kB, kA, 0},   {-kB, kA, 0}, {kB, -kA, 0}, {-kB, -kA, 0}};
const int kIcoFaces[SphereMesh::kIcosahedronFaces][3] = {
    {0, 4, 1}, {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
    {5, 3, 8}, {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
    {0, 1, 6}, {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
// Vertex 0 is the pole and 16 to 25 are the rim at y = 0. The winding is the reverse of kIcoFaces,
// so Build reads the two tables in different order.
const int kDomeFaceTable[SphereMesh::kDomeFaces][3] = {
    {0, 1, 2},    {0, 2, 3},   {0, 3, 4},    {0, 4, 5},    {0, 5, 1},   {11, 2, 1},   {12, 3, 2},
    {13, 4, 3},   {14, 5, 4},  {15, 1, 5},   {1, 15, 6},   {1, 6, 11},  {2, 11, 7},   {2, 7, 12},
    {3, 12, 8},   {3, 8, 13},  {4, 13, 9},   {4, 9, 14},   {5, 14, 10}, {5, 10, 15},  {16, 11, 6},
    {17, 7, 11},  {18, 12, 7}, {19, 8, 12},  {20, 13, 8},  {21, 9, 13}, {22, 14, 9},  {23, 10, 14},
    {24, 15, 10}, {25, 6, 15}, {6, 25, 16},  {11, 16, 17}, {7, 17, 18}, {12, 18, 19}, {8, 19, 20},
    {13, 20, 21}, {9, 21, 22}, {14, 22, 23}, {10, 23, 24}, {15, 24, 25}};

// The dome's vertices as rings of (y, r, first angle, angle step, count).
const Vec3* DomeVertices() {
    static const struct Table {
        Vec3 v[SphereMesh::kDomeVertices];
        Table() {
            auto put = [this](int i, float y, float r, float degrees) {
                const double a = degrees * 3.14159265358979323846 / 180.0;
                v[i] = Vec3{static_cast<float>(r * std::cos(a)), y, static_cast<float>(r * std::sin(a))};
            };
            put(0, 1.0f, 0.0f, 0.0f);
            const float upper[5] = {180, 108, 36, -36, -108};
            // Vertices 1 to 5 and 6 to 10 share five angles 72 degrees apart; 11 to 15 sit halfway
            // between those. In each ring y² + r² is about 1, which keeps the dome on the unit
            // sphere.
            for (int i = 0; i < 5; ++i) put(1 + i, 0.8507f, 0.5257f, upper[i]);
            for (int i = 0; i < 5; ++i) put(6 + i, 0.4472f, 0.8944f, upper[i]);
            const float middle[5] = {144, 72, 0, -72, -144};
            for (int i = 0; i < 5; ++i) put(11 + i, 0.5257f, 0.8507f, middle[i]);
            for (int i = 0; i < 10; ++i) put(16 + i, 0.0f, 1.0f, 162.0f - 36.0f * i);
        }
    } table;
    return table.v;
}

Vec3 Add(const Vec3& a, const Vec3& b) {
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Scale(const Vec3& a, float s) {
    return Vec3{a.x * s, a.y * s, a.z * s};
}
// The midpoint of a chord lies inside the sphere, so it is pushed back out to length 1; between
// corners 90 degrees apart it would be only 0.707 long.
Vec3 UnitMid(const Vec3& a, const Vec3& b) {
    Vec3 m = Scale(Add(a, b), 0.5f);
    Normalize(&m);
    return m;
}

ProceduralMesh::Vertex MakeVertex(const Vec3& p, const Vec3& n) {
    ProceduralMesh::Vertex v;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.nx = n.x;
    v.ny = n.y;
    v.nz = n.z;
    return v;
}

void AddFace(ProceduralMesh::Part& part, int a, int b, int c) {
    ProceduralMesh::Face f;
    f.v[0] = a;
    f.v[1] = b;
    f.v[2] = c;
    part.faces.push_back(f);
}

// Node 0 means nothing is built yet; the wish stays in shown_ and the next build applies it.
void ShowNode(uint32_t node, bool on) {
    if (node != 0) SceneNodeHandle(node).SetVisible(on ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------- material

DebugMaterial::~DebugMaterial() {
    if (material_ >= 0) {
        EngineRootHandle root;
        root.Set(root_);
        root.ReleaseMaterial(material_);
    }
}

// Once a material exists, later calls return it and ignore their root and colours, so a mesh keeps
// its look through rebuilds. A negative result from CreateMaterial leaves the next call to try
// again.
int DebugMaterial::Get(uint32_t engineRoot, const float* c0, const float* c1, const float* c2,
                       const float* c3) {
    if (material_ >= 0) return material_;
    root_ = engineRoot;
    EngineRootHandle root;
    root.Set(root_);
    material_ =
        root.CreateMaterial(nullptr, 0, c0, c1, c2, 1.0f, c3, 0, 0, 0, 0, nullptr, nullptr, 0, nullptr, 0, 0);
    return material_;
}

// ---------------------------------------------------------------- sphere

void SphereMesh::Setup(float radius, int depth, bool flip, bool dome) {
    radius_ = radius;
    // Subdivide counts down to exactly 0, so a negative depth would never end.
    depth_ = depth < 0 ? 0 : depth;
    flip_ = flip;
    dome_ = dome;
    Build();
}

// Takes corners on the unit sphere: a corner times radius_ is the position, and the corner itself
// is the normal, reversed when flip_ is set. Triangles share no vertices, so each adds three of
// its own, starting at first.
void SphereMesh::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    const float s = flip_ ? -1.0f : 1.0f;
    Part& part = parts_[0];
    const int first = static_cast<int>(part.vertices.size());
    for (const Vec3* p : {&a, &b, &c}) {
        positions_.push_back(Scale(*p, radius_));
        normals_.push_back(Scale(*p, s));
        part.vertices.push_back(MakeVertex(Scale(*p, radius_), Scale(*p, s)));
    }
    Vec3 n = Scale(Add(Add(a, b), c), s);
    Normalize(&n);
    faceNormals_.push_back(n);
    AddFace(part, first, first + 1, first + 2);
}

// Each level cuts a triangle into three corner pieces and a middle one, all with the parent's
// winding. Depth 2 on the icosahedron gives 20 * 16 = 320 triangles and 960 vertices.
void SphereMesh::Subdivide(const Vec3& a, const Vec3& b, const Vec3& c, int depth) {
    if (depth == 0) {
        AddTriangle(a, b, c);
        return;
    }
    const Vec3 ab = UnitMid(a, b), bc = UnitMid(b, c), ca = UnitMid(c, a);
    Subdivide(a, ab, ca, depth - 1);
    Subdivide(b, bc, ab, depth - 1);
    Subdivide(c, ca, bc, depth - 1);
    Subdivide(ab, bc, ca, depth - 1);
}

void SphereMesh::Build() {
    positions_.clear();
    normals_.clear();
    faceNormals_.clear();
    parts_.assign(1, Part{});
    const Vec3* verts = dome_ ? DomeVertices() : kIcoVertices;
    const int count = dome_ ? kDomeFaces : kIcosahedronFaces;
    for (int f = 0; f < count; ++f) {
        const int* face = dome_ ? kDomeFaceTable[f] : kIcoFaces[f];
        // Swapping two corners of the icosahedron's faces gives both shapes the same outward
        // winding; flip_ then turns it inward, to match the reversed normals.
        int a = face[0], b = dome_ ? face[1] : face[2], c = dome_ ? face[2] : face[1];
        if (flip_) std::swap(b, c);
        Subdivide(verts[a], verts[b], verts[c], depth_);
    }
    float colours[3][3];
    for (auto& colour : colours)
        for (float& v : colour) v = static_cast<float>(plat::Rand() & 0x7FFF) / 32767.0f;
    const float black[3] = {0, 0, 0};
    parts_[0].material = material_.Get(views_->engineRoot, colours[0], colours[1], colours[2], black);
    parts_[0].faceFlag = 0;
    Rebuild();
}

void SphereMesh::Rebuild() {
    BuildNode(parts_, 0, 0);
    if (node_ != 0) {
        SceneNodeHandle(node_).SetAlpha(0.5f);
        ShowNode(node_, shown_);
    }
}

// Needs parts_[0], so Setup must have run. Normals stay as they are, since a shift does not turn
// them; position_ sums the shifts so that MoveTo can work out the next one.
void SphereMesh::Translate(const float* d) {
    for (Vertex& v : parts_[0].vertices) {
        v.x += d[0];
        v.y += d[1];
        v.z += d[2];
    }
    Rebuild();
    for (int k = 0; k < 3; ++k) position_[k] += d[k];
}

void SphereMesh::MoveTo(const float* point) {
    if (parts_.empty()) return;
    const float d[3] = {point[0] - position_[0], point[1] - position_[1], point[2] - position_[2]};
    Translate(d);
    ShowNode(node_, shown_);
}

void SphereMesh::SetShown(bool on) {
    shown_ = on;
    ShowNode(node_, on);
}

// ---------------------------------------------------------------- sector

void SectorMesh::Build(const ViewCone& reach) {
    const float c0[3] = {0.2f, 0.2f, 0.2f}, c1[3] = {0.0f, 0.2f, 0.9f}, c2[3] = {0.0f, 0.4f, 0.9f},
                c3[3] = {0, 0, 0};
    part_ = Part{};
    part_.material = material_.Get(views_->engineRoot, c0, c1, c2, c3);
    part_.faceFlag = 0;
    // Keeps each slice under 20 degrees: an angle of 90 gives int(4.5) + 1 = 5 slices of 18. An
    // angle of 0 still gives one slice, so the division below has no zero divisor.
    const int n = static_cast<int>(reach.angle * 0.05f) + 1;
    const double step = reach.angle / n;
    const Vec3& a = reach.position;
    const Vec3 down{0, 0, -1}, up{0, 0, 1};
    // Vertices come in pairs, even index at the bottom and odd at the top: 0 and 1 on the axis,
    // then 2i + 2 and 2i + 3 for rim point i.
    part_.vertices.push_back(MakeVertex(Vec3{a.x, a.y, a.z - reach.below}, down));
    part_.vertices.push_back(MakeVertex(Vec3{a.x, a.y, a.z + reach.above}, up));
    for (int i = 0; i <= n; ++i) {
        const double t = i * step * 3.14159265358979323846 / 180.0;
        const double ex = reach.edgeA[0], ey = reach.edgeA[1];
        // Turns edgeA clockwise as seen from above: (1, 0) after 90 degrees is (0, -1). edgeA must
        // have length 1 for the rim to lie at range.
        const float dx = static_cast<float>(ex * std::cos(t) + ey * std::sin(t));
        const float dy = static_cast<float>(ey * std::cos(t) - ex * std::sin(t));
        const float x = a.x + reach.range * dx, y = a.y + reach.range * dy;
        part_.vertices.push_back(MakeVertex(Vec3{x, y, a.z - reach.below}, down));
        part_.vertices.push_back(MakeVertex(Vec3{x, y, a.z + reach.above}, up));
    }
    // Walls join pair j to pair j + 1: j = 0 runs from the axis to the first rim point, the others
    // follow the arc. The two faces after the loop lead from the last rim pair back to the axis.
    for (int j = 0; j <= n; ++j) {
        AddFace(part_, 2 * j, 2 * j + 1, 2 * j + 3);
        AddFace(part_, 2 * j, 2 * j + 3, 2 * j + 2);
    }
    AddFace(part_, 2 * n + 2, 2 * n + 3, 1);
    AddFace(part_, 2 * n + 2, 1, 0);
    for (int i = 0; i < n; ++i) AddFace(part_, 1, 2 * i + 5, 2 * i + 3);
    BuildNode({part_}, 0, 0);
    if (node_ != 0) {
        SceneNodeHandle(node_).SetAlpha(0.5f);
        ShowNode(node_, shown_);
    }
}

void SinglePartMesh::SetShown(bool on) {
    shown_ = on;
    ShowNode(node_, on);
}

// ---------------------------------------------------------------- body

void BodyMesh::Build(const BodyCylinder& body) {
    const float c0[3] = {0.2f, 0.2f, 0.2f}, c1[3] = {0.7f, 0.2f, 0.4f}, c2[3] = {0.7f, 0.4f, 0.4f},
                c3[3] = {0, 0, 0};
    part_ = Part{};
    part_.material = material_.Get(views_->engineRoot, c0, c1, c2, c3);
    part_.faceFlag = 1;
    const Vec3& b = body.base;
    const Vec3 down{0, 0, -1}, up{0, 0, 1};
    part_.vertices.push_back(MakeVertex(b, down));
    part_.vertices.push_back(MakeVertex(Vec3{b.x, b.y, b.z + body.height}, up));
    // Eighteen pairs, 20 degrees apart from +y toward +x, take indices 2 to 37, bottom before top
    // as in the sector.
    for (int i = 0; i < 18; ++i) {
        const double a = 20.0 * i * 3.14159265358979323846 / 180.0;
        const float ox = static_cast<float>(body.radius * std::sin(a)),
                    oy = static_cast<float>(body.radius * std::cos(a));
        part_.vertices.push_back(MakeVertex(Vec3{b.x + ox, b.y + oy, b.z}, down));
        part_.vertices.push_back(MakeVertex(Vec3{b.x + ox, b.y + oy, b.z + body.height}, up));
    }
    for (int i = 0; i <= 16; ++i) {
        AddFace(part_, 2 * i + 2, 2 * i + 3, 2 * i + 5);
        AddFace(part_, 2 * i + 2, 2 * i + 5, 2 * i + 4);
    }
    // The loop's indices do not wrap round, so the last pair, 36 and 37, is joined to the first, 2
    // and 3, by hand; the top fan is closed the same way.
    AddFace(part_, 36, 37, 3);
    AddFace(part_, 36, 3, 2);
    for (int i = 0; i <= 16; ++i) AddFace(part_, 1, 2 * i + 3, 2 * i + 5);
    AddFace(part_, 1, 37, 3);
    BuildNode({part_}, 0, 0);
    if (node_ != 0) {
        SceneNodeHandle(node_).SetAlpha(0.5f);
        ShowNode(node_, shown_);
    }
}
