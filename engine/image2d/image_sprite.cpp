/*
 * Queues textured and plain rectangles as screen-space triangles and sends them to the device in
 * as few draw calls as it can. Begin saves the device states it changes and sets those for blended
 * 2-D drawing; Draw and Fill then append vertices, and End submits the rest and puts the saved
 * states back. Queued vertices are drawn with whatever is set at submission, so a change of
 * texture or filter flushes the queue first. The vertex buffer is borrowed from the device and
 * handed back, so its memory is reused between batches.
 */
#include "engine/image2d/image_sprite.h"

#include <cmath>
#include <iterator>

#include "engine/render/device_resources.h"
#include "engine/render/render_device.h"

namespace {

using RS = plat::gfx::RenderState;
using SS = plat::gfx::StageState;

// Must match the field order of SpriteVertex: x, y, z and w already in screen space, then colour,
// then one u, v pair.
constexpr uint32_t kSpriteLayout =
    plat::gfx::kVertexXyzRhw | plat::gfx::kVertexDiffuse | plat::gfx::kVertexTex1;

}  // namespace

SpriteBatch::SpriteBatch(RenderDevice* device) : device_(device) {
    if (device_) pending_.swap(device_->spareSprites);
}

// The buffer is emptied before it goes back, so the next batch starts with no old vertices. It is
// swapped in only when larger than the device's spare one, which keeps the bigger allocation.
SpriteBatch::~SpriteBatch() {
    End();
    pending_.clear();
    if (device_ && device_->spareSprites.capacity() < pending_.capacity())
        device_->spareSprites.swap(pending_);
}

// A second call while begun returns at once; otherwise it would save the batch's own states over
// the caller's.
void SpriteBatch::Begin() {
    if (begun_ || !device_ || !device_->device) return;
    plat::gfx::Device* dev = device_->device.get();
    // Culling is off, so a sprite mirrored by a negative scale, which reverses its winding, still
    // draws.
    const std::pair<RS, uint32_t> states[] = {
        {RS::ZEnable, 0},
        {RS::ZWriteEnable, 0},
        {RS::AlphaBlendEnable, 1},
        {RS::SrcBlend, plat::gfx::kBlendSrcAlpha},
        {RS::DestBlend, plat::gfx::kBlendInvSrcAlpha},
        {RS::BlendOp, plat::gfx::kBlendOpAdd},
        // Blending leaves the target as it was under a texel of alpha 0, so
        // keyed texels need no alpha test; without it a software rasterizer
        // shades a full-screen sprite (the loading picture's fade) faster.
        {RS::AlphaTestEnable, 0},
        {RS::AlphaFunc, plat::gfx::kCmpGreater},
        {RS::CullMode, plat::gfx::kCullNone},
        {RS::Lighting, 0},
        {RS::FogEnable, 0},
        {RS::FillMode, plat::gfx::kFillSolid},
    };
    // Texture and vertex colour are multiplied: a texel of alpha 255 under a vertex alpha of 128
    // blends at about half strength.
    const std::pair<SS, uint32_t> stage0[] = {
        {SS::ColorOp, plat::gfx::kTexOpModulate},   {SS::ColorArg1, plat::gfx::kTexArgTexture},
        {SS::ColorArg2, plat::gfx::kTexArgDiffuse}, {SS::AlphaOp, plat::gfx::kTexOpModulate},
        {SS::AlphaArg1, plat::gfx::kTexArgTexture}, {SS::AlphaArg2, plat::gfx::kTexArgDiffuse},
        {SS::MinFilter, plat::gfx::kFilterLinear},  {SS::MagFilter, plat::gfx::kFilterLinear},
        {SS::MipFilter, plat::gfx::kFilterNone},    {SS::AddressU, plat::gfx::kAddressClamp},
        {SS::AddressV, plat::gfx::kAddressClamp},
    };
    static_assert(sizeof states / sizeof states[0] == sizeof savedStates_ / sizeof savedStates_[0] &&
                  sizeof stage0 / sizeof stage0[0] == sizeof savedStage0_ / sizeof savedStage0_[0]);
    for (size_t i = 0; i < std::size(states); ++i) {
        savedStates_[i] = {states[i].first, dev->GetRenderState(states[i].first)};
        dev->SetRenderState(states[i].first, states[i].second);
    }
    for (size_t i = 0; i < std::size(stage0); ++i) {
        savedStage0_[i] = {stage0[i].first, dev->GetStageState(0, stage0[i].first)};
        dev->SetStageState(0, stage0[i].first, stage0[i].second);
    }
    savedStage1Color_ = dev->GetStageState(1, SS::ColorOp);
    savedStage1Alpha_ = dev->GetStageState(1, SS::AlphaOp);
    dev->SetStageState(1, SS::ColorOp, plat::gfx::kTexOpDisable);
    dev->SetStageState(1, SS::AlphaOp, plat::gfx::kTexOpDisable);
    dev->SetVertexShader(0);
    dev->SetVertexLayout(kSpriteLayout);
    // No texture counts as bound yet, and filter_ must agree with the linear filter just set,
    // since Draw skips changes it believes are in place.
    bound_ = 0;
    plain_ = false;
    filter_ = plat::gfx::kFilterLinear;
    begun_ = true;
}

