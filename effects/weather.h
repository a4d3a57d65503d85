// Rain and snow: an engine particle emitter above the camera, a gravity and
// a wind force on its particles, and one mesh node in which the weather draws
// a thin triangle per visible raindrop or a square per snowflake, every frame.
// Every time step, timer and rate here is in game frames of 1/30 second.
//
// The weather parameter file is text, one parameter a line: the name
// left-justified in 19 characters, then the value ("SkyWidth           600").
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "effects/effect_math.h"

class ParticleEmitterNode;

class Weather {
  public:
    static constexpr int kNameField = 19;
    // Longer tokens are refused when a parameter file is read.
    static constexpr size_t kMaxToken = 127;
    static constexpr int kRainCode = 2, kSnowCode = 1;

    Weather(uint32_t sceneGraph, uint32_t cameraNode, const char* texture);
    virtual ~Weather();
    Weather(const Weather&) = delete;
    Weather& operator=(const Weather&) = delete;

    // Once: template, mesh, node settings, the emitter's particle pool.
    void Activate();
    uint32_t GetNode() const { return meshNode; }
    virtual void Update(float step) { (void)step; }

    // 1, or 0 when refused: textures and capacities are fixed once
    // activated, and counts must be above 0.
    int SetTextureFile(const char* name);
    int SetParticleCapacity(int n);
    int SetDropletCapacity(int n);
    int SetSkyWidth(float w);
    int SetSkyHeight(float h);
    int SetGroundForce(float f);
    int SetWindForce(float f);
    int SetParticlePerFrame(int n);

    // The parameter file as text, and applied from text.
    std::string FormatParams() const;
    void ParseParams(const char* text, size_t size);
    // 0 when the file cannot be written; an unreadable file changes nothing.
    int SaveParams(const char* fileName) const;
    int LoadParams(const char* fileName);

    // The weather's own generator: values 0..32767, as the runtime's.
    void SetRandomSeed(uint32_t seed) { seed_ = seed; }
    float RandomRange(float a, float b);

    uint32_t scene = 0;
    int32_t material = -1;
    uint32_t camera = 0;
    uint32_t meshNode = 0, emitter = 0, windForce = 0, gravityForce = 0;
    std::string texture;
    int32_t particleCapacity = 5000, shapeCapacity = 400;
    int32_t activated = 0;
    float skyWidth = 400.0f, skyHeight = 1000.0f;
    float gravity = 0.1f, wind = 0.1f;
    int32_t particlesPerEmission = 100;
    float planes[6][4] = {};
    EffectMatrix cameraMatrix;
    float cameraPosition[3] = {}, cameraFront[3] = {}, cameraUp[3] = {}, cameraSide[3] = {};
    float sky = 10.0f, ground = 0.0f;
    int32_t particleLength = 5000, shapeLength = 400;
    std::vector<float> shapeTemplate;
    int32_t hasWind = 1, hasRandomWind = 1;
    int32_t culled = 0, drawn = 0;
    int32_t code = kRainCode;

  protected:
    virtual void BuildTemplate() {}
    virtual void BuildMesh() {}
    virtual void SetupNode() {}
    virtual void CaptureCamera();
    void Emit(float step);
    void CaptureFrustum();
    bool Outside(const float p[3]) const;
    ParticleEmitterNode* Emitter() const;
    // The mesh's vertex array (8 floats a vertex) and its vertex count.
    float* Vertices(int* count) const;
    // Shapes from `from` up to `to` back to the template.
    void ResetShapes(int from, int to, int verticesPerShape);
    void FlagPositions() const;
    // Writes one particle's shape: its emitter index, its position (the
    // writer may move it) and where its vertices go (null when the mesh has
    // no room for it).
    using ShapeWriter = std::function<void(int index, float position[3], float* vertices)>;
    // The frame's particle walk: particles at or below the ground are freed,
    // those outside the view are counted as culled, and each other one up to
    // the shape length is handed to `write` and counted as drawn; shapes
    // that were drawn last frame and not this one go back to the template.
    void DrawParticles(int verticesPerShape, const ShapeWriter& write);
    virtual void FormatExtra(std::string& out) const { (void)out; }
    // A parameter only the subclass has; its value token follows it.
    virtual bool IsExtra(const std::string& name) const {
        (void)name;
        return false;
    }
    virtual void ApplyExtra(const std::string& name, const std::string& value) {
        (void)name;
        (void)value;
    }

  private:
    uint32_t seed_;
};

class Rain : public Weather {
  public:
    Rain(uint32_t sceneGraph, uint32_t cameraNode);
    void Update(float step) override;

    EffectMatrix inverseCamera;

  protected:
    void BuildTemplate() override;
    void BuildMesh() override;
    void SetupNode() override;
    void CaptureCamera() override;
};

class Snow : public Weather {
  public:
    // `engineRoot`: where the flakes' material is made (0: none).
    Snow(uint32_t sceneGraph, uint32_t cameraNode, const char* texture, uint32_t engineRoot = 0);
    void Update(float step) override;

    struct Drift {
        float time = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    };
    float flakeSize = 6.0f;
    float windTime = 0.0f, windStrength = 0.0f, windDirection[3] = {};
    std::vector<Drift> drifts;

  protected:
    void BuildTemplate() override;
    void BuildMesh() override;
    void SetupNode() override;
    void FormatExtra(std::string& out) const override;
    bool IsExtra(const std::string& name) const override;
    void ApplyExtra(const std::string& name, const std::string& value) override;

  private:
    void StepWind(float step);
    void StepDrift(float step, int index, float position[3]);

    uint32_t engineRoot_;
};
