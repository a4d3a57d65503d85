// Scene nodes: the transform hierarchy with lazily computed world matrices,
// the node's place in its scene's groups, opacity and visibility, render
// options, the geometry part list with bounds and level of detail, and the
// node's animation key track. Camera, light and model nodes derive from it
// (scene_kinds.h). Game code reaches nodes only through SceneNodeHandle.
//
// Matrices are row-vector matrices (p' = p * M); the world is Z-up and a node
// looks along -Y by default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_math.h"
#include "scene/assets/mesh_records.h"

class SceneGraph;
struct ObjectListEntry;
class LightNode;
class SceneNode;
struct RenderGeometryOps;

enum SceneNodeKind : int32_t {
    kNodeGroup = 1,
    kNodeCamera = 2,
    kNodeLight = 3,
    kNodeModel = 4,
    kNodeSound = 8,
    kNodeParticleForce = 21,
    kNodeParticleEmitter = 22,
};

// Axis codes: 0 +X, 1 +Y, 2 +Z, 3 -X, 4 -Y, 5 -Z.
enum AxisCode : int32_t { kAxisPosX = 0, kAxisPosY, kAxisPosZ, kAxisNegX, kAxisNegY, kAxisNegZ };
// Unit vector of an axis code into out[0..2] (out[3] = 1 when n is 4); codes
// outside 0..5 leave out untouched.
void AxisVector(int code, float* out, int n);

enum PartKind : int32_t {
    kPartMesh = 1,
    kPartLabel = 2,
    kPartSprite = 3,
    kPartPointList = 4,
    kPartCurve = 5,
    kPartSurface = 6,
    kPartLodMesh = 7,
};

// Part flag bits.
constexpr uint32_t kPartRebuild = 0x1000000;
constexpr uint32_t kPartWireframe = 0x2000000;
constexpr uint32_t kPartNormals = 0x1;
constexpr uint32_t kPartPositions = 0x2;
constexpr uint32_t kPartTexCoords = 0x4;
constexpr uint32_t kPartColours = 0x8;

struct LabelData : PartData {
    int32_t id = 0;
};
struct SpriteData : PartData {
    float centre[3] = {0, 0, 0};
    float width = 0, height = 0;
    int32_t material = -1;
};
struct PointListData : PartData {
    int32_t mode = 1;  // 1 line list, 3 closed strip, other open strip
    int32_t count = 0;
    std::vector<float> points;
    int32_t material = -1;
};

// One side of a collision pair: shapes 0 (the oriented box) or 1 (the mesh
// triangles); probe nonzero lets the partner's box block this node's sweep.
struct CollisionPair {
    SceneNode* other = nullptr;
    int32_t ownShape = 0;
    int32_t otherShape = 0;
    int32_t probe = 0;
};

struct NodePart {
    int32_t kind = 0;
    int32_t enabled = 1;
    uint32_t flags = 0;
    PartData* data = nullptr;
    int32_t currentFrame = 0;
    std::vector<SubBounds> subBounds;
    NodePart* next = nullptr;
    NodePart* previous = nullptr;

    MeshData* Mesh() const { return kind == kPartMesh ? static_cast<MeshData*>(data) : nullptr; }
    LodMesh* Lod() const { return kind == kPartLodMesh ? static_cast<LodMesh*>(data) : nullptr; }
    SpriteData* Sprite() const { return kind == kPartSprite ? static_cast<SpriteData*>(data) : nullptr; }
    PointListData* PointList() const {
        return kind == kPartPointList ? static_cast<PointListData*>(data) : nullptr;
    }
    LabelData* Label() const { return kind == kPartLabel ? static_cast<LabelData*>(data) : nullptr; }
};

// Animation keys: format 1 quaternions (bit 24 adds a position), 2 4x3
// matrices, 3 and 4 three-float keys. Copies share the key block.
class KeyTrack {
  public:
    static constexpr uint32_t kWithPosition = 0x1000000;

    KeyTrack(uint32_t type, int count, bool clear);
    ~KeyTrack();
    KeyTrack(const KeyTrack&) = delete;
    KeyTrack& operator=(const KeyTrack&) = delete;

    void Release();
    void Share(const KeyTrack& other);
    void Grow(int extra, bool clear);
    void SetKey(int index, const float* values);
    const float* GetKey(int index, uint32_t* type, int* stride) const;
    // Frames beyond the last key hold the last key.
    void SampleQuat(float frame, Quat* q, Vec3* position) const;
    void SampleMatrix(float frame, Matrix43* m) const;

