/*
 * Sets up a graphics device for a window and keeps the state that drawing and texture code share.
 * Creation narrows a list of adapters, devices and modes to one mode, then makes the device, its
 * texture format table and its preset states, and registers it under an index last. Setters with a
 * cache call the device just when a value changes, so cache and device must be changed together;
 * ApplyRenderStatePresets brings them into line after creation and after a reset. On destruction,
 * whatever finds the device by its index has to go before the index does.
 */
#include "engine/render/render_device.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstring>

#include "engine/render/device_resources.h"

namespace {

bool Is32(gfx::Format f) {
    return f == gfx::Format::X8R8G8B8 || f == gfx::Format::A8R8G8B8;
}
// Leaves out A4R4G4B4, although FormatColourDepth gives 16 for it; the one use here is picking a
// default display mode.
bool Is16(gfx::Format f) {
    return f == gfx::Format::R5G6B5 || f == gfx::Format::X1R5G5B5 || f == gfx::Format::A1R5G5B5;
}

// Whether a format keeps an alpha channel.
bool HasAlpha(gfx::Format f) {
    return f == gfx::Format::A8R8G8B8 || f == gfx::Format::A4R4G4B4 || f == gfx::Format::A1R5G5B5;
}

// The format that carries alpha beside an opaque one.
gfx::Format AlphaPartner(gfx::Format f) {
    // A format that is not listed comes back unchanged, so the caller still has to test the result
    // with HasAlpha.
    switch (f) {
        case gfx::Format::X8R8G8B8:
        case gfx::Format::R8G8B8:
            return gfx::Format::A8R8G8B8;
        case gfx::Format::R5G6B5:
        case gfx::Format::X1R5G5B5:
            return gfx::Format::A4R4G4B4;
        default:
            return f;
    }
}

// Collects what CreateRenderDevice may choose from: up to 4 adapters with their distinct modes and
// the HAL and REF devices able to use them. A device without a usable mode is not listed, and an
// adapter without a listed device is dropped, so later code can index the current mode without
// testing for an empty list. Returns false when nothing is left.
bool BuildDeviceList(gfx::System* sys, DeviceEnumeration& en) {
    en.adapters.clear();
    en.chosenAdapter = -1;
    const int adapterCount = std::min(sys->AdapterCount(), 4);
    if (adapterCount <= 0) return false;
    for (int a = 0; a < adapterCount; ++a) {
        AdapterInfo info;
        gfx::AdapterIdentifier id;
        if (sys->GetAdapterIdentifier(a, &id)) {
            std::memcpy(info.guid, id.guid, sizeof info.guid);
            info.driver = id.driver.substr(0, 31);
            info.description = id.description.substr(0, 71);
        }
        sys->GetDesktopMode(a, &info.desktop);
        // Distinct (width, height, format) modes at 640 x 480 or more.
        std::vector<gfx::DisplayMode> modes;
        // The desktop format goes in first so that it is tested even if no listed mode uses it;
        // windowed support depends on the outcome.
        std::vector<gfx::Format> formats{info.desktop.format};
        for (int i = 0; i < sys->ModeCount(a); ++i) {
            gfx::DisplayMode m;
            if (!sys->GetMode(a, i, &m) || m.width < 640 || m.height < 480) continue;
            // Modes that differ in refresh rate alone count as one, so the stored entry carries no
            // rate: 800 x 600 at 60 and at 75 is kept once.
            m.refreshRate = 0;
            const bool seen = std::any_of(modes.begin(), modes.end(), [&](const gfx::DisplayMode& o) {
                return o.width == m.width && o.height == m.height && o.format == m.format;
            });
            if (!seen) modes.push_back(m);
            if (std::find(formats.begin(), formats.end(), m.format) == formats.end())
                formats.push_back(m.format);
        }
        // The order matters later, because the mode searches take the first match. Formats with
        // the larger enum value come first, and within a format the narrower, then the lower modes
        // do.
        std::stable_sort(modes.begin(), modes.end(),
                         [](const gfx::DisplayMode& l, const gfx::DisplayMode& r) {
                             if (l.format != r.format)
                                 return static_cast<uint32_t>(l.format) > static_cast<uint32_t>(r.format);
                             if (l.width != r.width) return l.width < r.width;
                             return l.height < r.height;
                         });
        for (gfx::DeviceType type : {gfx::DeviceType::Hal, gfx::DeviceType::Ref}) {
            DeviceInfo dev;
            dev.type = type;
            dev.name = type == gfx::DeviceType::Hal ? "HAL" : "REF";
            if (!sys->GetDeviceCaps(a, type, &dev.caps)) continue;
            struct Accepted {
                gfx::Format format;
                uint32_t behaviour;
                gfx::Format depth;
            };
            std::vector<Accepted> accepted;
            for (gfx::Format f : formats) {
                if (!sys->CheckDeviceType(a, type, f, f, false)) continue;
                // Mixed processing is chosen where the device has hardware transform and lighting;
                // otherwise vertices are processed in software.
                const uint32_t behaviour = dev.caps.hardwareTransformAndLight
                                               ? gfx::kBehaviourMixedVertexProcessing
                                               : gfx::kBehaviourSoftwareVertexProcessing;
                gfx::Format depth = gfx::Format::Unknown;
                // The first depth format that the device supports and that goes with this colour
                // format wins, so D16 is preferred to the deeper ones.
                for (gfx::Format d : {gfx::Format::D16, gfx::Format::D24X8, gfx::Format::D24S8,
                                      gfx::Format::D24X4S4, gfx::Format::D32}) {
                    if (sys->CheckDeviceFormat(a, type, f, gfx::kUsageDepthStencil,
                                               gfx::ResourceType::Surface, d) &&
                        sys->CheckDepthStencilMatch(a, type, f, f, d)) {
                        depth = d;
                        break;
                    }
                }
                if (depth == gfx::Format::Unknown) continue;  // the device always wants a depth buffer
                accepted.push_back({f, behaviour, depth});
            }
            for (const gfx::DisplayMode& m : modes) {
                // A mode adds at most one entry, because accepted holds no format twice; testing
                // once per mode is therefore enough to keep the list within 150.
                if (dev.modes.size() >= 150) break;
                for (const Accepted& acc : accepted)
                    if (acc.format == m.format)
                        dev.modes.push_back(
                            DisplayModeInfo{m.width, m.height, m.format, acc.behaviour, acc.depth});
            }
            // The default is the first 16-bit mode of 640 x 480, else the last 640 x 480 mode of
            // another depth, else mode 0. With that size at entry 2 in 32 bits and at entry 9 in
            // 16 bits, entry 9 is taken.
            int current = -1, last640 = -1;
            for (size_t i = 0; i < dev.modes.size(); ++i) {
                if (dev.modes[i].width != 640 || dev.modes[i].height != 480) continue;
                last640 = static_cast<int>(i);
                if (current < 0 && Is16(dev.modes[i].format)) current = static_cast<int>(i);
            }
            // Mode 0 may not exist at this point, but a device with an empty list is dropped
            // below.
            dev.currentMode = current >= 0 ? current : last640 >= 0 ? last640 : 0;
            const bool desktopAccepted =
                std::any_of(accepted.begin(), accepted.end(),
                            [&](const Accepted& x) { return x.format == info.desktop.format; });
            // A window's back buffer uses the desktop format, so a device that does not accept
            // this format is left to full-screen use.
            if (desktopAccepted && dev.caps.canRenderWindowed) dev.canDoWindowed = dev.windowed = true;
            if (!dev.modes.empty() && info.devices.size() < 16) info.devices.push_back(std::move(dev));
        }
        if (!info.devices.empty()) en.adapters.push_back(std::move(info));
    }
    return !en.adapters.empty();
}

// The first suitable device, HAL before REF; records adapter and device.
bool ChooseDevice(DeviceEnumeration& en, bool windowed) {
    // The device type is the outer loop, so a HAL device on the second adapter is taken before a
    // REF device on the first.
    for (gfx::DeviceType type : {gfx::DeviceType::Hal, gfx::DeviceType::Ref}) {
        for (size_t a = 0; a < en.adapters.size(); ++a)
            for (size_t d = 0; d < en.adapters[a].devices.size(); ++d) {
                const DeviceInfo& dev = en.adapters[a].devices[d];
                if (dev.type != type || (windowed && !dev.windowed)) continue;
                en.chosenAdapter = static_cast<int>(a);
                en.adapters[a].currentDevice = static_cast<int>(d);
                return true;
            }
    }
    en.chosenAdapter = 0;
    return false;
}

// Tells whether a mode's format suits the depth asked for. Depth 16 takes whatever is neither
// 32-bit nor R8G8B8. A depth other than 16, 24 or 32 suits nothing, which sends a full-screen
// request to the 640 x 480 fallback.
bool DepthMatches(int depth, gfx::Format f) {
    switch (depth) {
        case 16:
            return !Is32(f) && f != gfx::Format::R8G8B8;
        case 24:
            return f == gfx::Format::R8G8B8;
        case 32:
            return Is32(f);
        default:
            return false;
    }
}

}  // namespace

