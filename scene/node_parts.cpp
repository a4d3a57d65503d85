// The geometry part list of a node: adding, selecting, changing and removing
// parts, the release of shared part data, bounds, vertex normals, vertex
// animation and level of detail.
#include "scene/node_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "scene/render_geometry.h"
#include "scene/scene_environment.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace {

SceneEnvironment* EnvOf(const SceneGraph* scene) {
    return scene != nullptr ? scene->Environment() : nullptr;
}

// Adds one material reference per face, because ReleasePartData gives back one per face. The faces
// are tallied first so that each material costs a single call: faces using 2, 2, 5 and -1 give
// AddMaterialRefs(2, 2) and AddMaterialRefs(5, 1). Negative indices are skipped here and on
// release.
void AddFaceRefs(SceneEnvironment* env, const std::vector<MeshFace>& faces) {
    if (env == nullptr) return;
    std::map<int, int> uses;
    for (const MeshFace& f : faces) {
        if (f.material >= 0) ++uses[f.material];
    }
    for (auto [m, n] : uses) env->AddMaterialRefs(m, n);
}

// Weight of a part in the node centre that MergeBounds computes. A level-of-detail mesh counts its
// full vertices whatever level is in use, and a sprite counts as 1.
int VertexCountOf(const NodePart* p) {
    if (const MeshData* m = p->Mesh()) return m->vertexCount;
    if (const LodMesh* l = p->Lod()) return l->fullVertexCount;
    if (const PointListData* pl = p->PointList()) return pl->count;
    return 1;
}

}  // namespace

int AddTextureCoordSets(NodePart* part, const float* coords, const int* sizes, int count) {
    if (part == nullptr || coords == nullptr || sizes == nullptr || count < 1) return 0;
    MeshData* mesh = part->Mesh();
    if (mesh == nullptr) return 1;
    count = std::min(count, kMaxExtraCoordSets);
    // Floats per vertex over all sets. The sizes are checked before the mesh is touched, so a bad
    // size leaves the old sets in place.
    int total = 0;
    for (int i = 0; i < count; ++i) {
        if (sizes[i] < 1 || sizes[i] > 4) return 0;
        total += sizes[i];
    }
    mesh->extraSetCount = count;
    // Slots past count are zeroed so that no size from an earlier call remains.
    for (int i = 0; i < kMaxExtraCoordSets; ++i) mesh->extraSetSize[i] = i < count ? sizes[i] : 0;
    // Sizes 2 and 3 on a mesh of 10 vertices give a total of 5, so 50 floats are read; the caller
    // must supply that many.
    mesh->extraCoords.assign(coords, coords + static_cast<size_t>(mesh->vertexCount) * total);
    return 1;
}

int StepPartFrame(NodePart* part, int step, int mode) {
    MeshData* mesh = part != nullptr ? part->Mesh() : nullptr;
    if (mesh == nullptr || mesh->frameCount < 1) return 0;
    int frame = part->currentFrame + step;
    int result = 1;
    const int frames = mesh->frameCount;
    if (mode == 2) {
        frame %= frames;
        // In C++ the remainder keeps the sign of the dividend, so stepping back needs this shift.
        // With 4 frames, frame 0 and step -1 give -1 and then 3, while frame 3 and step 2 give 5
        // and then 1.
        if (frame < 0) frame += frames;
    } else if (mode == 1) {
        if (frame < 0) {
            frame = 0;
            // Zero tells the caller that an end was hit; the clamped frame is still stored below.
            result = 0;
        } else if (frame > frames - 1) {
            frame = frames - 1;
            result = 0;
        }
    } else {
        return 0;
    }
    part->currentFrame = frame;
    // Keeps current in step with currentFrame, since SetMeshVertices, ComputeVertexNormals and
    // MergeBounds reach the vertices through this pointer.
    mesh->current = mesh->Frame(frame);
    part->flags = kPartPositions | kPartTexCoords | kPartColours;
    return result;
}

// The part takes over the reference its creator holds on data: refCount is not raised here, and
// ReleasePartData later drops one. The part is in no list until AppendPart links it.
NodePart* SceneNode::NewPart(int partKind, PartData* data) {
    auto* p = new NodePart;
    p->kind = partKind;
    p->data = data;
    return p;
}

