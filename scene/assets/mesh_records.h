// How a scene node's triangle geometry is stored: vertex layouts, faces,
// weights, the mesh record of an ordinary mesh part and the progressive mesh
// record of a level-of-detail part.
//
// Vertex kinds: 0 plain (x y z, normal, u v), 1 pre-lit (x y z, colour, u v),
// both 8 floats; 2 pre-transformed (x y z w, colour, u v), 9 floats. Normals
// the engine computes go to floats 3..5 whatever the kind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

constexpr int kVertexPlain = 0;
constexpr int kVertexPreLit = 1;
constexpr int kVertexTransformed = 2;
constexpr int kMaxExtraCoordSets = 8;

inline int FloatsPerVertex(int vertexKind) {
    return vertexKind == kVertexTransformed ? 9 : 8;
}

// Five 32-bit words: Material index (-1 none), two-sided flag, three vertex
// indices into one morph frame.
struct MeshFace {
    int32_t material = -1;
    int32_t twoSided = 0;
    int32_t v[3] = {0, 0, 0};
};

struct VertexWeight {
    int32_t boneA = -1;
    float weightA = 0.0f;
    int32_t boneB = -1;
    float weightB = 0.0f;
};

// Box and centre of one vertex-animation frame of a part.
struct SubBounds {
    float minX, maxX, minY, maxY, minZ, maxZ;
    float cx, cy, cz;
};

// Bounds of `count` vertices `stride` floats apart (min, max, mean).
SubBounds ComputeSubBounds(const float* vertices, int count, int stride);

// Unit normal of (b - a) x (c - a); zero when the cross product's squared
// length is below 1e-5.
void FaceNormal(const float* a, const float* b, const float* c, float* out);

// Every face's vertex indices lie in [0, vertexCount).
bool FacesInRange(const MeshFace* faces, int faceCount, int vertexCount);

// Shared geometry record of a node part: clones share one record and count
// their users in `refCount` (1 when made).
struct PartData {
    virtual ~PartData() = default;
    int32_t refCount = 1;
};

// Ordinary mesh (part kind 1).
struct MeshData : PartData {
    int32_t vertexKind = kVertexPlain;
    int32_t vertexCount = 0;  // per morph frame
    int32_t faceCount = 0;
    int32_t floatsPerVertex = 8;
    int32_t extraSetCount = 0;
    int32_t extraSetSize[kMaxExtraCoordSets] = {};
    float* current = nullptr;        // vertices of the current frame
    std::vector<float> extraCoords;  // per vertex, the floats of all sets
    std::vector<MeshFace> faces;
    std::vector<float> faceNormals;  // three per face
    int32_t materialCount = 0;
    int32_t frameCount = 1;
    std::vector<float> allVertices;  // frames x vertices x floats
    std::vector<VertexWeight> weights;
    std::vector<float> skinOutput;
    std::vector<int32_t> adjacency;  // per face three {start vertex, partner edge}

    float* Frame(int frame) {
        return allVertices.data() + static_cast<size_t>(frame) * vertexCount * floatsPerVertex;
    }
    void ComputeFaceNormals();
    // A full copy (every array), current frame 0, one user.
    std::unique_ptr<MeshData> Copy() const;
};

// Progressive mesh (part kind 7): every level keeps a prefix of the vertex
// list, the collapse map sends a vertex to one of lower index, and the faces
// that survive a level are a prefix of the full face list.
class LodMesh : public PartData {
  public:
    LodMesh() = default;
    LodMesh(const LodMesh&) = delete;
    LodMesh& operator=(const LodMesh&) = delete;

    // Copies the arrays and sets the full level. Refuses (false, nothing
    // changed) a face index outside the vertices, a collapse entry that does
    // not lead to a lower index, or a vertex array shorter than the count.
    bool Set(const float* vertices, int vertexCount, const MeshFace* faces, int faceCount,
             const uint32_t* collapse, int minVertexCount, int frameCount, int vertexKind);
    bool SetWeighted(const float* vertices, const VertexWeight* weights, int vertexCount,
                     const MeshFace* faces, int faceCount, const uint32_t* collapse, int minVertexCount,
                     int frameCount, int vertexKind);
    void Release();
    std::unique_ptr<LodMesh> Copy() const;
    void ComputeNormals();
    // 1 when the level changed.
    int SetLevel(float fraction, int useMinimum);

    int Stride() const { return FloatsPerVertex(vertexKind); }

    float* inUse = nullptr;
    std::vector<float> vertices;
    std::vector<float> work;
    int32_t materialCount = 0;
    std::vector<MeshFace> fullFaces;
    std::vector<MeshFace> levelFaces;
    int32_t vertexKind = kVertexPlain;
    int32_t frameCount = 1;
    int32_t levelVertexCount = 0;
    int32_t levelFaceCount = 0;
    int32_t minVertexCount = 3;
    int32_t fullVertexCount = 0;
    int32_t fullFaceCount = 0;
    std::vector<uint32_t> collapse;
    std::vector<VertexWeight> weights;
};

// Face adjacency: per face three {start vertex, partner edge} pairs (edge
// e = face * 3 + corner; partner -1 when no face shares the edge reversed).
std::vector<int32_t> BuildFaceAdjacency(const std::vector<MeshFace>& faces);
// The ground adjacency file: the pairs above, little-endian, 24 bytes a face.
std::vector<uint8_t> WriteAdjacencyBytes(const std::vector<int32_t>& adjacency);

// A collapse map is usable when every vertex from index 3 on (lower ones are
// never removed) maps to a lower index.
bool CollapseMapValid(const uint32_t* collapse, int vertexCount);