// Fixes where PackTexel and PackTexelAlpha put the channels for this device until the next call. A
// row gives shift and lost bits for alpha, red, green and blue in turn: R5G6B5 has red at bit 11
// losing 3 of 8 bits, green at bit 5 losing 2 and blue at bit 0 losing 3. The device must not be
// null.
void SetTexelLayout(RenderDevice* device, gfx::Format format) {
    TexelLayout& l = device->texelLayout;
    switch (format) {
        case gfx::Format::R8G8B8:
        case gfx::Format::X8R8G8B8:
            l = {0, 0, 16, 0, 8, 0, 0, 0};
            break;
        case gfx::Format::R5G6B5:
            l = {0, 0, 11, 3, 5, 2, 0, 3};
            break;
        case gfx::Format::A1R5G5B5:
            l = {15, 7, 10, 3, 5, 3, 0, 3};
            break;
        case gfx::Format::A4R4G4B4:
            l = {12, 4, 8, 4, 4, 4, 0, 4};
            break;
        default:
            l = {24, 0, 16, 0, 8, 0, 0, 0};
            break;
    }
}

// Drops each channel's surplus low bits when the device's colour depth is 16, then shifts it into
// place. In R5G6B5 at that depth, 255, 128, 64 with alpha 0 gives 31 at bit 11, 32 at bit 5 and 8
// at bit 0, which is 0xFC08. At other depths the loss counts are not applied. A null device packs
// with a default layout and drops nothing.
uint32_t PackTexelAlpha(const RenderDevice* device, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    static constexpr TexelLayout kNoDevice{};
    const TexelLayout& l = device ? device->texelLayout : kNoDevice;
    const bool lossy = device && device->colourDepth == 16;
    auto place = [&](uint8_t v, int shift, int loss) {
        return static_cast<uint32_t>(lossy ? v >> loss : v) << shift;
    };
    return place(a, l.alphaShift, l.alphaLoss) | place(r, l.redShift, l.redLoss) |
           place(g, l.greenShift, l.greenLoss) | place(b, l.blueShift, l.blueLoss);
}

