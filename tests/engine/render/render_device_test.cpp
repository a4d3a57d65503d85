// The render device over the null graphics system: mode choice, format
// table, caches, gamma, device textures, eviction and restore.
#include "engine/render/render_device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/device_resources.h"

namespace {

// Holds one device and the null system under it. The override is a bare pointer to system_, so the
// system has to outlive the device: TearDown destroys the device, then clears the override, and
// the member is freed last with the fixture.
class RenderDeviceTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Index 0 means that no device exists, either because creation failed or because the test
        // destroyed it and cleared the index.
        if (index_) DestroyRenderDevice(index_);
        gfx::SetSystemOverride(nullptr);
    }
    // Returns null when creation fails, with index_ at 0. A second call frees the previous system,
    // so a test has to destroy its first device before calling this again.
    RenderDevice* Make(gfx::NullSystemConfig config, int w, int h, int depth, int fullScreen) {
        system_ = gfx::MakeNullSystem(config);
        gfx::SetSystemOverride(system_.get());
        index_ = CreateRenderDevice(nullptr, 0, 0, w, h, depth, fullScreen);
        return LookupRenderDevice(index_);
    }
    std::unique_ptr<gfx::System> system_;
    uint32_t index_ = 0;
};

// A device in a window follows the desktop format, so this desktop gives a 16-bit device and
// 2-byte texels.
gfx::NullSystemConfig SixteenBitConfig() {
    gfx::NullSystemConfig c;
    c.desktop.format = gfx::Format::R5G6B5;
    return c;
}

// The list has 800 x 600 only in 16 bits and 32 bits only at 1024 x 768, so no entry meets the
// whole request. Size and depth then fall back together, and colourDepth reports the 16 bits in
// use, not the 32 asked for.
TEST_F(RenderDeviceTest, FullScreenFallsBackTo640x480In16BitsWhenTheModeIsMissing) {
    gfx::NullSystemConfig c;
    c.modes = {{640, 480, 60, gfx::Format::R5G6B5},
               {800, 600, 60, gfx::Format::R5G6B5},
               {1024, 768, 60, gfx::Format::X8R8G8B8}};
    RenderDevice* d = Make(c, 800, 600, 32, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->present.backBufferWidth, 640);
    EXPECT_EQ(d->present.backBufferHeight, 480);
    EXPECT_EQ(d->present.backBufferFormat, gfx::Format::R5G6B5);
    EXPECT_EQ(d->colourDepth, 16);
}

// The only mode matches neither the request nor the fallback, so creation gives index 0 and
// TearDown has nothing to destroy.
TEST_F(RenderDeviceTest, FullScreenWithoutAny640x480SixteenBitModeFails) {
    gfx::NullSystemConfig c;
    c.modes = {{1024, 768, 60, gfx::Format::X8R8G8B8}};
    EXPECT_EQ(Make(c, 800, 600, 16, 1), nullptr);
    EXPECT_EQ(index_, 0u);
}

// Only the depth is overruled by the desktop: the size of 800 stays as requested.
TEST_F(RenderDeviceTest, WindowTakesTheDesktopDepthWhateverWasAsked) {
    RenderDevice* d = Make(gfx::NullSystemConfig{}, 800, 600, 16, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->colourDepth, 32);
    EXPECT_EQ(d->present.backBufferWidth, 800);
    EXPECT_EQ(d->present.backBufferFormat, gfx::Format::X8R8G8B8);
}

