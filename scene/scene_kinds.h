// The camera a render view looks through, the light the renderer turns into
// a device light, and the model node that carries a loaded model and serves
// as walkable ground.
#pragma once

#include <vector>

#include "scene/scene_node.h"

class CameraNode : public SceneNode {
  public:
    explicit CameraNode(SceneGraph* scene);
    uint32_t Clone() override;

    void SetProjectionType(int type);
    void SetAspect(float aspect);
    void SetLens(float mm);
    void SetAperture(float inches);
    void SetFieldOfView(float degrees);
    void SetNearPlane(float d);
    void SetFarPlane(float d);
    void SetWindow(float left, float bottom, float width, float height);
    void GetWindow(float* left, float* bottom, float* width, float* height) const;
    // Six planes {nx, ny, nz, w} (p inside when n.p >= w): near, far, top,
    // bottom, left, right; view space, or world space for space 2.
    void GetFrustumPlanes(float* out24, int space);

    int projectionType = 0;
    float aspect = 1.33f;
    float lens = 50.0f;
    float aperture = 0.86f;
    float fieldOfView;
    float nearPlane = 2.0f;
    float farPlane = 1000.0f;
    float window[4] = {-1, -1, 2, 2};
    float orthoWidth = 1.0f;
    Matrix44 projection;

  private:
    void RebuildProjection();
    void RebuildPlanes();
    void Extents(float* left, float* right, float* bottom, float* top) const;

    float planes_[6][4];
};

class LightNode : public SceneNode {
  public:
    explicit LightNode(SceneGraph* scene);
    ~LightNode() override;
    uint32_t Clone() override;

    // 1 local; any other value global.
    void SetScope(int scope);
    int GetScope() const { return global ? 2 : 1; }
    void SetColor(float r, float g, float b);
    void GetColor(float* r, float* g, float* b) const;
    void SetCone(float inner, float outer, float falloff);
    void GetCone(float* inner, float* outer, float* falloff) const;

    int global = 1;
    int lightType = 1;  // 1 point, 2 directional, 3 spot
    float color[3] = {0.7f, 0.7f, 0.7f};
    float intensity = 1.0f;
    float range = 3000.0f;
    float innerCone = 90.0f;
    float outerCone = 120.0f;
    float falloff = 1.0f;
};

void RemoveLightFromNode(SceneNode* node, LightNode* light);

class ModelNode : public SceneNode {
  public:
    explicit ModelNode(SceneGraph* scene);
    uint32_t Clone() override;

    void BuildAdjacency(int depth);
    // Replaces every mesh part's edge records from a file of 24 bytes per
    // face; the file must hold exactly that many bytes and every partner must
    // name an edge of its part (or be -1). 1/0, nothing changed on 0.
    int LoadAdjacency(const char* fileName);
    // The same over bytes.
    int LoadAdjacencyBytes(const uint8_t* data, size_t size);
    int AddAdjacentGround(uint32_t handle);

    std::vector<SceneNode*> adjacentGrounds;
    int searchDepth = 4;
    float stepHeight = 50.0f;
};