uint32_t PackTexel(const RenderDevice* device, uint8_t r, uint8_t g, uint8_t b) {
    // No alpha bits: a zero alpha places nothing.
    return PackTexelAlpha(device, r, g, b, 0);
}

int FormatColourDepth(gfx::Format format) {
    if (Is32(format)) return 32;
    if (format == gfx::Format::R8G8B8) return 24;
    return 16;
}

// Channels must lie between 0 and 1, since the mask keeps the low 8 bits instead of clamping. The
// product is cut, not rounded: 0.7 gives 178.5 and is stored as 178, or 0xB2.
uint32_t ColourToArgb(float r, float g, float b, uint32_t alpha) {
    auto c = [](float v) { return static_cast<uint32_t>(static_cast<int>(v * 255.0f)) & 0xFF; };
    return alpha << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Stages 0 to 7 and state numbers 1 to 31 fit the cache; others are ignored and do not reach the
// device. Code that sets a stage state on the device directly must write stageCache as well, or a
// later call here may be dropped as a repeat.
void SetCachedStageState(RenderDevice* d, int stage, gfx::StageState state, uint32_t value) {
    const int i = static_cast<int>(state);
    if (stage < 0 || stage >= 8 || i <= 0 || i >= 32 || d->stageCache[stage][i] == value) return;
    d->stageCache[stage][i] = value;
    d->device->SetStageState(stage, state, value);
}

// Compares the flag as given, so 2 after 1 counts as a change and sends the same 1 again.
void SetCachedAlphaBlend(RenderDevice* d, int on) {
    if (d->states.alphaBlend == on) return;
    d->states.alphaBlend = on;
    d->device->SetRenderState(gfx::RenderState::AlphaBlendEnable, on ? 1 : 0);
}

// Runs at creation and again after QVRestoreAll8 has reset the device. Depth, blend factors, fog
// switch, specular, edge antialiasing and address mode come from the kept settings, so they
// survive a reset; the other states set here get fixed values. The kept settings and textureStages
// must be filled in before the call.
void ApplyRenderStatePresets(RenderDevice* d) {
    gfx::Device* dev = d->device.get();
    // The old entries describe the device as it was before; the loop below fills in the states it
    // sets.
    std::memset(d->stageCache, 0, sizeof d->stageCache);
    using RS = gfx::RenderState;
    dev->SetRenderState(RS::ZEnable, d->states.depthTest != 0);
    dev->SetRenderState(RS::FillMode, gfx::kFillSolid);
    dev->SetRenderState(RS::ShadeMode, gfx::kShadeGouraud);
    dev->SetRenderState(RS::ZWriteEnable, static_cast<uint32_t>(d->states.depthWrite));
    dev->SetRenderState(RS::SrcBlend, d->states.srcBlend);
    dev->SetRenderState(RS::DestBlend, d->states.destBlend);
    dev->SetRenderState(RS::BlendOp, gfx::kBlendOpAdd);
    dev->SetRenderState(RS::CullMode, gfx::kCullCcw);
    dev->SetRenderState(RS::ZFunc, gfx::kCmpLessEqual);
    dev->SetRenderState(RS::DitherEnable, 1);
    dev->SetRenderState(RS::AlphaBlendEnable, 0);
    dev->SetRenderState(RS::FogEnable, static_cast<uint32_t>(d->fog.on));
    dev->SetRenderState(RS::SpecularEnable, static_cast<uint32_t>(d->states.specular));
    dev->SetRenderState(RS::FogColor, 0xFF000000u);
    dev->SetRenderState(RS::EdgeAntialias, static_cast<uint32_t>(d->states.edgeAntialias));
    dev->SetRenderState(RS::Clipping, 1);
    dev->SetRenderState(RS::ColorVertex, 1);
    dev->SetRenderState(RS::Lighting, 0);
    // Together with the next two lines this passes fragments with alpha 192 to 255 and drops those
    // with 0 to 191.
    dev->SetRenderState(RS::AlphaTestEnable, 1);
    dev->SetRenderState(RS::AlphaRef, 0xBF);
    dev->SetRenderState(RS::AlphaFunc, gfx::kCmpGreater);
    using SS = gfx::StageState;
    for (int s = 0; s < d->textureStages && s < 8; ++s) {
        const uint32_t address = d->states.addressMode == 1 ? gfx::kAddressWrap : gfx::kAddressClamp;
        // Colour is texture times diffuse. The alpha operation selects its second argument, the
        // current alpha, so the texture's own alpha plays no part until another operation is set.
        const std::pair<SS, uint32_t> presets[] = {{SS::MinFilter, gfx::kFilterLinear},
                                                   {SS::MagFilter, gfx::kFilterLinear},
                                                   {SS::AddressU, address},
                                                   {SS::AddressV, address},
                                                   {SS::ColorArg1, gfx::kTexArgTexture},
                                                   {SS::ColorArg2, gfx::kTexArgDiffuse},
                                                   {SS::ColorOp, gfx::kTexOpModulate},
                                                   {SS::AlphaArg1, gfx::kTexArgTexture},
                                                   {SS::AlphaArg2, gfx::kTexArgCurrent},
                                                   {SS::AlphaOp, gfx::kTexOpSelectArg2},
                                                   {SS::MipFilter, gfx::kFilterLinear}};
        for (const auto& [state, value] : presets) {
            // Sent directly, not through SetCachedStageState: the cache was just zeroed, so a
            // preset whose value is 0 would be skipped there as already set.
            dev->SetStageState(s, state, value);
            d->stageCache[s][static_cast<int>(state)] = value;
        }
    }
    // A disabled colour operation ends the fixed-function chain, so stage 1 and those after it
    // stay without effect until it is set.
    if (d->textureStages > 1) {
        dev->SetStageState(1, SS::ColorOp, gfx::kTexOpDisable);
        d->stageCache[1][static_cast<int>(SS::ColorOp)] = gfx::kTexOpDisable;
    }
    // Mirrors the fixed values sent above. Without this, SetCachedAlphaBlend could compare with a
    // value from before the reset and skip a needed call.
    d->states.alphaBlend = 0;
    d->states.clipping = 1;
    d->states.lighting = 0;
    d->states.linearFilter = 1;
    d->states.alphaRef = 0xBF;
}

// Returns the new index, or 0 when there is no graphics system or no suitable device, mode or
// texture format. Until the release near the end, the unique_ptr owns the device, so an early
// return frees what was built; from then on DestroyRenderDevice has to free it.
uint32_t CreateRenderDevice(plat::WindowHandle window, int x, int y, int width, int height, int colourDepth,
                            int fullScreen) {
    gfx::System* sys = gfx::GetSystem();
    if (!sys) return 0;
    auto d = std::make_unique<RenderDevice>();
    d->windowX = x;
    d->windowY = y;
    d->width = width;
    d->height = height;
    d->window = window;
    d->fullScreen = fullScreen ? 1 : 0;
    d->colourDepth = colourDepth;
    d->depthBuffer = 1;
    d->system = sys;
    DeviceEnumeration& en = d->enumeration;
    if (!BuildDeviceList(sys, en) || !ChooseDevice(en, !fullScreen)) {
        plat::DebugPrintf("RenderDevice: no suitable device\n");
        return 0;
    }
    AdapterInfo& adapter = en.adapters[static_cast<size_t>(en.chosenAdapter)];
    const DisplayModeInfo* mode = nullptr;
    if (fullScreen) {
        const DeviceInfo* hal = nullptr;
        // BuildDeviceList adds at most one HAL device to an adapter, so the loop needs no break.
        for (const DeviceInfo& dev : adapter.devices)
            if (dev.type == gfx::DeviceType::Hal) hal = &dev;
        if (!hal) return 0;
        for (const DisplayModeInfo& m : hal->modes)
            if (m.width == width && m.height == height && DepthMatches(colourDepth, m.format)) {
                mode = &m;
                break;
            }
        // A request for 1600 x 1200 in 32 bits that the adapter does not list ends up here, at 640
        // x 480 in 16 bits. The stored colour depth has to follow, because PackTexelAlpha decides
        // by it whether to drop channel bits.
        if (!mode) {
            for (const DisplayModeInfo& m : hal->modes)
                if (m.width == 640 && m.height == 480 && DepthMatches(16, m.format)) {
                    mode = &m;
                    break;
                }
            if (!mode) {
                plat::DebugPrintf("RenderDevice: no full-screen mode for %dx%dx%d\n", width, height,
                                  colourDepth);
                return 0;
            }
            d->colourDepth = 16;
        }
    } else {
        const DeviceInfo& dev = adapter.devices[static_cast<size_t>(adapter.currentDevice)];
        mode = &dev.modes[static_cast<size_t>(dev.currentMode)];
        // A window renders in the desktop's depth, whatever was asked.
        d->colourDepth = FormatColourDepth(adapter.desktop.format);
    }
    gfx::PresentParams& pp = d->present;
    pp.backBufferCount = 1;
    pp.window = window;
    pp.windowed = !fullScreen;
    pp.autoDepthStencil = true;
    pp.depthStencilFormat = mode->depthFormat;
    if (fullScreen) {
        pp.backBufferWidth = mode->width;
        pp.backBufferHeight = mode->height;
        pp.backBufferFormat = mode->format;
    } else {
        // A window takes the size asked for and the desktop's format; the format test in
        // BuildDeviceList that marks a device as windowed covers this case.
        pp.backBufferWidth = width;
        pp.backBufferHeight = height;
        pp.backBufferFormat = adapter.desktop.format;
    }
    gfx::Result result = gfx::Result::Ok;
    d->device =
        sys->CreateDevice(en.chosenAdapter, gfx::DeviceType::Hal, window, mode->behaviour, pp, &result);
    if (!d->device) {
        plat::DebugPrintf("RenderDevice: CreateDevice failed: %s\n", gfx::ResultString(result));
        return 0;
    }
    d->caps = d->device->GetCaps();
    d->behaviour = mode->behaviour;
    // The texture formats the adapter can sample with this back buffer.
    static constexpr TextureFormatEntry kCandidates[] = {
        {32, gfx::Format::X8R8G8B8}, {32, gfx::Format::A8R8G8B8}, {16, gfx::Format::R5G6B5},
        {16, gfx::Format::A4R4G4B4}, {8, gfx::Format::P8},        {0, gfx::Format::Dxt1},
        {0, gfx::Format::Dxt2},      {0, gfx::Format::Dxt3},      {0, gfx::Format::Dxt4},
        {0, gfx::Format::Dxt5}};
    TextureFormatTable& formats = d->formats;
    // The table keeps the candidate order, and the fallbacks below that take the first entry rely
    // on it.
    for (const TextureFormatEntry& c : kCandidates)
        if (sys->CheckDeviceFormat(en.chosenAdapter, gfx::DeviceType::Hal, pp.backBufferFormat, 0,
                                   gfx::ResourceType::Texture, c.format))
            formats.entries[formats.count++] = c;
    if (formats.count == 0) {
        plat::DebugPrintf("RenderDevice: no texture format\n");
        return 0;
    }
    // The back buffer's own format is preferred, with the first table entry as fallback. Both
    // format pointers point into the device's own table, so it must not be refilled or moved while
    // they are in use.
    d->opaqueFormat = &formats.entries[0];
    for (int i = 0; i < formats.count; ++i)
        if (formats.entries[i].format == pp.backBufferFormat) {
            d->opaqueFormat = &formats.entries[i];
            break;
        }
    // The alpha format is the opaque one's alpha partner when the table has
    // it, else the first table entry with alpha, else the opaque format.
    d->alphaFormat = nullptr;
    // An X8R8G8B8 back buffer leads to A8R8G8B8 and an R5G6B5 one to A4R4G4B4. The partner's alpha
    // is tested as well, because AlphaPartner may hand back a format that has none.
    const gfx::Format partner = AlphaPartner(d->opaqueFormat->format);
    for (int i = 0; i < formats.count && !d->alphaFormat; ++i)
        if (formats.entries[i].format == partner && HasAlpha(partner)) d->alphaFormat = &formats.entries[i];
    for (int i = 0; i < formats.count && !d->alphaFormat; ++i)
        if (HasAlpha(formats.entries[i].format)) d->alphaFormat = &formats.entries[i];
    if (!d->alphaFormat) d->alphaFormat = d->opaqueFormat;
    // The opaque layout is the resting state; CreateDeviceTexture switches away from it for a
    // while and then returns to it.
    SetTexelLayout(d.get(), d->opaqueFormat->format);
    // At least one stage is used, and no more than the 8 that the stage cache covers.
    d->textureStages = std::clamp(d->caps.maxSimultaneousTextures, 1, 8);
    d->states = RenderStateCache{};
    d->states.depthTest = d->states.depthWrite = d->depthBuffer;
    d->fog = FogCache{};
    d->lights.assign(16, LightEntry{});
    d->activeLights = 0;
    // The device is passed by pointer because it has no index yet. The read has to come before a
    // ramp is set, as RestoreGammaRamp later writes these values back.
    GetDeviceGammaRamp(d.get(), 0, d->savedGamma.red, d->savedGamma.green, d->savedGamma.blue);
    ApplyRenderStatePresets(d.get());
    gfx::Matrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    d->device->SetTransform(gfx::TransformKind::View, identity);
    d->hasFont = true;
    // SetDeviceViewport refuses a view without a device, so the link is made first.
    d->defaultView.device = d.get();
    SetDeviceViewport(&d->defaultView, 0, 0, width, height);
    RenderDevice* raw = d.release();
    raw->index = RenderDeviceTable().Register(raw);
    // Buffers name their device by index and serial; the index alone is
    // reused by the next device made after this one goes.
    raw->serial = RenderDeviceTable().Registered();
    const float block[15] = {0, 0, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.4f, 0.4f, 0.4f, 0, 0, 0, 20.0f};
    // Has to wait for the registration, since CreateDeviceMaterial finds the device by its index.
    // The block gives ambient and diffuse 0.7, specular 0.4, no emission and power 20.
    raw->defaultMaterial = CreateDeviceMaterial(raw->index, block);
    plat::DebugPrintf("RenderDevice: %s %dx%d, format %s, depth %d, %s\n", raw->device->BackendName(),
                      raw->present.backBufferWidth, raw->present.backBufferHeight,
                      gfx::FormatName(raw->present.backBufferFormat), raw->colourDepth,
                      raw->fullScreen ? "full screen" : "windowed");
    return raw->index;
}

// The order is fixed by the lookups: the gamma, material and texture calls find the device by
// index, so they come before Unregister. The textures are released through the graphics device, so
// that one is reset after them.
void DestroyRenderDevice(uint32_t index) {
    RenderDevice* d = LookupRenderDevice(index);
    if (!d) return;
    RestoreGammaRamp(index, 1);
    // Pages and atlases go first: they release textures of this device.
    d->imagePages.reset();
    d->lights.clear();
    DeleteDeviceMaterial(index, d->defaultMaterial);
    // Textures and views of this device that their owners left behind.
    RendererTable& textures = DeviceTextureTable();
    for (uint32_t s = 0; s < textures.Count(); ++s) {
        auto* t = static_cast<DeviceTexture*>(textures.Slot(s));
        // Deletion wants a table index, not a slot number, hence IndexOf. Textures of other
        // devices share the table and are left alone.
        if (t && t->device == d) DeleteDeviceTexture(index, textures.IndexOf(s));
    }
    RenderDeviceTable().Unregister(index);
    d->device.reset();
    delete d;
}

void PresentFrame(uint32_t index) {
    RenderDevice* d = LookupRenderDevice(index);
    if (!d || !d->device) return;
    const gfx::Result r = d->device->Present();
    if (!d->fullScreen) return;  // a window never takes the loss path
    if (r == gfx::Result::Ok) return;
    // DeviceNotReset says that a reset can be tried now. On another answer nothing is done, and
    // the next failing present asks again.
    const gfx::Result level = d->device->TestCooperativeLevel();
    if (level == gfx::Result::DeviceNotReset) QVRestoreAll8(d);
}

void SetAmbientColour(uint32_t index, float r, float g, float b) {
    RenderDevice* d = LookupRenderDevice(index);
    if (!d) return;
    // Alpha is 0 here, so the value sent is 0x00RRGGBB. No cache is involved; each call reaches
    // the device.
    d->device->SetRenderState(gfx::RenderState::Ambient, ColourToArgb(r, g, b, 0));
}

// Returns 1 when the device takes the ramp. It gives 0 for a missing table or device, and in full
// screen also when the device lacks gamma support there; a window is not tested for that.
int SetDeviceGammaRamp(uint32_t index, const uint16_t* red, const uint16_t* green, const uint16_t* blue,
                       int calibrate) {
    RenderDevice* d = LookupRenderDevice(index);
    if (!d || !d->device || !red || !green || !blue) return 0;
    if (d->fullScreen && !d->caps.fullScreenGamma) return 0;
    gfx::GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        // Keeps the high byte and repeats it in the low one, so the ends stay exact: 0xFF12
        // becomes 0xFFFF, 0x80FF becomes 0x8080 and 0x00FF becomes 0.
        ramp.red[i] = static_cast<uint16_t>((red[i] >> 8) * 257);
        ramp.green[i] = static_cast<uint16_t>((green[i] >> 8) * 257);
        ramp.blue[i] = static_cast<uint16_t>((blue[i] >> 8) * 257);
    }
    // Calibration is requested when the caller wants it and the device can do it; otherwise the
    // ramp goes out uncalibrated, without an error.
    const uint32_t flags =
        calibrate && d->caps.canCalibrateGamma ? gfx::kGammaCalibrate : gfx::kGammaNoCalibration;
    return d->device->SetGammaRamp(flags, ramp) == gfx::Result::Ok ? 1 : 0;
}

