// The engine calls of the game world, gathered in one place. Each goes
// through the engine's handle facade, so a zero or stale handle does nothing
// and returns the facade's stale value.
#pragma once

#include <cstdint>

namespace world_engine {

uint32_t GetMainView(uint32_t root);
uint32_t GetMainLayer(uint32_t root);
uint32_t CreateLayer(uint32_t root);
// Clear colour black, mipmap filter 3, level-of-detail bias 0.
void SetUpRoot(uint32_t root, uint32_t view);
void SetTextureFolder(uint32_t root, const char* folder);
// 1 opened, 0 failed.
int OpenPack(uint32_t root, const char* path, int slot);
void SetFogEnable(uint32_t view, int on);
// Fog on or off, its range, density and colour (0..1 each) in one go.
void SetFog(uint32_t view, int on, float start, float end, float density, const float rgb[3]);
// The same 256-entry ramp for red, green and blue.
int SetGammaRamp(uint32_t root, const uint16_t ramp[256]);
void Present(uint32_t root);
void DrawLayer(uint32_t view, uint32_t layer);
// The first of the root's two per-frame drawing counters.
uint32_t GetPrimitiveCount(uint32_t root);
void DrawTextLine(uint32_t root, int x, int y, const char* text, int r, int g, int b);

// An image of `frames` frames of w x h loaded from `file` on `layer`, at
// (x, y), with a draw order; blue keyed when `blueKey`. 0 on failure.
uint32_t CreateImage(uint32_t layer, const char* file, int frames, int w, int h, bool blueKey, int order1,
                     int order2, int order3, int x, int y);
void DestroyImage(uint32_t layer, uint32_t image);
void SetImagePosition(uint32_t image, int x, int y);
void SetImageSourceRect(uint32_t image, int left, int top, int right, int bottom);
void SetImageVisible(uint32_t image, int on);
// Pixels of this colour become transparent.
void SetImageColorKey(uint32_t image, int r, int g, int b);
void SetImageOpacity(uint32_t image, float opacity);
// The image hides what lies under its rectangle (Image2DHandle::IsOpaque).
bool ImageIsOpaque(uint32_t image);
uint32_t HitTest(uint32_t layer, int x, int y);
// Text into frame 0 of the image in the layer's font, cells size x size; 1 drawn.
int DrawImageText(uint32_t image, int x, int y, const char* text, int r, int g, int b, int size);
// The text one pixel left and right in the shadow colour, then in its
// colour; the last draw's result.
int DrawShadowedText(uint32_t image, const char* text, int x, int y, int r, int g, int b, int shadowR,
                     int shadowG, int shadowB, int size);

}  // namespace world_engine
