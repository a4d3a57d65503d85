// Handle classes through which game code reaches scenes and scene nodes. Each
// method looks its handle up in the table of its kind; a stale, wrongly
// kinded or zero handle makes it return its stale value and touch nothing
// (0, null, or -1.0 for float queries).
#pragma once

#include <cstdint>

#include "engine/core/engine_handle.h"
#include "scene/assets/mesh_records.h"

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
    uint32_t CreateParticleEmitter(uint32_t parent) const;
    uint32_t CreateParticleForce(uint32_t parent) const;
    // A character model loaded from a character or skin file; 0 when it
    // cannot be loaded.
    uint32_t LoadCharacter(const char* file) const;
    int DestroyCharacter(uint32_t character) const;
    // Nearest hit of a ray on the listed nodes (all shown nodes when `nodes`
    // is null); 1 with the node and point written, 0 on a miss.
    int CastRay(const uint32_t* nodes, int count, const float* origin3, const float* direction3,
                uint32_t* hitNode, float* hitPoint3) const;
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
    int AddMeshPart(const float* vertices, int vertexCount, int frameCount, const MeshFace* faces,
                    int faceCount, int updateBounds, int vertexKind,
                    const VertexWeight* weights = nullptr) const;
    const void* GetMeshPartInfo(int field) const;
    // Overwrites whole vertices of the selected mesh part (in its own vertex
    // layout) and marks them for redrawing; 0 when out of range.
    int SetMeshPartVertices(int first, int count, const float* vertices) const;
    int AddPointListPart(int mode, int material, const float* points, int count) const;
    // -1 when stale.
    int AddSpritePart(const float* centre, float width, float height, const char* texture, int frames,
                      int option1, int option2, int option3, int option4, int updateBounds) const;
    int StepMorph(float step, int mode, int option) const;
    int SetDetail(float fraction, int ownMinimum) const;
    int SetAutoDetail(int flag, int ownMinimum) const;
    const char* GetName() const;

    // Movement in world space. Move results: 0 moved, -1 refused, -2 blocked,
    // -3 for a stale handle.
    int GetWorldPose(float* position3, float* front3, float* up3) const;
    // Each may be null; front and up are normalised in place.
    int SetWorldPose(const float* position3, float* front3, float* up3) const;
    int MoveForward(float distance, int followGround, float heightOffset, int alignToGround,
                    int collision) const;
    int MoveSideways(float distance, int followGround, float heightOffset, int alignToGround,
                     int collision) const;
    int MoveUp(float distance, int collision) const;
    int Turn(float degrees, int collision) const;
    int Pitch(float degrees, int collision) const;
    // Drops the node onto `ground` (its mesh below or above it); 1 when it
    // landed, 0 when the ground does not take it.
    int DropOnto(uint32_t ground, float heightOffset) const;
    // The ground node the last move or drop left the node on (0 none) and
    // the face it stands on (-1 none; 0 for a stale handle).
    uint32_t GetGround() const;
    int GetGroundFace() const;

    // Collision with another node of the scene.
    int SetCollisionPair(uint32_t other, int ownShape, int otherShape, int ownProbe, int otherProbe) const;
    int RemoveCollisionPair(uint32_t other) const;
    int SetGroundProbe(float distance, float degrees) const;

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

    // Particle forces and emitters (other kinds: stale result).
    int SetForceStrength(float v) const;
    int SetForceMode(int mode) const;
    int SetEmitterMode(int mode) const;
    int SetParticleCapacity(int n) const;
    int SetParticlesPerEmit(int n) const;
    int SetEmitRate(int n) const;
    int SetParticleLife(float life) const;
    int SetEmitterShape(int count, const float* values) const;
    int EmitParticles(float count) const;
    int RewindParticles() const;
    // The next live particle: its index and position (either may be null);
    // 0 when none is left.
    int NextParticle(int* outIndex, float* position3) const;
    int KillParticle(int index) const;
    int SetParticlePosition(int index, const float* position3) const;
    int GetParticleVector(int index, float* velocity3) const;
};

// A skinned character model (kind 0x05). Stale results: 0, -1 for
// AttachNode, GetClip and GetSegmentCount, -1.0 for the frame queries and
// the animation steps, -3 for MoveUp.
class CharacterModelHandle : public EngineHandle {
  public:
    CharacterModelHandle() = default;
    explicit CharacterModelHandle(uint32_t value) { Set(value); }

    uint32_t FindSegment(const char* name) const;
    uint32_t GetSegment(int i) const;
    int GetSegmentCount() const;
    uint32_t GetRootNode() const;
    uint32_t GetAttachedNode(int i) const;
    uint32_t GetMotionData() const;
    // -1 when the node belongs to another scene.
    int AttachNode(uint32_t node) const;
    int DetachNode(uint32_t node) const;
    int SetPose(int clip, int frame, int apply) const;
    int SetTransitionPose(int clipA, int clipB, int frame, float turn, int fadeFlag, int apply) const;
    int SetNextClip(int clip) const;
    int SetVisible(int flag) const;
    int SetAlpha(float a) const;
    // A copy in the same scene sharing the motion data.
    uint32_t Clone() const;
    int SetCollisionPair(uint32_t node, int ownShape, int otherShape, int ownProbe, int otherProbe) const;
    int RemoveCollisionPair(uint32_t node) const;
    int LoadMotion(const char* file, int append) const;
    // The frame after the step; -3 at the end of a clip played once.
    float Animate(float step, int mode, int apply) const;
    float AnimateWithRootMotion(float step, int mode, int apply, float forwardScale, float upScale,
                                float sideScale, int followGround, float heightOffset, int alignToGround,
                                int collision) const;
    float PredictFrame(float step, int mode, int* outClip) const;
    int MoveUp(float distance, int collision) const;
    int GetWorldPose(float* position3, float* front3, float* up3) const;
    int SetWorldPose(const float* position3, float* front3, float* up3) const;
    int GetClip() const;
    float GetFrame() const;
    int GetMotionFrameCount() const;
};