// The opaque format is the back buffer's own if the texture table has it, else entry 0. Each case
// gives a desktop format, the table on offer and the two formats that should be picked from it.
TEST_F(RenderDeviceTest, OpaqueAndAlphaFormatsFollowTheBackBuffer) {
    struct Case {
        gfx::Format desktop;
        std::vector<gfx::Format> table;
        gfx::Format opaque, alpha;
    };
    const Case cases[] = {
        {gfx::Format::R5G6B5,
         {gfx::Format::X8R8G8B8, gfx::Format::A8R8G8B8, gfx::Format::R5G6B5, gfx::Format::A4R4G4B4},
         gfx::Format::R5G6B5,
         gfx::Format::A4R4G4B4},
        {gfx::Format::X8R8G8B8,
         {gfx::Format::X8R8G8B8, gfx::Format::A8R8G8B8, gfx::Format::R5G6B5, gfx::Format::A4R4G4B4},
         gfx::Format::X8R8G8B8,
         gfx::Format::A8R8G8B8},
        // Back buffer missing from the table: entry 0 and its alpha partner.
        {gfx::Format::R5G6B5,
         {gfx::Format::X8R8G8B8, gfx::Format::A8R8G8B8},
         gfx::Format::X8R8G8B8,
         gfx::Format::A8R8G8B8},
        // Opaque format last in the table: the alpha format is still one with alpha, never past the end.
        {gfx::Format::R5G6B5,
         {gfx::Format::A4R4G4B4, gfx::Format::R5G6B5},
         gfx::Format::R5G6B5,
         gfx::Format::A4R4G4B4},
        // No alpha format at all: the opaque one.
        {gfx::Format::R5G6B5, {gfx::Format::R5G6B5}, gfx::Format::R5G6B5, gfx::Format::R5G6B5},
    };
    for (const Case& c : cases) {
        gfx::NullSystemConfig config;
        config.desktop.format = c.desktop;
        config.textureFormats = c.table;
        // The depth of 16 has no say here, even for the 32-bit desktop, because the device is in a
        // window.
        RenderDevice* d = Make(config, 640, 480, 16, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->opaqueFormat->format, c.opaque) << gfx::FormatName(c.desktop);
        EXPECT_EQ(d->alphaFormat->format, c.alpha) << gfx::FormatName(c.desktop);
        // The device has to go before the next round replaces its system, and the cleared index
        // keeps TearDown from destroying the last one twice.
        DestroyRenderDevice(index_);
        index_ = 0;
    }
}

// Two devices over adapters that differ: each keeps the formats, stage count
// and back buffer of its own adapter, whichever was made first or last.
TEST(RenderDevices, EachKeepsItsOwnFormatsStagesAndBackBuffer) {
    gfx::NullSystemConfig a;
    a.desktop.format = gfx::Format::R5G6B5;
    a.textureFormats = {gfx::Format::R5G6B5, gfx::Format::A4R4G4B4};
    a.caps.maxSimultaneousTextures = 2;
    gfx::NullSystemConfig b;
    b.textureFormats = {gfx::Format::X8R8G8B8, gfx::Format::A8R8G8B8};
    b.caps.maxSimultaneousTextures = 4;
    auto systemA = gfx::MakeNullSystem(a);
    auto systemB = gfx::MakeNullSystem(b);
    // The override matters at creation: each device is made under its own system, and both systems
    // live to the end of the test.
    gfx::SetSystemOverride(systemA.get());
    const uint32_t first = CreateRenderDevice(nullptr, 0, 0, 64, 64, 16, 0);
    gfx::SetSystemOverride(systemB.get());
    const uint32_t second = CreateRenderDevice(nullptr, 0, 0, 64, 64, 32, 0);
    RenderDevice* da = LookupRenderDevice(first);
    RenderDevice* db = LookupRenderDevice(second);
    ASSERT_NE(da, nullptr);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(da->formats.count, 2);
    EXPECT_EQ(db->formats.count, 2);
    EXPECT_EQ(da->opaqueFormat->format, gfx::Format::R5G6B5);
    EXPECT_EQ(da->alphaFormat->format, gfx::Format::A4R4G4B4);
    EXPECT_EQ(db->opaqueFormat->format, gfx::Format::X8R8G8B8);
    EXPECT_EQ(db->alphaFormat->format, gfx::Format::A8R8G8B8);
    EXPECT_EQ(da->textureStages, 2);
    EXPECT_EQ(db->textureStages, 4);
    // The first device's render target, made after the second device, is in
    // the first device's back-buffer format.
    const uint32_t target = CreateRenderTargetTexture(first, 16, 16);
    ASSERT_NE(target, 0u);
    gfx::SurfaceDesc desc;
    // Asks for the level of the video copy, the one that is drawn into.
    ASSERT_EQ(da->device->GetLevelDesc(LookupDeviceTexture(target)->image.videoCopy, 0, &desc),
              gfx::Result::Ok);
    EXPECT_EQ(desc.format, gfx::Format::R5G6B5);
    // Texels are packed in each device's own layout, in any order.
    SetTexelLayout(da, da->opaqueFormat->format);
    // Both layouts are set before either device packs, so a layout shared between devices would
    // show up as a wrong first value.
    SetTexelLayout(db, db->opaqueFormat->format);
    // In 5-6-5 bits magenta is 31 << 11 | 31 = 0xF81F, while with 8 bits per channel it stays
    // 0xFF00FF.
    EXPECT_EQ(PackTexel(da, 255, 0, 255), 0xF81Fu);
    EXPECT_EQ(PackTexel(db, 255, 0, 255), 0xFF00FFu);
    // The texture is deleted while its device still exists.
    DeleteDeviceTexture(first, target);
    DestroyRenderDevice(second);
    DestroyRenderDevice(first);
    gfx::SetSystemOverride(nullptr);
}

