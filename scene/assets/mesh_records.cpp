/*
 * Computes bounds, normals and edge adjacency for triangle meshes and manages the two mesh
 * records, including the detail levels of a LodMesh. SetWeighted checks faces and collapse map
 * before it stores them, and SetLevel relies on that check when it follows the map without a
 * bound. Changing the level rewrites the level's faces from the full list, and ComputeNormals then
 * works on whatever level is set. Both Copy methods have to aim their vertex pointer at the new
 * record's own array.
 */
#include "scene/assets/mesh_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The box starts inside out so that the first vertex sets both ends; with count 0 it stays that
// way and the centre is 0. The centre is the mean of the vertices, not the middle of the box: x
// values 0, 0 and 3 give cx 1, not 1.5. The sums are doubles to keep rounding small on long lists.
SubBounds ComputeSubBounds(const float* vertices, int count, int stride) {
    SubBounds b{1e10f, -1e10f, 1e10f, -1e10f, 1e10f, -1e10f, 0, 0, 0};
    double sx = 0, sy = 0, sz = 0;
    for (int i = 0; i < count; ++i) {
        const float* p = vertices + static_cast<size_t>(i) * stride;
        b.minX = std::min(b.minX, p[0]);
        b.maxX = std::max(b.maxX, p[0]);
        b.minY = std::min(b.minY, p[1]);
        b.maxY = std::max(b.maxY, p[1]);
        b.minZ = std::min(b.minZ, p[2]);
        b.maxZ = std::max(b.maxZ, p[2]);
        sx += p[0];
        sy += p[1];
        sz += p[2];
    }
    if (count > 0) {
        b.cx = static_cast<float>(sx / count);
        b.cy = static_cast<float>(sy / count);
        b.cz = static_cast<float>(sz / count);
    }
    return b;
}

void FaceNormal(const float* a, const float* b, const float* c, float* out) {
    double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    double len2 = nx * nx + ny * ny + nz * nz;
    // The limit is on the squared length and avoids dividing by almost nothing. It also catches
    // small triangles: a right angle with legs of 0.05 has a cross product of 0.0025, squared
    // 0.00000625, and gets a zero normal.
    if (len2 < 0.00001) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    double inv = 1.0 / std::sqrt(len2);
    out[0] = static_cast<float>(nx * inv);
    out[1] = static_cast<float>(ny * inv);
    out[2] = static_cast<float>(nz * inv);
}

// With no faces the result is true and the pointer is not touched, so it may then be null.
bool FacesInRange(const MeshFace* faces, int faceCount, int vertexCount) {
    for (int f = 0; f < faceCount; ++f) {
        for (int32_t v : faces[f].v) {
            if (v < 0 || v >= vertexCount) return false;
        }
    }
    return true;
}

bool CollapseMapValid(const uint32_t* collapse, int vertexCount) {
    if (vertexCount > 0 && collapse == nullptr) return false;
    // An entry equal to its own index is refused as well, since SetLevel would follow it without
    // end. The unsigned comparison also refuses huge values such as 0xFFFFFFFF.
    for (int i = 3; i < vertexCount; ++i) {
        if (collapse[i] >= static_cast<uint32_t>(i)) return false;
    }
    return true;
}

// Works on frame 0 whichever frame is current. The face indices are not checked here and must lie
// within vertexCount.
void MeshData::ComputeFaceNormals() {
    faceNormals.assign(static_cast<size_t>(faceCount) * 3, 0.0f);
    const float* frame0 = allVertices.data();
    for (int f = 0; f < faceCount; ++f) {
        const MeshFace& face = faces[f];
        FaceNormal(frame0 + static_cast<size_t>(face.v[0]) * floatsPerVertex,
                   frame0 + static_cast<size_t>(face.v[1]) * floatsPerVertex,
                   frame0 + static_cast<size_t>(face.v[2]) * floatsPerVertex, &faceNormals[f * 3]);
    }
}

std::unique_ptr<MeshData> MeshData::Copy() const {
    auto copy = std::make_unique<MeshData>();
    copy->vertexKind = vertexKind;
    copy->vertexCount = vertexCount;
    copy->faceCount = faceCount;
    copy->floatsPerVertex = floatsPerVertex;
    copy->extraSetCount = extraSetCount;
    std::memcpy(copy->extraSetSize, extraSetSize, sizeof extraSetSize);
    copy->extraCoords = extraCoords;
    copy->faces = faces;
    copy->faceNormals = faceNormals;
    copy->materialCount = materialCount;
    copy->frameCount = frameCount;
    copy->allVertices = allVertices;
    copy->weights = weights;
    // Only the size of the skinning output is carried over; its contents start at zero.
    copy->skinOutput.assign(skinOutput.size(), 0.0f);
    copy->adjacency = adjacency;
    // Copying the pointer itself would leave it aimed at the source's vertices.
    copy->current = copy->allVertices.data();
    return copy;
}

