/*
 * Casts shadows onto the ground round the player: casters near the player are rendered from an
 * offset camera into a texture, and that texture darkens a copy of the ground faces the player
 * stands on and beside. Setup creates the nodes, view, material and projector that the other steps
 * share. Each update then runs in a fixed order: UpdateReceiver rebuilds the ground copy when the
 * player's face changes, RenderCasters places the camera, has the projector aim it and draws the
 * texture, and ProjectReceiver writes texture coordinates with the matrix the projector just
 * computed. Swapping the last two steps would map the texture with the previous camera.
 */
#include "game/stage/shadows.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/engine_facade.h"
#include "game/stage/scene.h"
#include "platform/sys.h"
#include "scene/scene_facade.h"
#include "scene/scene_node.h"

namespace {

// Receiver vertex layout: floats 0..2 are the world position and 6..7 the texture coordinates;
// 3..5 stay zero.
constexpr int kFloatsPerVertex = 8;
// The receiver mesh alternates between the places after these two part labels, so a new one can be
// added before the old one is deleted.
constexpr int kFirstLabel = 1, kSecondLabel = 2;

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
bool Normalise(float* v) {
    const float l = std::sqrt(Dot(v, v));
    // Written as a negated test so that a NaN length fails as well. On failure the vector is left
    // undivided, and callers must not use it as a direction.
    if (!(l > 1e-6f)) return false;
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
    return true;
}

// The vertices of the mesh after label `label` of `node`; false when there is none.
bool MeshAfterLabel(SceneNode* node, int label, float** vertices, int* count, int* stride) {
    // Changes the node's selected part as a side effect. The pointer handed back is the mesh's own
    // vertex storage, which ProjectReceiver writes to, and the stride counts floats.
    if (node == nullptr || !node->SelectPart(label, 1)) return false;
    const void* v = node->GetMeshPartInfo(0);
    const void* n = node->GetMeshPartInfo(1);
    const void* s = node->GetMeshPartInfo(5);
    if (v == nullptr || n == nullptr || s == nullptr) return false;
    *vertices = static_cast<float*>(const_cast<void*>(v));
    *count = *static_cast<const int32_t*>(n);
    *stride = *static_cast<const int32_t*>(s);
    return true;
}

}  // namespace

// Side of the square shadow texture: 256 for settings up to 1, including negative ones, 512 for 2
// and 1024 for anything higher.
int ShadowTextureSize(int setting) {
    if (setting <= 1) return 256;
    if (setting == 2) return 512;
    return 1024;
}

// ------------------------------------------------------------ projector

void ShadowProjector::Init(uint32_t group, uint32_t cam, uint32_t player, uint32_t display, int mat) {
    casterGroup = group;
    camera = cam;
    playerNode = player;
    displayNode = display;
    material = mat;
    float centre[3] = {0, 0, 0}, box[6], r = 0.0f;
    // Bounds that are missing or not finite leave centreOffset as it was, since a NaN here would
    // spread through the aim point into the whole matrix.
    if (SceneNodeHandle(player).GetBounds(box, centre, &r) && std::isfinite(centre[0]) &&
        std::isfinite(centre[1]) && std::isfinite(centre[2])) {
        std::memcpy(centreOffset, centre, sizeof centreOffset);
    }
    radius = 200.0f;
    SceneNodeHandle(display).ReplacePartMaterial(-2, material);
}