// Takes the device directly, or looks it up by index when the pointer is null. On failure it
// returns 0 and leaves the three tables untouched.
int GetDeviceGammaRamp(RenderDevice* device, uint32_t index, uint16_t* red, uint16_t* green, uint16_t* blue) {
    RenderDevice* d = device ? device : LookupRenderDevice(index);
    if (!d || !d->device || !red || !green || !blue) return 0;
    gfx::GammaRamp ramp;
    if (d->device->GetGammaRamp(&ramp) != gfx::Result::Ok) return 0;
    // The first successful read settles the question for the life of the device. One entry above
    // 256 in a channel proves a 16-bit ramp; if there is none, the ramp counts as 8-bit.
    if (!d->gammaLowByteChecked) {
        // Some drivers report 8-bit ramps; remember it once and widen them.
        d->gammaLowByteChecked = true;
        d->gammaLowByte = true;
        for (int i = 0; i < 256; ++i)
            if (ramp.red[i] > 256 || ramp.green[i] > 256 || ramp.blue[i] > 256) d->gammaLowByte = false;
    }
    const bool gammaLowByte = d->gammaLowByte;
    for (int i = 0; i < 256; ++i) {
        // An 8-bit entry moves to the high byte, where SetDeviceGammaRamp reads it: 0x0080 becomes
        // 0x8000 and is later written back as 0x8080.
        red[i] = gammaLowByte ? static_cast<uint16_t>((ramp.red[i] & 0xFF) << 8) : ramp.red[i];
        green[i] = gammaLowByte ? static_cast<uint16_t>((ramp.green[i] & 0xFF) << 8) : ramp.green[i];
        blue[i] = gammaLowByte ? static_cast<uint16_t>((ramp.blue[i] & 0xFF) << 8) : ramp.blue[i];
    }
    return 1;
}

