// The soft shadow under the local player. Each region has one ShadowCasters:
// every frame the characters and props registered as casters that stand near
// the player are drawn from a shadow camera above and behind the player into
// the render texture "shadow", and a receiver mesh (the ground face under the
// player and its neighbours) shows that texture, blended subtractively, with
// texture coordinates projected from the shadow camera. Main thread only.
#pragma once

#include <cstdint>

class Scene;

// The shadow texture's edge for a Shadow setting: 256 for 0 and 1, 512 for
// 2, 1024 for 3; settings outside 0..3 are clamped into that range.
int ShadowTextureSize(int setting);

class ShadowProjector {
  public:
    virtual ~ShadowProjector() = default;

    // Binds the nodes, measures the player's bounding centre and gives the
    // display node's parts the shadow material.
    void Init(uint32_t casterGroup, uint32_t camera, uint32_t playerNode, uint32_t displayNode, int material);
    // Turns the camera to the player and writes the projected texture
    // coordinates into the display node's current part.
    void Update();

    uint32_t casterGroup = 0, camera = 0, playerNode = 0, displayNode = 0;
    int32_t material = -1;
    float cameraPosition[3] = {}, cameraForward[3] = {}, cameraUp[3] = {};
    float playerPosition[3] = {}, playerFront[3] = {}, playerUp[3] = {};
    float centreOffset[3] = {};
    float target[3] = {};
    float radius = 200.0f;
    float distance = 0.0f, nearPlane = 0.0f, farPlane = 0.0f, fieldOfView = 0.0f;
    int32_t orthographic = 1;
    // A tuning value the developer commands set; the projection does not use it.
    float adjust = 0.0f;
    // Rows: the camera's right, up and forward axes and its position (view);
    // the projection's scales.
    float view[4][4] = {}, projection[4][4] = {}, viewProjection[4][4] = {};
};

class ShadowCasters {
  public:
    static constexpr int kMaxCasters = 100;

    ShadowCasters() = default;
    ~ShadowCasters();
    ShadowCasters(const ShadowCasters&) = delete;
    ShadowCasters& operator=(const ShadowCasters&) = delete;

    // Creates the camera, the texture's view, the caster group, the receiver
    // node and the render texture for `scene` (its graph and adjacency) and
    // the player's node; nothing when already set up.
    void Setup(uint32_t root, const Scene* scene, uint32_t groundNode, uint32_t playerNode,
               int shadowSetting);
    void Release();
    // Listed once; nothing when all 100 slots are taken.
    void Add(uint32_t node);
    // The last listed node fills the removed one's slot.
    void Remove(uint32_t node);
    // `dt` in 1/30 s frames (unused: the shadow follows the player each frame).
    void Update(float dt);
    // Update for the region's warm-up, while the loading picture covers the
    // view, so the device makes the shadow pass's render states then: with
    // no ground face under the player yet it still draws the casters into
    // the texture, leaving the receiver as it is.
    void WarmUp();
    // Rebuilds the receiver when the player stands on another ground face;
    // 0 when there is no face under the player or no adjacency for the ground.
    int UpdateReceiver();
    // Shows or hides the receiver (the stage's shadow switch).
    void Show(int on);

    int32_t view = 0;
    uint32_t viewHandle = 0;
    int32_t material = -1;
    uint32_t cameraNode = 0;
    uint32_t root = 0, sceneGraph = 0;
    const Scene* scene = nullptr;
    ShadowProjector* projector = nullptr;
    uint32_t casterGroup = 0;
    uint32_t playerNode = 0;
    uint32_t groundNode = 0;
    uint32_t displayNode = 0;
    uint32_t casters[kMaxCasters] = {};
    int32_t casterCount = 0;
    float casterRange = 20000.0f;
    int32_t fillFirst = 1;
    int32_t lastFace = -1;
    int32_t ready = 0;
    int32_t textureSize = 0;
    float cameraOffset[3] = {200.0f, 200.0f, 500.0f};
    // How many casters the last frame drew (for the frame statistics).
    int32_t lastRendered = 0;
    // The label of the receiver part shown now (0 before the first).
    int32_t shownLabel = 0;

  private:
    // The casters near the player drawn into the texture through the
    // projector placed on it; false when the player has no place.
    bool RenderCasters();
    // The shown receiver's texture coordinates from the projector.
    void ProjectReceiver();
};
