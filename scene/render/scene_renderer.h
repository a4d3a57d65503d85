// Drawing a scene graph through a camera into a render view: viewport and
// clear, lights, fog, the back-to-front order of translucent nodes, per-node
// render states, per-batch Material passes and the bounds lines; and the
// projection of a point through a camera into view coordinates.
#pragma once

#include <cstdint>

class RenderView;
struct RootObjectHooks;
class CameraNode;
class SceneNode;

// Clears the view (when asked) and draws the camera's scene into it; with a
// null camera the view is only cleared. 1 when drawn, 0 without a device view.
int RenderViewScene(RenderView* view, CameraNode* camera, int clearTarget, int clearDepth);

// Clears the view and draws every node of the camera's scene into it, the
// hidden ones and those out of view too: each render state the scene draws
// with is made on the device now, not on the node's first draw inside a
// frame. Only where something covers the view. 1 when drawn.
int WarmUpViewScene(RenderView* view, CameraNode* camera);

// Makes the device copy of every texture the nodes of the camera's scene draw
// with, drawn lists and hidden ones alike; the number made. A texture is
// otherwise made on its first draw, inside a frame.
int PrepareSceneTextures(RenderView* view, CameraNode* camera);

// Draws the listed nodes (handles; stale ones are skipped) through the camera
// into the render texture of `material`'s first frame, without Materials and
// unlit; the view's render target, viewport and states are restored. 1 when
// drawn, 0 without a device view, a Material with a frame, or a render texture.
int RenderNodesToTexture(RenderView* view, CameraNode* camera, int material, const uint32_t* nodes, int count,
                         int clear);

// Mode 1: the camera's window units; mode 2: pixels of the view, y downward.
// 1 when the point is visible; out[0..1] written after the eye test, out[2]
// the depth when visible and asked for.
int ProjectScenePoint(RenderView* view, CameraNode* camera, const float* point, float* out, int mode,
                      int wantDepth);

// Installs batch lists as the scenes' render geometry and fills the hooks
// with which render views draw scenes and render chosen nodes into textures.
// Call at start-up, after the scene hooks.
void InstallSceneRenderer(RootObjectHooks& hooks);
