/*
 * Implements the camera, light and model kinds of scene node. A camera derives its projection
 * matrix and frustum planes from lens, aperture, aspect, window and clip distances, so its setters
 * store a value and then rebuild what depends on it. A light is either global, listed in the
 * scene, or kept in the light lists of single nodes. A model holds face adjacency for its meshes,
 * computed or read from a file. Clone in each kind makes a sibling node, looks it up and copies
 * the state across.
 */
#include "scene/scene_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/engine_handle.h"
#include "engine/core/object_list.h"
#include "engine/files/data_pack.h"
#include "engine/files/file_lookup.h"
#include "scene/scene_environment.h"
#include "scene/scene_graph.h"

// ---------------------------------------------------------------- camera

CameraNode::CameraNode(SceneGraph* scene) : SceneNode(scene) {
    kind = kNodeCamera;
    frontAxis = kAxisNegZ;
    upAxis = kAxisPosY;
    // Twice the half angle, in degrees: 114.59165 is about 360 / pi, which gives roughly 24.6
    // here.
    fieldOfView = static_cast<float>(std::atan2(0.21844, 1.0) * 114.59165);
    RebuildProjection();
    RebuildPlanes();
}

// Edges of the view rectangle on the near plane. The factor 0.0787402 is 2 / 25.4, turning the
// lens from millimetres to inches and halving the width: aperture 1, lens 25.4 and near 1 give x =
// 0.5, and aspect 2 gives y = 0.25. The window is in units of these half sizes, so (-1, -1, 2, 2)
// is the full view and (-1, -1, 1, 2) its left half.
void CameraNode::Extents(float* left, float* right, float* bottom, float* top) const {
    const float x = nearPlane * aperture / (lens * 0.0787402f);
    const float y = x / aspect;
    *left = -x + (window[0] + 1.0f) * x;
    *right = -x + (window[0] + window[2] + 1.0f) * x;
    *bottom = -y + (window[1] + 1.0f) * y;
    *top = -y + (window[1] + window[3] + 1.0f) * y;
}

// Both forms look down negative Z and map the near plane to depth 0 and the far plane to 1, so the
// two distances must differ. The matrices are for row vectors, with the translation in row 3.
void CameraNode::RebuildProjection() {
    std::memset(&projection, 0, sizeof projection);
    // The orthographic view is orthoWidth wide and orthoWidth / aspect high; lens, aperture and
    // window play no part in it.
    if (projectionType == 1) {
        projection.m[0][0] = 2.0f / orthoWidth;
        projection.m[1][1] = 2.0f * aspect / orthoWidth;
        projection.m[2][2] = 1.0f / (nearPlane - farPlane);
        projection.m[3][2] = nearPlane / (nearPlane - farPlane);
        projection.m[3][3] = 1.0f;
        return;
    }
    float l, r, b, t;
    Extents(&l, &r, &b, &t);
    projection.m[0][0] = 2.0f * nearPlane / (r - l);
    projection.m[1][1] = 2.0f * nearPlane / (t - b);
    projection.m[2][0] = (r + l) / (r - l);
    projection.m[2][1] = (t + b) / (t - b);
    projection.m[2][2] = farPlane / (nearPlane - farPlane);
    projection.m[2][3] = -1.0f;
    projection.m[3][2] = nearPlane * farPlane / (nearPlane - farPlane);
}

namespace {

// Only the normal is scaled to unit length; w is stored as given, so callers pass a w that already
// fits the unit normal.
void SetPlane(float* out, float x, float y, float z, float w) {
    Vec3 n{x, y, z};
    Vec3Normalize(&n);
    out[0] = n.x;
    out[1] = n.y;
    out[2] = n.z;
    out[3] = w;
}

}  // namespace

// Planes in camera space, in the order near, far, top, bottom, left, right. Normals point into the
// view, and a point is inside when its dot product with each normal is at least w. With near 1, a
// point at z = -5 gives 5 >= 1 for the first plane. The side planes pass through the eye, hence
// their w of 0.
void CameraNode::RebuildPlanes() {
    float l, r, b, t;
    Extents(&l, &r, &b, &t);
    SetPlane(planes_[0], 0, 0, -1, nearPlane);
    SetPlane(planes_[1], 0, 0, 1, -farPlane);
    SetPlane(planes_[2], 0, -nearPlane, -t, 0);
    SetPlane(planes_[3], 0, nearPlane, b, 0);
    SetPlane(planes_[4], nearPlane, 0, l, 0);
    SetPlane(planes_[5], -nearPlane, 0, -r, 0);
}

void CameraNode::SetProjectionType(int type) {
    projectionType = type;
    RebuildProjection();
}

void CameraNode::SetAspect(float a) {
    aspect = a;
    RebuildProjection();
    RebuildPlanes();
}

// Keeps the aperture and derives the horizontal angle: aperture 1 and lens 25.4 give 2 *
// atan(0.5), about 53.13 degrees.
void CameraNode::SetLens(float mm) {
    lens = mm;
    fieldOfView = static_cast<float>(std::atan((aperture / (lens * 0.03937008)) * 0.5) * 114.59165);
    RebuildProjection();
    RebuildPlanes();
}

