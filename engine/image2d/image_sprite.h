// Screen-space sprites: textured quads in back-buffer pixels, modulated by a
// colour (its alpha is the opacity), blended over what is drawn already.
// Keyed texels (alpha 0) are never drawn. Begin keeps the device states it
// changes and End puts them back, so the 3-D renderer's state caches stay
// true.
#pragma once

#include <platform/gfx.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/render_device.h"

class SpriteBatch {
  public:
    explicit SpriteBatch(RenderDevice* device);
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    void Begin();
    // Draws the w × h texels at (u, v) of a device texture (renderer index)
    // of textureW × textureH texels with their top-left corner at (x, y),
    // scaled by (sx, sy). Sprites of one texture in a row go to the device as
    // one draw. False when the texture cannot be bound.
    bool Draw(uint32_t texture, int textureW, int textureH, int u, int v, int w, int h, float x, float y,
              float sx, float sy, uint32_t colour);
    // A w × h rectangle of one colour, untextured, placed and scaled as Draw
    // places a sprite of that many texels.
    void Fill(float x, float y, int w, int h, float sx, float sy, uint32_t colour);
    // Sends the sprites waiting for their texture.
    void Flush();
    void End();

  private:
    RenderDevice* device_;
    bool begun_ = false;
    uint32_t bound_ = 0;   // the texture stage 0 holds, so repeats skip the bind
    bool plain_ = false;   // stage 0 holds no texture: Fill's rectangles are waiting
    uint32_t filter_ = 0;  // stage 0's minification and magnification filter
    // Borrowed from the device's spare buffer and handed back at the end.
    std::vector<SpriteVertex> pending_;  // triangles of sprites of the bound texture
    std::pair<plat::gfx::RenderState, uint32_t> savedStates_[12];
    std::pair<plat::gfx::StageState, uint32_t> savedStage0_[11];
    uint32_t savedStage1Color_ = 0, savedStage1Alpha_ = 0;
};