    uint32_t Format() const { return type_ & 0xFFFFFF; }
    int Count() const { return count_; }
    int FloatsPerKey() const { return block_ != nullptr ? block_->floatsPerKey : 0; }

  private:
    struct Block {
        int refs = 1;
        int floatsPerKey = 0;
        std::vector<float> data;
    };
    bool HasPositions() const { return Format() == 1 && (type_ & kWithPosition) != 0; }
    void KeyQuat(int k, Quat* q, Vec3* p) const;

    uint32_t type_ = 0;
    int count_ = 0;
    Block* block_ = nullptr;
};

class SceneNode {
  public:
    explicit SceneNode(SceneGraph* scene);
    virtual ~SceneNode();
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    // Handle of a copy at top level of the same scene and group, sharing the
    // part data; 0 on failure.
    virtual uint32_t Clone();
    // A copy of this one node that owns its part data and Materials.
    uint32_t DeepCopy();

    uint32_t Handle() const;

    // Hierarchy.
    // Makes `parent` (0 or a stale handle: none) the parent. The node itself
    // or one of its descendants is refused (returns 0); 1 otherwise.
    int SetParent(uint32_t parentHandle);
    uint32_t GetParentHandle() const;
    void Unlink(int fromParent, int orphanChildren);
    // 1 when moved (both scenes must share one root).
    int MoveToScene(SceneGraph* target, int detachFromCharacters);

    // Visibility and look.
    void SetVisible(int flag);
    void SetAlpha(float opacity);
    void SetVertexMode(int mode);
    void SetRenderOption(int number, int value);
    int RenderOption(int number) const { return number >= 1 && number <= 12 ? renderOptions[number - 1] : 0; }
    void SetName(const char* text);
    int DetectTranslucency(int apply);

    // Transforms; modes 0 replace, 1 in the node's frame, 2 in the parent's.
    void Translate(float x, float y, float z, int mode);
    void Rotate(int axisCode, float degrees, int mode);
    void RotateQuat(float q0, float q1, float q2, float q3, int mode);
    void SetMatrix(const float* m12, int mode);
    const float* GetLocalMatrix() const { return &local.m[0][0]; }
    const float* GetWorldMatrix();
    // The same world matrix as a value type, brought up to date first.
    const Matrix44& GetWorldTransform() {
        GetWorldMatrix();
        return world;
    }
    void CopyPivotOffset(const float* offset);

    // Render geometry (the renderer's batch list).
    int UpdateRenderGeometry();
    uint32_t GetRenderGeometry() const { return renderGeometry; }

    // Parts.
    int AppendPart(NodePart* part);
    int SelectPart(int id, int steps);
    void DeletePart();
    void ClearParts();
    void SetPartFlags(uint32_t flags);
    int CountPartMaterials(NodePart* part = nullptr);
    // Writes the distinct Materials of the current part; returns how many (or
    // -1 written for a label or no part, returning 0).
    int GetPartMaterials(int* out, int capacity);
    int ReplacePartMaterial(int oldIndex, int newIndex, int release);
    void AddLabelPart(int id);
    int AddSpritePart(const float* centre, float width, float height, const char* texture, int frames,
                      int option1, int option2, int option3, int option4, int updateBounds);
    // `smoothing` 0 keeps the normals the vertices carry (a model file that
    // gives its own normals); otherwise they are computed from the faces.
    NodePart* AddMeshPart(const float* vertices, int vertexCount, int frameCount, const MeshFace* faces,
                          int faceCount, int updateBounds, int vertexKind, int smoothing = 1);
    NodePart* AddWeightedMeshPart(const float* vertices, const VertexWeight* weights, int vertexCount,
                                  int frameCount, const MeshFace* faces, int faceCount, int updateBounds,
                                  int vertexKind, int smoothing = 1);
    NodePart* AddLodMeshPart(const float* vertices, int vertexCount, int frameCount, const MeshFace* faces,
                             int faceCount, const uint32_t* collapse, int minVertexCount, int smoothing,
                             int updateBounds, int vertexKind);
    NodePart* AddWeightedLodMeshPart(const float* vertices, const VertexWeight* weights, int vertexCount,
                                     int frameCount, const MeshFace* faces, int faceCount,
                                     const uint32_t* collapse, int minVertexCount, int smoothing,
                                     int updateBounds, int vertexKind);
    NodePart* AddPointListPart(int mode, int material, const float* points, int count);
    const void* GetMeshPartInfo(int field) const;
    // Overwrites `count` whole vertices of the current mesh part's current
    // frame from `first` on and marks them for the renderer. 0 (nothing
    // changed) for another part kind or a range outside the vertices.
    int SetMeshVertices(int first, int count, const float* vertices);
    void UpdateBounds(int recompute);
    int StepMorph(float step, int mode, int allParts);
    void SelectBoundsFrame(int frame);
    void SetAutoDetail(int enabled, int ownMinimum);
    void SetDetail(float fraction);
    void AutoDetailFromDistance(float distance);