// Inserts after the selected part, or at the tail when nothing is selected, and then selects the
// new part. Successive calls therefore keep their order, and selecting a part first lets new ones
// go into the middle of the list. A null part just returns the present count.
int SceneNode::AppendPart(NodePart* part) {
    if (part == nullptr) return partCount;
    NodePart* after = currentPart != nullptr ? currentPart : lastPart;
    part->previous = after;
    part->next = after != nullptr ? after->next : nullptr;
    if (after != nullptr)
        after->next = part;
    else
        firstPart = part;
    if (part->next != nullptr)
        part->next->previous = part;
    else
        lastPart = part;
    currentPart = part;
    return ++partCount;
}

// Moves the selection that AppendPart, DeletePart and the material methods work on. An id of -2
// starts at the first part, -1 at the last, and other values at the first label with that id. Then
// steps walks forward, so id 7 with steps 1 selects the part right after label 7; a negative steps
// moves nowhere. If the label is missing or the list ends too soon, the last part is selected and
// the result is 0.
int SceneNode::SelectPart(int id, int steps) {
    if (firstPart == nullptr) return 0;
    NodePart* p = nullptr;
    if (id == -2) {
        p = firstPart;
    } else if (id == -1) {
        p = lastPart;
    } else {
        for (NodePart* q = firstPart; q != nullptr; q = q->next) {
            if (q->kind == kPartLabel && q->data != nullptr && q->Label()->id == id) {
                p = q;
                break;
            }
        }
        if (p == nullptr) {
            currentPart = lastPart;
            return 0;
        }
    }
    for (int i = 0; i < steps; ++i) {
        p = p->next;
        if (p == nullptr) {
            currentPart = lastPart;
            return 0;
        }
    }
    currentPart = p;
    return 1;
}

// Drops the part's hold on its data, which other parts may share: materials are given back and the
// data deleted only when the last reference goes. The part's kind must still match the data,
// because it picks the cast. The part itself is left for the caller to delete.
void SceneNode::ReleasePartData(NodePart* part) {
    PartData* data = part->data;
    part->data = nullptr;
    if (data == nullptr || --data->refCount > 0) return;
    SceneEnvironment* env = EnvOf(scene);
    if (env != nullptr) {
        auto releaseFaces = [env](const std::vector<MeshFace>& faces) {
            // One release per face, the mirror of AddFaceRefs.
            for (const MeshFace& f : faces) {
                if (f.material >= 0) env->ReleaseMaterial(f.material);
            }
        };
        if (part->kind == kPartMesh)
            releaseFaces(static_cast<MeshData*>(data)->faces);
        else if (part->kind == kPartLodMesh)
            releaseFaces(static_cast<LodMesh*>(data)->fullFaces);
        else if (part->kind == kPartSprite && static_cast<SpriteData*>(data)->material >= 0)
            env->ReleaseMaterial(static_cast<SpriteData*>(data)->material);
        else if (part->kind == kPartPointList && static_cast<PointListData*>(data)->material >= 0)
            env->ReleaseMaterial(static_cast<PointListData*>(data)->material);
    }
    delete data;
}

void SceneNode::DeletePart() {
    NodePart* p = currentPart;
    if (p == nullptr) return;
    if (p->previous != nullptr)
        p->previous->next = p->next;
    else
        firstPart = p->next;
    if (p->next != nullptr)
        p->next->previous = p->previous;
    else
        lastPart = p->previous;
    // The selection moves to the following part, or to the one before when the tail was removed,
    // and becomes null when the list is empty.
    currentPart = p->next != nullptr ? p->next : p->previous;
    const RenderGeometryOps* ops = GeometryOps();
    // Has to run before p is deleted, because the call is handed the part pointer.
    if (renderGeometry != 0 && ops != nullptr && ops->removePartBatches != nullptr)
        ops->removePartBatches(renderGeometry, p);
    ReleasePartData(p);
    delete p;
    --partCount;
    geometryChanged = 1;
    UpdateBounds(1);
}

void SceneNode::ClearParts() {
    NodePart* p = firstPart;
    while (p != nullptr) {
        // Read before the delete, since p can't be used afterwards.
        NodePart* next = p->next;
        ReleasePartData(p);
        delete p;
        p = next;
    }
    partCount = 0;
    firstPart = lastPart = currentPart = nullptr;
    geometryChanged = 1;
}

