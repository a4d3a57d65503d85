// The graphics device the renderer drives: adapters and display modes, a
// device with present parameters and reset, render and texture-stage states,
// transforms, lights and materials, vertex and index buffers, textures with
// lock/unlock and rectangle copies, render targets, the gamma ramp,
// clear/begin/end/present and device loss; plus the helpers the renderer
// needs beside the device (mip filtering, vertex-shader assembly, a debug
// text line, error strings).
//
// Textures live in one of two pools. A system-pool texture is plain memory
// that survives device loss and can be locked; a default-pool texture is the
// drawable copy, filled with UpdateTexture, and is lost with the device.
//
// Backends: OpenGL (compatibility profile) on an SDL window, then a null
// device that keeps every resource in memory, refuses use after release and
// counts draws. Main thread only. No call throws.
#pragma once

#include <platform/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::gfx {

enum class Result : int {
    Ok = 0,
    Failed,
    InvalidCall,
    NotAvailable,
    OutOfVideoMemory,
    DeviceLost,      // lost; nothing can be done this frame
    DeviceNotReset,  // lost and ready for Reset
    WasStillDrawing,
};
const char* ResultString(Result result);

enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8,
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    P8,
    Dxt1,
    Dxt2,
    Dxt3,
    Dxt4,
    Dxt5,
    D16 = 32,
    D24X8,
    D24S8,
    D24X4S4,
    D32,
};
// Bytes per texel (0 for compressed and depth formats).
int FormatBytes(Format format);
const char* FormatName(Format format);

enum class DeviceType { Hal = 1, Ref = 2 };
enum class ResourceType { Surface = 1, Texture = 3 };

enum Usage : uint32_t {
    kUsageNone = 0,
    kUsageRenderTarget = 0x1,
    kUsageDepthStencil = 0x2,
    kUsageSoftwareProcessing = 0x10,
    // At creation only, never stored: the caller writes every texel of every
    // level before anything reads them, so the memory is not cleared first.
    kUsageCallerFills = 0x100,
};

enum Behaviour : uint32_t {
    kBehaviourSoftwareVertexProcessing = 0x20,
    kBehaviourHardwareVertexProcessing = 0x40,
    kBehaviourMixedVertexProcessing = 0x80,
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
    uint8_t guid[16] = {};
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    Format format = Format::Unknown;
};

struct Caps {
    int maxSimultaneousTextures = 0;
    int maxTextureSize = 0;
    bool hardwareTransformAndLight = false;
    bool canRenderWindowed = false;
    bool fullScreenGamma = false;
    bool canCalibrateGamma = false;
};

struct PresentParams {
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    int backBufferCount = 1;
    bool windowed = true;
    bool autoDepthStencil = true;
    Format depthStencilFormat = Format::D16;
    WindowHandle window = nullptr;
};

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// Render states; values of the enumerations below, or raw numbers (colours
// 0xAARRGGBB, floats by their bits for the fog distances and density).
enum class RenderState : int {
    ZEnable,
    FillMode,
    ShadeMode,
    ZWriteEnable,
    AlphaTestEnable,
    SrcBlend,
    DestBlend,
    CullMode,
    ZFunc,
    AlphaRef,
    AlphaFunc,
    DitherEnable,
    AlphaBlendEnable,
    FogEnable,
    SpecularEnable,
    FogColor,
    FogTableMode,
    FogStart,
    FogEnd,
    FogDensity,
    EdgeAntialias,
    Clipping,
    Lighting,
    Ambient,
    ColorVertex,
    BlendOp,
    TextureFactor,
    NormalizeNormals,
    Count
};

enum class StageState : int {
    ColorOp = 1,
    ColorArg1,
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    TexCoordIndex,
    AddressU,
    AddressV,
    MagFilter,
    MinFilter,
    MipFilter,
    MipMapLodBias,
    MaxMipLevel,
    TextureTransformFlags,  // 0 off, else the coordinates taken from the stage's texture matrix
    Count                   // at most 32
};

