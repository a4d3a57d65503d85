// Collision pairs of scene nodes, the contact test after a move, the sweep
// test before one, and the scene's ray cast.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/engine_handle.h"
#include "scene/collision.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace {

Vec3 Point(const Matrix44& m, float x, float y, float z) {
    const float p[3] = {x, y, z};
    return TransformPoint(m, p);
}

// Builds the node's world-space box from its local bounds. The axes are unit vectors taken from
// the world pose, while the half lengths are measured between transformed corners, so scaling in
// the world transform shows up in the lengths only. `radius` may be null.
OrientedBox NodeBox(SceneNode* n, float* radius) {
    const Matrix44 w = n->GetWorldTransform();
    const Box& b = n->bounds;
    OrientedBox box;
    box.centre = Point(w, (b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2);
    Vec3 front, up;
    n->GetWorldPose(nullptr, &front, &up);
    Vec3 side = Cross(front, up);
    Vec3Normalize(&side);
    box.axes[0] = side;
    box.axes[1] = front;
    box.axes[2] = up;
    const Vec3 corner = Point(w, b.minX, b.minY, b.minZ);
    const Vec3 ends[3] = {Point(w, b.maxX, b.minY, b.minZ), Point(w, b.minX, b.maxY, b.minZ),
                          Point(w, b.minX, b.minY, b.maxZ)};
    // Each end differs from `corner` in one coordinate, so its distance is one full edge. Corners
    // 6 units apart give a half length of 3.
    for (int i = 0; i < 3; ++i) {
        const Vec3 e = Sub(ends[i], corner);
        box.half[i] = std::sqrt(Dot(e, e)) / 2;
    }
    float h[3] = {box.half[0], box.half[1], box.half[2]};
    std::sort(h, h + 3);
    // After the sort, h[1] and h[2] are the two longest halves: halves of 1, 3 and 4 give a radius
    // of 5.
    if (radius != nullptr) *radius = std::sqrt(h[1] * h[1] + h[2] * h[2]);
    return box;
}

// Hands every mesh and level-of-detail triangle of the node, in world space,
// to `visit` (three points) until it returns true; true when one did. The
// camera casts rays at the ground every frame, so nothing is gathered.
template <typename Visit>
bool ForEachTriangle(SceneNode* n, Visit&& visit) {
    const Matrix44 w = n->GetWorldTransform();
    for (NodePart* p = n->FirstPart(); p != nullptr; p = p->next) {
        const float* verts = nullptr;
        // Strides count floats, not bytes. With a stride of 8, vertex 5 starts at float 40, and
        // its position is the first three floats.
        int stride = 8;
        const std::vector<MeshFace>* faces = nullptr;
        int faceCount = 0;
        if (const MeshData* m = p->Mesh()) {
            // `current` takes precedence over the stored vertices, so the triangles tested match
            // the mesh's present shape.
            verts = m->current != nullptr ? m->current : m->allVertices.data();
            stride = m->floatsPerVertex;
            faces = &m->faces;
            faceCount = m->faceCount;
        } else if (const LodMesh* l = p->Lod()) {
            verts = l->inUse != nullptr ? l->inUse : l->vertices.data();
            stride = l->Stride();
            faces = &l->levelFaces;
            faceCount = l->levelFaceCount;
        }
        // A part that is neither a mesh nor a level-of-detail mesh leaves `verts` null and is
        // skipped here, before the null `faces` could be used.
        if (verts == nullptr) continue;
        // The loop is bounded by both the count and the vector's size, so a count larger than the
        // vector does not read past its end.
        for (int f = 0; f < faceCount && static_cast<size_t>(f) < faces->size(); ++f) {
            Vec3 t[3];
            for (int k = 0; k < 3; ++k)
                t[k] = TransformPoint(
                    w, verts + static_cast<size_t>((*faces)[static_cast<size_t>(f)].v[k]) * stride);
            if (visit(t)) return true;
        }
    }
    return false;
}

// Every triangle of the node in world space, three points each.
std::vector<Vec3> Triangles(SceneNode* n) {
    std::vector<Vec3> out;
    ForEachTriangle(n, [&out](const Vec3* t) {
        out.insert(out.end(), t, t + 3);
        return false;
    });
    return out;
}

// The pointer leads into the node's vector, so it is valid only until the next Put or Drop on that
// node. Null means there is no entry for `other`.
CollisionPair* Entry(SceneNode* node, const SceneNode* other) {
    for (CollisionPair& p : node->collisionPairs) {
        if (p.other == other) return &p;
    }
    return nullptr;
}

// Keeps at most one entry per partner: setting a pair again replaces its shapes and probe flag
// instead of adding a second entry.
void Put(SceneNode* node, const CollisionPair& pair) {
    if (CollisionPair* e = Entry(node, pair.other))
        *e = pair;
    else
        node->collisionPairs.push_back(pair);
}

void Drop(SceneNode* node, const SceneNode* other) {
    auto& pairs = node->collisionPairs;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].other != other) continue;
        // The last entry fills the gap, so removal does not keep the order of the pairs. When the
        // match is itself the last entry, this assigns it to itself and the pop removes it.
        pairs[i] = pairs.back();
        pairs.pop_back();
        break;
    }
    if (pairs.empty()) pairs.shrink_to_fit();
}

}  // namespace