// Puts back the ramp read at creation. The result is not reported, so a device that refuses it
// goes unnoticed by the caller.
void RestoreGammaRamp(uint32_t index, int calibrate) {
    RenderDevice* d = LookupRenderDevice(index);
    if (!d) return;
    SetDeviceGammaRamp(index, d->savedGamma.red, d->savedGamma.green, d->savedGamma.blue, calibrate);
}

void SetMipFilter(uint32_t index, int mode) {
    RenderDevice* d = LookupRenderDevice(index);
    if (!d) return;
    // Mode 1 switches mip filtering off and 3 is linear; other values, 2 included, give point
    // filtering.
    const uint32_t filter = mode == 1 ? gfx::kFilterNone : mode == 3 ? gfx::kFilterLinear : gfx::kFilterPoint;
    for (int s = 0; s < d->textureStages; ++s) SetCachedStageState(d, s, gfx::StageState::MipFilter, filter);
}

// The bias goes to the device as the 32 bits given, without conversion.
void SetMipLodBias(uint32_t index, uint32_t bias) {
    RenderDevice* d = LookupRenderDevice(index);
    if (!d) return;
    for (int s = 0; s < d->textureStages; ++s)
        SetCachedStageState(d, s, gfx::StageState::MipMapLodBias, bias);
}