// Turns the five low bits of arg into part flags on top of the node's ModeFlags. The result
// replaces the flags of the parts concerned instead of being added to them. With none of the five
// bits set, nothing changes.
void SceneNode::SetPartFlags(uint32_t arg) {
    uint32_t value = ModeFlags();
    if (arg & 0x1) value |= kPartRebuild;
    if (arg & 0x2) value |= kPartPositions;
    if (arg & 0x4) value |= kPartNormals;
    if (arg & 0x8) value |= kPartTexCoords;
    if (arg & 0x10) value |= kPartColours;
    if ((arg & 0x1F) == 0) return;
    if (arg & kPartRebuild) {
        for (NodePart* p = firstPart; p != nullptr; p = p->next) p->flags = value;
    } else if (currentPart != nullptr) {
        currentPart->flags = value;
    } else {
        return;
    }
    geometryChanged = 1;
    UpdateBounds(1);
}

namespace {

// Lists each material once, in order of first use, and keeps negative indices as entries: faces 3,
// 3, -1 and 5 give 3, -1, 5. A level-of-detail mesh is judged by its full faces, and other kinds
// give an empty list.
std::vector<int> DistinctMaterials(const NodePart* p) {
    std::vector<int> out;
    const std::vector<MeshFace>* faces = nullptr;
    if (const MeshData* m = p->Mesh())
        faces = &m->faces;
    else if (const LodMesh* l = p->Lod())
        faces = &l->fullFaces;
    if (faces == nullptr) return out;
    for (const MeshFace& f : *faces) {
        if (std::find(out.begin(), out.end(), f.material) == out.end()) out.push_back(f.material);
    }
    return out;
}

int SingleMaterial(const NodePart* p) {
    if (const SpriteData* s = p->Sprite()) return s->material;
    if (const PointListData* pl = p->PointList()) return pl->material;
    return -1;
}

}  // namespace

// A null part means the selected one. For meshes the count is also stored in the shared data, so
// this must run again for materialCount to follow a change of faces.
int SceneNode::CountPartMaterials(NodePart* part) {
    NodePart* p = part != nullptr ? part : currentPart;
    if (p == nullptr || p->data == nullptr) return 0;
    // Relies on the order of the kind values: whatever lies from sprite to surface counts as one
    // material.
    if (p->kind >= kPartSprite && p->kind <= kPartSurface) return 1;
    if (p->kind != kPartMesh && p->kind != kPartLodMesh) return 0;
    const int n = static_cast<int>(DistinctMaterials(p).size());
    if (MeshData* m = p->Mesh()) m->materialCount = n;
    if (LodMesh* l = p->Lod()) l->materialCount = n;
    return n;
}

// Returns the number of entries written, so a result equal to capacity may mean that the list was
// cut. Without usable data, or on a label, out[0] is -1 and the result 0.
int SceneNode::GetPartMaterials(int* out, int capacity) {
    NodePart* p = currentPart;
    if (out == nullptr || capacity < 1) return 0;
    if (p == nullptr || p->data == nullptr || p->kind == kPartLabel) {
        out[0] = -1;
        return 0;
    }
    if (p->kind == kPartMesh || p->kind == kPartLodMesh) {
        std::vector<int> list = DistinctMaterials(p);
        const int n = std::min<int>(capacity, static_cast<int>(list.size()));
        std::copy(list.begin(), list.begin() + n, out);
        return n;
    }
    out[0] = SingleMaterial(p);
    return 1;
}

