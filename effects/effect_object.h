// Effect objects: the keyframed channels an effect file is made of. Each
// object computes a matrix from its links and its keys at a given effect
// time, pushes it into the engine node it owns and shows or hides that node.
// The kinds (sound, shapes, particles, model) derive from EffectObject; the
// shared animation record, EffectObjectData, is reference-counted between an
// object and its copies. EffectNode is the small base of the game's effect
// instances.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/effect_math.h"
#include "effects/effect_mesh.h"
#include "effects/effect_track.h"

class EffectContext;

class Effect;
class EffectReader;
class EffectWriter;

enum EffectKindCode : int32_t {
    kEffectBase = 0,
    kEffectAudio = 2,
    kEffectBox = 3,
    kEffectBillboard = 4,
    kEffectCylinder = 5,
    kEffectDrag = 6,
    kEffectDonut = 7,
    kEffectModel = 8,
    kEffectParticle = 9,
    kEffectPath = 10,
    kEffectPlane = 11,
    kEffectSphere = 12,
    kEffectTrape = 13,
};

// Exact, case-sensitive match against the kind table; 0 when none matches.
int EffectKindFromName(const char* name);
// The table name of a code, or null.
const char* EffectKindName(int code);
// Direct3D-numbered blend factor of a custom index 0..9; -1 outside.
int EffectBlendFactor(uint32_t index);

constexpr size_t kEffectNameSize = 16;  // 15 characters and a terminator
constexpr size_t kEffectLinkNameMax = 127;

struct EffectMaterial {
    EffectMaterial();
    virtual ~EffectMaterial() = default;
    virtual void Save(EffectWriter& w) const;
    virtual bool Load(EffectReader& r);

    char texture[kEffectNameSize] = {};
    int32_t material = -1;  // engine material index, -1 none
    uint32_t value = 0;
    float colour[3] = {1, 1, 1};
    float moreColours[3][3];
    float uvSpeed[2] = {0, 0};
    float alpha = 1.0f;
    float value2 = 1.0f;
    uint8_t options[5] = {0, 0, 0, 0, 0};
    uint32_t blendMode = 0;
    uint32_t blendSource = 0;
    uint32_t blendDestination = 1;
    uint32_t meshOption = 1;
    uint32_t hide = 0;
    uint32_t isImageList = 0;
};

struct EffectObjectData {
    EffectObjectData();
    ~EffectObjectData();
    EffectObjectData(const EffectObjectData&) = delete;
    EffectObjectData& operator=(const EffectObjectData&) = delete;
    void ReleaseMaterial();
    // The context of the effect that made the data: its material is
    // released through that context's scene.
    EffectContext* context = nullptr;

    int32_t refCount = 1;
    uint32_t pathMotion = 0;
    uint32_t anchorMode = 0;
    uint32_t trackType = 0;
    std::unique_ptr<EffectTrack> track;
    float startTime = 0, endTime = 0, duration = 0;
    uint32_t localPosition = 0;
    uint8_t pathSampling[2] = {1, 1};
    std::vector<uint8_t> extraBytes;  // extraSize is its size
    float pathLength = 0.0f;
    EffectMaterial material;
    std::vector<std::unique_ptr<EffectKeyframe>> keys;
    std::string link1Name, link2Name;
    EffectMesh mesh;
    std::vector<float> pathSamples;  // 50 x (x, y, z, -1, 0, 0) when sampling
    int32_t pathSampleCount = 0;
};

class EffectObject {
  public:
    static constexpr int kPathSamples = 50;

    EffectObject(Effect* owner, bool createData);
    virtual ~EffectObject();
    EffectObject(const EffectObject&) = delete;
    EffectObject& operator=(const EffectObject&) = delete;

    // Cut to 15 characters.
    void SetName(const char* text);
    void SetUniqueName(const char* word);

