// What the effects of one effect manager share while they play: the scene
// their objects make their nodes in, the scene copies move into, the clock,
// the camera, the unique-name counter, where effect files are read, and the
// meshes every particle system and sphere is drawn from. The manager owns one
// and hands it to each effect it makes; a tool or a test that plays effects
// without a manager makes its own. Game thread only.
#pragma once

#include <cstdint>

#include "effects/effect_math.h"
#include "effects/effect_mesh.h"

class PackEntrySource;

class EffectContext {
  public:
    EffectContext() = default;
    EffectContext(const EffectContext&) = delete;
    EffectContext& operator=(const EffectContext&) = delete;

    // The effect scene graph and the two node-group values of the mesh upload
    // (the group effect nodes are made in, the group selected again afterwards).
    void SetScene(uint32_t sceneGraph, int groupA, int groupB);
    uint32_t Scene() const { return values_.scene; }
    int GroupA() const { return values_.groupA; }
    int GroupB() const { return values_.groupB; }
    void SetCloneScene(uint32_t sceneGraph) { values_.cloneScene = sceneGraph; }
    uint32_t CloneScene() const { return values_.cloneScene; }

    // A null matrix changes nothing.
    void SetCamera(const EffectMatrix* m);
    void UpdateCameraAxes(const EffectMatrix& m);
    const EffectMatrix& CameraMatrix() const { return values_.camera; }
    const EffectMatrix& CameraInverse() const { return values_.inverse; }
    // Vectors 0..3 of the camera state; (0, 0, 0) for any other index.
    const float* CameraVector(int index) const;

    void AdvanceClock(float step);
    float FrameTime() const { return values_.frameStep; }
    float ClockSum() const { return values_.clockSum; }

    int UniqueNameCounter() const { return values_.uniqueNames; }
    void SetUniqueNameCounter(int value) { values_.uniqueNames = value; }
    void IncrementUniqueNameCounter() { ++values_.uniqueNames; }

    // Where effect files come from: the game world's packs (index 8 is effects).
    void SetFileSource(PackEntrySource* source) { values_.source = source; }
    PackEntrySource* FileSource() const { return values_.source; }

    // Resets every value above; the meshes below stay.
    void Reset() { values_ = Values{}; }

    // The quads every particle system fills and uploads, made on first use.
    EffectMesh& ParticleMesh() { return particleMesh_; }
    // The unit sphere every sphere object is drawn from, made on first use.
    EffectMesh& SphereMesh() { return sphereMesh_; }

  private:
    struct Values {
        uint32_t scene = 0;
        int groupA = 0;
        int groupB = 0;
        uint32_t cloneScene = 0;
        EffectMatrix camera;
        EffectMatrix normalised;
        EffectMatrix inverse;
        float vectors[4][3] = {};
        float clockSum = 0.0f;
        float frameStep = 0.0f;
        int uniqueNames = 0;
        PackEntrySource* source = nullptr;
    };
    Values values_;
    EffectMesh particleMesh_;
    EffectMesh sphereMesh_;
};