enum : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum : uint32_t {
    kBlendZero = 1,
    kBlendOne,
    kBlendSrcColor,
    kBlendInvSrcColor,
    kBlendSrcAlpha,
    kBlendInvSrcAlpha,
    kBlendDestAlpha,
    kBlendInvDestAlpha,
    kBlendDestColor,
    kBlendInvDestColor,
};
enum : uint32_t { kBlendOpAdd = 1, kBlendOpSubtract, kBlendOpRevSubtract, kBlendOpMin, kBlendOpMax };
enum : uint32_t { kCullNone = 1, kCullCw, kCullCcw };
enum : uint32_t {
    kCmpNever = 1,
    kCmpLess,
    kCmpEqual,
    kCmpLessEqual,
    kCmpGreater,
    kCmpNotEqual,
    kCmpGreaterEqual,
    kCmpAlways
};
enum : uint32_t { kFogNone = 0, kFogExp, kFogExp2, kFogLinear };
enum : uint32_t {
    kTexOpDisable = 1,
    kTexOpSelectArg1,
    kTexOpSelectArg2,
    kTexOpModulate,
    kTexOpModulate2x,
    kTexOpModulate4x,
    kTexOpAdd,
};
enum : uint32_t { kTexArgDiffuse = 0, kTexArgCurrent = 1, kTexArgTexture = 2, kTexArgFactor = 3 };
enum : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };
enum : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3 };

enum class TransformKind { World, View, Projection, Texture0 };  // Texture0 + stage, stages 0..7
constexpr int kTransformKinds = 3 + 8;
inline TransformKind TextureTransform(int stage) {
    return static_cast<TransformKind>(3 + stage);
}
// TexCoordIndex: the set's number, or with this bit the view-space normal.
enum : uint32_t { kTexCoordCameraSpaceNormal = 0x10000 };
enum : uint32_t { kTextureTransformCount2 = 2 };

// Row-vector matrices (a point times the matrix), translation in the last row.
struct Matrix {
    float m[4][4];
};

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};
struct MaterialDesc {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};
enum : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };
struct LightDesc {
    uint32_t type = kLightDirectional;
    ColorValue diffuse, specular, ambient;
    float position[3] = {};
    float direction[3] = {0, 0, 1};
    float range = 0, falloff = 0, attenuation0 = 1, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};

// Vertex layout bits; the parts follow each other in this order.
enum : uint32_t {
    kVertexXyz = 0x1,      // 3 floats
    kVertexXyzRhw = 0x2,   // 4 floats, already in back-buffer pixels
    kVertexNormal = 0x4,   // 3 floats
    kVertexDiffuse = 0x8,  // 0xAARRGGBB
    kVertexSpecular = 0x10,
    kVertexTex1 = 0x20,  // one pair of floats
    kVertexTex2 = 0x40,  // two pairs
    // Any number of coordinate sets (1..8) in bits 8-11, each set's size in
    // two bits from bit 16 (see VertexTexSize); overrides Tex1 and Tex2.
    kVertexTexCountShift = 8,
    kVertexTexCountMask = 0xF00,
};
// Size bits of coordinate set `set` holding `floats` (1..4) floats.
constexpr uint32_t VertexTexSize(int set, int floats) {
    return (floats == 1 ? 3u : floats == 3 ? 1u : floats == 4 ? 2u : 0u) << (16 + 2 * set);
}
int VertexTexSets(uint32_t layout);
int VertexTexFloats(uint32_t layout, int set);
int VertexStride(uint32_t layout);

enum class Primitive { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };
int PrimitiveVertexCount(Primitive type, int primitives);

enum : uint32_t { kClearTarget = 0x1, kClearZBuffer = 0x2 };
enum : uint32_t { kLockReadOnly = 0x10, kLockDiscard = 0x2000 };

using TextureId = uint32_t;  // 0 = none
using BufferId = uint32_t;   // 0 = none
using ShaderId = uint32_t;   // 0 = none

struct LockedRect {
    int pitch = 0;
    void* bits = nullptr;
};
struct SurfaceDesc {
    Format format = Format::Unknown;
    uint32_t usage = 0;
    bool defaultPool = false;
    int width = 0;
    int height = 0;
};
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct GammaRamp {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
};
enum : uint32_t { kGammaNoCalibration = 0, kGammaCalibrate = 1 };