    virtual void SetTrackType(uint32_t type);
    int SaveKeys(EffectWriter& w) const;
    bool LoadKeys(EffectReader& r);
    virtual void ApplyPathMotion();
    virtual void ApplyLinkFrame();
    virtual void ApplyPosition();
    virtual void ApplyRotationScale();
    virtual void ApplyMaterial();
    virtual void ComputeBounds();
    virtual void Save(EffectWriter& w);
    // False when the record is broken (the reader says where).
    virtual bool Load(EffectReader& r);
    virtual const EffectMatrix& GetMatrix() const { return matrix; }
    void InsertKey(const EffectKeyframe& key);
    virtual void RecomputeTimes();
    void AddKeyPair(float t0, float t1);
    virtual int SetTime(float t);
    void SortKeys();
    virtual int Build();
    virtual void ReleaseResources();
    void RemoveKey(const EffectKeyframe* key);
    void Initialise(bool addDefaultKeys);
    virtual void OnHook(int) {}
    virtual void SamplePoint(float* outWorld, float* outLocal);
    virtual int ContainsPoint(const float* worldPoint);
    virtual void Apply();
    void FreeKeys();
    virtual int ResolveLinks();
    void SamplePath();
    virtual void UpdateVisibility();
    // Same kind required; the target shares this object's data.
    virtual int CopyTo(EffectObject* target);
    int CopyDataTo(EffectObject* target);

    int SetLinks(const char* name1, const char* name2);
    // Clears this object's links and followers without touching the objects
    // they name: only for the owner, which does it for all of them at once.
    void ForgetLinks();
    void SetNodeVisible(int flag);
    void ApplyBlendOptions();
    // The base visibility rule: the effect's time in the key window, the
    // material not hidden and the current key not hidden.
    bool VisibleByRule() const;

    EffectTrack* Track() const { return data->track.get(); }
    float StartTime() const { return data->startTime; }
    float EndTime() const { return data->endTime; }
    const char* Name() const { return name; }
    Effect* Owner() const { return owner; }
    // The owner's context: the scene, clock and camera the object plays in.
    EffectContext& Context() const;
    void SetOwner(Effect* e) { owner = e; }

    int32_t kind = kEffectBase;
    Effect* owner;
    uint32_t node = 0;
    char kindName[kEffectNameSize] = {};
    char name[kEffectNameSize] = {};
    float time = 0.0f;
    uint8_t ownsData = 0;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    EffectMatrix matrix, inverseMatrix, baseMatrix, inverseBaseMatrix;
    const EffectMatrix* linkMatrix1;
    const EffectMatrix* linkMatrix2;
    EffectObject* linkObject1 = nullptr;
    EffectObject* linkObject2 = nullptr;
    EffectObjectData* data = nullptr;
    float halfExtents[3] = {0, 0, 0};
    float pivotOffset[3] = {0, 0, 0};
    EffectMatrix boundsMatrix;
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};
    std::vector<EffectObject*> followers1, followers2;
    // Times the inverse of the object's matrix was singular (scale 0).
    int32_t singularInverses = 0;

  protected:
    // Shared part of CopyTo without the node clone.
    int CopyBase(EffectObject* target);
    void DropData();
    void LeaveFollowers();
    uint32_t EngineRoot() const;
    // The end of every ApplyMaterial: the track's alpha on a blended node and
    // the next frame of an image-list material.
    void ApplyBlendAndFrames(const EffectTrack& track);
};

// A new object of a kind code (2..12), owning its data or not; null for
// other codes.
std::unique_ptr<EffectObject> MakeEffectObject(int kind, Effect* owner, bool createData);

// File-name helpers of the effect library (folders split at '\' and '/').
std::string PathFileName(const char* path);   // name without folder and extension
std::string PathFolder(const char* path);     // folder with its trailing separator
std::string PathExtension(const char* path);  // extension without its dot

class EffectNode {
  public:
    EffectNode();
    virtual ~EffectNode();
    EffectNode(const EffectNode&) = delete;
    EffectNode& operator=(const EffectNode&) = delete;

    virtual void ComputeBounds();
    virtual void GetWorldTransform(EffectMatrix* outMatrix, float* outHalfExtents, float (*outCorners)[3]);
    virtual int Update() { return 0; }
    virtual void CopyTo(EffectNode* target) const;

    void UpdateWorldMatrix();
    void SetLocalTransform(const float* m12);
    void SetLocalMatrix(const EffectMatrix& m);
    void SetParent(EffectNode* node);

    char name[kEffectNameSize] = "None";
    EffectMatrix localMatrix, worldMatrix, thirdMatrix;
    EffectNode* parent = nullptr;
    uint8_t visible = 1;
    uint8_t enabled = 1;
    std::vector<EffectNode*> children;
    uint8_t dirty = 0;
    float boxMax[3] = {0, 0, 0};
    float boxMin[3] = {0, 0, 0};
    float localCentre[3] = {0, 0, 0};
    float nodeHalfExtents[3] = {0, 0, 0};
};