// Opens and closes a scene of its own, so it belongs outside a BeginScene and EndScene pair. If
// the scene cannot begin, nothing is drawn. The default view's viewport stays set afterwards, and
// a caller drawing into another view has to set that one again.
void DrawDeviceText(uint32_t index, int x, int y, const char* text, uint8_t r, uint8_t g, uint8_t b) {
    RenderDevice* d = LookupRenderDevice(index);
    if (!d || !d->device || !d->hasFont || !text) return;
    d->device->SetViewport(d->defaultView.viewport);
    if (d->device->BeginScene() != gfx::Result::Ok) return;
    d->device->DrawText(x, y, text,
                        0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b);
    d->device->EndScene();
}

// Either pointer may be null. For an unknown device the outputs are not written, so callers should
// give them a value first.
void GetDeviceFrameCounters(uint32_t index, uint32_t* primitives, uint32_t* vertices) {
    RenderDevice* d = LookupRenderDevice(index);
    if (!d) return;
    if (primitives) *primitives = d->framePrimitives;
    if (vertices) *vertices = d->frameVertices;
}

// The new view starts with opaque black as its clear colour and, if the device accepts it, becomes
// the current viewport at once. Returns 0 for an unknown device or when the table gives no index.
uint32_t CreateDeviceView(uint32_t deviceIndex, int x, int y, int width, int height) {
    RenderDevice* d = LookupRenderDevice(deviceIndex);
    if (!d) return 0;
    auto* v = new DeviceView;
    v->device = d;
    v->clearColour = 0xFF000000u;
    // The rectangle is kept even when the device refuses the viewport now.
    v->left = x;
    v->top = y;
    v->right = x + width;
    v->bottom = y + height;
    v->viewport = gfx::Viewport{x, y, width, height, 0.0f, 1.0f};
    SetDeviceViewport(v, x, y, width, height);
    const uint32_t index = DeviceViewTable().Register(v);
    if (!index) delete v;
    return index;
}

// All or nothing: the view's fields change after the device has accepted the rectangle, so on a 0
// result the view keeps its old one. Right and bottom lie one past the last pixel: x 10 with width
// 100 gives right 110.
int SetDeviceViewport(DeviceView* view, int x, int y, int width, int height) {
    if (!view || !view->device || !view->device->device) return 0;
    const gfx::Viewport vp{x, y, width, height, 0.0f, 1.0f};
    if (view->device->device->SetViewport(vp) != gfx::Result::Ok) return 0;
    view->left = x;
    view->top = y;
    view->right = x + width;
    view->bottom = y + height;
    view->viewport = vp;
    return 1;
}

// Just stores the colour; it shows at the next ClearDeviceView.
void SetDeviceViewClearColour(uint32_t viewIndex, float r, float g, float b) {
    DeviceView* v = LookupDeviceView(viewIndex);
    if (v) v->clearColour = ColourToArgb(r, g, b, 0xFF);
}

void DestroyDeviceView(uint32_t viewIndex) {
    DeviceView* v = LookupDeviceView(viewIndex);
    if (!v) return;
    // Unregistered before the delete, so that the index no longer leads to the view once its
    // memory is gone.
    DeviceViewTable().Unregister(viewIndex);
    delete v;
}