// Counters the null device keeps and the GL device keeps too (tests and benchmarks read them).
struct DeviceStats {
    uint64_t drawCalls = 0;
    uint64_t primitives = 0;
    uint64_t presents = 0;
    uint64_t textureUploads = 0;
    int liveTextures = 0;
    int liveBuffers = 0;
    int liveShaders = 0;
};

class Device {
  public:
    virtual ~Device() = default;

    virtual const char* BackendName() const = 0;
    virtual Caps GetCaps() const = 0;
    virtual const PresentParams& GetPresentParams() const = 0;

    // Frame.
    virtual Result TestCooperativeLevel() = 0;
    virtual Result Reset(const PresentParams& params) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Clear(uint32_t flags, uint32_t color, float z) = 0;
    virtual Result Present() = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Viewport GetViewport() const = 0;

    // States.
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(RenderState state) const = 0;
    virtual Result SetStageState(int stage, StageState state, uint32_t value) = 0;
    virtual uint32_t GetStageState(int stage, StageState state) const = 0;
    virtual Result SetTransform(TransformKind kind, const Matrix& matrix) = 0;
    virtual Result GetTransform(TransformKind kind, Matrix* matrix) const = 0;
    virtual Result SetMaterial(const MaterialDesc& material) = 0;
    virtual Result SetLight(int index, const LightDesc& light) = 0;
    virtual Result EnableLight(int index, bool enable) = 0;

    // Textures. Levels 0 asks for a full chain down to 1x1.
    virtual Result CreateTexture(int width, int height, int levels, uint32_t usage, Format format,
                                 bool defaultPool, TextureId* out) = 0;
    virtual Result ReleaseTexture(TextureId texture) = 0;
    virtual int LevelCount(TextureId texture) const = 0;
    virtual Result GetLevelDesc(TextureId texture, int level, SurfaceDesc* desc) const = 0;
    // System-pool textures only.
    virtual Result LockRect(TextureId texture, int level, LockedRect* locked, uint32_t flags) = 0;
    virtual Result UnlockRect(TextureId texture, int level) = 0;
    virtual Result AddDirtyRect(TextureId texture) = 0;
    // Copies every level of a system-pool texture into a default-pool one of the same size and format.
    virtual Result UpdateTexture(TextureId source, TextureId destination) = 0;
    // The same for one rectangle of level 0 of textures of one level; a
    // backend without a cheaper way copies the whole texture.
    virtual Result UpdateTextureRect(TextureId source, TextureId destination, const Rect& rect) {
        (void)rect;
        return UpdateTexture(source, destination);
    }
    // Copies a rectangle of a system-pool level into another texture's level (either pool).
    virtual Result CopyRect(TextureId source, int sourceLevel, const Rect& rect, TextureId destination,
                            int destinationLevel, int x, int y) = 0;
    virtual Result SetTexture(int stage, TextureId texture) = 0;
    // A default-pool render-target texture, or 0 for the back buffer.
    virtual Result SetRenderTarget(TextureId texture) = 0;

    // Vertex and index buffers (kept in memory the device can draw from).
    virtual Result CreateVertexBuffer(int bytes, uint32_t layout, BufferId* out) = 0;
    virtual Result CreateIndexBuffer(int bytes, BufferId* out) = 0;  // 16-bit indices
    virtual Result ReleaseBuffer(BufferId buffer) = 0;
    virtual Result LockBuffer(BufferId buffer, int offset, int bytes, void** data, uint32_t flags) = 0;
    virtual Result UnlockBuffer(BufferId buffer) = 0;
    virtual Result SetStreamSource(BufferId vertices, int stride) = 0;
    virtual Result SetIndices(BufferId indices, int baseVertex) = 0;

    // Drawing. The vertex layout applies when no shader is set.
    virtual Result SetVertexLayout(uint32_t layout) = 0;
    virtual Result DrawPrimitive(Primitive type, int startVertex, int primitives) = 0;
    virtual Result DrawIndexedPrimitive(Primitive type, int minIndex, int vertexCount, int startIndex,
                                        int primitives) = 0;
    virtual Result DrawPrimitiveUP(Primitive type, int primitives, const void* vertices, int stride) = 0;