void CameraNode::SetAperture(float inches) {
    aperture = inches;
    fieldOfView = static_cast<float>(std::atan((aperture / (lens * 0.03937008)) * 0.5) * 114.59165);
    RebuildProjection();
    RebuildPlanes();
}

void CameraNode::SetFieldOfView(float degrees) {
    fieldOfView = degrees;
    lens = static_cast<float>(aperture * 12.7 / std::tan(degrees * 0.00872664));
    RebuildProjection();
    RebuildPlanes();
}

void CameraNode::SetNearPlane(float d) {
    nearPlane = d;
    RebuildProjection();
    RebuildPlanes();
}

void CameraNode::SetFarPlane(float d) {
    farPlane = d;
    RebuildProjection();
    RebuildPlanes();
}

void CameraNode::SetWindow(float left, float bottom, float width, float height) {
    window[0] = left;
    window[1] = bottom;
    window[2] = width;
    window[3] = height;
    RebuildProjection();
    RebuildPlanes();
}

void CameraNode::GetWindow(float* left, float* bottom, float* width, float* height) const {
    if (left != nullptr) *left = window[0];
    if (bottom != nullptr) *bottom = window[1];
    if (width != nullptr) *width = window[2];
    if (height != nullptr) *height = window[3];
}

// Writes 24 floats, four per plane. Space 2 means world space; other values give the camera space
// planes unchanged.
void CameraNode::GetFrustumPlanes(float* out, int space) {
    if (out == nullptr) return;
    if (space != 2) {
        std::memcpy(out, planes_, sizeof planes_);
        return;
    }
    float l, r, b, t;
    Extents(&l, &r, &b, &t);
    const float n = nearPlane;
    // A point on each plane: the centres of the near and far planes and
    // the middle of the matching edge of the near rectangle.
    const float points[6][3] = {{0, 0, -n}, {0, 0, -farPlane}, {0, t, -n},
                                {0, b, -n}, {l, 0, -n},        {r, 0, -n}};
    Matrix44 w;
    std::memcpy(&w, GetWorldMatrix(), sizeof w);
    for (int i = 0; i < 6; ++i) {
        const float* p = points[i];
        // Transforming a point on the plane and the point one normal further on, then subtracting,
        // cancels the translation and leaves the turned normal. Any scale in the world matrix
        // stays in the normal, and w is computed from that same normal. For an unrotated camera at
        // z = 10 with near 1, the near plane becomes normal (0, 0, -1) with w = -9.
        const float q[3] = {p[0] + planes_[i][0], p[1] + planes_[i][1], p[2] + planes_[i][2]};
        Vec3 wp = TransformPoint(w, p);
        Vec3 wq = TransformPoint(w, q);
        Vec3 normal{wq.x - wp.x, wq.y - wp.y, wq.z - wp.z};
        out[i * 4] = normal.x;
        out[i * 4 + 1] = normal.y;
        out[i * 4 + 2] = normal.z;
        out[i * 4 + 3] = normal.x * wp.x + normal.y * wp.y + normal.z * wp.z;
    }
}

uint32_t CameraNode::Clone() {
    uint32_t handle = CreateSibling(kNodeCamera);
    auto* copy = static_cast<CameraNode*>(LookupSceneNode(handle));
    if (copy == nullptr) return 0;
    copy->CopyContent(*this);
    copy->projectionType = projectionType;
    copy->aspect = aspect;
    copy->lens = lens;
    copy->aperture = aperture;
    copy->fieldOfView = fieldOfView;
    copy->nearPlane = nearPlane;
    copy->farPlane = farPlane;
    copy->orthoWidth = orthoWidth;
    // The fields above are written directly; this call then rebuilds projection and planes once
    // from the full set, so it has to come last.
    copy->SetWindow(window[0], window[1], window[2], window[3]);
    return handle;
}

// ---------------------------------------------------------------- light

LightNode::LightNode(SceneGraph* scene) : SceneNode(scene) {
    kind = kNodeLight;
}

LightNode::~LightNode() {
    // During scene teardown the walk is skipped, because the groups are then being emptied and
    // their nodes deleted.
    if (scene != nullptr && !scene->Destroying()) {
        scene->ForEachNode([this](SceneNode* n) { RemoveLightFromNode(n, this); });
    }
}

void RemoveLightFromNode(SceneNode* node, LightNode* light) {
    if (node == nullptr || light == nullptr || light->global) return;
    auto& list = node->lights;
    list.erase(std::remove(list.begin(), list.end(), light), list.end());
}

// Scope 1 takes the light out of the scene's list; other values make it global. The flag and the
// list change together, and repeating a call adds no second entry.
void LightNode::SetScope(int scope) {
    ObjectList& list = scene->Lights();
    if (scope == 1) {
        global = 0;
        if (ObjectListEntry* e = list.Find(this)) {
            list.Unlink(e);
            delete e;
        }
    } else {
        global = 1;
        if (list.Find(this) == nullptr) list.PushBack(new ObjectListEntry(this));
    }
}

