/*
 * Draws a scene through a camera to a view or into a texture, and projects single points with the
 * same matrices. DrawViewScene clears, skins characters, places lights and orders translucent
 * nodes; each node it draws then gets its states and has its batches sent through DrawBatch, which
 * repeats material passes until no textures remain. The device's World transform carries world
 * times view and its View transform is identity, so lights and sprites are given in view space.
 * RenderDevice mirrors much of the device state, so a direct device call must be undone before
 * that mirror is relied on again.
 */
#include "scene/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/core/root_hooks.h"
#include "engine/render/device_resources.h"
#include "engine/render/render_device.h"
#include "scene/character_model.h"
#include "scene/render/batch_list.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"

namespace {

using RS = gfx::RenderState;
using SS = gfx::StageState;

// Render states through the device's cache, so cache and device agree.
void CachedState(RenderDevice* d, int* cached, RS state, int value) {
    // An equal value sends nothing, so a state changed behind the cache's back stays wrong until a
    // different value is asked for.
    if (*cached == value) return;
    *cached = value;
    d->device->SetRenderState(state, static_cast<uint32_t>(value));
}
void SetLighting(RenderDevice* d, int on) {
    CachedState(d, &d->states.lighting, RS::Lighting, on);
}
void SetDepthTest(RenderDevice* d, int on) {
    CachedState(d, &d->states.depthTest, RS::ZEnable, on);
}
void SetDepthWrite(RenderDevice* d, int on) {
    CachedState(d, &d->states.depthWrite, RS::ZWriteEnable, on);
}
void SetSpecular(RenderDevice* d, int on) {
    CachedState(d, &d->states.specular, RS::SpecularEnable, on);
}
void SetClipping(RenderDevice* d, int on) {
    CachedState(d, &d->states.clipping, RS::Clipping, on);
}
void SetAlphaRef(RenderDevice* d, uint32_t v) {
    if (d->states.alphaRef == v) return;
    d->states.alphaRef = v;
    d->device->SetRenderState(RS::AlphaRef, v);
}
void SetBlend(RenderDevice* d, uint32_t src, uint32_t dst) {
    if (d->states.srcBlend != src) {
        d->states.srcBlend = src;
        d->device->SetRenderState(RS::SrcBlend, src);
    }
    if (d->states.destBlend != dst) {
        d->states.destBlend = dst;
        d->device->SetRenderState(RS::DestBlend, dst);
    }
}

// Blend factors by their numbers in the node's options.
uint32_t BlendFactor(int option) {
    // Options 1 to 10 already are the device's factor numbers. Anything else, such as 0 or 11,
    // becomes a factor of one.
    return option >= 1 && option <= 10 ? static_cast<uint32_t>(option) : gfx::kBlendOne;
}

gfx::Matrix ToGfx(const Matrix44& m) {
    gfx::Matrix g;
    // A raw copy, which holds only while both matrix types keep sixteen floats in the same row
    // order.
    std::memcpy(g.m, m.m, sizeof g.m);
    return g;
}

// Inverse of an affine row-vector matrix.
Matrix44 AffineInverse(const Matrix44& m) {
    // Worked in double because the cofactors are differences of products, where floats would lose
    // digits.
    const double a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const double d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const double g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    Matrix44 r;
    Matrix44Identity(&r);
    // A matrix squashed flat, for example with a zero scale on one axis, has no inverse. Callers
    // then get identity instead of infinities.
    if (std::fabs(det) < 1e-12) return r;
    const double k = 1.0 / det;
    // The adjugate divided by the determinant. A uniform scale of 2 has det 8 and cofactors of 4
    // on the diagonal, which gives 0.5.
    const double inv[3][3] = {{(e * i - f * h) * k, (c * h - b * i) * k, (b * f - c * e) * k},
                              {(f * g - d * i) * k, (a * i - c * g) * k, (c * d - a * f) * k},
                              {(d * h - e * g) * k, (b * g - a * h) * k, (a * e - b * d) * k}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r.m[row][col] = static_cast<float>(inv[row][col]);
    // The translation is undone after the rotation and scale, so it is the old one run through the
    // inverse and negated. With scale 2 and translation (4, 0, 0) the result is (-2, 0, 0).
    for (int col = 0; col < 3; ++col) {
        double t = 0;
        for (int row = 0; row < 3; ++row) t += m.m[3][row] * inv[row][col];
        r.m[3][col] = static_cast<float>(-t);
    }
    return r;
}

// Puts a light into device slot `index` in view space, and records it in d->lights so
// SwitchOffLights can clear the mark later. The caller keeps d->activeLights in step, since this
// does not touch it.
void SetDeviceLight(RenderDevice* d, int index, LightNode* light, const Matrix44& view) {
    // Grows past the index by 16, so index 20 makes 36 entries and the next few lights need no
    // resize.
    if (index >= static_cast<int>(d->lights.size())) d->lights.resize(static_cast<size_t>(index) + 16);
    Matrix44 lw;
    // The device's View transform is identity, so the light has to be moved into view space here.
    Matrix44MultiplyAffine(&lw, light->GetWorldTransform(), view);
    light->viewMatrix = lw;
    gfx::LightDesc l;
    l.type = light->lightType == 2   ? gfx::kLightDirectional
             : light->lightType == 3 ? gfx::kLightSpot
                                     : gfx::kLightPoint;
    // Intensity is folded into the colour. The ambient part below is a fifth of it, so a light
    // also brightens faces turned away from it.
    const float r = light->color[0] * light->intensity, g = light->color[1] * light->intensity,
                b = light->color[2] * light->intensity;
    l.diffuse = gfx::ColorValue{r, g, b, 0};
    l.specular = l.diffuse;
    l.ambient = gfx::ColorValue{r * 0.2f, g * 0.2f, b * 0.2f, 0};
    l.position[0] = lw.m[3][0];
    l.position[1] = lw.m[3][1];
    l.position[2] = lw.m[3][2];
    // The light shines along its own negative z axis, hence the negated third row. It is
    // normalised because a scaled node would give a longer vector.
    Vec3 dir{-lw.m[2][0], -lw.m[2][1], -lw.m[2][2]};
    Vec3Normalize(&dir);
    l.direction[0] = dir.x;
    l.direction[1] = dir.y;
    l.direction[2] = dir.z;
    l.range = light->range;
    // With no linear term the falloff is 1 / (1 + d*d / range*range). A range of 10 gives a
    // quadratic factor of 0.01, so at distance 10 the light is at half strength.
    l.attenuation0 = 1.0f;
    l.attenuation1 = 0.0f;
    // A zero range would divide by zero: such a light has no falloff.
    l.attenuation2 = light->range > 0.0f ? 1.0f / (light->range * light->range) : 0.0f;
    // Cone angles are kept in degrees on the node and the device wants radians: 60 becomes about
    // 1.047.
    if (light->lightType == 3) {
        l.theta = light->innerCone * 0.0174533f;
        l.phi = light->outerCone * 0.0174533f;
        l.falloff = light->falloff;
    }
    d->device->SetLight(index, l);
    d->device->EnableLight(index, true);
    d->lights[static_cast<size_t>(index)].inUse = true;
    d->lights[static_cast<size_t>(index)].light = l;
}

// Turns off the slots from `from` up to the active count and makes `from` the new count. With 3
// scene lights and 2 of a node's own, passing 3 switches off slots 3 and 4 and leaves 0 to 2
// burning.
void SwitchOffLights(RenderDevice* d, int from) {
    for (int i = from; i < d->activeLights; ++i) {
        d->device->EnableLight(i, false);
        // The record may be shorter than the active count, so it is checked before the write.
        if (i < static_cast<int>(d->lights.size())) d->lights[static_cast<size_t>(i)].inUse = false;
    }
    d->activeLights = from;
}

// Packs components in 0 to 1 as red, green, blue with a zero top byte; (1, 0.5, 0) becomes
// 0xFF7F00. Nothing is clamped, so a value above 1 would spill into the neighbouring byte.
uint32_t FogColour(float r, float g, float b) {
    return static_cast<uint32_t>(r * 255) << 16 | static_cast<uint32_t>(g * 255) << 8 |
           static_cast<uint32_t>(b * 255);
}

// Render states take 32-bit words, so float states travel as their bit pattern: 1.0 is sent as
// 0x3F800000. The memcpy avoids reading a float through an integer pointer.
uint32_t FloatWord(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Compares the view's fog with what the device was last given and sends the differences. It also
// keeps the clear colour equal to the fog colour while fog is on, so the background matches
// geometry that has faded out completely. It must run before the clear.
void ApplyViewFog(RenderView* view, RenderDevice* d, DeviceView* dv) {
    constexpr float kTol = 1e-5f;
    gfx::Device* g = d->device.get();
    if (!view->fogEnable) {
        // The clear colour goes back to the view's own just once, when fog is switched off. The
        // remaining fog values stay cached and are compared again when it returns.
        if (d->fog.on) {
            g->SetRenderState(RS::FogEnable, 0);
            d->fog.on = 0;
            dv->clearColour =
                ColourToArgb(view->clearColor[0], view->clearColor[1], view->clearColor[2], 0xFF);
        }
        return;
    }
    if (!d->fog.on) {
        d->fog.on = 1;
        g->SetRenderState(RS::FogEnable, 1);
        // Set here as well as below: if fog comes back with an unchanged colour, the colour test
        // finds no difference and would leave the plain clear colour in place.
        dv->clearColour = ColourToArgb(view->fogColor[0], view->fogColor[1], view->fogColor[2], 0xFF);
    }
    if (std::fabs(view->fogColor[0] - d->fog.r) > kTol || std::fabs(view->fogColor[1] - d->fog.g) > kTol ||
        std::fabs(view->fogColor[2] - d->fog.b) > kTol) {
        dv->clearColour = ColourToArgb(view->fogColor[0], view->fogColor[1], view->fogColor[2], 0xFF);
        d->fog.r = view->fogColor[0];
        d->fog.g = view->fogColor[1];
        d->fog.b = view->fogColor[2];
        g->SetRenderState(RS::FogColor, FogColour(d->fog.r, d->fog.g, d->fog.b));
    }
    if (view->fogMode != d->fog.mode) {
        d->fog.mode = view->fogMode;
        // Mode 2 is exponential and 3 is squared exponential; any other number falls back to
        // linear.
        g->SetRenderState(RS::FogTableMode, view->fogMode == 2   ? gfx::kFogExp
                                            : view->fogMode == 3 ? gfx::kFogExp2
                                                                 : gfx::kFogLinear);
    }
    if (std::fabs(view->fogStart - d->fog.start) > kTol || std::fabs(view->fogEnd - d->fog.end) > kTol) {
        d->fog.start = view->fogStart;
        d->fog.end = view->fogEnd;
        g->SetRenderState(RS::FogStart, FloatWord(view->fogStart));
        g->SetRenderState(RS::FogEnd, FloatWord(view->fogEnd));
    }
    if (std::fabs(view->fogDensity - d->fog.density) > kTol) {
        d->fog.density = view->fogDensity;
        g->SetRenderState(RS::FogDensity, FloatWord(view->fogDensity));
    }
}

// Turns the node's options into device states. It runs before the node's batches, and
// ApplyMaterialPass may then override blending, depth writes and blend factors for a single batch,
// so it has to run again for the next node.
void ApplyNodeRenderStates(RenderDevice* d, SceneNode* n) {
    // A node may opt out of fog only while the view has it on. The write bypasses d->fog.on, which
    // keeps meaning the view's setting and not the node's.
    if (d->fog.on) d->device->SetRenderState(RS::FogEnable, n->RenderOption(5) != 0 ? 1 : 0);
    SetCachedAlphaBlend(d, n->opacityByte < 255 ? 1 : 0);
    SetBlend(d, BlendFactor(n->RenderOption(11)), BlendFactor(n->RenderOption(12)));
    const int linear = n->RenderOption(4) != 0 ? 1 : 0;
    // One remembered flag stands for the filters of up to 8 stages, so the loop runs only when the
    // choice flips. Code that sets a stage filter by itself would leave this flag stale.
    if (linear != d->states.linearFilter) {
        d->states.linearFilter = linear;
        for (int s = 0; s < d->textureStages && s < 8; ++s) {
            SetCachedStageState(d, s, SS::MinFilter, linear ? gfx::kFilterLinear : gfx::kFilterPoint);
            SetCachedStageState(d, s, SS::MagFilter, linear ? gfx::kFilterLinear : gfx::kFilterPoint);
        }
    }
    SetSpecular(d, n->RenderOption(8) != 0 ? 1 : 0);
    SetDepthTest(d, n->RenderOption(1) != 0 ? 1 : 0);
    SetDepthWrite(d, n->RenderOption(2) != 0 ? 1 : 0);
    // Option value 2 clamps and the rest wrap. Only stage 0 is changed, so later stages keep their
    // own addressing.
    const int address = n->RenderOption(9) == 2 ? 2 : 1;
    if (address != d->states.addressMode) {
        d->states.addressMode = address;
        const uint32_t mode = address == 2 ? gfx::kAddressClamp : gfx::kAddressWrap;
        SetCachedStageState(d, 0, SS::AddressU, mode);
        SetCachedStageState(d, 0, SS::AddressV, mode);
    }
}

// Null when the default is not registered; callers then leave the device's current material in
// place.
const gfx::MaterialDesc* DefaultMaterial(RenderDevice* d) {
    DeviceMaterial* m = LookupDeviceMaterial(d->defaultMaterial);
    return m != nullptr ? &m->material : nullptr;
}

// Environment maps look their texture up by the view-space normal; a stage
// that had one goes back to its own coordinate set.
void SetSphereMapping(RenderDevice* d, int stage, bool on) {
    gfx::Device* g = d->device.get();
    // The cached coordinate index tells whether the stage is sphere mapped, so no separate flag is
    // needed.
    const uint32_t index = d->stageCache[stage][static_cast<int>(SS::TexCoordIndex)];
    // Turning it off on an ordinary stage is the common case and leaves here without touching the
    // device.
    if (!on && (index & gfx::kTexCoordCameraSpaceNormal) == 0) return;
    // Normals serve as texture coordinates here, so they must be unit length even under a scaled
    // world matrix. This state has no cache entry and is read back from the device.
    if (g->GetRenderState(RS::NormalizeNormals) != (on ? 1u : 0u))
        g->SetRenderState(RS::NormalizeNormals, on ? 1 : 0);
    SetCachedStageState(
        d, stage, SS::TexCoordIndex,
        on ? gfx::kTexCoordCameraSpaceNormal | static_cast<uint32_t>(stage) : static_cast<uint32_t>(stage));
    // Off has to clear the transform flag too, or the stage would go on running its coordinates
    // through the old matrix.
    const uint32_t flags = on ? static_cast<uint32_t>(gfx::kTextureTransformCount2) : 0u;
    SetCachedStageState(d, stage, SS::TextureTransformFlags, flags);
    if (!on) return;
    Matrix44 m;
    Matrix44Identity(&m);
    m.m[0][0] = 0.5f;
    m.m[1][0] = -0.5f;
    m.m[1][3] = 0.5f;
    m.m[2][0] = 0.5f;
    g->SetTransform(gfx::TextureTransform(stage), ToGfx(m));
}

// One pass of a batch's Material; returns the textures still to draw.
int ApplyMaterialPass(RenderDevice* d, SceneNode* n, RenderBatch* b, int remaining) {
    gfx::Device* g = d->device.get();
    // No batch (the bounds box) or no usable material: draw untextured with the default material.
    // Returning 0 ends the caller's pass loop.
    if (b == nullptr || b->material < 0 || LookupMaterial(b->material) == nullptr) {
        if (const gfx::MaterialDesc* m = DefaultMaterial(d)) g->SetMaterial(*m);
        g->SetTexture(0, 0);
        if (b != nullptr) {
            SetDepthWrite(d, n->RenderOption(2) != 0 ? 1 : 0);
            SetAlphaRef(d, 0);
        }
        return 0;
    }
    // `remaining` counts down between calls, so the first texture of this pass follows from it.
    // With 3 textures on a 2-stage device the first pass takes textures 0 and 1 and returns 1, and
    // the second takes texture 2 at stage 0 and returns 0.
    const int total = GetMaterialTextureCount(b->material);
    const int first = total - remaining;
    // At least one stage is assumed, since zero would never reduce `remaining` and the pass loop
    // would not end.
    const int stages = std::min(remaining, std::max(1, d->textureStages));
    bool keyed = false, blended = false;
    int set = 0;
    for (int s = 0; s < stages; ++s) {
        const uint32_t tex = GetMaterialTexture(b->material, first + s);
        DeviceTexture* dt = LookupDeviceTexture(tex);
        // A missing texture or an unlit batch stops the chain here and drops all later passes as
        // well. Stages set before it in this pass still draw.
        if (tex == 0 || b->lit == 0 || dt == nullptr) {
            g->SetTexture(s, 0);
            remaining = 0;
            break;
        }
        // A texture with alpha multiplies its alpha into the result. A plain one passes the
        // incoming alpha through, or modulates when the batch is fading; after an alpha texture it
        // leaves its stage's alpha operation alone, so the earlier choice is kept.
        if (dt->image.keyed || dt->image.blended) {
            SetCachedStageState(d, s, SS::AlphaOp, gfx::kTexOpModulate);
            keyed = keyed || dt->image.keyed;
            blended = blended || dt->image.blended;
        } else if (!keyed && !blended) {
            SetCachedStageState(d, s, SS::AlphaOp,
                                b->opacity < 0.999f ? gfx::kTexOpModulate : gfx::kTexOpSelectArg2);
        }
        // The texture's blend mode says how it joins what is drawn already.
        const int mode = GetMaterialTextureMapType(b->material, first + s);
        if (s == 0 && first > 0) {
            // A later pass blends onto what the earlier ones drew. It is set
            // up every time: the node states between two batches turn
            // blending back to the node's own.
            SetCachedAlphaBlend(d, 1);
            // What is already drawn sits in the frame buffer, not in the stage chain, so stage 0
            // passes on the bare texture. Mode 6 adds instead.
            SetCachedStageState(d, 0, SS::ColorOp, mode == 6 ? gfx::kTexOpAdd : gfx::kTexOpSelectArg1);
            SetCachedStageState(d, 0, SS::ColorArg1, gfx::kTexArgTexture);
            SetCachedStageState(d, 0, SS::ColorArg2, gfx::kTexArgCurrent);
            // Source times destination plus nothing: a texel of 0.5 over a pixel of 0.8 leaves
            // 0.4. Other modes keep the blend factors set from the node's options.
            if (mode == 2) SetBlend(d, gfx::kBlendDestColor, gfx::kBlendZero);
            SetSphereMapping(d, 0, mode == 6);
        } else if (s > 0) {
            if (mode != 4) {  // 4 keeps the stage as it was
                const bool add = mode == 5 || mode == 6;
                SetCachedStageState(d, s, SS::ColorOp, add ? gfx::kTexOpAdd : gfx::kTexOpModulate);
                SetCachedStageState(d, s, SS::ColorArg1, gfx::kTexArgTexture);
                // Current is the result of the stage before, so these modes build on it. Any other
                // mode multiplies the texture with the vertex colour and drops what the earlier
                // stage produced.
                SetCachedStageState(
                    d, s, SS::ColorArg2,
                    add || mode == 2 || mode == 3 ? gfx::kTexArgCurrent : gfx::kTexArgDiffuse);
                SetSphereMapping(d, s, mode == 6);
            }
        } else {
            // First texture of the first pass: texture times lit colour. Sphere mapping is
            // switched off explicitly because an earlier batch may have left it on at this stage.
            SetCachedStageState(d, 0, SS::ColorOp, gfx::kTexOpModulate);
            SetCachedStageState(d, 0, SS::ColorArg1, gfx::kTexArgTexture);
            SetCachedStageState(d, 0, SS::ColorArg2, gfx::kTexArgDiffuse);
            SetSphereMapping(d, 0, false);
        }
        BindDeviceTexture(d, s, tex);
        ++set;
        --remaining;
    }
    // Ends the chain after the stages in use, or a longer chain from an earlier batch would keep
    // contributing. Stage 0 is not disabled, so an untextured batch still gets a colour.
    if (set < 8 && set < d->textureStages) {
        g->SetTexture(set, 0);
        if (set > 0) SetCachedStageState(d, set, SS::ColorOp, gfx::kTexOpDisable);
    }
    // Soft alpha needs what lies behind it, so it blends and leaves depth unwritten; otherwise its
    // faint texels would hide things drawn later. This wins over keyed when a material has both.
    if (blended) {
        SetCachedAlphaBlend(d, 1);
        SetDepthWrite(d, 0);
        SetAlphaRef(d, 0);
    } else if (keyed) {
        // Fading lowers the alpha that reaches the test, so the reference drops with it. At
        // opacity 0.6 a solid texel has about 153 against 0x7F (127), and at 0.4 about 102 against
        // 0x3F (63). At 0.25 or less the reference is 0.
        if (b->opacity < 0.99f) {
            SetCachedAlphaBlend(d, 1);
            SetDepthWrite(d, 0);
            SetAlphaRef(d, b->opacity > 0.5f ? 0x7F : b->opacity > 0.25f ? 0x3F : 0);
        } else {
            // A solid cut-out needs no blending. It writes depth whatever the node's option says,
            // because its remaining texels hide what is behind them.
            SetCachedAlphaBlend(d, 0);
            SetDepthWrite(d, 1);
            SetAlphaRef(d, 0xBF);
        }
    } else {
        SetDepthWrite(d, n->RenderOption(2) != 0 ? 1 : 0);
        SetAlphaRef(d, 0);
    }
    DeviceMaterial* dm = LookupDeviceMaterial(static_cast<uint32_t>(GetMaterialDeviceId(b->material)));
    if (dm == nullptr) {
        if (const gfx::MaterialDesc* m = DefaultMaterial(d)) g->SetMaterial(*m);
    } else {
        // Batches with different opacity can share one device material, so its alpha is patched
        // when the byte differs. The byte is the key and the float is what gets written, so a
        // batch must change both together.
        if (dm->alphaByte != b->alpha) {
            dm->alphaByte = b->alpha;
            dm->alpha = b->opacity;
            dm->material.diffuse.a = dm->material.ambient.a = dm->material.specular.a =
                dm->material.emissive.a = b->opacity;
        }
        g->SetMaterial(dm->material);
    }
    return remaining;
}

// Describes the batch's vertex format to the device. It must agree with b.vertexSize and the order
// of fields in the vertex data, since the device finds each field from these bits.
uint32_t LayoutOf(const RenderBatch& b) {
    uint32_t base;
    switch (b.vertexType) {
        case kBatchPreLit:
            base = gfx::kVertexXyz | gfx::kVertexDiffuse | gfx::kVertexSpecular;
            break;
        case kBatchTransformed:
            base = gfx::kVertexXyzRhw | gfx::kVertexDiffuse | gfx::kVertexSpecular;
            break;
        default:
            base = gfx::kVertexXyz | gfx::kVertexNormal;
            break;
    }
    // The base u, v pair, then every extra coordinate set the mesh carries.
    const int extra = std::min<int>(b.extraSetCount, static_cast<int>(b.extraDims.size()));
    // The format allows 8 coordinate sets, the base one and 7 more. Outside that range only the
    // base set is declared.
    if (extra <= 0 || extra > 7) return base | gfx::kVertexTex1;
    // With two extra sets of 2 and 3 values the count field becomes 3, and sets 1 and 2 get sizes
    // 2 and 3. Set 0 keeps the default size of two.
    base |= static_cast<uint32_t>(extra + 1) << gfx::kVertexTexCountShift;
    for (int i = 0; i < extra; ++i) base |= gfx::VertexTexSize(i + 1, b.extraDims[static_cast<size_t>(i)]);
    return base;
}

gfx::Primitive PrimitiveOf(int p) {
    return p == kPrimLineList    ? gfx::Primitive::LineList
           : p == kPrimLineStrip ? gfx::Primitive::LineStrip
                                 : gfx::Primitive::TriangleList;
}

// Draws the batch's indexed primitives from vertices copied out of its own
// array, for a device that cannot hold the batch in buffers.
void DrawExpanded(RenderDevice* d, const RenderBatch& b, gfx::Primitive prim, int count) {
    const size_t size = static_cast<size_t>(b.vertexSize);
    // The scratch array belongs to the device and keeps its capacity, so repeated draws seldom
    // allocate. Six indices with 32-byte vertices need 192 bytes.
    std::vector<uint8_t>& scratch = d->expandedVertices;
    scratch.resize(static_cast<size_t>(count) * size);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(b.vertexData.data());
    for (int i = 0; i < count; ++i) {
        const uint16_t v = b.indices[static_cast<size_t>(i)];
        // One index past the vertices abandons the whole draw, before anything has reached the
        // device.
        if (v >= b.vertexCount) return;
        std::memcpy(&scratch[static_cast<size_t>(i) * size], src + v * size, size);
    }
    d->device->DrawPrimitiveUP(prim, b.primitiveCount, scratch.data(), b.vertexSize);
}

// Sends `bytes` to the buffer (made, or made again at a new size, first):
// false when the device has no buffer for them.
bool FillBuffer(gfx::Device* g, uint32_t* buffer, int* held, bool index, uint32_t layout, const void* bytes,
                int size) {
    // Buffers are kept at exactly the data's size, so a change in either direction means a new
    // one. `*held` is what the caller later compares to see whether the size still fits.
    if (*buffer != 0 && *held != size) {
        g->ReleaseBuffer(*buffer);
        *buffer = 0;
    }
    if (*buffer == 0) {
        const gfx::Result made =
            index ? g->CreateIndexBuffer(size, buffer) : g->CreateVertexBuffer(size, layout, buffer);
        if (made != gfx::Result::Ok) {
            *buffer = 0;
            return false;
        }
        *held = size;
    }
    void* to = nullptr;
    // Discard promises that all the old contents will be replaced, which the full-size copy below
    // does. The device can then hand out fresh memory instead of waiting for draws still using the
    // old.
    if (g->LockBuffer(*buffer, 0, size, &to, gfx::kLockDiscard) != gfx::Result::Ok) return false;
    std::memcpy(to, bytes, static_cast<size_t>(size));
    g->UnlockBuffer(*buffer);
    return true;
}

// Brings the batch's device buffers up to date: a static mesh is sent once,
// a batch whose vertices change (skinning, effects, sprites) sends only its
// vertices again, into the same buffer.
bool CurrentBuffers(RenderDevice* d, RenderBatch& b, uint32_t layout) {
    BatchBuffers& gb = b.buffers;
    // Buffer handles mean something only on the device that made them. If the batch was last drawn
    // on another device, or this one has a new serial, they are dropped and both buffers are sent
    // afresh.
    if (gb.device != d->index || gb.serial != d->serial) {
        ReleaseBatchBuffers(&gb);
        gb.device = d->index;
        gb.serial = d->serial;
    }
    gfx::Device* g = d->device.get();
    // Takes the smaller of what the array holds and what the counts claim, so the copy never reads
    // past the array.
    const int vertexBytes =
        std::min(static_cast<int>(b.vertexData.size() * sizeof(uint32_t)), b.vertexCount * b.vertexSize);
    const int indexBytes = static_cast<int>(b.indices.size() * sizeof(uint16_t));
    // Nothing to send. The caller falls back to DrawExpanded, which copes with an empty vertex
    // list by rejecting the first index.
    if (vertexBytes <= 0 || indexBytes <= 0) return false;
    if (gb.vertices == 0 || gb.vertexBytes != vertexBytes || gb.vertexVersion != b.vertexVersion) {
        if (!FillBuffer(g, &gb.vertices, &gb.vertexBytes, false, layout, b.vertexData.data(), vertexBytes))
            return false;
        // Recorded only after the fill succeeded, so a failed send does not mark this version as
        // delivered.
        gb.vertexVersion = b.vertexVersion;
    }
    if (gb.indices == 0 || gb.indexBytes != indexBytes || gb.indexVersion != b.indexVersion) {
        if (!FillBuffer(g, &gb.indices, &gb.indexBytes, true, 0, b.indices.data(), indexBytes)) return false;
        gb.indexVersion = b.indexVersion;
    }
    return true;
}

// Draws the batch's indexed primitives through `shader` (0: the fixed
// pipeline), from its buffers on the device.
void DrawIndexed(RenderDevice* d, RenderBatch& b, uint32_t shader = 0) {
    // An empty batch leaves before the frame counters and the vertex layout are touched.
    if (b.primitiveCount <= 0 || b.indices.empty()) return;
    const gfx::Primitive prim = PrimitiveOf(b.primitive);
    const int count =
        std::min<int>(gfx::PrimitiveVertexCount(prim, b.primitiveCount), static_cast<int>(b.indices.size()));
    // An index naming no vertex draws nothing: the device refuses such a
    // draw, and the copy below stops at it.
    d->framePrimitives += static_cast<uint32_t>(b.primitiveCount);
    // Counts what the batch claims to hold, once per pass, even if fewer primitives are drawn in
    // the end.
    d->frameVertices += static_cast<uint32_t>(b.vertexCount);
    // The layout call stands for the fixed pipeline; a shader goes in after it.
    const uint32_t layout = LayoutOf(b);
    d->device->SetVertexLayout(layout);
    if (shader != 0) d->device->SetVertexShader(shader);
    if (CurrentBuffers(d, b, layout)) {
        gfx::Device* g = d->device.get();
        g->SetStreamSource(b.buffers.vertices, b.vertexSize);
        g->SetIndices(b.buffers.indices, 0);
        // The vertex buffer holds exactly the batch's vertices, so the
        // device's range check is the batch's own.
        // A short index list draws the whole primitives it holds.
        const int whole = prim == gfx::Primitive::LineStrip  ? count - 1
                          : prim == gfx::Primitive::LineList ? count / 2
                                                             : count / 3;
        // Four triangles with only 10 indices: the count is cut from 12 to 10, which holds 3 whole
        // triangles, so 3 are drawn. A strip of 5 indices gives 4 lines.
        const int primitives = std::min(b.primitiveCount, whole);
        if (primitives > 0) g->DrawIndexedPrimitive(prim, 0, b.vertexCount, 0, primitives);
    } else {
        DrawExpanded(d, b, prim, count);
    }
    // Back to the fixed pipeline, so that the next batch does not inherit this shader.
    if (shader != 0) d->device->SetVertexShader(0);
}

// The Material's vertex shader with its constants set (from the camera's
// `projection`), or 0 without one.
uint32_t MaterialShader(RenderDevice* d, SceneNode* n, const RenderBatch& b, const Matrix44& projection) {
    const ::Material* m = LookupMaterial(b.material);
    const VertexShaderRecord* vs = m != nullptr ? m->vertexShader : nullptr;
    // A zero or all-ones handle means no shader on the device; the batch then goes through the
    // fixed pipeline.
    if (vs == nullptr || vs->reserved != 0 || vs->deviceShader == 0xFFFFFFFFu || vs->deviceShader == 0)
        return 0;
    gfx::Device* g = d->device.get();
    // A matrix fills four registers in a row. Together with the single ones below, registers 0 to
    // 3 and 8 to 21 are written; 4 to 7 are left as they were.
    auto rows = [g](int reg, const Matrix44& mat) { g->SetVertexShaderConstant(reg, &mat.m[0][0], 4); };
    Matrix44 wvp, t;
    // Uses n->viewMatrix, so the view pass must have written it for this camera. The product is
    // transposed because the matrices work on row vectors, and each output coordinate then becomes
    // one dot product with a register.
    Matrix44Multiply(&wvp, n->viewMatrix, projection);
    Matrix44Transpose(wvp, &t);
    rows(0, t);
    rows(18, n->viewMatrix);
    // Sent without transposing: the dot product of a normal with each of the first three rows
    // multiplies it by the inverse transpose, which keeps normals right under uneven scaling.
    rows(8, AffineInverse(n->viewMatrix));
    const float c12[4] = {0, 0, 200, 0}, c13[4] = {0, 0, 1, 0}, c16[4] = {0.5f, 0, 0, 1},
                c17[4] = {1, 0, 0, 0};
    const float specular[4] = {m->specular[0], m->specular[1], m->specular[2], 1};
    g->SetVertexShaderConstant(12, c12, 1);
    g->SetVertexShaderConstant(13, c13, 1);
    g->SetVertexShaderConstant(14, specular, 1);
    g->SetVertexShaderConstant(15, specular, 1);
    g->SetVertexShaderConstant(16, c16, 1);
    g->SetVertexShaderConstant(17, c17, 1);
    return vs->deviceShader;
}

// Draws with the batch's Material passes when given the camera's
// `projection` (its vertex shader needs it), plain without. Returns 1 when
// the world matrix was replaced.
int DrawBatch(RenderDevice* d, SceneNode* n, RenderBatch* b, const Matrix44* projection) {
    const bool useMaterials = projection != nullptr;
    // Zero textures still draws once, since the loop tests the count after the draw. Each further
    // pass draws the same geometry again over the last.
    int passes = useMaterials ? GetMaterialTextureCount(b->material) : 0;
    const uint32_t shader = useMaterials ? MaterialShader(d, n, *b, *projection) : 0;
    int changedWorld = 0;
    gfx::Matrix identity;
    Matrix44 id;
    Matrix44Identity(&id);
    identity = ToGfx(id);
    do {
        if (useMaterials) passes = ApplyMaterialPass(d, n, b, passes);
        switch (b->vertexType) {
            case kBatchMesh:
                DrawIndexed(d, *b, shader);
                break;
            case kBatchPreLit:
                // Colours are already in the vertices. Lighting stays off afterwards, so the
                // caller sets it again before each batch.
                SetLighting(d, 0);
                DrawIndexed(d, *b, shader);
                break;
            case kBatchTransformed:
                SetLighting(d, 0);
                // These vertices are already on the screen, so no world matrix may act on them and
                // no shader is used. The return value tells the caller to put the node's matrix
                // back.
                d->device->SetTransform(gfx::TransformKind::World, identity);
                DrawIndexed(d, *b);
                changedWorld = 1;
                break;
            case kBatchLines:
                DrawIndexed(d, *b);
                break;
            case kBatchSprite:
            case kBatchSpriteOutline:
                // The corners are written for a quad, so any other vertex count draws nothing.
                if (b->sprite != nullptr && b->vertexCount == 4) {
                    d->device->SetTransform(gfx::TransformKind::World, identity);
                    // Only the centre goes through the node's matrix; the corners are offset along
                    // the view's own x and y, so the sprite faces the camera however the node is
                    // turned. Centre (0, 0, -10) with half sizes 2 and 1 gives a first corner of
                    // (2, 1, -10).
                    const Vec3 c = TransformPoint(n->viewMatrix, b->sprite->centre);
                    const float hw = b->sprite->halfWidth, hh = b->sprite->halfHeight;
                    const float corners[4][2] = {{hw, hh}, {-hw, hh}, {-hw, -hh}, {hw, -hh}};
                    for (int i = 0; i < 4; ++i) {
                        const float p[3] = {c.x + corners[i][0], c.y + corners[i][1], c.z};
                        // Writes the position alone, the first 12 bytes of the vertex. Colour and
                        // texture coordinates behind it stay.
                        std::memcpy(b->Vertex(i), p, sizeof p);
                    }
                    // The corners depend on the camera, so the device's copy is out of date on
                    // every draw and CurrentBuffers has to send them again.
                    b->VerticesChanged();
                    DrawIndexed(d, *b);
                    changedWorld = 1;
                }
                break;
            default:
                break;
        }
    } while (passes > 0);
    return changedWorld;
}

// Draws the node's box as lines in its own space, so the node's world-view matrix must still be
// set. The caller has lighting off, because these vertices carry no normals.
void DrawNodeBounds(RenderDevice* d, SceneNode* n) {
    ApplyMaterialPass(d, n, nullptr, 0);
    const Box& b = n->bounds;
    // Corners 0 to 3 go round the face at maxY and 4 to 7 round the one at minY, each corner
    // directly above its partner four places on.
    const float c[8][3] = {{b.maxX, b.maxY, b.minZ}, {b.minX, b.maxY, b.minZ}, {b.minX, b.maxY, b.maxZ},
                           {b.maxX, b.maxY, b.maxZ}, {b.maxX, b.minY, b.minZ}, {b.minX, b.minY, b.minZ},
                           {b.minX, b.minY, b.maxZ}, {b.maxX, b.minY, b.maxZ}};
    // Pairs of corners: four edges of the upper face, four of the lower, then four uprights such
    // as 0 to 4.
    static const int kLines[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    float v[24][3];
    for (int i = 0; i < 24; ++i) std::memcpy(v[i], c[kLines[i]], sizeof v[i]);
    d->device->SetVertexShader(0);
    d->device->SetVertexLayout(gfx::kVertexXyz);
    // The first 12 is the number of lines, the last the bytes per vertex, three floats.
    d->device->DrawPrimitiveUP(gfx::Primitive::LineList, 12, v, 12);
}

// Sorts the translucent tail of a drawn list far to near, after writing
// every node's world-view matrix and view depth.
void OrderTranslucent(ObjectList& list, const Matrix44& view) {
    int count = 0;
    ObjectListEntry* firstTranslucent = nullptr;
    // Walks backwards through the whole list, since opaque nodes need their matrices as well. The
    // last translucent entry met is the first in list order.
    for (ObjectListEntry* e = list.last; e != nullptr; e = e->previous) {
        auto* n = static_cast<SceneNode*>(e->object);
        Matrix44MultiplyAffine(&n->viewMatrix, n->GetWorldTransform(), view);
        n->viewDepth = TransformPoint(n->viewMatrix, n->centre).z;
        if (n->opacityByte < 255) {
            ++count;
            firstTranslucent = e;
        }
    }
    // Fewer than two need no sorting, but their matrices have been written by now.
    if (count < 2) return;
    // A bubble sort over neighbours, cheap when the order hardly changes between frames because a
    // pass without a swap ends it. It relies on the opaque nodes coming before all translucent
    // ones.
    for (int passes = count - 1; passes > 0; --passes) {
        bool moved = false;
        ObjectListEntry* e = firstTranslucent;
        // The first translucent place may move; start from the first
        // translucent entry in list order each pass.
        for (ObjectListEntry* f = list.first; f != nullptr; f = f->next) {
            if (static_cast<SceneNode*>(f->object)->opacityByte < 255) {
                e = f;
                break;
            }
        }
        for (int step = 0; step < passes && e != nullptr && e->next != nullptr; ++step) {
            auto* a = static_cast<SceneNode*>(e->object);
            auto* b = static_cast<SceneNode*>(e->next->object);
            // The smaller z goes first. Depths -5, -20, -10 become -20, -10, -5 in the first pass,
            // and the second finds nothing to move. Equal depths are not swapped, so they keep
            // their order and do not flicker.
            if (b->viewDepth < a->viewDepth) {
                // The entry has moved one place on and now faces its next neighbour, so it is not
                // advanced here.
                list.SwapWithNext(e);
                moved = true;
            } else {
                e = e->next;
            }
        }
        if (!moved) break;
    }
}

// Finds the device behind a view, or null. The device view is handed back as well, and is null
// whenever the device lookup fails for want of one.
RenderDevice* DeviceOf(RenderView* view, DeviceView** dvOut) {
    DeviceView* dv = view != nullptr ? LookupDeviceView(view->deviceView) : nullptr;
    if (dvOut != nullptr) *dvOut = dv;
    return dv != nullptr ? dv->device : nullptr;
}

}  // namespace

namespace {

// `everything`: the hidden nodes too, and none culled by the view.
int DrawViewScene(RenderView* view, CameraNode* camera, int clearTarget, int clearDepth, bool everything) {
    DeviceView* dv = nullptr;
    RenderDevice* d = DeviceOf(view, &dv);
    if (d == nullptr || d->device == nullptr) return 0;
    gfx::Device* g = d->device.get();
    if (camera != nullptr) ApplyViewFog(view, d, dv);  // a fogged view clears with its fog colour
    // Comes before the clear, which is confined to the viewport.
    g->SetViewport(dv->viewport);
    SetLighting(d, 0);
    if (clearTarget || clearDepth) {
        g->Clear((clearTarget ? gfx::kClearTarget : 0u) | (clearDepth ? gfx::kClearZBuffer : 0u),
                 dv->clearColour, 1.0f);
    }
    // Without a camera the call is just a clear, and that counts as success.
    if (camera == nullptr) return 1;
    SceneGraph* scene = camera->scene;
    // The camera's world matrix places the camera in the world; its inverse brings the world to
    // the camera.
    const Matrix44 viewMatrix = AffineInverse(camera->GetWorldTransform());
    // Characters skin what this view can see.
    Matrix44 viewProjection;
    Matrix44Multiply(&viewProjection, viewMatrix, camera->projection);
    for (ObjectListEntry* e = scene->Characters().first; e != nullptr; e = e->next)
        static_cast<CharacterModel*>(e->object)->UpdateSkin(1, &viewProjection);
    g->SetTransform(gfx::TransformKind::Projection, ToGfx(camera->projection));
    Matrix44 id;
    Matrix44Identity(&id);
    // World and view are already combined in each node's matrix, so a view matrix here would be
    // applied twice.
    g->SetTransform(gfx::TransformKind::View, ToGfx(id));
    int lightIndex = 0;
    for (ObjectListEntry* e = scene->Lights().first; e != nullptr; e = e->next)
        SetDeviceLight(d, lightIndex++, static_cast<LightNode*>(e->object), viewMatrix);
    // Scene lights take the first slots. A node's own lights are added from this count on and
    // removed back to it.
    d->activeLights = lightIndex;
    // Must come before the node loop, which reads the viewMatrix and viewDepth written here.
    for (int group = 0; group < scene->GroupCount(); ++group)
        OrderTranslucent(*scene->GetDrawnList(group), viewMatrix);
    AgeDeviceTextures(d);
    d->framePrimitives = 0;
    d->frameVertices = 0;
    SceneRenderStats stats;
    if (g->BeginScene() == gfx::Result::Ok) {
        // The drawn nodes, then (for everything) the hidden ones, whose view
        // matrix no ordering pass has written.
        bool hiddenPass = false;
        // Steps through the drawn nodes, 1 to start and 0 to go on. When they run out and the
        // hidden ones are wanted too, it switches over once and starts that walk itself, so the
        // loop sees one sequence.
        auto next = [&](int restart) {
            SceneNode* m = hiddenPass ? scene->NextHiddenNode(restart) : scene->NextNode(restart);
            if (m == nullptr && everything && !hiddenPass) {
                hiddenPass = true;
                m = scene->NextHiddenNode(1);
            }
            if (m != nullptr && hiddenPass)
                Matrix44MultiplyAffine(&m->viewMatrix, m->GetWorldTransform(), viewMatrix);
            return m;
        };
        for (SceneNode* n = next(1); n != nullptr; n = next(0)) {
            if (n->PartCount() == 0) continue;
            if (n->culling && !everything) {
                Matrix44 wvp;
                Matrix44MultiplyProjection(&wvp, n->viewMatrix, camera->projection);
                // The box is tested in the node's own space against the combined matrix, which
                // saves transforming its corners to the world first.
                const int where = BoxInFrustum(n->bounds, false, wvp);
                if (where == kBoxOutside) {
                    ++stats.culled;
                    continue;
                }
                // A box wholly inside the view has nothing to clip, so the device is spared the
                // work. One that crosses the edge needs it.
                SetClipping(d, where == kBoxInside ? 0 : 1);
            } else {
                SetClipping(d, 1);
            }
            // Detail is chosen before the geometry is updated, so that the update can take it into
            // account. Hidden nodes are left out because no view depth was written for them in
            // this draw.
            if (n->autoDetail && !hiddenPass) n->AutoDetailFromDistance(n->viewDepth);
            if (n->UpdateRenderGeometry() == 0) continue;
            ApplyNodeRenderStates(d, n);
            const gfx::Matrix worldView = ToGfx(n->viewMatrix);
            g->SetTransform(gfx::TransformKind::World, worldView);
            const int activeBefore = d->activeLights;
            if (n->RenderOption(10) == 0) {
                SetLighting(d, 0);
            } else {
                SetLighting(d, 1);
                // These lights are the node's own and go after the scene's. With 3 scene lights
                // and 2 here, slots 3 and 4 are used until the node is done.
                for (LightNode* l : n->lights) SetDeviceLight(d, d->activeLights++, l, viewMatrix);
            }
            BatchList* list = LookupBatchList(n->GetRenderGeometry());
            if (list != nullptr) {
                // Slots are drawn from last to first, so slot 0 lands on top where batches blend.
                for (auto it = list->slots.rbegin(); it != list->slots.rend(); ++it) {
                    if (*it == nullptr) continue;
                    ++stats.batches;
                    // Pre-lit and screen-space batches switch lighting off for themselves.
                    SetLighting(d, n->RenderOption(10) != 0 ? 1 : 0);
                    // Screen-space and sprite batches leave identity in the World transform, and
                    // the next batch would otherwise be drawn with it.
                    if (DrawBatch(d, n, it->get(), &camera->projection))
                        g->SetTransform(gfx::TransformKind::World, worldView);
                }
            }
            if (n->showBounds) {
                if (n->RenderOption(10) != 0 && d->states.lighting) SetLighting(d, 0);
                DrawNodeBounds(d, n);
            }
            // Without this the node's own lights would shine on the nodes after it.
            SwitchOffLights(d, activeBefore);
            ++stats.nodes;
        }
        g->EndScene();
    }
    // Leaves no light burning, so a later draw with fewer lights does not keep old ones from this
    // frame.
    SwitchOffLights(d, 0);
    scene->RecordRenderStats(stats);
    return 1;
}

}  // namespace

int RenderViewScene(RenderView* view, CameraNode* camera, int clearTarget, int clearDepth) {
    return DrawViewScene(view, camera, clearTarget, clearDepth, false);
}

// Draws the scene once with hidden and out-of-view nodes included, so that geometry, buffers and
// textures are made ready ahead of need. It clears and overwrites the view's picture, and it needs
// a camera.
int WarmUpViewScene(RenderView* view, CameraNode* camera) {
    return camera != nullptr ? DrawViewScene(view, camera, 1, 1, true) : 0;
}

// Sends textures to the device without drawing, and returns how many were sent. Batches are built
// first where needed, as only they name the materials in use.
int PrepareSceneTextures(RenderView* view, CameraNode* camera) {
    DeviceView* dv = nullptr;
    RenderDevice* d = DeviceOf(view, &dv);
    if (d == nullptr || d->device == nullptr || camera == nullptr) return 0;
    int made = 0;
    camera->scene->ForEachNode([&](SceneNode* n) {
        if (n->PartCount() == 0 || n->UpdateRenderGeometry() == 0) return;
        const BatchList* list = LookupBatchList(n->GetRenderGeometry());
        if (list == nullptr) return;
        for (const auto& b : list->slots) {
            if (b == nullptr || b->material < 0 || LookupMaterial(b->material) == nullptr) continue;
            const int count = GetMaterialTextureCount(b->material);
            for (int i = 0; i < count; ++i) {
                DeviceTexture* t = LookupDeviceTexture(GetMaterialTexture(b->material, i));
                // Skips textures of another device, those already in video memory, and those with
                // no system copy to send from. A texture shared by several batches is passed over
                // once its video copy exists.
                if (t != nullptr && t->device == d && t->image.videoCopy == 0 && t->image.systemCopy != 0 &&
                    UploadDeviceTexture(d, &t->image))
                    ++made;
            }
        }
    });
    return made;
}

// Draws the given nodes into the first texture of `material`, all with that one material and
// untextured, as flat shapes. The texture must already have a video copy. Returns 1 once the
// target could be set, even if no node was drawn.
int RenderNodesToTexture(RenderView* view, CameraNode* camera, int material, const uint32_t* nodes, int count,
                         int clear) {
    DeviceView* dv = nullptr;
    RenderDevice* d = DeviceOf(view, &dv);
    if (d == nullptr || d->device == nullptr || camera == nullptr || GetMaterialTextureCount(material) < 1)
        return 0;
    DeviceTexture* target = LookupDeviceTexture(GetMaterialTexture(material, 0));
    if (target == nullptr || target->image.videoCopy == 0) return 0;
    gfx::Device* g = d->device.get();
    const gfx::Viewport saved = g->GetViewport();
    // Nothing has been changed yet when this fails, so there is nothing to restore.
    if (g->SetRenderTarget(target->image.videoCopy) != gfx::Result::Ok) return 0;
    DeviceMaterial* dm = LookupDeviceMaterial(static_cast<uint32_t>(GetMaterialDeviceId(material)));
    if (dm != nullptr) g->SetMaterial(dm->material);
    g->SetTexture(0, 0);
    gfx::Viewport vp;
    vp.width = target->image.width;
    vp.height = target->image.height;
    g->SetViewport(vp);
    if (clear) g->Clear(gfx::kClearTarget, 0, 1.0f);
    const Matrix44 viewMatrix = AffineInverse(camera->GetWorldTransform());
    // The View transform is not set here. Node matrices already contain the view, so it has to be
    // identity, as DrawViewScene leaves it.
    g->SetTransform(gfx::TransformKind::Projection, ToGfx(camera->projection));
    const int depthTest = d->states.depthTest;
    const int blend = d->states.alphaBlend;
    // Fog belongs to the view's camera, not this one: left on by the scene's
    // last node it tinted the nodes drawn here (and made the rasterizer a
    // program of its own for them in a frame of play).
    const bool fog = g->GetRenderState(RS::FogEnable) != 0;
    if (g->BeginScene() == gfx::Result::Ok) {
        // The depth buffer holds the view's picture, not this texture's, so testing against it
        // would cut the nodes off at random.
        if (d->depthBuffer) SetDepthTest(d, 0);
        // Blending and fog off for the device only; the cache keeps their
        // values and the device is set back afterwards.
        if (blend) g->SetRenderState(RS::AlphaBlendEnable, 0);
        if (fog) g->SetRenderState(RS::FogEnable, 0);
        SetLighting(d, 0);
        SetClipping(d, 0);
        for (int i = 0; i < count && nodes != nullptr; ++i) {
            SceneNode* n = LookupSceneNode(nodes[i]);
            if (n == nullptr || n->PartCount() == 0 || n->UpdateRenderGeometry() == 0) continue;
            // Overwrites the matrix with this camera's, which sprite batches read while drawing. A
            // later view draw writes its own again before using it.
            Matrix44MultiplyAffine(&n->viewMatrix, n->GetWorldTransform(), viewMatrix);
            const gfx::Matrix worldView = ToGfx(n->viewMatrix);
            g->SetTransform(gfx::TransformKind::World, worldView);
            BatchList* list = LookupBatchList(n->GetRenderGeometry());
            if (list == nullptr) continue;
            for (auto it = list->slots.rbegin(); it != list->slots.rend(); ++it) {
                // Passing no projection skips the material passes and shaders, so the material set
                // above stays in force for all batches.
                if (*it != nullptr && DrawBatch(d, n, it->get(), nullptr))
                    g->SetTransform(gfx::TransformKind::World, worldView);
            }
        }
        g->EndScene();
    }
    // The target goes back first and the viewport after it, because changing the target can reset
    // the viewport.
    g->SetRenderTarget(0);
    g->SetViewport(saved);
    g->SetRenderState(RS::ShadeMode, gfx::kShadeGouraud);
    // Back through the cache, so cache and device agree.
    SetDepthTest(d, depthTest);
    // Matches the direct call before the drawing; going through the cache would send nothing, as
    // the cached value never changed.
    if (blend) g->SetRenderState(RS::AlphaBlendEnable, 1);
    if (fog) g->SetRenderState(RS::FogEnable, 1);
    return 1;
}

// Projects a world point and returns 1 if it can be seen. Mode 1 answers in the camera's window
// units and mode 2 in view pixels. out[0] and out[1] are written in both modes even when the point
// is off screen, so callers must check the result.
int ProjectScenePoint(RenderView* view, CameraNode* camera, const float* p, float* out, int mode,
                      int wantDepth) {
    if (camera == nullptr || p == nullptr || out == nullptr) return 0;
    Matrix44 m;
    Matrix44Multiply(&m, AffineInverse(camera->GetWorldTransform()), camera->projection);
    const double w = p[0] * m.m[0][3] + p[1] * m.m[1][3] + p[2] * m.m[2][3] + m.m[3][3];
    // At or behind the camera the division below would mirror the point or blow up, so it is
    // refused with `out` untouched.
    if (w <= 0) return 0;
    double c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = (p[0] * m.m[0][k] + p[1] * m.m[1][k] + p[2] * m.m[2][k] + m.m[3][k]) / w;
    float wx, wy, ww, wh;
    camera->GetWindow(&wx, &wy, &ww, &wh);
    bool visible = false;
    if (mode == 1) {
        // Maps -1..1 onto the window, with y growing upwards: 0 lands at the window's middle.
        out[0] = static_cast<float>((c[0] + 1) * ww / 2 + wx);
        out[1] = static_cast<float>((c[1] + 1) * wh / 2 + wy);
        visible = c[2] > 0 && c[2] < 1 && out[0] > wx && out[0] < wx + ww && out[1] > wy && out[1] < wy + wh;
    } else if (mode == 2) {
        const float W = view != nullptr ? static_cast<float>(view->width) : 0.0f;
        const float H = view != nullptr ? static_cast<float>(view->height) : 0.0f;
        out[0] = static_cast<float>((c[0] + 1) / 2 * W);
        // Pixels count downwards, so y is flipped. In an 800 by 600 view, 0.5 on both axes gives x
        // = 600 and y = 150.
        out[1] = static_cast<float>((1 - (c[1] + 1) / 2) * H);
        // This mode checks only the screen edges, not the depth range. Without a view the size is
        // 0, so no point counts as visible.
        visible = out[0] > 0 && out[0] < W && out[1] > 0 && out[1] < H;
    } else {
        return 0;
    }
    // The third value is written only for a visible point, so a caller asking for depth needs room
    // for three floats.
    if (visible && wantDepth) out[2] = static_cast<float>(c[2]);
    return visible ? 1 : 0;
}

namespace {

// Hooks receive a plain SceneNode, so the kind is checked before the cast to CameraNode. A draw
// always clears both colour and depth here.
int RenderHook(RenderView* view, SceneNode* camera) {
    if (camera == nullptr || camera->kind != kNodeCamera) return 0;
    const int drawn = RenderViewScene(view, static_cast<CameraNode*>(camera), 1, 1);
    // The camera becomes the scene's current one only after a successful draw, so a failed call
    // leaves the previous choice standing.
    if (drawn) camera->scene->currentCamera = camera->Handle();
    return drawn;
}

int ProjectHook(RenderView* view, SceneNode* camera, const float* point, float* out, int mode,
                int wantDepth) {
    if (camera == nullptr || camera->kind != kNodeCamera) return 0;
    return ProjectScenePoint(view, static_cast<CameraNode*>(camera), point, out, mode, wantDepth);
}

int PrepareTexturesHook(RenderView* view, SceneNode* camera) {
    if (camera == nullptr || camera->kind != kNodeCamera) return 0;
    return PrepareSceneTextures(view, static_cast<CameraNode*>(camera));
}

int WarmUpHook(RenderView* view, SceneNode* camera) {
    if (camera == nullptr || camera->kind != kNodeCamera) return 0;
    return WarmUpViewScene(view, static_cast<CameraNode*>(camera));
}

int RenderToTextureHook(RenderView* view, SceneNode* camera, int material, const uint32_t* nodes, int count,
                        int clear) {
    if (camera == nullptr || camera->kind != kNodeCamera) return 0;
    return RenderNodesToTexture(view, static_cast<CameraNode*>(camera), material, nodes, count, clear);
}

}  // namespace

// Fills the engine's hook table, through which the rest of the program reaches this renderer. The
// address of the batch list operations is stored, so that object must outlive the table.
void InstallSceneRenderer(RootObjectHooks& hooks) {
    hooks.renderGeometry = &BatchListOps();
    hooks.renderScene = RenderHook;
    hooks.projectPoint = ProjectHook;
    hooks.renderNodesToTexture = RenderToTextureHook;
    hooks.prepareSceneTextures = PrepareTexturesHook;
    hooks.warmUpScene = WarmUpHook;
}