    // Vertex shaders from assembly text ("vs.1.1"); inputs v0 position,
    // v3 normal, v7 texture coordinates of the bound vertex stream.
    virtual Result CreateVertexShader(const std::string& source, uint32_t usage, ShaderId* out,
                                      std::string* errors) = 0;
    virtual Result DeleteVertexShader(ShaderId shader) = 0;
    virtual Result SetVertexShader(ShaderId shader) = 0;  // 0: fixed function with the layout
    virtual Result SetVertexShaderConstant(int reg, const float* values, int count) = 0;

    // Gamma.
    virtual Result SetGammaRamp(uint32_t flags, const GammaRamp& ramp) = 0;
    virtual Result GetGammaRamp(GammaRamp* ramp) const = 0;

    // Helpers beside the device.
    // Box-filters level 0 of a system-pool texture into its lower levels.
    virtual Result FilterTexture(TextureId texture) = 0;
    // One line of debug text, 8 pixels a character, 12 pixels high.
    virtual Result DrawText(int x, int y, const char* text, uint32_t color) = 0;

    // Tests and tools.
    // Reads back-buffer (or current render-target) pixels as 0xAARRGGBB, top row first.
    virtual Result ReadPixels(int x, int y, int width, int height, std::vector<uint32_t>* out) = 0;
    // Loses the device as a switch away from full screen would: default-pool
    // resources go, Present fails, the level reports DeviceNotReset.
    virtual void ForceDeviceLoss() = 0;
    virtual const DeviceStats& Stats() const = 0;
};

// Adapter and mode enumeration plus device creation.
class System {
  public:
    virtual ~System() = default;
    virtual const char* BackendName() const = 0;
    virtual int AdapterCount() const = 0;
    virtual bool GetAdapterIdentifier(int adapter, AdapterIdentifier* out) const = 0;
    virtual bool GetDesktopMode(int adapter, DisplayMode* out) const = 0;
    virtual int ModeCount(int adapter) const = 0;
    virtual bool GetMode(int adapter, int index, DisplayMode* out) const = 0;
    virtual bool GetDeviceCaps(int adapter, DeviceType type, Caps* out) const = 0;
    virtual bool CheckDeviceType(int adapter, DeviceType type, Format display, Format backBuffer,
                                 bool windowed) const = 0;
    virtual bool CheckDeviceFormat(int adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                   ResourceType resource, Format format) const = 0;
    virtual bool CheckDepthStencilMatch(int adapter, DeviceType type, Format adapterFormat, Format target,
                                        Format depth) const = 0;
    virtual std::unique_ptr<Device> CreateDevice(int adapter, DeviceType type, WindowHandle window,
                                                 uint32_t behaviour, const PresentParams& params,
                                                 Result* result) = 0;
};

// The process's graphics system, chosen on first use: "gl" (when the window
// backend is SDL and a context comes up), then "null". VH_GFX=null forces the
// null backend. Each failure and the winner go to the diagnostics.
System* GetSystem();
// Tests: replace the system (null restores the chain on next use). Not owned.
void SetSystemOverride(System* system);

// A configurable null system for tests: the modes, desktop format, caps and
// texture formats it reports are fields the test sets.
struct NullSystemConfig {
    int adapterCount = 1;
    DisplayMode desktop{1024, 768, 60, Format::X8R8G8B8};
    std::vector<DisplayMode> modes;  // empty: the common sizes in 16 and 32 bits
    Caps caps{8, 2048, false, true, true, false};
    std::vector<Format> textureFormats{Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5, Format::A4R4G4B4,
                                       Format::A1R5G5B5};
    std::vector<Format> depthFormats{Format::D16, Format::D24X8};
    bool failCreateDevice = false;
    int videoMemoryBytes = 1 << 30;  // default-pool textures beyond this fail with OutOfVideoMemory
};
std::unique_ptr<System> MakeNullSystem(const NullSystemConfig& config);

// Assembles vertex-shader text into the tokens both backends understand;
// false with a message naming the line on a syntax error.
struct ShaderInstruction {
    std::string op;
    std::vector<std::string> operands;
};
bool AssembleVertexShader(const std::string& source, std::vector<ShaderInstruction>* out, std::string* error);

}  // namespace plat::gfx