void LightNode::SetColor(float r, float g, float b) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
}

void LightNode::GetColor(float* r, float* g, float* b) const {
    if (r != nullptr) *r = color[0];
    if (g != nullptr) *g = color[1];
    if (b != nullptr) *b = color[2];
}

void LightNode::SetCone(float inner, float outer, float fall) {
    innerCone = inner;
    outerCone = outer;
    falloff = fall;
}

void LightNode::GetCone(float* inner, float* outer, float* fall) const {
    if (inner != nullptr) *inner = innerCone;
    if (outer != nullptr) *outer = outerCone;
    if (fall != nullptr) *fall = falloff;
}

uint32_t LightNode::Clone() {
    uint32_t handle = CreateSibling(kNodeLight);
    auto* copy = static_cast<LightNode*>(LookupSceneNode(handle));
    if (copy == nullptr) return 0;
    copy->CopyContent(*this);
    copy->lightType = lightType;
    // Goes through SetScope so that the scene's light list matches the copied flag.
    copy->SetScope(global ? 2 : 1);
    copy->SetColor(color[0], color[1], color[2]);
    copy->intensity = intensity;
    copy->range = range;
    copy->SetCone(innerCone, outerCone, falloff);
    return handle;
}

// ---------------------------------------------------------------- model

ModelNode::ModelNode(SceneGraph* scene) : SceneNode(scene) {
    kind = kNodeModel;
}

// Stores the search depth and computes a table for each mesh that has faces; parts without a mesh
// or faces are passed over.
void ModelNode::BuildAdjacency(int depth) {
    searchDepth = depth;
    for (NodePart* p = FirstPart(); p != nullptr; p = p->next) {
        MeshData* m = p->Mesh();
        if (m == nullptr || m->faceCount == 0) continue;
        m->adjacency = BuildFaceAdjacency(m->faces);
    }
}

// The data holds 24 bytes per face, two 32-bit little-endian values for each of three edges, with
// the parts following one another in list order. The size must match exactly: parts of 2 and 10
// faces need 288 bytes. On a refusal the old tables stay untouched.
int ModelNode::LoadAdjacencyBytes(const uint8_t* data, size_t size) {
    size_t needed = 0;
    for (NodePart* p = FirstPart(); p != nullptr; p = p->next) {
        if (MeshData* m = p->Mesh()) needed += static_cast<size_t>(m->faceCount) * 24;
    }
    if (size != needed || (size > 0 && data == nullptr)) return 0;
    auto readI32 = [data](size_t at) {
        return static_cast<int32_t>(
            static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
            static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24);
    };
    // Check everything before replacing anything.
    size_t at = 0;
    for (NodePart* p = FirstPart(); p != nullptr; p = p->next) {
        MeshData* m = p->Mesh();
        if (m == nullptr) continue;
        const int edges = m->faceCount * 3;
        for (int e = 0; e < edges; ++e, at += 8) {
            const int32_t partner = readI32(at + 4);
            // The second value of an edge is -1 or an edge index within the same mesh, so a mesh
            // of 2 faces accepts -1 to 5.
            if (partner < -1 || partner >= edges) return 0;
        }
    }
    at = 0;
    for (NodePart* p = FirstPart(); p != nullptr; p = p->next) {
        MeshData* m = p->Mesh();
        if (m == nullptr) continue;
        // Six values per face use up the same 24 bytes as the check above, which keeps the offset
        // in step across parts.
        m->adjacency.resize(static_cast<size_t>(m->faceCount) * 6);
        for (int32_t& v : m->adjacency) {
            v = readI32(at);
            at += 4;
        }
    }
    return 1;
}

// A null name or a file that cannot be read returns 0 and leaves the tables alone. The search
// depth is not changed here.
int ModelNode::LoadAdjacency(const char* fileName) {
    if (fileName == nullptr) return 0;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(plat::ResolvePath(fileName), &bytes)) return 0;
    return LoadAdjacencyBytes(bytes.data(), bytes.size());
}

// A ground already listed still returns 1 but is not added again; 0 means the handle is stale.
int ModelNode::AddAdjacentGround(uint32_t handle) {
    SceneNode* n = LookupSceneNode(handle);
    if (n == nullptr) return 0;
    if (std::find(adjacentGrounds.begin(), adjacentGrounds.end(), n) == adjacentGrounds.end())
        adjacentGrounds.push_back(n);
    return 1;
}

uint32_t ModelNode::Clone() {
    uint32_t handle = CreateSibling(kNodeModel);
    auto* copy = static_cast<ModelNode*>(LookupSceneNode(handle));
    if (copy == nullptr) return 0;
    copy->searchDepth = searchDepth;
    copy->CopyContent(*this);
    copy->stepHeight = stepHeight;
    // Copies the list, not the nodes: both models refer to the same grounds, but later additions
    // to one do not show in the other.
    copy->adjacentGrounds = adjacentGrounds;
    return handle;
}