    // Bounds block.
    void GetBoundingBox(float* out6) const;
    void GetBoundingSphere(float* centre3, float* radius) const;
    void SetBoundingBox(const float* box6);
    void SetBoundingSphere(float x, float y, float z, float radius);

    // Finds the model file by name and loads its objects as parts; 1/0.
    int LoadModel(const char* fileName);

    // Key playback (node_motion.cpp). SetMotionData(0) drops the reference
    // held; a valid handle takes one (dropping the previous one); a stale
    // handle changes nothing.
    void SetMotionData(uint32_t handle);
    uint32_t MotionDataHandle() const { return motionData; }
    // Makes the track, or grows the present one by `count` keys.
    void CreateKeyTrack(uint32_t type, int count, int zero);
    void FreeKeyTrack();
    void SetKey(int index, const float* values);
    // The track type; copies the key whole (its float count into *count).
    uint32_t GetKey(int index, float* out, int* count) const;
    // Values of -2 (integers) or below -1.0 (floats) keep the present one.
    void SetKeyClips(int clip, int nextClip, int modeA, int modeB);
    void SetKeyTimes(float frame, float timeB, float timeC);
    void SetKeyFrame(float frame);
    void SetClipFrame(int clip, int offset);
    uint32_t SampleKey(float time, float* out) const;
    uint32_t SampleKeyPair(int frameA, int frameB, float t, float* out) const;
    void SampleBlend(Matrix43* out, float frameA, float frameB, float t) const;
    void PoseBlend(float frameA, float frameB, float t);

    // Movement (node_movement.cpp). Results: 0 moved, -1 refused, -2 blocked.
    void GetWorldPose(Vec3* position, Vec3* front, Vec3* up);
    // Each may be null; front and up are normalised in place.
    void SetWorldPose(const float* position, float* front, float* up);
    void MoveAlongAxis(int axisCode, float distance);
    void RotateAboutAxis(int axisCode, float degrees);
    void SetGroundProbe(float distance, float tilt);
    int MoveForward(float distance, int followGround, float heightOffset, int alignToGround, int collision);
    int MoveSideways(float distance, int followGround, float heightOffset, int alignToGround, int collision);
    int MoveUp(float distance, int collision);
    int Turn(float degrees, int collision);
    int Pitch(float degrees, int collision);
    int Roll(float degrees, int collision);
    int DropOnto(uint32_t ground, float heightOffset);
    int MoveOnGround(const Vec3& direction, float distance, float heightOffset, int alignToGround,
                     int collision);
    int SideAxis() const;

    // Collision (node_collision.cpp).
    int SetCollisionPair(uint32_t other, int ownShape, int otherShape, int ownProbe, int otherProbe);
    int RemoveCollisionPair(uint32_t other);
    void RemoveAllCollisionPairs();
    int CollidesWithScene();
    int ProbeBlocked(const Vec3& move);
    const std::vector<CollisionPair>& CollisionPairs() const { return collisionPairs; }

    int PartCount() const { return partCount; }
    NodePart* FirstPart() const { return firstPart; }
    NodePart* CurrentPart() const { return currentPart; }
    SceneGraph* Scene() const { return scene; }
    SceneNode* Parent() const { return parent; }
    SceneNode* FirstChild() const { return firstChild; }
    SceneNode* NextSibling() const { return nextSibling; }
    const std::string& Name() const { return name; }

