// Movement of scene nodes: world pose, moves along the node's own axes,
// turns, and the ground-following sweep that keeps a walker on the faces of
// a ground model, hands it over to adjacent grounds and refuses steps that
// rise too high.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/engine_handle.h"
#include "scene/collision.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "scene/scene_node.h"

namespace {

// Axis code of front x up, indexed front + 6 * up.
constexpr int kSideAxis[36] = {0, 5, 1, 0, 2, 4, 2, 0, 3, 5, 0, 0, 4, 0, 0, 1, 3, 0,
                               0, 2, 4, 0, 5, 0, 5, 0, 0, 2, 0, 3, 1, 3, 0, 4, 0, 0};

Vec3 AxisVec(int code) {
    float v[3] = {0, 0, 0};
    AxisVector(code, v, 3);
    return {v[0], v[1], v[2]};
}

// Uses only the upper three rows, so the translation does not enter, and normalises the result, so
// scaling does not change its length.
Vec3 Direction(const Matrix44& m, const Vec3& v) {
    Vec3 out{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
             v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
             v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
    Vec3Normalize(&out);
    return out;
}

Vec3 TurnAbout(const Vec3& v, const Vec3& axis, float degrees) {
    Quat q;
    QuatFromAxisAngle(degrees, axis, &q);
    Matrix43 r;
    QuatToMatrix43(q, &r);
    return {v.x * r.m[0][0] + v.y * r.m[1][0] + v.z * r.m[2][0] + r.m[3][0],
            v.x * r.m[0][1] + v.y * r.m[1][1] + v.z * r.m[2][1] + r.m[3][1],
            v.x * r.m[0][2] + v.y * r.m[1][2] + v.z * r.m[2][2] + r.m[3][2]};
}

// One ground triangle in world space.
void FaceInWorld(const Matrix44& world, const MeshData* m, int face, Vec3* out) {
    // The mesh's current vertices are preferred, so a walker follows the ground's present shape.
    // `face` is not checked here; callers keep it below the face count.
    const float* verts = m->current != nullptr ? m->current : m->allVertices.data();
    for (int k = 0; k < 3; ++k) {
        const int v = m->faces[static_cast<size_t>(face)].v[k];
        out[k] = TransformPoint(world, verts + static_cast<size_t>(v) * m->floatsPerVertex);
    }
}

struct RayHit {
    bool hit = false;
    Vec3 point{0, 0, 0};
    float plane[4] = {0, 0, 1, 0};
    float t = 0;
};

// `out` is written only on a hit, so a miss leaves an earlier result intact. MoveOnGround counts
// on this when it casts the same ray at face after face.
bool CastOnFace(const Vec3* tri, const Vec3& origin, const Vec3& dir, RayHit* out) {
    Vec3 h;
    float plane[4];
    float distance = 0;
    if (!RayHitsTriangle(&h, &distance, origin, dir, tri[0], tri[1], tri[2], plane)) return false;
    out->hit = true;
    out->point = h;
    std::memcpy(out->plane, plane, sizeof plane);
    out->t = distance;
    return true;
}

// Null directions make this a pure translation that keeps the node's orientation.
void MoveTo(SceneNode* node, const Vec3& point) {
    const float p[3] = {point.x, point.y, point.z};
    node->SetWorldPose(p, nullptr, nullptr);
}

// Turns the node by the smallest rotation that takes `from` to `to`, both unit vectors, then puts
// it at `point`. A dot product of 0 gives a turn of 90 degrees; 1 or more means they already agree
// and nothing is turned.
void TurnTo(SceneNode* node, const Vec3& point, const Vec3& from, const Vec3& to, bool up) {
    const float d = Dot(from, to);
    if (d > -1.0f && d < 1.0f) {
        Vec3 axis = Cross(from, to);
        Vec3Normalize(&axis);
        Quat q;
        QuatFromAxisAngle(std::acos(d) * 57.295826f, axis, &q);
        Matrix43 r;
        QuatToMatrix43(q, &r);
        node->SetMatrix(&r.m[0][0], 2);
    } else if (d <= -1.0f) {
        if (up)
            node->RotateAboutAxis(node->frontAxis, 180.0f);
        else
            node->RotateAboutAxis(node->upAxis, 180.0f);
    }
    // The position is set last, so the node ends at `point` whatever the rotation did to its
    // translation.
    MoveTo(node, point);
}

}  // namespace

void TurnUpTo(SceneNode* node, const Vec3& point, const Vec3& from, const Vec3& to) {
    TurnTo(node, point, from, to, true);
}

void TurnFrontTo(SceneNode* node, const Vec3& point, const Vec3& from, const Vec3& to) {
    TurnTo(node, point, from, to, false);
}

// Walks outward from `face` ring by ring and writes at most `maximum` face indices to `out`,
// nearer rings first. Returns how many were written, or 0 when the part has no mesh, the adjacency
// table does not fit the faces or `face` is out of range. The start face is marked visited up
// front, so the walk does not come back to it.
int CollectNeighbourFaces(const NodePart* part, int face, int* out, int maximum, int depth) {
    const MeshData* m = part != nullptr ? part->Mesh() : nullptr;
    if (m == nullptr || m->adjacency.size() != m->faces.size() * 6 || face < 0 ||
        face >= static_cast<int>(m->faces.size()))
        return 0;
    std::vector<uint8_t> visited(m->faces.size(), 0);
    visited[static_cast<size_t>(face)] = 1;
    // The table holds two ints per edge and three edges per face, hence the size of six per face
    // checked above. The second int is the matching edge on the neighbour, negative on an open
    // border.
    auto partner = [&](int edge) { return m->adjacency[static_cast<size_t>(edge) * 2 + 1]; };
    std::vector<int> frontier, result;
    for (int k = 0; k < 3; ++k) {
        if (partner(face * 3 + k) >= 0) frontier.push_back(partner(face * 3 + k));
    }
    for (int round = 0; round < depth && !frontier.empty(); ++round) {
        std::vector<int> next;
        for (int edge : frontier) {
            // An edge number encodes its face and its place in it: edge 17 is edge 2 of face 5.
            const int f = edge / 3;
            result.push_back(f);
            // Starting at 1 skips the edge through which the face was entered. For edge 17 the two
            // others are 15 and 16.
            for (int k = 1; k < 3; ++k) {
                const int other = partner(f * 3 + (edge % 3 + k) % 3);
                if (other < 0 || visited[static_cast<size_t>(other / 3)]) continue;
                visited[static_cast<size_t>(other / 3)] = 1;
                next.push_back(other);
            }
        }
        frontier.swap(next);
    }
    // Since nearer rings come first, the cut drops the farthest faces.
    const int n = std::min(maximum, static_cast<int>(result.size()));
    for (int i = 0; i < n; ++i) out[i] = result[static_cast<size_t>(i)];
    return n;
}

void SceneNode::GetWorldPose(Vec3* position, Vec3* front, Vec3* up) {
    const Matrix44 w = GetWorldTransform();
    if (position) *position = Vec3{w.m[3][0], w.m[3][1], w.m[3][2]};
    if (front) *front = Direction(w, AxisVec(frontAxis));
    if (up) *up = Direction(w, AxisVec(upAxis));
}

// Each part is optional. `front` and `up` are normalised in place, so the caller's arrays change,
// and a zero vector has no usable direction.
void SceneNode::SetWorldPose(const float* position, float* front, float* up) {
    if (position != nullptr) {
        Vec3 p;
        GetWorldPose(&p, nullptr, nullptr);
        // Translate gets the difference from the present world position, which makes the call
        // absolute.
        Translate(position[0] - p.x, position[1] - p.y, position[2] - p.z, 2);
    }
    Vec3 p, f, u;
    if (front != nullptr) {
        Vec3 to{front[0], front[1], front[2]};
        Vec3Normalize(&to);
        front[0] = to.x, front[1] = to.y, front[2] = to.z;
        GetWorldPose(&p, &f, nullptr);
        TurnFrontTo(this, p, f, to);
    }
    // Up is turned last and takes precedence. If it is at right angles to the new front, this turn
    // runs about the front and leaves it alone; otherwise the front tilts away from the direction
    // just set.
    if (up != nullptr) {
        Vec3 to{up[0], up[1], up[2]};
        Vec3Normalize(&to);
        up[0] = to.x, up[1] = to.y, up[2] = to.z;
        GetWorldPose(&p, nullptr, &u);
        TurnUpTo(this, p, u, to);
    }
}

void SceneNode::MoveAlongAxis(int axisCode, float distance) {
    const Vec3 a = AxisVec(axisCode);
    Translate(a.x * distance, a.y * distance, a.z * distance, 1);
}

void SceneNode::RotateAboutAxis(int axisCode, float degrees) {
    Rotate(axisCode, degrees, 1);
}

// MoveOnGround reads both: the distance is how far ahead its three probes lie, and the tilt is the
// angle in degrees by which the outer two fan out to either side.
void SceneNode::SetGroundProbe(float distance, float tilt) {
    probeDistance = distance;
    tiltAngle = tilt;
}

int SceneNode::SideAxis() const {
    if (frontAxis < 0 || frontAxis > 5 || upAxis < 0 || upAxis > 5) return 0;
    // Front 2 and up 1 give index 8, which holds code 3. Pairs lying on the same line have no side
    // axis and read 0, as do codes outside 0 to 5.
    return kSideAxis[frontAxis + 6 * upAxis];
}

// Returns 0 after a move, -2 when a collision stopped it, and -1 when the ground refused it. The
// sweep runs before the node moves and the contact test after it, and a contact is undone by
// moving the same distance back.
int SceneNode::MoveForward(float d, int follow, float offset, int align, int collide) {
    Vec3 front;
    GetWorldPose(nullptr, &front, nullptr);
    if (collide && ProbeBlocked(Scale(front, d))) return -2;
    // Only a node with a live ground follows it.
    if (follow && groundFace != -1 && groundNode != nullptr)
        return MoveOnGround(front, d, offset, align, collide);
    MoveAlongAxis(frontAxis, d);
    if (collide && CollidesWithScene()) {
        MoveAlongAxis(frontAxis, -d);
        return -2;
    }
    return 0;
}

int SceneNode::MoveSideways(float d, int follow, float offset, int align, int collide) {
    Vec3 front, up;
    GetWorldPose(nullptr, &front, &up);
    // The world-space side is needed for the sweep and the ground move, while the free move below
    // uses the axis code of the same side in the node's own frame.
    Vec3 side = Cross(front, up);
    Vec3Normalize(&side);
    if (collide && ProbeBlocked(Scale(side, d))) return -2;
    if (follow && groundFace != -1 && groundNode != nullptr)
        return MoveOnGround(side, d, offset, align, collide);
    MoveAlongAxis(SideAxis(), d);
    if (collide && CollidesWithScene()) {
        MoveAlongAxis(SideAxis(), -d);
        return -2;
    }
    return 0;
}

int SceneNode::MoveUp(float d, int collide) {
    Vec3 up;
    GetWorldPose(nullptr, nullptr, &up);
    if (collide && ProbeBlocked(Scale(up, d))) return -2;
    MoveAlongAxis(upAxis, d);
    if (collide && CollidesWithScene()) {
        MoveAlongAxis(upAxis, -d);
        return -2;
    }
    return 0;
}

int SceneNode::Turn(float degrees, int collide) {
    // The angle is negated here, unlike in Pitch and Roll, so the undo below uses the positive
    // angle.
    RotateAboutAxis(upAxis, -degrees);
    if (collide && CollidesWithScene()) {
        RotateAboutAxis(upAxis, degrees);
        return -2;
    }
    return 0;
}

int SceneNode::Pitch(float degrees, int collide) {
    RotateAboutAxis(SideAxis(), degrees);
    if (collide && CollidesWithScene()) {
        RotateAboutAxis(SideAxis(), -degrees);
        return -2;
    }
    return 0;
}

int SceneNode::Roll(float degrees, int collide) {
    RotateAboutAxis(frontAxis, degrees);
    if (collide && CollidesWithScene()) {
        RotateAboutAxis(frontAxis, -degrees);
        return -2;
    }
    return 0;
}

// Casts from the node's position along its own down direction and sets it on the nearest face of
// `ground`, raised by `offset`. An unknown handle or a ground in another scene returns 0 and keeps
// the old ground; a ray that misses also returns 0 but clears it.
int SceneNode::DropOnto(uint32_t groundHandle, float offset) {
    SceneNode* ground = LookupSceneNode(groundHandle);
    if (ground == nullptr || ground->scene != scene) return 0;
    Vec3 p, up;
    GetWorldPose(&p, nullptr, &up);
    const Vec3 dir = Scale(up, -1.0f);
    const Matrix44 world = ground->GetWorldTransform();
    RayHit best;
    float bestT = 100000.0f;
    NodePart* bestPart = nullptr;
    int bestFace = -1;
    for (NodePart* part = ground->FirstPart(); part != nullptr; part = part->next) {
        const MeshData* m = part->Mesh();
        if (m == nullptr) continue;
        for (int f = 0; f < m->faceCount; ++f) {
            Vec3 tri[3];
            FaceInWorld(world, m, f, tri);
            RayHit h;
            // Only hits in front of the start and nearer than the best so far count, beginning
            // with a limit of 100000. Level-of-detail parts were skipped above, as groundFace
            // indexes a plain mesh.
            if (CastOnFace(tri, p, dir, &h) && h.t > 0 && h.t < bestT) {
                best = h;
                bestT = h.t;
                bestPart = part;
                bestFace = f;
            }
        }
    }
    if (!best.hit) {
        groundNode = nullptr;
        groundPart = nullptr;
        groundFace = -1;
        return 0;
    }
    groundNode = ground;
    groundPart = bestPart;
    groundFace = bestFace;
    // The node goes to the hit first and is then lifted along its own up axis, so the offset
    // follows its tilt.
    MoveTo(this, best.point);
    MoveUp(offset, 0);
    return 1;
}

// Moves the node by `d` along `dir` while keeping it on its ground. The new centre and three probe
// points ahead must all lie over ground faces; they are sought on the present face, then its
// neighbours, then the whole ground. Returns 0 when moved, -1 when there is no footing or the rise
// is too high, and -2 on a collision; both refusals after the search restore the old pose and
// ground.
int SceneNode::MoveOnGround(const Vec3& dir, float d, float offset, int align, int collide) {
    SceneNode* g = groundNode;
    const MeshData* currentMesh = groundPart != nullptr ? groundPart->Mesh() : nullptr;
    if (g == nullptr || currentMesh == nullptr || groundFace < 0 || groundFace >= currentMesh->faceCount)
        return -1;
    // Only a ModelNode has a search depth, a step height and adjacent grounds. Other grounds use 4
    // and 50 and cannot hand the node over.
    auto* ground = g->kind == kNodeModel ? static_cast<ModelNode*>(g) : nullptr;
    const Matrix43 savedLocal = local;
    SceneNode* savedNode = groundNode;
    NodePart* savedPart = groundPart;
    const int savedFace = groundFace;
    auto restore = [&] {
        // The local transform is written directly, so the dirty marks must be set by hand or the
        // subtree would keep the refused pose.
        local = savedLocal;
        dirty = 1;
        MarkSubtreeDirty(this);
        groundNode = savedNode;
        groundPart = savedPart;
        groundFace = savedFace;
    };

    Vec3 p, up;
    GetWorldPose(&p, nullptr, &up);
    const Vec3 down = Scale(up, -1.0f);
    // The probes lie on the side of travel. With d = -2 and probeDistance 10, s is -10 and the
    // straight probe ends up 12 units behind the node.
    const float s = d < 0 ? -probeDistance : probeDistance;
    // The rays start 5000 units up so that faces above the node's present height, such as a rising
    // slope, are still met from above.
    const Vec3 centre = Add(Add(p, Scale(dir, d)), Scale(up, 5000.0f));
    const Vec3 probes[3] = {Add(centre, Scale(dir, s)), Add(centre, Scale(TurnAbout(dir, up, tiltAngle), s)),
                            Add(centre, Scale(TurnAbout(dir, up, -tiltAngle), s))};
    const Matrix44 world = g->GetWorldTransform();

    RayHit centreHit;
    bool probeHit[3] = {false, false, false};
    NodePart* chosenPart = groundPart;
    int chosenFace = groundFace;
    auto tryProbes = [&](const Vec3* tri) {
        for (int i = 0; i < 3; ++i) {
            RayHit h;
            // A probe that has found ground is not cast again; the four points may rest on
            // different faces.
            if (!probeHit[i]) probeHit[i] = CastOnFace(tri, probes[i], down, &h);
        }
    };
    auto allProbes = [&] { return probeHit[0] && probeHit[1] && probeHit[2]; };

    Vec3 tri[3];
    FaceInWorld(world, currentMesh, groundFace, tri);
    CastOnFace(tri, centre, down, &centreHit);
    tryProbes(tri);
    if (!(centreHit.hit && allProbes())) {
        // With a depth of 4 the rings hold at most 3, 6, 12 and 24 faces, 45 in all, which fits
        // the buffer. A deeper search may be cut at 100.
        int neighbours[100];
        const int n = CollectNeighbourFaces(groundPart, groundFace, neighbours, 100,
                                            ground != nullptr ? ground->searchDepth : 4);
        for (int i = 0; i < n && !(centreHit.hit && allProbes()); ++i) {
            FaceInWorld(world, currentMesh, neighbours[i], tri);
            // Neighbours belong to the same part, so only the face changes here. Finding the
            // centre alone does not end the loop, as the probes may still lack a face.
            if (!centreHit.hit && CastOnFace(tri, centre, down, &centreHit)) chosenFace = neighbours[i];
            tryProbes(tri);
        }
    }
    if (!(centreHit.hit && allProbes())) {
        float bestHeight = 6000.0f;
        for (NodePart* part = g->FirstPart(); part != nullptr; part = part->next) {
            const MeshData* m = part->Mesh();
            if (m == nullptr) continue;
            for (int f = 0; f < m->faceCount; ++f) {
                FaceInWorld(world, m, f, tri);
                RayHit h;
                if (CastOnFace(tri, centre, down, &h) && h.t > 0) {
                    // Among stacked faces the one closest to the node's present z is taken: at z
                    // 100, a face at 95 is chosen over one at 300. This keeps a walker on its own
                    // level.
                    const float height = std::fabs(h.point.z - p.z);
                    if (height < bestHeight) {
                        bestHeight = height;
                        centreHit = h;
                        chosenPart = part;
                        chosenFace = f;
                    }
                }
                tryProbes(tri);
            }
        }
    }
    if (!centreHit.hit || !allProbes()) {
        // Leaving this ground: an adjacent ground below the ahead point may take the node.
        if (ground != nullptr && !ground->adjacentGrounds.empty()) {
            // The straight probe point is high above the ground, so DropOnto can cast down from
            // there. The first adjacent ground that is hit takes the node.
            MoveTo(this, probes[0]);
            for (SceneNode* next : ground->adjacentGrounds) {
                if (DropOnto(SceneNodeHandleOf(next), offset)) return 0;
            }
        }
        // Needed after the failed drops as well, since each miss clears the ground fields and the
        // node still stands at the probe point.
        restore();
        return -1;
    }
    groundPart = chosenPart;
    groundFace = chosenFace;
    MoveTo(this, centreHit.point);
    // With `align` the up axis follows the face normal; otherwise it is turned to the world
    // direction of its axis code, which keeps the node upright on slopes.
    const Vec3 to =
        align ? Vec3{centreHit.plane[0], centreHit.plane[1], centreHit.plane[2]} : AxisVec(upAxis);
    TurnUpTo(this, centreHit.point, up, to);
    // Lifting comes after the turn so that the offset runs along the new up. No collision check is
    // asked for here because the next step tests the final pose.
    MoveUp(offset, 0);
    if (collide && CollidesWithScene()) {
        restore();
        return -2;
    }
    Vec3 now;
    GetWorldPose(&now, nullptr, nullptr);
    const float stepHeight = ground != nullptr ? ground->stepHeight : 50.0f;
    // Only rises are limited. With a step height of 50, going from z 100 to 160 is refused, while
    // a drop passes. The comparison includes `offset`, as the node has already been lifted.
    if (now.z - p.z > stepHeight) {
        restore();
        return -1;
    }
    return 0;
}
