// The device side of materials, textures and vertex shaders. Every texture
// is kept twice: a system-memory copy that survives device loss and a
// drawable copy made from it on demand (and again after a loss or eviction).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/render_device.h"

struct DeviceMaterial {
    uint32_t ambient = 0, diffuse = 0, specular = 0, emissive = 0;  // 0xFFRRGGBB
    int power = 0;
    float alpha = 1.0f;
    int alphaByte = 255;
    gfx::MaterialDesc material;
};

struct TextureImage {
    int idleCount = 1024;  // frames since a stage last bound it; 0 when bound
    int width = 0, height = 0;
    int paletteSize = 0;  // 256 when made from palette indexes
    int levelCount = 0;   // always 0: eviction sizes a texture as a mip chain
    std::vector<uint8_t> palette;
    int keyed = 0;
    int blended = 0;
    uint32_t keyColour = 0;
    int kind = 0;  // 0 image, 1 render texture
    gfx::TextureId systemCopy = 0;
    gfx::TextureId videoCopy = 0;
};

struct DeviceTexture {
    RenderDevice* device = nullptr;
    TextureImage image;
};

// Colour block of 15 floats: two unused words, ambient rgb, diffuse rgb,
// specular rgb, emissive rgb, power.
uint32_t CreateDeviceMaterial(uint32_t deviceIndex, const float* block);
void DeleteDeviceMaterial(uint32_t deviceIndex, uint32_t materialIndex);

// Image flag bits this module reads.
constexpr uint32_t kTextureFlagTga = 0x4000;
constexpr uint32_t kTextureFlag32 = 0x0008;

// palette: `paletteCount` entries of blue, green, red (used when the count is
// not 0; more than 256 are cut to 256). pixels: palette indexes, 3-byte
// blue/green/red or (TGA 32-bit flags) 4-byte blue/green/red/alpha, rows in
// block order, the first row becoming the top row. alpha: optional plane.
// mipLevels clamped to 0..8, 0 a full chain. Returns a renderer index or 0.
uint32_t CreateDeviceTexture(uint32_t deviceIndex, const uint8_t* palette, const uint8_t* pixels,
                             const uint8_t* alpha, int width, int height, int paletteCount,
                             uint32_t imageFlags, int colourKey, uint8_t keyRed, uint8_t keyGreen,
                             uint8_t keyBlue, int mipLevels);
int UploadDeviceTexture(RenderDevice* device, TextureImage* image);
uint32_t CreateRenderTargetTexture(uint32_t deviceIndex, int width, int height);
void DeleteDeviceTexture(uint32_t deviceIndex, uint32_t textureIndex);
// `callerFills`: every texel of every level is written before it is read,
// so the texture's memory is not cleared first.
gfx::TextureId CreateTextureObject(RenderDevice* device, int width, int height, int levels, int defaultPool,
                                   gfx::Format format, uint32_t usage, bool callerFills = false);

// Assembles the shader text of `file`; a handle, or -1 (0xFFFFFFFF) on failure.
// A non-zero flag assembles nothing and hands the file argument back.
uint32_t CreateVertexShaderFromFile(uint32_t deviceIndex, const char* file, uint32_t flag);
void DeleteVertexShader(uint32_t deviceIndex, uint32_t handle);
void DeletePixelShader(uint32_t deviceIndex, uint32_t handle);

// What a texture stage does when it needs a texture: makes the drawable copy
// when it is missing and binds it; the idle count goes to 0. Returns 1 when a
// texture is bound, 0 when the stage gets none.
int BindDeviceTexture(RenderDevice* device, int stage, uint32_t textureIndex);
// Counts every texture of the device one frame older (at most 1024).
void AgeDeviceTextures(RenderDevice* device);
// Clears a device view to its clear colour (and depth) and sets its viewport.
void ClearDeviceView(uint32_t viewIndex);