bool LodMesh::Set(const float* verts, int vertexCount, const MeshFace* faces, int faceCount,
                  const uint32_t* collapseMap, int minVertices, int frames, int kind) {
    return SetWeighted(verts, nullptr, vertexCount, faces, faceCount, collapseMap, minVertices, frames, kind);
}

// All checks come before Release, so a refused call leaves the old mesh as it was. The inputs must
// not point into this mesh's own vectors, which Release clears before they are copied.
bool LodMesh::SetWeighted(const float* verts, const VertexWeight* wts, int vertexCount, const MeshFace* faces,
                          int faceCount, const uint32_t* collapseMap, int minVertices, int frames, int kind) {
    if (vertexCount < 0 || faceCount < 0 || (vertexCount > 0 && verts == nullptr) ||
        (faceCount > 0 && faces == nullptr))
        return false;
    if (!FacesInRange(faces, faceCount, vertexCount) || !CollapseMapValid(collapseMap, vertexCount))
        return false;
    Release();
    vertexKind = kind;
    // The vertex array holds exactly one frame, whatever the file said.
    (void)frames;
    frameCount = 1;
    // This many floats are read from verts, so the caller must supply them: 10 vertices of kind 2
    // take 90.
    const size_t floats = static_cast<size_t>(vertexCount) * FloatsPerVertex(kind);
    vertices.assign(verts, verts + floats);
    work.assign(floats, 0.0f);
    fullFaces.assign(faces, faces + faceCount);
    levelFaces = fullFaces;
    collapse.assign(collapseMap, collapseMap + vertexCount);
    if (wts != nullptr) weights.assign(wts, wts + vertexCount);
    fullVertexCount = levelVertexCount = vertexCount;
    fullFaceCount = levelFaceCount = faceCount;
    // A minimum beyond the vertex count would ask for vertices that do not exist.
    minVertexCount = std::clamp(minVertices, 3, std::max(3, vertexCount));
    inUse = vertices.data();
    return true;
}

// Kind, frame count and minimum keep their values. The null inUse makes ComputeNormals return at
// once, and the zero vertex count does the same for SetLevel.
void LodMesh::Release() {
    vertices.clear();
    work.clear();
    fullFaces.clear();
    levelFaces.clear();
    collapse.clear();
    weights.clear();
    inUse = nullptr;
    fullVertexCount = levelVertexCount = fullFaceCount = levelFaceCount = 0;
}

std::unique_ptr<LodMesh> LodMesh::Copy() const {
    auto copy = std::make_unique<LodMesh>();
    copy->vertexKind = vertexKind;
    copy->frameCount = frameCount;
    copy->vertices = vertices;
    copy->work.assign(work.size(), 0.0f);
    copy->fullFaces = fullFaces;
    // The copy starts at full detail, whatever level the source is at.
    copy->levelFaces = fullFaces;
    copy->collapse = collapse;
    copy->weights = weights;
    copy->fullVertexCount = copy->levelVertexCount = fullVertexCount;
    copy->fullFaceCount = copy->levelFaceCount = fullFaceCount;
    copy->minVertexCount = minVertexCount;
    copy->inUse = copy->vertices.data();
    return copy;
}

// Gives a vertex the plain mean of its faces' unit normals, without bringing it back to unit
// length: (1,0,0) and (0,1,0) give (0.5,0.5,0). Vertices beyond the current level are not written.
void LodMesh::ComputeNormals() {
    if (inUse == nullptr) return;
    const int stride = Stride();
    std::vector<float> sum(static_cast<size_t>(levelVertexCount) * 3, 0.0f);
    std::vector<int> uses(static_cast<size_t>(levelVertexCount), 0);
    for (int f = 0; f < levelFaceCount; ++f) {
        const MeshFace& face = levelFaces[f];
        float n[3];
        FaceNormal(inUse + static_cast<size_t>(face.v[0]) * stride,
                   inUse + static_cast<size_t>(face.v[1]) * stride,
                   inUse + static_cast<size_t>(face.v[2]) * stride, n);
        for (int32_t v : face.v) {
            if (v < 0 || v >= levelVertexCount) continue;
            sum[v * 3] += n[0];
            sum[v * 3 + 1] += n[1];
            sum[v * 3 + 2] += n[2];
            ++uses[v];
        }
    }
    for (int v = 0; v < levelVertexCount; ++v) {
        float* out = inUse + static_cast<size_t>(v) * stride + 3;
        // No face uses this vertex, so there is nothing to divide by and it gets a fixed +z
        // normal.
        if (uses[v] == 0) {
            out[0] = 0.0f;
            out[1] = 0.0f;
            out[2] = 1.0f;
        } else {
            out[0] = sum[v * 3] / uses[v];
            out[1] = sum[v * 3 + 1] / uses[v];
            out[2] = sum[v * 3 + 2] / uses[v];
        }
    }
}

