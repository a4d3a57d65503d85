// Resource bookkeeping shared by the graphics backends: texture levels,
// buffers and shaders kept in memory, the state arrays, device loss. A
// backend overrides the hooks to mirror resources and draw.
#pragma once

#include <platform/gfx.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace plat::gfx::detail {

// Leaves new elements uninitialised: a level whose creator fills it is not
// cleared first.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

struct TextureLevel {
    int width = 0, height = 0, pitch = 0;
    std::vector<uint8_t, UninitialisedAllocator<uint8_t>> bytes;
    bool locked = false;
};

struct TextureRecord {
    Format format = Format::Unknown;
    uint32_t usage = 0;
    bool defaultPool = false;
    bool contentsLost = false;  // default pool after a loss, until refilled
    std::vector<TextureLevel> levels;
    uint32_t native = 0;     // backend object (GL texture name)
    uint32_t nativeFbo = 0;  // backend render-target object
};

struct BufferRecord {
    std::vector<uint8_t> bytes;
    uint32_t layout = 0;
    bool index = false;
    bool locked = false;
    int lockedOffset = 0, lockedBytes = 0;
    // Index buffers: the largest index held, so a draw need not read them all.
    int maxIndex = 0;
    // The backend's copy and the byte range it lacks (empty when current).
    uint32_t native = 0;
    int staleBegin = 0, staleEnd = 0;
    bool drawn = false;  // drawn from since it was made
    int refills = 0;     // fills after the first draw: one refilled again and again is streamed
    void MarkStale(int begin, int end) {
        if (staleBegin == staleEnd) {
            staleBegin = begin;
            staleEnd = end;
        } else {
            staleBegin = std::min(staleBegin, begin);
            staleEnd = std::max(staleEnd, end);
        }
    }
};

struct ShaderRecord {
    std::vector<ShaderInstruction> code;
    uint32_t native = 0;
};

class DeviceBase : public Device {
  public:
    DeviceBase(const PresentParams& params, const Caps& caps, int videoMemoryBytes);
    ~DeviceBase() override;

    Caps GetCaps() const override { return caps_; }
    const PresentParams& GetPresentParams() const override { return params_; }