// Works on the selected part. An oldIndex of -2 matches whatever material is there, and the result
// is 1 even when nothing matched.
int SceneNode::ReplacePartMaterial(int oldIndex, int newIndex, int release) {
    NodePart* p = currentPart;
    if (p == nullptr || p->data == nullptr || p->kind == kPartLabel) return 0;
    if (oldIndex == newIndex) return 1;
    SceneEnvironment* env = EnvOf(scene);
    // Moves references one face at a time, in the same measure as AddFaceRefs. With release at 0
    // the old material's count is left alone; without an environment only the index changes.
    auto swap = [&](int32_t& m) {
        if (release && m >= 0 && env != nullptr) env->ReleaseMaterial(m);
        m = newIndex;
        if (newIndex >= 0 && env != nullptr) env->AddMaterialRefs(newIndex, 1);
    };
    if (p->kind == kPartMesh || p->kind == kPartLodMesh) {
        std::vector<MeshFace>& faces = p->Mesh() != nullptr ? p->Mesh()->faces : p->Lod()->fullFaces;
        for (MeshFace& f : faces) {
            if (oldIndex == -2 || f.material == oldIndex) swap(f.material);
        }
        // The faces of the reduced level get the new index without reference calls, because
        // FinishLodPart and ReleasePartData count fullFaces only.
        if (LodMesh* l = p->Lod()) {
            for (MeshFace& f : l->levelFaces) {
                if (oldIndex == -2 || f.material == oldIndex) f.material = newIndex;
            }
        }
    } else if (SpriteData* s = p->Sprite()) {
        if (oldIndex == -2 || s->material == oldIndex) swap(s->material);
    } else if (PointListData* pl = p->PointList()) {
        if (oldIndex == -2 || pl->material == oldIndex) swap(pl->material);
    }
    p->flags |= kPartRebuild;
    geometryChanged = 1;
    return 1;
}

void SceneNode::AddLabelPart(int id) {
    auto* data = new LabelData;
    data->id = id;
    AppendPart(NewPart(kPartLabel, data));
}

// Builds a material for the sprite and returns its index, not the part; the index is -1 when the
// scene has no environment. The new part ends up selected, as AppendPart leaves it.
int SceneNode::AddSpritePart(const float* c, float width, float height, const char* texture, int frames,
                             int option1, int option2, int option3, int option4, int updateBounds) {
    SceneEnvironment* env = EnvOf(scene);
    MaterialDesc desc;
    desc.texture = texture;
    desc.frames = frames;
    for (int i = 0; i < 3; ++i) {
        desc.ambient[i] = 1.0f;
        desc.diffuse[i] = 1.0f;
        desc.specular[i] = 0.0f;
        desc.emissive[i] = 1.0f;
    }
    desc.power = 20.0f;
    desc.keyFlag = option1;
    // Unpacks three bytes from high to low: 0x00FF8040 gives 255, 128 and 64.
    desc.key[0] = static_cast<uint8_t>(option2 >> 16);
    desc.key[1] = static_cast<uint8_t>(option2 >> 8);
    desc.key[2] = static_cast<uint8_t>(option2);
    desc.option1 = option3;
    desc.option2 = option4;
    const int material = env != nullptr ? env->CreateMaterial(desc) : -1;
    // No null check on env is needed, since material stays -1 without one.
    if (material >= 0) env->AddMaterialRefs(material, 1);
    auto* data = new SpriteData;
    if (c != nullptr) std::memcpy(data->centre, c, sizeof data->centre);
    data->width = width;
    data->height = height;
    data->material = material;
    NodePart* part = NewPart(kPartSprite, data);
    // Half the diagonal, so the cube around the centre holds the sprite whichever way it is
    // turned. A width of 6 and a height of 8 give 5.
    const float r = 0.5f * std::sqrt(width * width + height * height);
    part->subBounds.push_back(SubBounds{data->centre[0] - r, data->centre[0] + r, data->centre[1] - r,
                                        data->centre[1] + r, data->centre[2] - r, data->centre[2] + r,
                                        data->centre[0], data->centre[1], data->centre[2]});
    AppendPart(part);
    if (updateBounds) UpdateBounds(0);
    part->flags = kPartRebuild | ModeFlags();
    geometryChanged = 1;
    return material;
}

// Last stage of adding a mesh. Ownership passes from the unique_ptr to the part, and m stays valid
// because it points at that same object. Normals and bounds are made before UpdateBounds(0), which
// only merges the records already stored.
NodePart* SceneNode::FinishMeshPart(std::unique_ptr<MeshData> mesh, int updateBounds, int smoothing) {
    MeshData* m = mesh.get();
    // The frames lie back to back, so the start of allVertices is frame 0. This has to be set
    // before ComputeVertexNormals, which writes through current.
    m->current = m->allVertices.data();
    m->ComputeFaceNormals();
    NodePart* part = NewPart(kPartMesh, mesh.release());
    AppendPart(part);
    if (smoothing && m->faceCount > 0) ComputeVertexNormals(part, 2);
    // One record per frame: MergeBounds picks a record by frame number, and StepMorph takes two or
    // more records as the sign of an animated part.
    for (int f = 0; f < m->frameCount; ++f)
        part->subBounds.push_back(ComputeSubBounds(m->Frame(f), m->vertexCount, m->floatsPerVertex));
    if (updateBounds) UpdateBounds(0);
    AddFaceRefs(EnvOf(scene), m->faces);
    geometryChanged = 1;
    part->flags = kPartRebuild | ModeFlags();
    CountPartMaterials(part);
    return part;
}