// Aims the camera at the player and derives the lens and matrix from the distance. The camera's
// position must already be set, as RenderCasters does. The early returns, for a camera on the
// target or no usable right axis, keep the previous viewProjection.
void ShadowProjector::Update() {
    SceneNodeHandle player(playerNode), cam(camera);
    player.GetWorldPose(playerPosition, playerFront, playerUp);
    cam.GetWorldPose(cameraPosition, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) target[i] = playerPosition[i] + centreOffset[i];
    float forward[3] = {target[0] - cameraPosition[0], target[1] - cameraPosition[1],
                        target[2] - cameraPosition[2]};
    distance = std::sqrt(Dot(forward, forward));
    if (!Normalise(forward)) return;
    // Right and up from the player's up axis; a camera straight above uses
    // the player's facing instead.
    float right[3], up[3];
    Cross(forward, playerUp, right);
    if (!Normalise(right)) {
        Cross(forward, playerFront, right);
        if (!Normalise(right)) return;
    }
    // Needs no normalising: right and forward are already unit length and perpendicular.
    Cross(right, forward, up);
    std::memcpy(cameraForward, forward, sizeof cameraForward);
    std::memcpy(cameraUp, up, sizeof cameraUp);
    float f[3] = {forward[0], forward[1], forward[2]}, u[3] = {up[0], up[1], up[2]};
    cam.SetWorldPose(nullptr, f, u);

    // The depth range just encloses a sphere of the given radius round the target. With distance
    // 574 and radius 200 it runs from 374 to 774; closer than 201 the near plane is held at 1,
    // because the perspective terms need it above zero.
    nearPlane = distance - radius;
    farPlane = distance + radius;
    if (nearPlane < 1.0f) nearPlane = 1.0f;
    // The angle that spans the radius on both sides of the target, in degrees: 200 at distance 574
    // gives about 38.4.
    fieldOfView = 2.0f * std::atan(radius / distance) * 57.29578f;
    cam.SetFieldOfView(fieldOfView);
    cam.SetFarPlane(farPlane);
    cam.SetNearPlane(nearPlane);
    cam.SetAspect(1.0f);

    // View rows: right, up, forward, then the position in that frame.
    for (int i = 0; i < 3; ++i) {
        view[0][i] = right[i];
        view[1][i] = up[i];
        view[2][i] = forward[i];
    }
    // Matrices here multiply column vectors, so the translation sits in the fourth column.
    view[0][3] = -Dot(right, cameraPosition);
    view[1][3] = -Dot(up, cameraPosition);
    view[2][3] = -Dot(forward, cameraPosition);
    view[3][0] = view[3][1] = view[3][2] = 0.0f;
    view[3][3] = 1.0f;
    std::memset(projection, 0, sizeof projection);
    // Parallel projection: w stays 1, and an offset of one radius from the axis lands on the edge
    // of the texture at any depth.
    if (orthographic) {
        projection[0][0] = projection[1][1] = 1.0f / radius;
        projection[2][2] = 1.0f / (farPlane - nearPlane);
        projection[2][3] = -nearPlane / (farPlane - nearPlane);
        projection[3][3] = 1.0f;
    } else {
        // Equals one over the tangent of half the field of view, so this matrix matches the lens
        // given to the camera above. The two must change together, or the shadow slides away from
        // its caster. At distance 574 and radius 200 it is 2.87.
        const float s = distance / radius;
        projection[0][0] = projection[1][1] = s;
        projection[2][2] = farPlane / (farPlane - nearPlane);
        projection[2][3] = -nearPlane * farPlane / (farPlane - nearPlane);
        // Puts the depth along the view axis into w, which ProjectReceiver divides by.
        projection[3][2] = 1.0f;
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += projection[r][k] * view[k][c];
            viewProjection[r][c] = s;
        }
    }
}

// -------------------------------------------------------------- casters

ShadowCasters::~ShadowCasters() {
    Release();
}

void ShadowCasters::Setup(uint32_t rootHandle, const Scene* sceneIn, uint32_t ground, uint32_t player,
                          int setting) {
    // A second call does nothing until Release has run. The scene pointer is kept, not copied, so
    // the scene must outlive its use here.
    if (ready || sceneIn == nullptr) return;
    root = rootHandle;
    scene = sceneIn;
    sceneGraph = sceneIn->graphHandle;
    groundNode = ground;
    playerNode = player;
    textureSize = ShadowTextureSize(setting);
    EngineRootHandle r;
    r.Set(root);
    SceneGraphHandle graph(sceneGraph);
    graph.SelectGroup(0);
    cameraNode = graph.CreateCamera(0);
    viewHandle = r.CreateView(0, 0, textureSize, textureSize);
    casterGroup = graph.CreateGroupNode(0);
    std::memset(casters, 0, sizeof casters);
    casterCount = 0;
    graph.SelectGroup(1);
    displayNode = graph.CreateGroupNode(0);
    SceneNodeHandle display(displayNode);
    display.AddPartLabel(kFirstLabel);
    display.AddPartLabel(kSecondLabel);
    display.SelectPart(kFirstLabel, 0);
    display.SetRenderOption(10, 1);
    display.SetRenderOption(9, 2);
    display.SetAlpha(0.5f);
    // Source zero, destination times the inverse source colour: the texture
    // takes light away from what the ground drew.
    display.SetRenderOption(11, 1);
    display.SetRenderOption(12, 4);
    display.SetRenderOption(5, 0);
    const float ambient[3] = {0.3f, 0.3f, 0.3f}, diffuse[3] = {0.7f, 0.7f, 0.7f},
                specular[3] = {0.2f, 0.2f, 0.2f}, emissive[3] = {0.1f, 0.1f, 0.1f};
    material = r.CreateRenderTargetMaterial("shadow", textureSize, textureSize, ambient, diffuse, specular,
                                            20.0f, emissive);
    delete projector;
    projector = new ShadowProjector;
    projector->Init(casterGroup, cameraNode, playerNode, displayNode, material);
    fillFirst = 1;
    // No face matches -1, so the first UpdateReceiver on the ground always builds a mesh.
    lastFace = -1;
    // Compared with a squared distance in RenderCasters, so casters count within about 141 units
    // of the player.
    casterRange = 20000.0f;
    cameraOffset[0] = 200.0f;
    cameraOffset[1] = 200.0f;
    cameraOffset[2] = 500.0f;
    ready = 1;
}

