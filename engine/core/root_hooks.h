// How the root makes the objects of subsystems built on top of it (scene
// graphs, 2-D layers, the image page pool): those subsystems fill a table
// at start-up, and each root is handed its table when it is made and keeps a
// copy. Without a hook the root makes no object of that kind (its create call
// returns 0) but keeps every other service.
#pragma once

#include <cstdint>

class EngineRoot;
class SceneGraph;
class Layer2D;
class RenderView;
class SceneNode;
struct RenderGeometryOps;

struct RootObjectHooks {
    SceneGraph* (*createScene)(EngineRoot* root, int groups) = nullptr;
    void (*destroyScene)(SceneGraph* scene) = nullptr;
    Layer2D* (*createLayer)(EngineRoot* root) = nullptr;
    void (*destroyLayer)(Layer2D* layer) = nullptr;
    void (*initImagePages)(EngineRoot* root) = nullptr;
    void (*releaseImagePages)(EngineRoot* root) = nullptr;
    // Draws a layer's images into a view, clearing the view first when asked; 1 drawn.
    int (*drawLayer)(RenderView* view, Layer2D* layer, int clear) = nullptr;
    // Draws a device texture (renderer index) of texW x texH texels stretched
    // over the rectangle of a view; 1 drawn. Installed with the 2-D layers.
    int (*drawTexture)(RenderView* view, uint32_t texture, int texW, int texH, const int rect[4]) = nullptr;
    // Draws the scene of a camera node into a view; 1 drawn. Installed by the scene renderer.
    int (*renderScene)(RenderView* view, SceneNode* camera) = nullptr;
    // Puts on the view's device every texture the scene of a camera node draws
    // with, shown or not; the number put there. Installed by the scene renderer.
    int (*prepareSceneTextures)(RenderView* view, SceneNode* camera) = nullptr;
    // Draws every node of the scene of a camera node, hidden and out of view
    // too, so each render state it uses is ready on the device; 1 drawn.
    // Installed by the scene renderer.
    int (*warmUpScene)(RenderView* view, SceneNode* camera) = nullptr;
    // Draws the listed nodes (handles) through a camera node into the render
    // texture of a Material; 1 drawn. Installed by the scene renderer.
    int (*renderNodesToTexture)(RenderView* view, SceneNode* camera, int material, const uint32_t* nodes,
                                int count, int clear) = nullptr;
    // Projects a point through a camera node into view coordinates; 1 when visible.
    int (*projectPoint)(RenderView* view, SceneNode* camera, const float* point, float* out, int mode,
                        int wantDepth) = nullptr;
    // What the renderer does with a scene node's render geometry; the root's
    // scenes hand it to their nodes. Installed by the scene renderer.
    const RenderGeometryOps* renderGeometry = nullptr;
};
