/*
 * Ties a rectangle of the output to a device view and forwards drawing work to hooks held by the
 * engine root. Camera and layer handles are resolved on each call, and a handle that finds nothing
 * makes the call return 0, as does a hook that is not set. The view also takes itself out of the
 * root's view list when destroyed.
 */
#include "engine/core/render_view.h"

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/core/root_hooks.h"
#include "engine/render/render_device.h"

RenderView::RenderView(EngineRoot* root, int vx, int vy, int w, int h)
    : owner(root), x(vx), y(vy), width(w), height(h) {
    // Without a root there is no device view, so a nonzero deviceView also tells the drawing
    // methods that owner can be dereferenced.
    deviceView = root ? CreateDeviceView(root->Device(), vx, vy, w, h) : 0;
    SetClearColor(0, 0, 0);
}

RenderView::~RenderView() {
    if (owner) {
        // Unlink does not free the entry, so it is deleted here. Code walking the root's views
        // must fetch the next entry before deleting a view.
        if (ObjectListEntry* e = owner->Views().Find(this)) {
            owner->Views().Unlink(e);
            delete e;
        }
    }
    DestroyDeviceView(deviceView);
}

int RenderView::Render(uint32_t camera, int, int) {
    SceneNode* node = LookupSceneNode(camera);
    if (!deviceView || !node) return 0;
    return owner->Hooks().renderScene ? owner->Hooks().renderScene(this, node) : 0;
}

int RenderView::PrepareTextures(uint32_t camera) {
    SceneNode* node = LookupSceneNode(camera);
    if (!deviceView || !node) return 0;
    return owner->Hooks().prepareSceneTextures ? owner->Hooks().prepareSceneTextures(this, node) : 0;
}

int RenderView::WarmUp(uint32_t camera) {
    SceneNode* node = LookupSceneNode(camera);
    if (!deviceView || !node) return 0;
    return owner->Hooks().warmUpScene ? owner->Hooks().warmUpScene(this, node) : 0;
}

// The nodes argument carries the address of an array of 32-bit values as an integer; it is cast
// back and passed on with count, unread here.
int RenderView::RenderToTexture(uint32_t camera, int material, uintptr_t nodes, int count, int clear) {
    SceneNode* node = LookupSceneNode(camera);
    if (!deviceView || !node) return 0;
    if (!owner->Hooks().renderNodesToTexture) return 0;
    return owner->Hooks().renderNodesToTexture(this, node, material, reinterpret_cast<const uint32_t*>(nodes),
                                               count, clear);
}

int RenderView::DrawLayer(uint32_t layer, int) {
    Layer2D* l = LookupLayer2D(layer);
    if (!deviceView || !l) return 0;
    // Layers draw over what the view holds; the option never clears it (the
    // loading bar draws with 1 over the last frame).
    return owner->Hooks().drawLayer ? owner->Hooks().drawLayer(this, l, 0) : 0;
}

int RenderView::SetClearColor(float r, float g, float b) {
    // With no device view the stored colour stays as it was, so GetClearColor reports only colours
    // that were also sent to the device.
    if (!deviceView) return 0;
    clearColor[0] = r, clearColor[1] = g, clearColor[2] = b;
    SetDeviceViewClearColour(deviceView, r, g, b);
    return 1;
}

int RenderView::GetClearColor(float* r, float* g, float* b) const {
    if (r) *r = clearColor[0];
    if (g) *g = clearColor[1];
    if (b) *b = clearColor[2];
    return 1;
}

int RenderView::GetRect(int* outX, int* outY, int* outW, int* outH) const {
    if (outX) *outX = x;
    if (outY) *outY = y;
    if (outW) *outW = width;
    if (outH) *outH = height;
    return 1;
}

int RenderView::ProjectPoint(uint32_t camera, const float* point, float* position, int mode, int wantDepth) {
    SceneNode* node = LookupSceneNode(camera);
    // Checks owner itself, since projection does not require a device view.
    if (!owner || !node) return 0;
    return owner->Hooks().projectPoint
               ? owner->Hooks().projectPoint(this, node, point, position, mode, wantDepth)
               : 0;
}