NodePart* SceneNode::AddMeshPart(const float* vertices, int vertexCount, int frameCount,
                                 const MeshFace* faces, int faceCount, int updateBounds, int vertexKind,
                                 int smoothing) {
    return AddWeightedMeshPart(vertices, nullptr, vertexCount, frameCount, faces, faceCount, updateBounds,
                               vertexKind, smoothing);
}

NodePart* SceneNode::AddWeightedMeshPart(const float* vertices, const VertexWeight* weights, int vertexCount,
                                         int frameCount, const MeshFace* faces, int faceCount,
                                         int updateBounds, int vertexKind, int smoothing) {
    // Everything is checked before the node changes or memory is taken, so a null result leaves
    // the node as it was. Empty vertex and face lists are accepted, but at least one frame is
    // required.
    if (vertexCount < 0 || faceCount < 0 || frameCount < 1 || vertexKind < 0 || vertexKind > 2 ||
        (vertexCount > 0 && vertices == nullptr) || (faceCount > 0 && faces == nullptr) ||
        !FacesInRange(faces, faceCount, vertexCount))
        return nullptr;
    auto mesh = std::make_unique<MeshData>();
    mesh->vertexKind = vertexKind;
    mesh->floatsPerVertex = FloatsPerVertex(vertexKind);
    if (vertexKind == kVertexTransformed) preTransformed = 1;
    mesh->vertexCount = vertexCount;
    mesh->faceCount = faceCount;
    mesh->frameCount = frameCount;
    // With 3 vertices, 2 frames and a floatsPerVertex of 8 this is 48; the caller's array must
    // hold that many floats.
    const size_t floats = static_cast<size_t>(vertexCount) * frameCount * mesh->floatsPerVertex;
    mesh->allVertices.assign(vertices, vertices + floats);
    if (faceCount > 0) mesh->faces.assign(faces, faces + faceCount);
    if (weights != nullptr) {
        // Weights are given per vertex and frame, while skinOutput has room for a single frame.
        mesh->weights.assign(weights, weights + static_cast<size_t>(vertexCount) * frameCount);
        mesh->skinOutput.assign(static_cast<size_t>(vertexCount) * mesh->floatsPerVertex, 0.0f);
    }
    return FinishMeshPart(std::move(mesh), updateBounds, smoothing);
}

// Shared end of both level-of-detail adders. One bounds record is stored, over the full vertices,
// and MergeBounds reads record 0 for this kind.
NodePart* SceneNode::FinishLodPart(std::unique_ptr<LodMesh> lod, int smoothing, int updateBounds) {
    LodMesh* l = lod.get();
    if (l->vertexKind == kVertexTransformed) preTransformed = 1;
    NodePart* part = NewPart(kPartLodMesh, lod.release());
    AppendPart(part);
    if (smoothing) ComputeVertexNormals(part, 2);
    part->subBounds.push_back(ComputeSubBounds(l->vertices.data(), l->fullVertexCount, l->Stride()));
    part->currentFrame = 0;
    if (updateBounds) UpdateBounds(0);
    AddFaceRefs(EnvOf(scene), l->fullFaces);
    geometryChanged = 1;
    part->flags = kPartRebuild | ModeFlags();
    CountPartMaterials(part);
    return part;
}

NodePart* SceneNode::AddLodMeshPart(const float* vertices, int vertexCount, int frameCount,
                                    const MeshFace* faces, int faceCount, const uint32_t* collapse,
                                    int minVertexCount, int smoothing, int updateBounds, int vertexKind) {
    auto lod = std::make_unique<LodMesh>();
    // On failure the unique_ptr frees the mesh and the node has not been touched.
    if (!lod->Set(vertices, vertexCount, faces, faceCount, collapse, minVertexCount, frameCount, vertexKind))
        return nullptr;
    return FinishLodPart(std::move(lod), smoothing, updateBounds);
}