void ShadowCasters::Release() {
    // Makes a repeated call, or the destructor after an explicit Release, do nothing. The handles
    // are cleared below so that Setup can run again.
    if (!ready) return;
    EngineRootHandle r;
    r.Set(root);
    SceneGraphHandle graph(sceneGraph);
    if (viewHandle != 0) r.DestroyView(viewHandle);
    if (cameraNode != 0) graph.DestroyNode(cameraNode);
    if (displayNode != 0) graph.DestroyNode(displayNode);
    if (casterGroup != 0) graph.DestroyNode(casterGroup);
    if (material >= 0) r.ReleaseMaterial(material);
    delete projector;
    projector = nullptr;
    viewHandle = cameraNode = displayNode = casterGroup = 0;
    material = -1;
    ready = 0;
}

void ShadowCasters::Add(uint32_t node) {
    if (node == 0) return;
    // The whole table is searched for a duplicate before a free slot is taken. When the table is
    // full the node is ignored.
    for (int i = 0; i < kMaxCasters; ++i) {
        if (casters[i] == node) return;
    }
    for (int i = 0; i < kMaxCasters; ++i) {
        if (casters[i] == 0) {
            casters[i] = node;
            ++casterCount;
            return;
        }
    }
}

void ShadowCasters::Remove(uint32_t node) {
    if (node == 0 || casterCount <= 0) return;
    for (int i = 0; i < casterCount && i < kMaxCasters; ++i) {
        if (casters[i] != node) continue;
        const int last = casterCount - 1;
        // The last entry fills the gap, which keeps the used slots packed at the front as the
        // loops up to casterCount require. Removing A from A, B, C leaves C, B; order is not kept.
        casters[i] = casters[last];
        casters[last] = 0;
        --casterCount;
        return;
    }
}

void ShadowCasters::Show(int on) {
    // Affects the receiver alone; Update goes on rendering the casters while it is hidden.
    SceneNodeHandle(displayNode).SetVisible(on ? 1 : 0);
}

// Returns 1 when a receiver for the player's current face is in place, and 0 when the player is
// not on this ground or the data for the face is missing.
int ShadowCasters::UpdateReceiver() {
    SceneNode* player = LookupSceneNode(playerNode);
    SceneNode* display = LookupSceneNode(displayNode);
    if (player == nullptr || display == nullptr || scene == nullptr) return 0;
    const int face =
        player->groundNode != nullptr && player->groundNode->Handle() == groundNode ? player->groundFace : -1;
    if (face < 0) return 0;
    if (face == lastFace) return 1;
    const GroundAdjacency* adjacency = scene->FindAdjacency(groundNode);
    SceneNode* ground = LookupSceneNode(groundNode);
    const MeshData* mesh = player->groundPart != nullptr ? player->groundPart->Mesh() : nullptr;
    if (adjacency == nullptr || ground == nullptr || mesh == nullptr || mesh->current == nullptr ||
        face >= mesh->faceCount || static_cast<size_t>(face) >= adjacency->rows.size())
        return 0;
    // Recorded only after the checks pass, so a face that failed them is tried again on the next
    // call.
    lastFace = face;

    // The ground's vertices in world space, position only.
    const float* m = ground->GetWorldMatrix();
    // The whole vertex array is copied, though few faces are used, so that the copied faces can
    // keep their vertex numbers. Positions go to world space because viewProjection expects it.
    std::vector<float> vertices(static_cast<size_t>(mesh->vertexCount) * kFloatsPerVertex, 0.0f);
    for (int v = 0; v < mesh->vertexCount; ++v) {
        const float* p = mesh->current + static_cast<size_t>(v) * mesh->floatsPerVertex;
        float* out = &vertices[static_cast<size_t>(v) * kFloatsPerVertex];
        for (int i = 0; i < 3; ++i) out[i] = p[0] * m[i] + p[1] * m[4 + i] + p[2] * m[8 + i] + m[12 + i];
    }
    std::vector<MeshFace> faces;
    for (int32_t f : adjacency->rows[static_cast<size_t>(face)]) {
        if (f >= 0 && f < mesh->faceCount) faces.push_back(mesh->faces[static_cast<size_t>(f)]);
    }
    // The row's faces are joined by the one underfoot, so even an empty row gives a receiver.
    faces.push_back(mesh->faces[static_cast<size_t>(face)]);
    for (MeshFace& f : faces) {
        f.material = material;
        f.twoSided = 0;
    }

    const int fill = fillFirst ? kFirstLabel : kSecondLabel, other = fillFirst ? kSecondLabel : kFirstLabel;
    display->SelectPart(fill, 0);
    display->AddMeshPart(vertices.data(), mesh->vertexCount, 1, faces.data(), static_cast<int>(faces.size()),
                         0, kVertexPlain, 0);
    // The old receiver goes only now, so a frame never shows none.
    if (display->SelectPart(other, 1) && display->GetMeshPartInfo(1) != nullptr) display->DeletePart();
    // The next build fills the other label. ProjectReceiver finds the current mesh through
    // shownLabel.
    fillFirst = !fillFirst;
    shownLabel = fill;
    return 1;
}

