/*
 * Wraps plain 32-bit engine numbers in facade handles for the length of one call, so that the game
 * world can store and pass bare integers. Root, view and image numbers go through the three small
 * helpers, while the layer functions build their handle in place. Most functions forward directly;
 * the others convert arguments, chain several engine calls or turn a result into a simple answer.
 * Nothing is kept here between calls.
 */
#include "game/world/world_engine.h"

#include <platform/sys.h>

#include "engine/core/engine_facade.h"
#include "engine/image2d/image2d_facade.h"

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
Image2DHandle Image(uint32_t value) {
    Image2DHandle h;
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
void SetFogEnable(uint32_t view, int on) {
    View(view).SetFogEnable(on);
}
void SetFog(uint32_t view, int on, float start, float end, float density, const float rgb[3]) {
    RenderViewHandle v = View(view);
    // Range, density and colour are sent even when `on` is 0, so they are already in place if
    // SetFogEnable turns the fog on later.
    v.SetFogEnable(on);
    v.SetFogRange(start, end);
    v.SetFogDensity(density);
    v.SetFogColor(rgb[0], rgb[1], rgb[2]);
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
    // Both start at 0, so a call that fills in nothing yields 0.
    uint32_t primitives = 0, vertices = 0;
    Root(root).GetFrameCounters(&primitives, &vertices);
    return primitives;
}
void DrawTextLine(uint32_t root, int x, int y, const char* text, int r, int g, int b) {
    // Colours are cut to eight bits: 255 stays 255 but 256 turns into 0, so callers keep to
    // 0..255.
    Root(root).DrawTextLine(x, y, text, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                            static_cast<uint8_t>(b));
}

uint32_t CreateImage(uint32_t layer, const char* file, int frames, int w, int h, bool blueKey, int order1,
                     int order2, int order3, int x, int y) {
    Layer2DHandle l;
    l.Set(layer);
    const uint32_t handle = l.CreateImage(0);
    if (handle == 0) return 0;
    Image2DHandle image;
    image.Set(handle);
    // A failed load is only logged. The image still gets its key, order and position, and its
    // handle is returned, so the caller has to destroy it like any other.
    if (image.Load(file, frames, w, h, 0) != 1) {
        plat::DebugPrintf("Warning: world image %s did not load\n", plat::EscapeLogText(file).c_str());
    }
    if (blueKey) image.SetColorKey(0, 0, 255, 1);
    image.SetDrawOrder(order1, order2, order3);
    image.SetPosition(x, y);
    return handle;
}

void DestroyImage(uint32_t layer, uint32_t image) {
    Layer2DHandle l;
    l.Set(layer);
    l.DestroyImage(image);
}

void SetImagePosition(uint32_t image, int x, int y) {
    Image(image).SetPosition(x, y);
}
void SetImageSourceRect(uint32_t image, int left, int top, int right, int bottom) {
    // The engine takes a corner and a size, the caller gives two corners: (10, 20, 42, 52) becomes
    // 32 x 32 at (10, 20), with right and bottom just outside.
    Image(image).SetSourceRect(left, top, right - left, bottom - top);
}
void SetImageVisible(uint32_t image, int on) {
    Image(image).SetVisible(on);
}
void SetImageColorKey(uint32_t image, int r, int g, int b) {
    Image(image).SetColorKey(r, g, b, 1);
}
void SetImageOpacity(uint32_t image, float opacity) {
    Image(image).SetOpacity(opacity);
}

bool ImageIsOpaque(uint32_t image) {
    return Image(image).IsOpaque() != 0;
}

uint32_t HitTest(uint32_t layer, int x, int y) {
    Layer2DHandle l;
    l.Set(layer);
    uint32_t found = 0;
    // There is room for one result only, and a miss gives 0.
    return l.HitTest(nullptr, 0, x, y, &found, 1, 0) ? found : 0;
}

int DrawImageText(uint32_t image, int x, int y, const char* text, int r, int g, int b, int size) {
    return Image(image).DrawText(0, x, y, text, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                 static_cast<uint8_t>(b), nullptr, size, size);
}

int DrawShadowedText(uint32_t image, const char* text, int x, int y, int r, int g, int b, int shadowR,
                     int shadowG, int shadowB, int size) {
    // Both shadow copies have to come first, or they would cover the text. For x = 100 they land
    // at 99 and 101 and the text at 100.
    DrawImageText(image, x - 1, y, text, shadowR, shadowG, shadowB, size);
    DrawImageText(image, x + 1, y, text, shadowR, shadowG, shadowB, size);
    return DrawImageText(image, x, y, text, r, g, b, size);
}

}  // namespace world_engine