NodePart* SceneNode::AddWeightedLodMeshPart(const float* vertices, const VertexWeight* weights,
                                            int vertexCount, int frameCount, const MeshFace* faces,
                                            int faceCount, const uint32_t* collapse, int minVertexCount,
                                            int smoothing, int updateBounds, int vertexKind) {
    auto lod = std::make_unique<LodMesh>();
    if (!lod->SetWeighted(vertices, weights, vertexCount, faces, faceCount, collapse, minVertexCount,
                          frameCount, vertexKind))
        return nullptr;
    return FinishLodPart(std::move(lod), smoothing, updateBounds);
}

// Copies three floats per point. An empty list is allowed and still becomes a part, but then the
// node bounds are not merged. The list takes one reference on its material, which ReleasePartData
// gives back.
NodePart* SceneNode::AddPointListPart(int mode, int material, const float* points, int count) {
    if (count < 0 || (count > 0 && points == nullptr)) return nullptr;
    auto* data = new PointListData;
    data->mode = mode;
    data->count = count;
    data->points.assign(points, points + static_cast<size_t>(count) * 3);
    data->material = material;
    NodePart* part = NewPart(kPartPointList, data);
    part->subBounds.push_back(ComputeSubBounds(data->points.data(), count, 3));
    AppendPart(part);
    if (count > 0) UpdateBounds(0);
    SceneEnvironment* env = EnvOf(scene);
    if (material >= 0 && env != nullptr) env->AddMaterialRefs(material, 1);
    part->flags = kPartRebuild | ModeFlags();
    geometryChanged = 1;
    return part;
}

// Hands out addresses inside the selected mesh, counts included, so the caller must read each
// field as its proper type. Field 0 is the current frame and field 4 the start of all frames. The
// pointers last no longer than the mesh data.
const void* SceneNode::GetMeshPartInfo(int field) const {
    MeshData* m = currentPart != nullptr ? currentPart->Mesh() : nullptr;
    if (m == nullptr) return nullptr;
    switch (field) {
        case 0:
            return m->current;
        case 1:
            return &m->vertexCount;
        case 2:
            return m->faces.data();
        case 3:
            return &m->faceCount;
        case 4:
            return m->allVertices.data();
        case 5:
            return &m->floatsPerVertex;
        default:
            return nullptr;
    }
}

int SceneNode::SetMeshVertices(int first, int count, const float* vertices) {
    MeshData* m = currentPart != nullptr ? currentPart->Mesh() : nullptr;
    // Comparing count with what is left after first avoids the sum first + count, which could
    // overflow. With 10 vertices and first at 8, a count of 3 exceeds 2 and is refused.
    if (m == nullptr || m->current == nullptr || vertices == nullptr || first < 0 || count < 1 ||
        count > m->vertexCount - first)
        return 0;
    const size_t stride = static_cast<size_t>(m->floatsPerVertex);
    std::copy(vertices, vertices + static_cast<size_t>(count) * stride,
              m->current + static_cast<size_t>(first) * stride);
    // Added to what is pending: a part not yet converted keeps its rebuild.
    currentPart->flags |= kPartPositions | kPartColours | kPartTexCoords;
    geometryChanged = 1;
    // The stored record no longer fits the moved vertices, so it is computed anew from the current
    // frame.
    UpdateBounds(1);
    return 1;
}