void ShadowCasters::Update(float /*dt*/) {
    if (projector == nullptr || !UpdateReceiver()) return;
    if (RenderCasters()) ProjectReceiver();
}

// Unlike Update, renders the texture even when no receiver could be placed.
void ShadowCasters::WarmUp() {
    if (projector == nullptr) return;
    const bool placed = UpdateReceiver() != 0;
    if (RenderCasters() && placed) ProjectReceiver();
}

// Callers must have checked that the projector exists. An empty caster list is still rendered and
// still returns true.
bool ShadowCasters::RenderCasters() {
    float p[3] = {0, 0, 0};
    SceneNodeHandle player(playerNode);
    if (!player.GetWorldPose(p, nullptr, nullptr)) return false;
    const float cam[3] = {p[0] + cameraOffset[0], p[1] + cameraOffset[1], p[2] + cameraOffset[2]};
    SceneNodeHandle(cameraNode).SetWorldPose(cam, nullptr, nullptr);
    // Casters count from the player: measured from the camera, which stands
    // about 574 away, nothing would ever be near enough.
    uint32_t list[kMaxCasters];
    int count = 0;
    for (int i = 0; i < casterCount && i < kMaxCasters; ++i) {
        float q[3];
        if (casters[i] == 0 || !SceneNodeHandle(casters[i]).GetWorldPose(q, nullptr, nullptr)) continue;
        const float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        if (Dot(d, d) < casterRange) list[count++] = casters[i];
    }
    lastRendered = count;
    // Must come after the camera is moved, since it reads that position back, and before the
    // render, which uses the lens it sets.
    projector->Update();
    RenderViewHandle v;
    v.Set(viewHandle);
    v.RenderToTexture(cameraNode, material, reinterpret_cast<uintptr_t>(list), count, 1);
    return true;
}

// Runs on every update, even when the face is unchanged, because the camera follows the player and
// the coordinates move with it.
void ShadowCasters::ProjectReceiver() {
    SceneNode* display = LookupSceneNode(displayNode);
    float* vertices = nullptr;
    int count = 0, stride = 0;
    if (projector == nullptr || !MeshAfterLabel(display, shownLabel, &vertices, &count, &stride) ||
        stride < 8)
        return;
    const auto& vp = projector->viewProjection;
    for (int v = 0; v < count; ++v) {
        float* p = vertices + static_cast<size_t>(v) * stride;
        float c[4];
        for (int r = 0; r < 4; ++r) c[r] = vp[r][0] * p[0] + vp[r][1] * p[1] + vp[r][2] * p[2] + vp[r][3];
        // A vertex in the camera's own plane has no projection; it keeps its old coordinates
        // instead of dividing by almost zero.
        if (std::fabs(c[3]) < 1e-6f) continue;
        // Clip space -1..1 to texture space 0..1, rows downwards.
        p[6] = 0.5f + 0.5f * c[0] / c[3];
        p[7] = 0.5f - 0.5f * c[1] / c[3];
    }
    // The vertices were edited in place, so the node has to be marked as changed.
    display->geometryChanged = 1;
}
