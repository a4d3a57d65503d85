#include "game/world/world_engine.h"

#include "engine/core/engine_facade.h"

namespace world_engine {

namespace {
EngineRootHandle Root(uint32_t value) {
    EngineRootHandle h;
    h.Set(value);
    return h;
}
RenderViewHandle View(uint32_t value) {
    RenderViewHandle h;
    h.Set(value);
    return h;
}
}  // namespace

uint32_t GetMainView(uint32_t root) {
    return Root(root).GetMainView();
}
uint32_t GetMainLayer(uint32_t root) {
    return Root(root).GetMainLayer();
}
uint32_t CreateLayer(uint32_t root) {
    return Root(root).CreateLayer();
}

void SetUpRoot(uint32_t root, uint32_t view) {
    View(view).SetClearColor(0.0f, 0.0f, 0.0f);
    Root(root).SetMipFilter(3);
    Root(root).SetMipLodBias(0.0f);
}

void SetTextureFolder(uint32_t root, const char* folder) {
    Root(root).SetTextureFolder(folder);
}
int OpenPack(uint32_t root, const char* path, int slot) {
    return Root(root).OpenPack(path, slot) != 0 ? 1 : 0;
}
uint32_t CreateInput(uint32_t root, void* instance) {
    return Root(root).CreateInput(instance);
}
void SetFogEnable(uint32_t view, int on) {
    View(view).SetFogEnable(on);
}
int SetGammaRamp(uint32_t root, const uint16_t ramp[256]) {
    return Root(root).SetGammaRamp(ramp, ramp, ramp, 0);
}
void Present(uint32_t root) {
    Root(root).Present();
}
void DrawLayer(uint32_t view, uint32_t layer) {
    View(view).DrawLayer(layer, 0);
}
uint32_t GetPrimitiveCount(uint32_t root) {
    uint32_t primitives = 0, vertices = 0;
    Root(root).GetFrameCounters(&primitives, &vertices);
    return primitives;
}
void DrawTextLine(uint32_t root, int x, int y, const char* text, int r, int g, int b) {
    Root(root).DrawTextLine(x, y, text, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                            static_cast<uint8_t>(b));
}

// The 2-D images come with the layers; until then these act as calls on a
// stale handle: nothing happens and 0 comes back.
uint32_t CreateImage(uint32_t, const char*, int, int, int, bool, int, int, int, int, int) {
    return 0;
}
void DestroyImage(uint32_t, uint32_t) {}
void SetImagePosition(uint32_t, int, int) {}
void SetImageSourceRect(uint32_t, int, int, int, int) {}
void SetImageVisible(uint32_t, int) {}
void SetImageOpacity(uint32_t, float) {}
uint32_t HitTest(uint32_t, int, int) {
    return 0;
}

}  // namespace world_engine
