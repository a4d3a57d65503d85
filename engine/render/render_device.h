// The engine's one wrapper around the graphics device: it picks an adapter,
// a device type and a display mode, creates the device, caches every render
// and texture-stage state it sets, owns the renderer tables and offers the
// device-level operations the root and the views forward (present, ambient,
// gamma, mip filter and bias, a debug text line, device views).
#pragma once

#include <platform/gfx.h>
#include <platform/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_tables.h"

namespace gfx = plat::gfx;

struct TextureFormatEntry {
    int bits = 0;
    gfx::Format format = gfx::Format::Unknown;
};

struct DisplayModeInfo {
    int width = 0, height = 0;
    gfx::Format format = gfx::Format::Unknown;
    uint32_t behaviour = 0;
    gfx::Format depthFormat = gfx::Format::Unknown;
};

struct DeviceInfo {
    gfx::DeviceType type = gfx::DeviceType::Hal;
    gfx::Caps caps;
    std::string name;  // "HAL" or "REF"
    bool canDoWindowed = false;
    std::vector<DisplayModeInfo> modes;  // at most 150
    int currentMode = 0;
    bool windowed = false;
};

struct AdapterInfo {
    uint8_t guid[16] = {};
    std::string driver;       // at most 31 characters
    std::string description;  // at most 71 characters
    gfx::DisplayMode desktop;
    std::vector<DeviceInfo> devices;  // at most 16
    int currentDevice = 0;
};

// What a device found among the adapters when it was made.
struct DeviceEnumeration {
    std::vector<AdapterInfo> adapters;  // at most 4
    int chosenAdapter = -1;
};

// The texture formats a device's adapter takes for its back-buffer format.
struct TextureFormatTable {
    TextureFormatEntry entries[10];
    int count = 0;
};

// Where each 8-bit channel goes in a texel, and how many low bits it loses.
struct TexelLayout {
    int alphaShift = 0, alphaLoss = 0, redShift = 0, redLoss = 0, greenShift = 0, greenLoss = 0,
        blueShift = 0, blueLoss = 0;
};

// One 2-D sprite vertex: screen position, diffuse colour, texture coordinates.
struct SpriteVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

struct DeviceView {
    RenderDevice* device = nullptr;
    int left = 0, top = 0, right = 0, bottom = 0;
    uint32_t clearColour = 0xFF000000u;
    gfx::Viewport viewport;
};

struct LightEntry {
    bool inUse = false;
    gfx::LightDesc light;
};

// The render-state cache the device keeps beside the device itself.
struct RenderStateCache {
    int depthTest = 1;
    int depthWrite = 1;
    int linearFilter = 1;
    int specular = 1;
    int edgeAntialias = 0;
    int alphaBlend = 0;
    int clipping = 1;
    int lighting = 0;
    uint32_t srcBlend = gfx::kBlendSrcAlpha;
    uint32_t destBlend = gfx::kBlendInvSrcAlpha;
    int addressMode = 1;  // 1 wrap, 2 clamp
    uint32_t alphaRef = 0xBF;
};

struct FogCache {
    int on = 0;
    int mode = 0;
    float r = 0, g = 0, b = 0;
    float start = -1.0f, end = -1.0f, density = 0.5f;
};

// State a layer above the device keeps for it (the 2-D image pages): made by
// that layer, destroyed with the device while its textures still exist.
class DeviceAttachment {
  public:
    virtual ~DeviceAttachment() = default;
};