// A pair is stored on both nodes, each from its own point of view. With ownShape 1 and otherShape
// 0, the partner stores 0 as its own shape and 1 as the other's. Each side also keeps its own
// probe flag, so one may sweep before moving while the other does not. Returns 0 for an unknown
// handle, the node itself or a node of another scene.
int SceneNode::SetCollisionPair(uint32_t otherHandle, int ownShape, int otherShape, int ownProbe,
                                int otherProbe) {
    SceneNode* other = LookupSceneNode(otherHandle);
    if (other == nullptr || other == this || other->scene != scene) return 0;
    Put(other, {this, otherShape, ownShape, otherProbe});
    Put(this, {other, ownShape, otherShape, ownProbe});
    return 1;
}

// Succeeds whenever the handle resolves, even if the two nodes had no pair.
int SceneNode::RemoveCollisionPair(uint32_t otherHandle) {
    SceneNode* other = LookupSceneNode(otherHandle);
    if (other == nullptr) return 0;
    Drop(this, other);
    Drop(other, this);
    return 1;
}

void SceneNode::RemoveAllCollisionPairs() {
    for (const CollisionPair& p : collisionPairs) {
        // Drop changes the partner's list, not the one being walked. That relies on
        // SetCollisionPair refusing to pair a node with itself.
        if (p.other != nullptr) Drop(p.other, this);
    }
    collisionPairs.clear();
    collisionPairs.shrink_to_fit();
}

// Returns 1 at the first contact with a paired node; unpaired nodes are not considered. The tests
// run from cheap to costly: centre distance, then box against box, then triangles. Shape 0 stands
// for the node's box and shape 1 for its triangles.
int SceneNode::CollidesWithScene() {
    if (collisionPairs.empty()) return 0;
    float ownRadius = 0;
    const OrientedBox own = NodeBox(this, &ownRadius);
    for (const CollisionPair& p : collisionPairs) {
        if (p.other == nullptr || p.other->scene != scene) continue;
        float otherRadius = 0;
        const OrientedBox other = NodeBox(p.other, &otherRadius);
        const Vec3 between = Sub(other.centre, own.centre);
        if (std::sqrt(Dot(between, between)) > ownRadius + otherRadius) continue;
        // A pair with any other shape value on either side is passed over and never reports
        // contact.
        if (p.ownShape < 0 || p.ownShape > 1 || p.otherShape < 0 || p.otherShape > 1) continue;
        if (!BoxesOverlap(own, other)) continue;
        if (p.ownShape == 0 && p.otherShape == 0) return 1;
        if (p.ownShape == 0 || p.otherShape == 0) {
            // One side is a box and the other is triangles, so the box comes from the side whose
            // shape is 0 and the triangles from the side whose shape is 1.
            const OrientedBox& box = p.ownShape == 1 ? other : own;
            if (ForEachTriangle(p.ownShape == 1 ? this : p.other,
                                [&box](const Vec3* t) { return TriangleHitsBox(t, box) != 0; }))
                return 1;
            continue;
        }
        // Both triangle lists are gathered once because every triangle of one is tested against
        // those of the other: 200 and 300 faces mean up to 60000 tests.
        const std::vector<Vec3> a = Triangles(this), b = Triangles(p.other);
        for (size_t i = 0; i + 2 < a.size(); i += 3) {
            for (size_t j = 0; j + 2 < b.size(); j += 3) {
                if (TrianglesIntersect(&a[i], &b[j])) return 1;
            }
        }
    }
    return 0;
}

