// Handle classes through which game code reaches scenes and scene nodes. Each
// method looks its handle up in the table of its kind; a stale, wrongly
// kinded or zero handle makes it return its stale value and touch nothing
// (0, null, or -1.0 for float queries).
#pragma once

#include "engine/core/engine_handle.h"
#include "scene/assets/mesh_records.h"

#include <cstdint>

class SceneGraphHandle : public EngineHandle {
public:
    SceneGraphHandle() = default;
    explicit SceneGraphHandle(uint32_t value) { Set(value); }

    uint32_t GetRoot() const;
    int SelectGroup(int group) const;
    uint32_t CreateGroupNode(uint32_t parent) const;
    uint32_t CreateCamera(uint32_t parent) const;
    uint32_t CreateLight(uint32_t parent) const;
    uint32_t CreateSoundNode(uint32_t parent) const;
    uint32_t CreateModel(const char* file, int adjacency) const;
    int DestroyNode(uint32_t node) const;
    // Nearest hit of a ray on the listed nodes (all shown nodes when `nodes`
    // is null); 1 with the node and point written, 0 on a miss.
    int CastRay(const uint32_t* nodes, int count, const float* origin3, const float* direction3, uint32_t* hitNode,
                float* hitPoint3) const;
};

class SceneNodeHandle : public EngineHandle {
public:
    SceneNodeHandle() = default;
    explicit SceneNodeHandle(uint32_t value) { Set(value); }

    uint32_t GetParent() const;
    int SetParent(uint32_t node) const;
    int SetVisible(int flag) const;
    int SetAlpha(float a) const;
    int SetVertexMode(int mode) const;
    int SetRenderOption(int option, int value) const;
    int SetMatrix(const float* matrix12, int mode) const;
    int Translate(float x, float y, float z, int mode) const;
    int Rotate(int axis, float degrees, int mode) const;
    int MoveToScene(uint32_t scene) const;
    int SetCulling(int flag) const;
    int SetShowBounds(int flag) const;
    const float* GetWorldMatrix() const;
    const float* GetLocalMatrix() const;
    int GetBounds(float* box6, float* centre3, float* radius) const;
    int LoadModel(const char* file) const;
    uint32_t Clone() const;
    uint32_t DeepCopy() const;

    int SelectPart(int id, int step) const;
    int DeletePart() const;
    int CountPartMaterials() const;
    int GetPartMaterial(int* out, int capacity) const;
    int ReplacePartMaterial(int oldIndex, int newIndex) const;
    int SetPartFlags(uint32_t bits) const;
    int AddPartLabel(int id) const;
    int AddMeshPart(const float* vertices, int vertexCount, int frameCount, const MeshFace* faces, int faceCount,
                    int updateBounds, int vertexKind, const VertexWeight* weights = nullptr) const;
    const void* GetMeshPartInfo(int field) const;
    // Overwrites whole vertices of the selected mesh part (in its own vertex
    // layout) and marks them for redrawing; 0 when out of range.
    int SetMeshPartVertices(int first, int count, const float* vertices) const;
    int AddPointListPart(int mode, int material, const float* points, int count) const;
    // -1 when stale.
    int AddSpritePart(const float* centre, float width, float height, const char* texture, int frames, int option1,
                      int option2, int option3, int option4, int updateBounds) const;
    int StepMorph(float step, int mode, int option) const;
    int SetDetail(float fraction, int ownMinimum) const;
    int SetAutoDetail(int flag, int ownMinimum) const;
    const char* GetName() const;

    // Movement in world space. Move results: 0 moved, -1 refused, -2 blocked,
    // -3 for a stale handle.
    int GetWorldPose(float* position3, float* front3, float* up3) const;
    // Each may be null; front and up are normalised in place.
    int SetWorldPose(const float* position3, float* front3, float* up3) const;
    int MoveForward(float distance, int followGround, float heightOffset, int alignToGround, int collision) const;
    int MoveUp(float distance, int collision) const;
    int Turn(float degrees, int collision) const;
    int Pitch(float degrees, int collision) const;

    // Cameras (other kinds: stale result).
    int SetAspect(float v) const;
    int SetNearPlane(float v) const;
    int SetFarPlane(float v) const;
    int SetFieldOfView(float v) const;
    int GetFrustumPlanes(float* out24, int space) const;
    float GetNearPlane() const;
    float GetFarPlane() const;
    float GetFieldOfView() const;

    // Lights (other kinds: stale result).
    int SetLightType(int t) const;
    int SetLightIntensity(float v) const;
    int SetLightRange(float v) const;
    int SetLightColor(float r, float g, float b) const;

    // Sound nodes (other kinds: stale result).
    int SetSound(const char* file) const;
    int PlaySound(int mode) const;
    int StopSound() const;

    // Model nodes (other kinds: stale result).
    int LoadFaceAdjacency(const char* file) const;
    int AddAdjacentGround(uint32_t node) const;
};