void SceneNode::ComputeVertexNormals(NodePart* part, int mode) {
    if (part == nullptr) return;
    if (LodMesh* l = part->Lod()) {
        if (l->vertexKind == kVertexPlain) l->ComputeNormals();
        return;
    }
    MeshData* m = part->Mesh();
    // Pre-lit and pre-transformed vertices carry colours where normals would
    // go; only plain vertices get computed normals.
    if (m == nullptr || m->faceCount == 0 || m->vertexKind != kVertexPlain) return;
    // The cache holds three floats per face; another size means it doesn't belong to these faces.
    if (m->faceNormals.size() != static_cast<size_t>(m->faceCount) * 3) m->ComputeFaceNormals();
    const int stride = m->floatsPerVertex;
    const int n = m->vertexCount;
    std::vector<double> sum(static_cast<size_t>(n) * 3, 0.0);
    std::vector<int> uses(static_cast<size_t>(n), 0);
    for (int f = 0; f < m->faceCount; ++f) {
        for (int32_t v : m->faces[f].v) {
            for (int c = 0; c < 3; ++c) sum[v * 3 + c] += m->faceNormals[f * 3 + c];
            ++uses[v];
        }
    }
    float* verts = m->current;
    std::vector<float> normals(static_cast<size_t>(n) * 3);
    // Each normal is the mean of the normals of the faces using the vertex. A vertex used by no
    // face gets (0, 0, 1), which also avoids dividing by zero.
    for (int v = 0; v < n; ++v) {
        for (int c = 0; c < 3; ++c)
            normals[v * 3 + c] =
                uses[v] == 0 ? (c == 2 ? 1.0f : 0.0f) : static_cast<float>(sum[v * 3 + c] / uses[v]);
    }
    if (mode > 1) {
        // Vertices at exactly the same place share one normal (seams of
        // texture coordinates stay smooth).
        std::map<std::array<float, 3>, std::vector<int>> groups;
        for (int v = 0; v < n; ++v) {
            const float* p = verts + static_cast<size_t>(v) * stride;
            groups[{p[0], p[1], p[2]}].push_back(v);
        }
        for (auto& [pos, members] : groups) {
            if (members.size() < 2) continue;
            // The mean is complete before any member is overwritten; otherwise later members would
            // mix in new values.
            double mean[3] = {0, 0, 0};
            for (int v : members)
                for (int c = 0; c < 3; ++c) mean[c] += normals[v * 3 + c];
            for (int v : members)
                for (int c = 0; c < 3; ++c) normals[v * 3 + c] = static_cast<float>(mean[c] / members.size());
        }
    }
    // Floats 0 to 2 of a vertex are its position and the normal follows at 3. Only the frame that
    // current points at is written.
    for (int v = 0; v < n; ++v)
        std::memcpy(verts + static_cast<size_t>(v) * stride + 3, &normals[v * 3], 3 * sizeof(float));
}

// Joins the parts' bounds records into the node's box, centre and radius. With fromStored and a
// frame of 0 or more, meshes use that frame's record; otherwise each uses its own current frame.
// With recompute, the chosen record is first rebuilt from the live geometry.
void SceneNode::MergeBounds(bool fromStored, int frame, bool recompute) {
    if (firstPart == nullptr) return;
    // Starts inside out so that the first part replaces every side; if no part counts, minZ stays
    // above maxZ and the old bounds are kept below.
    Box box{1000000.0f, -1000000.0f, 1000000.0f, -1000000.0f, 1000000.0f, -1000000.0f};
    double cx = 0, cy = 0, cz = 0, weight = 0;
    for (NodePart* p = firstPart; p != nullptr; p = p->next) {
        if (p->data == nullptr || p->kind == kPartLabel || p->kind < kPartMesh || p->kind > kPartLodMesh)
            continue;
        // Pre-transformed vertices are left out of the node's bounds, here and for level-of-detail
        // meshes.
        if (const MeshData* m = p->Mesh(); m != nullptr && m->vertexKind == kVertexTransformed) continue;
        if (const LodMesh* l = p->Lod(); l != nullptr && l->vertexKind == kVertexTransformed) continue;
        if (p->subBounds.empty()) continue;
        int record = 0;
        if (p->kind == kPartMesh) {
            record = fromStored && frame >= 0 ? frame : p->currentFrame;
            // Parts may have fewer frames than asked for: frame 5 on a part with 3 records uses
            // record 2.
            record = std::clamp(record, 0, static_cast<int>(p->subBounds.size()) - 1);
        }
        SubBounds& sb = p->subBounds[static_cast<size_t>(record)];
        if (recompute) {
            if (const MeshData* m = p->Mesh())
                sb = ComputeSubBounds(m->current, m->vertexCount, m->floatsPerVertex);
            else if (const LodMesh* l = p->Lod())
                sb = ComputeSubBounds(l->inUse, l->fullVertexCount, l->Stride());
            else if (const PointListData* pl = p->PointList())
                sb = ComputeSubBounds(pl->points.data(), pl->count, 3);
            else if (const SpriteData* s = p->Sprite()) {
                const float r = 0.5f * std::sqrt(s->width * s->width + s->height * s->height);
                sb = SubBounds{s->centre[0] - r, s->centre[0] + r, s->centre[1] - r,
                               s->centre[1] + r, s->centre[2] - r, s->centre[2] + r,
                               s->centre[0],     s->centre[1],     s->centre[2]};
            }
        }
        box.minX = std::min(box.minX, sb.minX);
        box.maxX = std::max(box.maxX, sb.maxX);
        box.minY = std::min(box.minY, sb.minY);
        box.maxY = std::max(box.maxY, sb.maxY);
        box.minZ = std::min(box.minZ, sb.minZ);
        box.maxZ = std::max(box.maxZ, sb.maxZ);
        // The centre is weighted by vertex count: parts of 3 and 1 vertices centred at x 0 and 4
        // give (0 * 3 + 4 * 1) / 4 = 1.
        const int w = VertexCountOf(p);
        cx += double(sb.cx) * w;
        cy += double(sb.cy) * w;
        cz += double(sb.cz) * w;
        weight += w;
    }
    if (box.minZ > box.maxZ || weight <= 0) return;
    bounds = box;
    centre[0] = static_cast<float>(cx / weight);
    centre[1] = static_cast<float>(cy / weight);
    centre[2] = static_cast<float>(cz / weight);
    // Half the longest side of the box, not half its diagonal: sides of 2, 4 and 10 give 5.
    radius = 0.5f * std::max({box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ});
}