// Sweeps the node's eight box corners and its centre along `move`, a world-space vector, and
// returns 1 if one of these paths crosses a partner's box. Only pairs whose probe flag is set take
// part, and the partner's box is used whatever its shape value.
int SceneNode::ProbeBlocked(const Vec3& move) {
    bool anyProbe = false;
    // Without a probing pair the function leaves before it computes the world transform.
    for (const CollisionPair& p : collisionPairs) anyProbe |= p.probe != 0;
    if (!anyProbe) return 0;
    const Matrix44 w = GetWorldTransform();
    const Box& b = bounds;
    Vec3 points[9];
    // The bits of i choose the maximum or minimum per axis: i = 5 (binary 101) gives maxX, minY,
    // maxZ.
    for (int i = 0; i < 8; ++i)
        points[i] = Point(w, i & 1 ? b.maxX : b.minX, i & 2 ? b.maxY : b.minY, i & 4 ? b.maxZ : b.minZ);
    points[8] = Point(w, (b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2);
    for (const CollisionPair& p : collisionPairs) {
        if (p.probe == 0 || p.other == nullptr || p.other->scene != scene) continue;
        const OrientedBox other = NodeBox(p.other, nullptr);
        for (const Vec3& start : points) {
            if (SegmentCrossesBox(start, Add(start, move), other)) return 1;
        }
    }
    return 0;
}

// Returns 1 when something was hit. On a miss `outNode` and `outPoint` are left unwritten, and
// either may be null. A null `handles` tests the nodes of the scene's own walk, whereas a list
// with a count of 0 tests nothing.
int SceneGraph::RayCast(const uint32_t* handles, int count, const float* origin, const float* direction,
                        uint32_t* outNode, float* outPoint) {
    if (origin == nullptr || direction == nullptr) return 0;
    const Vec3 o{origin[0], origin[1], origin[2]};
    const Vec3 d{direction[0], direction[1], direction[2]};
    // The closest distance so far is shared by all nodes, so a later node replaces the result only
    // with a strictly smaller distance.
    float best = 1e10f;
    int found = 0;
    auto test = [&](SceneNode* n) {
        if (!RayHitsBox(o, d, NodeBox(n, nullptr))) return;
        ForEachTriangle(n, [&](const Vec3* t) {
            Vec3 hit;
            float distance = 0;
            if (!RayHitsTriangle(&hit, &distance, o, d, t[0], t[1], t[2], nullptr)) return false;
            if (distance >= best) return false;
            best = distance;
            found = 1;
            if (outNode != nullptr) *outNode = SceneNodeHandleOf(n);
            if (outPoint != nullptr) {
                outPoint[0] = hit.x;
                outPoint[1] = hit.y;
                outPoint[2] = hit.z;
            }
            // The candidate's first closer hit answers for it.
            return true;
        });
    };
    if (handles != nullptr) {
        for (int i = 0; i < count; ++i) {
            SceneNode* n = LookupSceneNode(handles[i]);
            // A handle that does not resolve ends the list; the handles after it are not tested.
            if (n == nullptr) break;
            test(n);
        }
    } else {
        std::vector<SceneNode*> shown;
        // NextNode continues from where the scene's last call stopped, so the walk is finished
        // before the first node is tested.
        for (SceneNode* n = NextNode(1); n != nullptr; n = NextNode(0)) shown.push_back(n);
        for (SceneNode* n : shown) test(n);
    }
    return found;
}