    Result TestCooperativeLevel() override;
    Result Reset(const PresentParams& params) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t flags, uint32_t color, float z) override;
    Result Present() override;
    Result SetViewport(const Viewport& viewport) override;
    Viewport GetViewport() const override { return viewport_; }

    Result SetRenderState(RenderState state, uint32_t value) override;
    uint32_t GetRenderState(RenderState state) const override;
    Result SetStageState(int stage, StageState state, uint32_t value) override;
    uint32_t GetStageState(int stage, StageState state) const override;
    Result SetTransform(TransformKind kind, const Matrix& matrix) override;
    Result GetTransform(TransformKind kind, Matrix* matrix) const override;
    Result SetMaterial(const MaterialDesc& material) override;
    Result SetLight(int index, const LightDesc& light) override;
    Result EnableLight(int index, bool enable) override;

    Result CreateTexture(int width, int height, int levels, uint32_t usage, Format format, bool defaultPool,
                         TextureId* out) override;
    Result ReleaseTexture(TextureId texture) override;
    int LevelCount(TextureId texture) const override;
    Result GetLevelDesc(TextureId texture, int level, SurfaceDesc* desc) const override;
    Result LockRect(TextureId texture, int level, LockedRect* locked, uint32_t flags) override;
    Result UnlockRect(TextureId texture, int level) override;
    Result AddDirtyRect(TextureId texture) override;
    Result UpdateTexture(TextureId source, TextureId destination) override;
    Result CopyRect(TextureId source, int sourceLevel, const Rect& rect, TextureId destination,
                    int destinationLevel, int x, int y) override;
    Result SetTexture(int stage, TextureId texture) override;
    Result SetRenderTarget(TextureId texture) override;

    Result CreateVertexBuffer(int bytes, uint32_t layout, BufferId* out) override;
    Result CreateIndexBuffer(int bytes, BufferId* out) override;
    Result ReleaseBuffer(BufferId buffer) override;
    Result LockBuffer(BufferId buffer, int offset, int bytes, void** data, uint32_t flags) override;
    Result UnlockBuffer(BufferId buffer) override;
    Result SetStreamSource(BufferId vertices, int stride) override;
    Result SetIndices(BufferId indices, int baseVertex) override;
    Result SetVertexLayout(uint32_t layout) override;
    Result DrawPrimitive(Primitive type, int startVertex, int primitives) override;
    Result DrawIndexedPrimitive(Primitive type, int minIndex, int vertexCount, int startIndex,
                                int primitives) override;
    Result DrawPrimitiveUP(Primitive type, int primitives, const void* vertices, int stride) override;

    Result CreateVertexShader(const std::string& source, uint32_t usage, ShaderId* out,
                              std::string* errors) override;
    Result DeleteVertexShader(ShaderId shader) override;
    Result SetVertexShader(ShaderId shader) override;
    Result SetVertexShaderConstant(int reg, const float* values, int count) override;

    Result SetGammaRamp(uint32_t flags, const GammaRamp& ramp) override;
    Result GetGammaRamp(GammaRamp* ramp) const override;
    Result FilterTexture(TextureId texture) override;
    Result DrawText(int x, int y, const char* text, uint32_t color) override;
    void ForceDeviceLoss() override;
    const DeviceStats& Stats() const override { return stats_; }

  protected:
    // Backend hooks; the base has already validated and updated its records.
    virtual bool NativeCreateTexture(TextureId, TextureRecord&) { return true; }
    virtual void NativeReleaseTexture(TextureRecord&) {}
    virtual void NativeFillTexture(TextureRecord&) {}  // levels' bytes changed (default pool)
    virtual void NativeClear(uint32_t, uint32_t, float) {}
    virtual void NativePresent() {}
    virtual void NativeViewport() {}
    virtual void NativeRenderState(RenderState, uint32_t) {}
    virtual void NativeStageState(int, StageState, uint32_t) {}
    virtual void NativeTransform(TransformKind) {}
    virtual void NativeLighting() {}
    virtual void NativeBindTexture(int, TextureRecord*) {}
    virtual bool NativeRenderTarget(TextureRecord*) { return true; }
    // Vertices in the current layout (or shader inputs) from `base`, drawing
    // `count` of them from vertex `first`, or by the indices when given.
    virtual void NativeDraw(Primitive, const uint8_t* /*base*/, int /*stride*/, int /*first*/, int /*count*/,
                            const uint16_t* /*indices*/, int /*indexCount*/) {}
    // The same from the bound buffers: vertices from `baseVertex` of
    // `vertices`, and `indexCount` indices from `startIndex` of `indices`
    // (null: `count` vertices from `first`). A backend that keeps buffers of
    // its own draws from them; the default draws from the bytes in memory.
    virtual void NativeDrawBuffers(Primitive type, BufferRecord& vertices, int stride, int baseVertex,
                                   int first, int count, BufferRecord* indices, int startIndex,
                                   int indexCount) {
        const uint8_t* base = vertices.bytes.data() + static_cast<ptrdiff_t>(baseVertex) * stride;
        const uint16_t* idx =
            indices ? reinterpret_cast<const uint16_t*>(indices->bytes.data()) + startIndex : nullptr;
        NativeDraw(type, base, stride, first, count, idx, indexCount);
    }
    virtual void NativeReleaseBuffer(BufferRecord&) {}
    virtual void NativeMaterial() { NativeLighting(); }
    virtual bool NativeCreateShader(ShaderRecord&, std::string*) { return true; }
    virtual void NativeDeleteShader(ShaderRecord&) {}
    virtual void NativeGamma() {}
    virtual void NativeLose() {}   // default-pool objects are gone
    virtual void NativeReset() {}  // after a successful Reset

    TextureRecord* FindTexture(TextureId id);
    const TextureRecord* FindTexture(TextureId id) const;
    bool Drawable() const { return lostState_ == 0 && inScene_; }

    PresentParams params_;
    Caps caps_;
    Viewport viewport_;
    std::array<uint32_t, static_cast<int>(RenderState::Count)> renderStates_{};
    uint32_t stageStates_[8][32] = {};
    Matrix transforms_[kTransformKinds];
    MaterialDesc material_;
    std::map<int, LightDesc> lights_;
    std::map<int, bool> lightEnabled_;
    std::map<TextureId, TextureRecord> textures_;
    std::map<BufferId, BufferRecord> buffers_;
    std::map<ShaderId, ShaderRecord> shaders_;
    TextureId boundTextures_[8] = {};
    TextureId renderTarget_ = 0;
    BufferId stream_ = 0;
    int streamStride_ = 0;
    BufferId indices_ = 0;
    int baseVertex_ = 0;
    uint32_t layout_ = 0;
    ShaderId shader_ = 0;
    float constants_[96][4] = {};
    GammaRamp gamma_;
    DeviceStats stats_;
    int lostState_ = 0;  // 0 working, 1 lost, 2 ready for reset
    bool inScene_ = false;
    int videoMemoryBytes_ = 0;
    int videoMemoryUsed_ = 0;
    uint32_t nextId_ = 1;

  private:
    int TextureBytes(const TextureRecord& t) const;
};

}  // namespace plat::gfx::detail