// Returns false, with nothing queued, outside Begin and End, for an empty size or when the texture
// can't be bound.
bool SpriteBatch::Draw(uint32_t texture, int textureW, int textureH, int u, int v, int w, int h, float x,
                       float y, float sx, float sy, uint32_t colour) {
    if (!begun_ || w <= 0 || h <= 0 || textureW <= 0 || textureH <= 0) return false;
    // A sprite at its own size on whole pixels puts every pixel centre on a
    // texel centre, where filtering changes nothing: point sampling draws the
    // same picture and saves a software rasterizer three texel reads a pixel.
    const bool exact = sx == 1.0f && sy == 1.0f && x == std::floor(x) && y == std::floor(y);
    const uint32_t filter = exact ? plat::gfx::kFilterPoint : plat::gfx::kFilterLinear;
    if (filter != filter_) {
        Flush();
        device_->device->SetStageState(0, SS::MinFilter, filter);
        device_->device->SetStageState(0, SS::MagFilter, filter);
        filter_ = filter;
    }
    if (texture != bound_ || plain_) {
        Flush();
        // Cleared before the attempt, so after a failed bind the old texture isn't taken as still
        // bound.
        bound_ = 0;
        plain_ = false;
        if (!BindDeviceTexture(device_, 0, texture)) return false;
        bound_ = texture;
    }
    const float x1 = x + static_cast<float>(w) * sx, y1 = y + static_cast<float>(h) * sy;
    // Texels become fractions of the texture: u = 1 and w = 62 in a texture 512 wide give 1/512 to
    // 63/512.
    const float u0 = static_cast<float>(u) / static_cast<float>(textureW);
    const float v0 = static_cast<float>(v) / static_cast<float>(textureH);
    const float u1 = static_cast<float>(u + w) / static_cast<float>(textureW);
    const float v1 = static_cast<float>(v + h) / static_cast<float>(textureH);
    const SpriteVertex a{x, y, 0.0f, 1.0f, colour, u0, v0}, b{x1, y, 0.0f, 1.0f, colour, u1, v0},
        c{x, y1, 0.0f, 1.0f, colour, u0, v1}, d{x1, y1, 0.0f, 1.0f, colour, u1, v1};
    // Two triangles share the edge from b to c, six vertices a sprite.
    pending_.insert(pending_.end(), {a, b, c, b, d, c});
    return true;
}

// Fills in a row share one draw call. Setting plain_ makes the next Draw bind its texture again,
// even the one used before.
void SpriteBatch::Fill(float x, float y, int w, int h, float sx, float sy, uint32_t colour) {
    if (!begun_ || w <= 0 || h <= 0) return;
    if (!plain_) {
        Flush();
        device_->device->SetTexture(0, 0);
        bound_ = 0;
        plain_ = true;
    }
    const float x1 = x + static_cast<float>(w) * sx, y1 = y + static_cast<float>(h) * sy;
    const SpriteVertex a{x, y, 0.0f, 1.0f, colour, 0.0f, 0.0f}, b{x1, y, 0.0f, 1.0f, colour, 0.0f, 0.0f},
        c{x, y1, 0.0f, 1.0f, colour, 0.0f, 0.0f}, d{x1, y1, 0.0f, 1.0f, colour, 0.0f, 0.0f};
    pending_.insert(pending_.end(), {a, b, c, b, d, c});
}

// Two sprites are 12 vertices, so 4 triangles. The frame counters grow only when the draw
// succeeds, but the queue is emptied either way.
void SpriteBatch::Flush() {
    if (pending_.empty() || !device_ || !device_->device) return;
    const int triangles = static_cast<int>(pending_.size() / 3);
    if (device_->device->DrawPrimitiveUP(plat::gfx::Primitive::TriangleList, triangles, pending_.data(),
                                         sizeof(SpriteVertex)) == plat::gfx::Result::Ok) {
        device_->framePrimitives += static_cast<uint32_t>(triangles);
        device_->frameVertices += static_cast<uint32_t>(pending_.size());
    }
    pending_.clear();
}

// Flushes before restoring, as the queued sprites need the batch's states. The device must still
// exist here if Begin took effect. Vertex shader and layout aren't restored.
void SpriteBatch::End() {
    if (!begun_) return;
    Flush();
    begun_ = false;
    bound_ = 0;
    plain_ = false;
    plat::gfx::Device* dev = device_->device.get();
    dev->SetTexture(0, 0);
    for (const auto& [state, value] : savedStates_) dev->SetRenderState(state, value);
    for (const auto& [state, value] : savedStage0_) dev->SetStageState(0, state, value);
    dev->SetStageState(1, SS::ColorOp, savedStage1Color_);
    dev->SetStageState(1, SS::AlphaOp, savedStage1Alpha_);
}