    // Fields the scene, renderer and batch builder read and write.
    int32_t handleIndex = -1;  // low 24 bits of the handle; -1 while unregistered
    int32_t kind = kNodeGroup;
    SceneGraph* scene;
    int32_t group = 0;
    int32_t visible = 1;
    int32_t renderMode = 1;  // 1 normal, 2 unlit, 3 wireframe
    float opacity = 1.0f;
    int32_t opacityByte = 255;
    int32_t culling = 1;
    int32_t autoDetail = 0;
    int32_t ownMinimum = 0;
    int32_t dirty = 1;
    Matrix43 local;
    Matrix44 world;
    float detail = 1.0f;
    Box bounds{-1, 1, -1, 1, -1, 1};
    float radius = 1.0f;
    int32_t showBounds = 0;
    float centre[3] = {0, 0, 0};
    int32_t boundsFrame = -1;
    std::unique_ptr<KeyTrack> keyTrack;
    float pivotOffset[3] = {0, 0, 0};
    // Motion state: two mode words, current and next clip, current frame and
    // two further times, the MotionData reference held.
    int16_t keyModeA = 0;
    int16_t keyModeB = 0;
    int32_t keyClip = -1;
    int32_t keyNextClip = -1;
    float keyFrame = 0.0f;
    float keyTimeB = 0.0f;
    float keyTimeC = 0.0f;
    uint32_t motionData = 0;
    Matrix44 skinMatrix;  // written by the character's skinning step
    std::vector<CollisionPair> collisionPairs;
    int32_t preTransformed = 0;
    int32_t geometryChanged = 0;
    uint32_t renderGeometry = 0;
    Matrix44 viewMatrix;  // world x view, written by the renderer each frame
    float viewDepth = 0.0f;
    int32_t renderOptions[12] = {1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 5, 6};
    int32_t frontAxis = kAxisNegY;
    int32_t upAxis = kAxisPosZ;
    SceneNode* groundNode = nullptr;
    NodePart* groundPart = nullptr;
    int32_t groundFace = -1;
    float probeDistance = 1.0f;
    float tiltAngle = 45.0f;
    std::vector<LightNode*> lights;         // lights that light only this node
    ObjectListEntry* groupEntry = nullptr;  // this node's entry in its group list

    // Live nodes, for leak checks.
    static int LiveCount();

  protected:
    // Copies name, parts (shared), key track, pivot, bounds and render
    // options from `source`, then detects translucency.
    void CopyContent(const SceneNode& source);
    // Creates a node of `kind` at top level in this node's group; its handle.
    uint32_t CreateSibling(int kind);

  private:
    friend class SceneGraph;

    NodePart* NewPart(int kind, PartData* data);
    void ReleasePartData(NodePart* part);
    void ReinsertInGroup();
    void ComputeVertexNormals(NodePart* part, int mode);
    NodePart* FinishMeshPart(std::unique_ptr<MeshData> mesh, int updateBounds, int smoothing);
    NodePart* FinishLodPart(std::unique_ptr<LodMesh> lod, int smoothing, int updateBounds);
    void MergeBounds(bool fromStored, int frame, bool recompute);
    void MarkPartsForRebuild(NodePart* part);
    uint32_t ModeFlags() const { return renderMode == 3 ? kPartWireframe : 0; }
    // The renderer's operations, from the scene's environment; null for a
    // node no renderer draws.
    const RenderGeometryOps* GeometryOps() const;

    SceneNode* parent = nullptr;
    SceneNode* nextSibling = nullptr;
    SceneNode* firstChild = nullptr;
    std::string name;
    int32_t partCount = 0;
    NodePart* firstPart = nullptr;
    NodePart* lastPart = nullptr;
    NodePart* currentPart = nullptr;
};

// Turns `node` so that direction `from` becomes `to` (world directions) and
// keeps its world position at `point`.
void TurnUpTo(SceneNode* node, const Vec3& point, const Vec3& from, const Vec3& to);
void TurnFrontTo(SceneNode* node, const Vec3& point, const Vec3& from, const Vec3& to);
// Faces around `face` reached through the face adjacency in `depth` rounds;
// at most `maximum` written; the number written.
int CollectNeighbourFaces(const NodePart* part, int face, int* out, int maximum, int depth);

// Sets the dirty flag of every descendant of `node` (not of the node itself).
void MarkSubtreeDirty(SceneNode* node);
// Transform of a point by a row-vector affine matrix.
Vec3 TransformPoint(const Matrix44& m, const float* p);