// Turns fraction into a vertex count between a base and the full count. With 103 vertices, a
// minimum of 23 and fraction 0.5, useMinimum gives 23 + 40 = 63, and without it 3 + 50 = 53.
// Returns 0 when the level stays as it is.
int LodMesh::SetLevel(float fraction, int useMinimum) {
    if (fullVertexCount < 3) return 0;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const int base = useMinimum ? minVertexCount : 3;
    int target = base + static_cast<int>(static_cast<float>(fullVertexCount - base) * fraction);
    target = std::clamp(target, 3, fullVertexCount);
    if (target == levelVertexCount) return 0;
    int kept = 0;
    // Starting from the full faces lets the level rise as well as fall.
    for (int f = 0; f < fullFaceCount; ++f) {
        const MeshFace& face = fullFaces[f];
        MeshFace out = face;
        bool mapped = false;
        // Follows the map until the corner lies inside the level. With target 5, corner 9,
        // collapse[9] = 6 and collapse[6] = 2, the corner becomes 2.
        for (int32_t& v : out.v) {
            // The map always leads to a lower index (checked at set-up).
            while (v >= target) {
                v = static_cast<int32_t>(collapse[v]);
                mapped = true;
            }
        }
        // The first face that the mapping folds up ends the list, because the surviving faces are
        // a prefix. A face with equal corners that needed no mapping does not end it.
        if (mapped && (out.v[0] == out.v[1] || out.v[1] == out.v[2] || out.v[0] == out.v[2])) break;
        levelFaces[kept++] = out;
    }
    // Nothing has been written to levelFaces in this case, so the previous level is still intact.
    if (kept == 0) return 0;
    levelVertexCount = target;
    levelFaceCount = kept;
    return 1;
}

// Compares edges pairwise, so the time grows with the square of the face count. Faces (0,1,2) and
// (2,1,3) share edge 1, running 1 to 2, with edge 3, running 2 to 1; each becomes the other's
// partner and the other four keep -1.
std::vector<int32_t> BuildFaceAdjacency(const std::vector<MeshFace>& faces) {
    const int edges = static_cast<int>(faces.size()) * 3;
    std::vector<int32_t> adjacency(static_cast<size_t>(edges) * 2, -1);
    for (int e = 0; e < edges; ++e)
        adjacency[static_cast<size_t>(e) * 2] = faces[static_cast<size_t>(e / 3)].v[e % 3];
    auto endOf = [&faces](int e) { return faces[static_cast<size_t>(e / 3)].v[(e % 3 + 1) % 3]; };
    for (int e = 0; e < edges; ++e) {
        if (adjacency[static_cast<size_t>(e) * 2 + 1] != -1) continue;
        const int a = adjacency[static_cast<size_t>(e) * 2], b = endOf(e);
        for (int o = 0; o < edges; ++o) {
            // An edge takes one partner at most, so a further face on the same edge finds it
            // taken. Leaving out e itself matters for an edge with equal ends, which would
            // otherwise match itself.
            if (o == e || adjacency[static_cast<size_t>(o) * 2 + 1] != -1) continue;
            if (adjacency[static_cast<size_t>(o) * 2] == b && endOf(o) == a) {
                adjacency[static_cast<size_t>(e) * 2 + 1] = o;
                adjacency[static_cast<size_t>(o) * 2 + 1] = e;
                break;
            }
        }
    }
    return adjacency;
}

std::vector<uint8_t> WriteAdjacencyBytes(const std::vector<int32_t>& adjacency) {
    std::vector<uint8_t> out;
    out.reserve(adjacency.size() * 4);
    for (int32_t v : adjacency) {
        // Shifting the unsigned value gives low byte first on any machine; a partner of -1 becomes
        // four bytes of 0xFF.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    return out;
}