struct RenderDevice {
    uint32_t index = 0;   // its own renderer index
    uint32_t serial = 0;  // unique to this device for the life of the program
    int windowX = 0, windowY = 0;
    int width = 0, height = 0;
    plat::WindowHandle window = nullptr;
    int fullScreen = 0;
    int colourDepth = 16;
    gfx::System* system = nullptr;
    std::unique_ptr<gfx::Device> device;
    gfx::Caps caps;
    uint32_t behaviour = 0;
    gfx::PresentParams present;
    gfx::GammaRamp savedGamma{};
    DeviceView defaultView;
    bool hasFont = false;
    int depthBuffer = 1;
    uint32_t defaultMaterial = 0;  // renderer index; 0 until made
    DeviceEnumeration enumeration;
    TextureFormatTable formats;
    // Point into `formats`.
    const TextureFormatEntry* opaqueFormat = nullptr;
    const TextureFormatEntry* alphaFormat = nullptr;
    int textureStages = 0;  // 1..8 once made
    // The layout texels are packed in, set for each texture filled.
    TexelLayout texelLayout;
    std::vector<LightEntry> lights;
    int activeLights = 0;
    RenderStateCache states;
    uint32_t stageCache[8][32] = {};
    FogCache fog;
    uint32_t framePrimitives = 0;
    uint32_t frameVertices = 0;
    // The vertices of one draw copied out of a batch for a device without
    // buffers for it; kept to spare an allocation per draw.
    std::vector<uint8_t> expandedVertices;
    // Whether this device's driver reports its gamma ramp in 8 bits, found on
    // the first read.
    bool gammaLowByteChecked = false;
    bool gammaLowByte = false;
    // The vertex buffer of the last sprite batch, kept for the next so
    // drawing a frame allocates nothing once it has grown.
    std::vector<SpriteVertex> spareSprites;
    // The 2-D image pages, atlases and pixel format of this device; null
    // until its root starts the 2-D layers.
    std::unique_ptr<DeviceAttachment> imagePages;
};

void SetTexelLayout(RenderDevice* device, gfx::Format format);
uint32_t PackTexel(const RenderDevice* device, uint8_t r, uint8_t g, uint8_t b);
uint32_t PackTexelAlpha(const RenderDevice* device, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

uint32_t CreateRenderDevice(plat::WindowHandle window, int x, int y, int width, int height, int colourDepth,
                            int fullScreen);
void DestroyRenderDevice(uint32_t index);
void PresentFrame(uint32_t index);
void SetAmbientColour(uint32_t index, float r, float g, float b);
int SetDeviceGammaRamp(uint32_t index, const uint16_t* red, const uint16_t* green, const uint16_t* blue,
                       int calibrate);
int GetDeviceGammaRamp(RenderDevice* device, uint32_t index, uint16_t* red, uint16_t* green, uint16_t* blue);
void RestoreGammaRamp(uint32_t index, int calibrate);
void SetMipFilter(uint32_t index, int mode);
void SetMipLodBias(uint32_t index, uint32_t bias);
void DrawDeviceText(uint32_t index, int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b);
void GetDeviceFrameCounters(uint32_t index, uint32_t* primitives, uint32_t* vertices);

uint32_t CreateDeviceView(uint32_t deviceIndex, int x, int y, int width, int height);
int SetDeviceViewport(DeviceView* view, int x, int y, int width, int height);
void SetDeviceViewClearColour(uint32_t viewIndex, float r, float g, float b);
void DestroyDeviceView(uint32_t viewIndex);

// The state presets set at creation and after every reset.
void ApplyRenderStatePresets(RenderDevice* device);
// Cached setters: the device is called only when the value changes.
void SetCachedStageState(RenderDevice* device, int stage, gfx::StageState state, uint32_t value);
void SetCachedAlphaBlend(RenderDevice* device, int on);

// Colour helpers: trunc(v * 255) & 0xFF per channel.
uint32_t ColourToArgb(float r, float g, float b, uint32_t alpha);

// The colour depth of a display format: 32 for X8R8G8B8/A8R8G8B8, 24 for R8G8B8, else 16.
int FormatColourDepth(gfx::Format format);

// Device loss and eviction.
void QVRestoreAll8(RenderDevice* device);
void FreeVideoMemory(RenderDevice* device, int64_t bytesNeeded);