// Looks at both sides of the presets, the values on the device and the copies kept beside it. They
// have to agree, because a setter that trusts a stale copy would skip a change that is needed.
TEST_F(RenderDeviceTest, PresetsFillTheCachesAndTheDevice) {
    RenderDevice* d = Make(gfx::NullSystemConfig{}, 640, 480, 32, 0);
    ASSERT_NE(d, nullptr);
    gfx::Device* dev = d->device.get();
    EXPECT_EQ(dev->GetRenderState(gfx::RenderState::AlphaRef), 0xBFu);
    EXPECT_EQ(dev->GetRenderState(gfx::RenderState::AlphaFunc), gfx::kCmpGreater);
    EXPECT_EQ(dev->GetRenderState(gfx::RenderState::SrcBlend), gfx::kBlendSrcAlpha);
    EXPECT_EQ(dev->GetRenderState(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
    EXPECT_EQ(dev->GetRenderState(gfx::RenderState::CullMode), gfx::kCullCcw);
    EXPECT_EQ(d->states.alphaBlend, 0);
    EXPECT_EQ(d->states.depthTest, 1);
    EXPECT_FLOAT_EQ(d->fog.density, 0.5f);
    EXPECT_FLOAT_EQ(d->fog.start, -1.0f);
    EXPECT_EQ(dev->GetStageState(0, gfx::StageState::ColorOp), gfx::kTexOpModulate);
    EXPECT_EQ(dev->GetStageState(1, gfx::StageState::ColorOp), gfx::kTexOpDisable);
    // The same value as on the line before, this time in the cache.
    EXPECT_EQ(d->stageCache[1][static_cast<int>(gfx::StageState::ColorOp)], gfx::kTexOpDisable);
    EXPECT_EQ(d->lights.size(), 16u);

    // The default device material: ambient/diffuse 0.7, specular 0.4, power 20.
    DeviceMaterial* m = LookupDeviceMaterial(d->defaultMaterial);
    ASSERT_NE(m, nullptr);
    // 0.7 * 255 is 178.5, stored as 178 or 0xB2, and 0.4 * 255 gives 102 or 0x66 for the specular
    // colour. The top byte is the full alpha.
    EXPECT_EQ(m->ambient, 0xFFB2B2B2u);
    EXPECT_EQ(m->diffuse, 0xFFB2B2B2u);
    EXPECT_EQ(m->specular, 0xFF666666u);
    EXPECT_EQ(m->emissive, 0xFF000000u);
    EXPECT_EQ(m->power, 20);
    EXPECT_EQ(m->alphaByte, 255);

    SetAmbientColour(index_, 0.3f, 0.3f, 0.3f);
    // 0.3 * 255 is about 76.5 and gives 76 or 0x4C, so the fraction is cut off, not rounded.
    // Unlike the material colours, this one has a zero top byte.
    EXPECT_EQ(dev->GetRenderState(gfx::RenderState::Ambient), 0x004C4C4Cu);
}

// Mode 2 stands for point filtering between mip levels and mode 1 for none. The filter has to
// reach each stage the device has, not just the first.
TEST_F(RenderDeviceTest, MipFilterAndBiasGoToEveryStageOnlyOnChange) {
    RenderDevice* d = Make(gfx::NullSystemConfig{}, 640, 480, 32, 0);
    ASSERT_NE(d, nullptr);
    SetMipFilter(index_, 2);
    for (int s = 0; s < d->textureStages; ++s)
        EXPECT_EQ(d->device->GetStageState(s, gfx::StageState::MipFilter), gfx::kFilterPoint);
    SetMipFilter(index_, 1);
    EXPECT_EQ(d->device->GetStageState(0, gfx::StageState::MipFilter), gfx::kFilterNone);
    // A device change behind the cache's back is not undone: the cache says it is already set.
    d->device->SetStageState(0, gfx::StageState::MipFilter, gfx::kFilterLinear);
    // Asks for the mode that is already cached, so no call reaches the device and the linear
    // filter set directly on it stays.
    SetMipFilter(index_, 1);
    EXPECT_EQ(d->device->GetStageState(0, gfx::StageState::MipFilter), gfx::kFilterLinear);
    SetMipLodBias(index_, 0x3F800000u);
    // The bias arrives bit for bit, and looking at the last stage shows that the setter goes
    // through to the end.
    EXPECT_EQ(d->device->GetStageState(d->textureStages - 1, gfx::StageState::MipMapLodBias), 0x3F800000u);
}

// Each ramp entry keeps its high byte and gets a copy of it as the low byte, which is the same as
// multiplying the high byte by 257.
TEST_F(RenderDeviceTest, GammaKeepsTheHighByteAndRefusesFullScreenWithoutSupport) {
    RenderDevice* d = Make(gfx::NullSystemConfig{}, 640, 480, 32, 0);
    ASSERT_NE(d, nullptr);
    uint16_t r[256], g[256], b[256];
    // The low byte 0x7F is there to be lost: entry 1 goes in as 0x017F and comes back as 0x0101,
    // or 257.
    for (int i = 0; i < 256; ++i) r[i] = g[i] = b[i] = static_cast<uint16_t>(i << 8 | 0x7F);
    ASSERT_EQ(SetDeviceGammaRamp(index_, r, g, b, 0), 1);
    gfx::GammaRamp out;
    d->device->GetGammaRamp(&out);
    EXPECT_EQ(out.red[1], 257);
    EXPECT_EQ(out.green[200], 200 * 257);
    // A missing channel makes the whole call fail with 0.
    EXPECT_EQ(SetDeviceGammaRamp(index_, r, nullptr, b, 0), 0);
    // Destroyed by hand because the next Make frees the system under it and overwrites index_.
    DestroyRenderDevice(index_);

    gfx::NullSystemConfig noGamma;
    noGamma.caps.fullScreenGamma = false;
    d = Make(noGamma, 640, 480, 32, 1);
    ASSERT_NE(d, nullptr);
    d->device->GetGammaRamp(&out);
    // Remembers an entry of the current ramp, so that the refused call can be shown to have
    // changed nothing on the device, beyond returning 0.
    const uint16_t before = out.red[10];
    EXPECT_EQ(SetDeviceGammaRamp(index_, r, g, b, 1), 0);
    d->device->GetGammaRamp(&out);
    EXPECT_EQ(out.red[10], before);
}

// Packs magenta, full red and blue without green, in each format. On a 16-bit device the surplus
// low bits are dropped before shifting: 255 becomes 31 in 5 bits or 15 in 4. An alpha of 0x80
// becomes 8 in A4R4G4B4, giving 0x8F0F, and the single set bit in A1R5G5B5, giving 0xFC1F.
TEST_F(RenderDeviceTest, TexelPackingPerFormat) {
    struct Case {
        gfx::Format format;
        int depth;
        uint32_t magenta, magentaHalfAlpha;  // 0: the format has no alpha bits
    };
    const Case cases[] = {
        {gfx::Format::X8R8G8B8, 32, 0xFF00FFu, 0},
        {gfx::Format::A8R8G8B8, 32, 0xFF00FFu, 0x80FF00FFu},
        {gfx::Format::A8R8G8B8, 16, 0xFF00FFu, 0x80FF00FFu},  // no losses to apply
        {gfx::Format::R5G6B5, 16, 0xF81Fu, 0},
        {gfx::Format::R5G6B5, 32, 255u << 11 | 255u, 0},  // losses only on 16-bit devices
        {gfx::Format::A4R4G4B4, 16, 0x0F0Fu, 0x8F0Fu},
        {gfx::Format::A1R5G5B5, 16, 0x7C1Fu, 0xFC1Fu},
    };
    for (const Case& c : cases) {
        // No real device is needed, since packing works from the colour depth and the layout
        // alone.
        RenderDevice d;
        d.colourDepth = c.depth;
        SetTexelLayout(&d, c.format);
        EXPECT_EQ(PackTexel(&d, 255, 0, 255), c.magenta) << gfx::FormatName(c.format) << " " << c.depth;
        // A zero in the table skips the alpha check for formats without alpha bits.
        if (c.magentaHalfAlpha) {
            EXPECT_EQ(PackTexelAlpha(&d, 255, 0, 255, 0x80), c.magentaHalfAlpha) << gfx::FormatName(c.format);
        }
    }
}

// Reads texel (x, y) of a device texture's system copy.
uint32_t Texel(RenderDevice* d, uint32_t texture, int x, int y) {
    DeviceTexture* t = LookupDeviceTexture(texture);
    gfx::LockedRect lock;
    // EXPECT is used because the ASSERT macros cannot appear in a function that returns a value.
    EXPECT_EQ(d->device->LockRect(t->image.systemCopy, 0, &lock, 0), gfx::Result::Ok);
    gfx::SurfaceDesc desc;
    d->device->GetLevelDesc(t->image.systemCopy, 0, &desc);
    const int bytes = gfx::FormatBytes(desc.format);
    uint32_t v = 0;
    // Rows are pitch bytes apart, which can be more than width times texel size. Copying only the
    // texel's own bytes into a zeroed value keeps the neighbour out: in a 16-bit format, texel (1,
    // 0) is the two bytes at offset 2.
    std::memcpy(&v, static_cast<uint8_t*>(lock.bits) + y * lock.pitch + x * bytes,
                static_cast<size_t>(bytes));
    d->device->UnlockRect(t->image.systemCopy, 0);
    return v;
}

// Colour keying moves the texture into the alpha format, so that key texels can be marked by alpha
// 0, while the same pixels without a key stay in the opaque format.
TEST_F(RenderDeviceTest, ColourKeyClearsAlphaOfKeyTexelsOnlyInTheAlphaFormat) {
    RenderDevice* d = Make(SixteenBitConfig(), 640, 480, 16, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->colourDepth, 16);
    const uint8_t pixels[] = {255, 0, 255, /**/ 0, 255, 0};  // blue, green, red: magenta, green
    const uint32_t t =
        CreateDeviceTexture(index_, nullptr, pixels, nullptr, 2, 1, 0, 0x1000, 1, 255, 0, 255, 1);
    ASSERT_NE(t, 0u);
    gfx::SurfaceDesc desc;
    d->device->GetLevelDesc(LookupDeviceTexture(t)->image.systemCopy, 0, &desc);
    EXPECT_EQ(desc.format, gfx::Format::A4R4G4B4);
    // The key texel keeps its magenta and loses only its alpha: 0x0F0F, where an opaque one would
    // be 0xFF0F.
    EXPECT_EQ(Texel(d, t, 0, 0), 0x0F0Fu);
    // Green does not match the key, so it has full alpha in the top four bits and full green
    // below: 0xF0F0.
    EXPECT_EQ(Texel(d, t, 1, 0), 0xF0F0u);
    EXPECT_EQ(LookupDeviceTexture(t)->image.keyed, 1);
    // Unkeyed 24-bit pixels use the opaque format.
    const uint32_t plain =
        CreateDeviceTexture(index_, nullptr, pixels, nullptr, 2, 1, 0, 0x1000, 0, 0, 0, 0, 1);
    d->device->GetLevelDesc(LookupDeviceTexture(plain)->image.systemCopy, 0, &desc);
    EXPECT_EQ(desc.format, gfx::Format::R5G6B5);
    // Without the key, the same first pixel is plain 5-6-5 magenta.
    EXPECT_EQ(Texel(d, plain, 0, 0), 0xF81Fu);
}

TEST_F(RenderDeviceTest, WritesTexelsAtTheSizeOfTheFormatChosen) {
    // A 16-bit back buffer whose only alpha format is 32-bit: keyed texels
    // must be written 4 bytes wide, not at the opaque format's 2 bytes.
    gfx::NullSystemConfig c = SixteenBitConfig();
    // Leaves A8R8G8B8 as the only format with alpha, so the two chosen formats differ in texel
    // size.
    c.textureFormats = {gfx::Format::R5G6B5, gfx::Format::A8R8G8B8};
    RenderDevice* d = Make(c, 640, 480, 16, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->alphaFormat->format, gfx::Format::A8R8G8B8);
    std::vector<uint8_t> pixels(4 * 3, 0);
    // Pixels are three bytes with blue first, so the fourth pixel starts at byte 9.
    pixels[9] = 0xFF;  // last pixel blue
    const uint32_t t =
        CreateDeviceTexture(index_, nullptr, pixels.data(), nullptr, 4, 1, 0, 0x1000, 1, 0, 0, 0, 1);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(Texel(d, t, 0, 0) >> 12, 0u);     // black key: alpha cleared
    // At 4 bytes a texel this one sits at offset 12. Steps of 2 bytes would have put it at offset
    // 6 and left the wrong value here.
    EXPECT_EQ(Texel(d, t, 3, 0), 0xFF0000FFu);  // opaque, full width
}

// A pixel may name a palette entry that was never supplied. With five white entries, index 4 is
// the last real one and comes out white, while 200 comes out black. The mask leaves the top byte
// out of the comparison.
TEST_F(RenderDeviceTest, PaletteIndexesBeyondTheEntriesAreOpaqueBlack) {
    RenderDevice* d = Make(gfx::NullSystemConfig{}, 640, 480, 32, 0);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> palette(5 * 3, 0xFF);
    const uint8_t pixels[] = {200, 4};
    uint32_t t = CreateDeviceTexture(index_, palette.data(), pixels, nullptr, 2, 1, 5, 0x1000, 0, 0, 0, 0, 1);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(Texel(d, t, 0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(Texel(d, t, 1, 0) & 0xFFFFFF, 0xFFFFFFu);
    // A palette count above 256 is cut to 256, never written past the table.
    std::vector<uint8_t> big(300 * 3, 0x40);
    t = CreateDeviceTexture(index_, big.data(), pixels, nullptr, 2, 1, 300, 0x1000, 0, 0, 0, 0, 1);
    ASSERT_NE(t, 0u);
    // Of the 300 entries given, 256 are kept, so index 200 now finds a real entry and has its
    // grey.
    EXPECT_EQ(LookupDeviceTexture(t)->image.paletteSize, 256);
    EXPECT_EQ(Texel(d, t, 0, 0) & 0xFFFFFF, 0x404040u);
}

// A source with its own alpha gets the alpha format and is marked as blended without any key. The
// level count asked for is brought into range at both ends.
TEST_F(RenderDeviceTest, ThirtyTwoBitSourcesAreBlendedAndMipLevelsClamp) {
    RenderDevice* d = Make(gfx::NullSystemConfig{}, 640, 480, 32, 0);
    ASSERT_NE(d, nullptr);
    // All channels have the same value, so the result does not depend on their order.
    std::vector<uint8_t> rgba(16 * 16 * 4, 0x80);
    uint32_t t =
        CreateDeviceTexture(index_, nullptr, rgba.data(), nullptr, 16, 16, 0, 0x4108, 0, 0, 0, 0, -3);
    ASSERT_NE(t, 0u);
    DeviceTexture* tex = LookupDeviceTexture(t);
    EXPECT_EQ(tex->image.blended, 1);
    gfx::SurfaceDesc desc;
    d->device->GetLevelDesc(tex->image.systemCopy, 0, &desc);
    EXPECT_EQ(desc.format, gfx::Format::A8R8G8B8);
    // The full chain for 16 x 16 is 16, 8, 4, 2 and 1, which makes five levels.
    EXPECT_EQ(d->device->LevelCount(tex->image.systemCopy), 5);  // -3 -> full chain
    EXPECT_EQ(Texel(d, t, 0, 0), 0x80808080u);
    std::vector<uint8_t> wide(512 * 512 * 4, 0);
    t = CreateDeviceTexture(index_, nullptr, wide.data(), nullptr, 512, 512, 0, 0x4108, 0, 0, 0, 0, 12);
    ASSERT_NE(t, 0u);
    // A 512 x 512 picture could have ten levels and twelve were asked for, but the count stops at
    // eight.
    EXPECT_EQ(d->device->LevelCount(LookupDeviceTexture(t)->image.systemCopy), 8);
}

// Eviction may take only textures that the current frame has not bound, because those may still be
// needed for drawing. A texture that loses its video copy keeps its handle and is usable again
// after the next bind.
TEST_F(RenderDeviceTest, EvictionSkipsBoundTexturesAndCountsBytesAsAMipChain) {
    RenderDevice* d = Make(SixteenBitConfig(), 640, 480, 16, 0);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> pixels(256 * 256 * 3, 0x20);
    const uint32_t a =
        CreateDeviceTexture(index_, nullptr, pixels.data(), nullptr, 256, 256, 0, 0x1000, 0, 0, 0, 0, 1);
    const uint32_t b =
        CreateDeviceTexture(index_, nullptr, pixels.data(), nullptr, 256, 256, 0, 0x1000, 0, 0, 0, 0, 1);
    ASSERT_TRUE(BindDeviceTexture(d, 0, a));
    // Takes over stage 0 from the first texture, though both now count as bound in this frame.
    ASSERT_TRUE(BindDeviceTexture(d, 0, b));
    // Ages the first texture by hand, so that it alone is a candidate.
    LookupDeviceTexture(a)->image.idleCount = 3;  // not bound this frame
    // 256 x 256 x 16 / 6 = 174762 bytes per texture; ask for one byte more than one.
    FreeVideoMemory(d, 174763);
    EXPECT_EQ(LookupDeviceTexture(a)->image.videoCopy, 0u);
    // Eviction also sets the idle count to 1024, well above the 3 set before.
    EXPECT_EQ(LookupDeviceTexture(a)->image.idleCount, 1024);
    EXPECT_NE(LookupDeviceTexture(b)->image.videoCopy, 0u);  // bound this frame: kept
    // The next bind makes the evicted copy again.
    EXPECT_TRUE(BindDeviceTexture(d, 0, a));
    EXPECT_NE(LookupDeviceTexture(a)->image.videoCopy, 0u);
}

// A bind that finds video memory full has to make room by itself and still succeed.
TEST_F(RenderDeviceTest, UploadEvictsIdleTexturesWhenVideoMemoryRunsOut) {
    gfx::NullSystemConfig c;
    // One texture takes 64 * 64 * 4 = 16384 bytes, so the limit is 32768 and a third does not fit.
    c.videoMemoryBytes = 64 * 64 * 4 * 2;  // room for two 64 x 64 32-bit textures
    RenderDevice* d = Make(c, 640, 480, 32, 0);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> pixels(64 * 64 * 3, 0x20);
    uint32_t t[3];
    for (uint32_t& i : t)
        i = CreateDeviceTexture(index_, nullptr, pixels.data(), nullptr, 64, 64, 0, 0x1000, 0, 0, 0, 0, 1);
    ASSERT_TRUE(BindDeviceTexture(d, 0, t[0]));
    ASSERT_TRUE(BindDeviceTexture(d, 0, t[1]));
    // Without this step both textures would count as bound in the current frame, and the third
    // bind would find nothing to evict.
    AgeDeviceTextures(d);  // a new frame: neither is bound now
    EXPECT_TRUE(BindDeviceTexture(d, 0, t[2]));
    // The texture bound first is the one that gives way.
    EXPECT_EQ(LookupDeviceTexture(t[0])->image.videoCopy, 0u);
}

// Covers the two kinds of texture that a restore has to bring back: one made from pixels and a
// render target, which was created without any.
TEST_F(RenderDeviceTest, FullScreenLossRestoresEveryTextureOnTheResettablePresent) {
    RenderDevice* d = Make(gfx::NullSystemConfig{}, 640, 480, 32, 1);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> pixels(32 * 32 * 3, 0x20);
    const uint32_t image =
        CreateDeviceTexture(index_, nullptr, pixels.data(), nullptr, 32, 32, 0, 0x1000, 0, 0, 0, 0, 1);
    const uint32_t target = CreateRenderTargetTexture(index_, 64, 64);
    ASSERT_TRUE(BindDeviceTexture(d, 0, image));
    // Moves a state away from its preset, so that the last check can tell whether the restore
    // applied the presets again.
    d->device->SetRenderState(gfx::RenderState::AlphaRef, 0x10);
    d->device->ForceDeviceLoss();
    PresentFrame(index_);  // lost: nothing is done
    // The first present after the loss leaves the old copy in place, so a handle that is not zero
    // does not yet mean a working texture.
    EXPECT_NE(LookupDeviceTexture(image)->image.videoCopy, 0u);
    PresentFrame(index_);  // resettable: restore
    EXPECT_EQ(d->device->TestCooperativeLevel(), gfx::Result::Ok);
    EXPECT_NE(LookupDeviceTexture(image)->image.videoCopy, 0u);
    DeviceTexture* rt = LookupDeviceTexture(target);
    ASSERT_NE(rt->image.videoCopy, 0u);
    gfx::SurfaceDesc desc;
    d->device->GetLevelDesc(rt->image.videoCopy, 0, &desc);
    // The target has to come back with its special usage. An ordinary texture of the same size
    // would have a video copy too, but could not be drawn into.
    EXPECT_TRUE(desc.usage & gfx::kUsageRenderTarget);
    EXPECT_EQ(d->device->SetRenderTarget(rt->image.videoCopy), gfx::Result::Ok);
    EXPECT_EQ(d->device->GetRenderState(gfx::RenderState::AlphaRef), 0xBFu);  // presets applied again
}

// A view is created from a corner and a size but stores its edges: 10 + 100 = 110 for the right
// and 20 + 50 = 70 for the bottom.
TEST_F(RenderDeviceTest, DeviceViewsAndTextLine) {
    RenderDevice* d = Make(gfx::NullSystemConfig{}, 640, 480, 32, 0);
    ASSERT_NE(d, nullptr);
    const uint32_t v = CreateDeviceView(index_, 10, 20, 100, 50);
    DeviceView* view = LookupDeviceView(v);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->right, 110);
    EXPECT_EQ(view->bottom, 70);
    SetDeviceViewClearColour(v, 1.0f, 0.5f, 0.0f);
    // The half channel is 127.5, cut to 127 or 0x7F, and alpha is full.
    EXPECT_EQ(view->clearColour, 0xFFFF7F00u);
    // The negative left edge makes the whole call fail, and no part of the new rectangle is
    // stored.
    EXPECT_EQ(SetDeviceViewport(view, -5, 0, 10, 10), 0);  // refused: the rectangle stays
    EXPECT_EQ(view->left, 10);
    ClearDeviceView(v);
    std::vector<uint32_t> px;
    // Pixel (10, 20) is the first inside the view and (9, 20) lies just left of it, so the pair
    // shows that clearing stops at the view's edge.
    ASSERT_EQ(d->device->ReadPixels(10, 20, 1, 1, &px), gfx::Result::Ok);
    EXPECT_EQ(px[0], 0xFFFF7F00u);
    d->device->ReadPixels(9, 20, 1, 1, &px);
    EXPECT_NE(px[0], 0xFFFF7F00u);
    const uint64_t draws = d->device->Stats().drawCalls;
    DrawDeviceText(index_, 5, 5, "0123456789", 255, 255, 255);
    EXPECT_EQ(d->device->Stats().drawCalls, draws);  // the null device draws no glyphs
    DestroyDeviceView(v);
    // The handle of a destroyed view resolves to null, so a later lookup can detect it.
    EXPECT_EQ(LookupDeviceView(v), nullptr);
}

// A handle is a kind tag in the top byte and a slot number in the lower 24 bits. The table starts
// with 4 slots and grows by 2.
TEST(RendererTables, LookupsCheckTheTagAndSlotsAreReused) {
    RendererTable table(kTagDeviceMaterial, 4, 2);
    int a, b, c, e;
    const uint32_t ia = table.Register(&a);
    const uint32_t ib = table.Register(&b);
    const uint32_t ic = table.Register(&c);
    // Tag 5 with slot 0. The first handle is not zero only because of its tag, which leaves 0 free
    // to mean no record.
    EXPECT_EQ(ia, 0x05000000u);
    EXPECT_EQ(table.Capacity(), 4u);
    int d;
    const uint32_t id = table.Register(&d);
    EXPECT_EQ(table.Capacity(), 6u);  // grown before the fourth: one spare slot is always kept
    table.Unregister(id);
    EXPECT_EQ(table.Lookup(ib), &b);
    // Same slot, other tag: the slot is in use, yet the lookup refuses it.
    EXPECT_EQ(table.Lookup((ib & 0xFFFFFF) | kTagDeviceTexture << 24), nullptr);  // wrong kind
    EXPECT_EQ(table.Lookup(0), nullptr);
    table.Unregister(ib);
    // The new record gets the very handle that the removed one had, so a handle kept after
    // Unregister may later find a different record.
    EXPECT_EQ(table.Register(&e), ib);  // first free slot
    table.Unregister(ia);
    // This handle now belongs to the record registered last, so the three calls empty the table.
    table.Unregister(ib);
    table.Unregister(ic);
    EXPECT_EQ(table.Capacity(), 0u);  // freed with the last record
    // Looking up an old handle still gives null after the slots themselves are gone.
    EXPECT_EQ(table.Lookup(ic), nullptr);
}

// The material is built from a flat block of 15 floats: ambient starts at index 2, diffuse at 5,
// emissive at 11, and the power is at 14. The two leading nines would show up in the colours if
// the offsets slipped.
TEST(DeviceMaterials, PackChannelsFromTheColourBlock) {
    gfx::NullSystemConfig c;
    auto system = gfx::MakeNullSystem(c);
    gfx::SetSystemOverride(system.get());
    const uint32_t dev = CreateRenderDevice(nullptr, 0, 0, 640, 480, 32, 0);
    const float block[15] = {9, 9, 1.0f, 0.5f, 0.0f, 0.25f, 0.25f, 0.25f, 0, 0, 0, 1, 1, 1, 7.9f};
    const uint32_t m = CreateDeviceMaterial(dev, block);
    DeviceMaterial* mat = LookupDeviceMaterial(m);
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->ambient, 0xFFFF7F00u);
    // 0.25 * 255 is 63.75, cut to 63 or 0x3F.
    EXPECT_EQ(mat->diffuse, 0xFF3F3F3Fu);
    EXPECT_EQ(mat->emissive, 0xFFFFFFFFu);
    // The power loses its fraction as well: 7.9 becomes 7.
    EXPECT_EQ(mat->power, 7);
    // A handle that names no device gives 0 instead of a material.
    EXPECT_EQ(CreateDeviceMaterial(0x01000055u, block), 0u);  // no such device
    DeleteDeviceMaterial(dev, m);
    EXPECT_EQ(LookupDeviceMaterial(m), nullptr);
    // The device goes before the override is cleared, and the local system is freed last, at the
    // end of the test.
    DestroyRenderDevice(dev);
    gfx::SetSystemOverride(nullptr);
}

}  // namespace