void SceneNode::UpdateBounds(int recompute) {
    MergeBounds(false, -1, recompute != 0);
}

// Merges stored records only, and skips the work when this frame was the last one merged. A frame
// of -1 stands for each part's own current frame.
void SceneNode::SelectBoundsFrame(int frame) {
    if (firstPart == nullptr || frame == boundsFrame) return;
    MergeBounds(true, frame, false);
    boundsFrame = frame;
}

int SceneNode::StepMorph(float step, int mode, int allParts) {
    // The fraction is cut off toward zero, so a step of 0.9 moves nothing and -1.7 moves back by
    // one.
    const int s = static_cast<int>(step);
    if (allParts) {
        int result = 1;
        bool any = false;
        for (NodePart* p = firstPart; p != nullptr; p = p->next) {
            if (p->kind != kPartMesh || p->subBounds.size() < 2) continue;
            any = true;
            // One part that had to clamp makes the whole result 0, but the others still move.
            if (StepPartFrame(p, s, mode) == 0) result = 0;
        }
        if (any) {
            geometryChanged = 1;
            // Frames moved: merge again even though -1 was merged last time.
            boundsFrame = -2;
            SelectBoundsFrame(-1);
        }
        return result;
    }
    NodePart* p = currentPart;
    if (p == nullptr || p->kind != kPartMesh || p->subBounds.size() < 2) return 0;
    geometryChanged = 1;
    return StepPartFrame(p, s, mode);
}

void SceneNode::SetAutoDetail(int enabled, int own) {
    autoDetail = enabled;
    ownMinimum = own;
}

void SceneNode::SetDetail(float fraction) {
    detail = fraction;
    for (NodePart* p = firstPart; p != nullptr; p = p->next) {
        LodMesh* l = p->Lod();
        if (l == nullptr) continue;
        // Only parts whose level really changed are flagged for rebuilding.
        if (l->SetLevel(fraction, ownMinimum)) {
            p->flags = kPartRebuild | ModeFlags();
            geometryChanged = 1;
        }
    }
}

// Picks a detail fraction by distance. Below 50 the present detail is kept; from 300 on it falls
// as 255 / d, which starts at the 0.85 of the band before it and reaches 0.5 at 510.
void SceneNode::AutoDetailFromDistance(float distance) {
    const float d = std::fabs(distance);
    float target;
    if (d < 50.0f) return;
    if (d < 200.0f)
        target = 0.9f;
    else if (d < 300.0f)
        target = 0.85f;
    else
        target = 255.0f / d;
    // Small changes are ignored so that slight movement doesn't rebuild meshes. From a detail of
    // 0.85, distance 310 (about 0.82) is skipped and 320 (about 0.80) is applied.
    if (std::fabs(target - detail) < 0.05f) return;
    SetDetail(target);
}
