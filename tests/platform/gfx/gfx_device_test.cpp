// The graphics layer: the null device's bookkeeping, the shader assembler,
// and the OpenGL device on the offscreen driver.
#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <platform/window.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace gfx = plat::gfx;

namespace {

// Fields not set here keep their defaults. The window is one of them, so tests that draw into a
// real window set it on the returned copy.
gfx::PresentParams Params(int w, int h) {
    gfx::PresentParams p;
    p.backBufferWidth = w;
    p.backBufferHeight = h;
    p.backBufferFormat = gfx::Format::X8R8G8B8;
    return p;
}

// Walks one null device through textures, then buffers and draws. The null device keeps real
// books: it checks ids, locks, scene state and vertex ranges, and answers InvalidCall where a rule
// is broken, so callers' mistakes show up without a graphics card.
TEST(NullDevice, RefusesUseAfterReleaseAndCountsDraws) {
    auto sys = gfx::MakeNullSystem(gfx::NullSystemConfig{});
    auto dev = sys->CreateDevice(0, gfx::DeviceType::Hal, nullptr, 0, Params(64, 64), nullptr);
    ASSERT_NE(dev, nullptr);
    gfx::TextureId sysTex = 0, vidTex = 0;
    ASSERT_EQ(dev->CreateTexture(16, 16, 0, 0, gfx::Format::A8R8G8B8, false, &sysTex), gfx::Result::Ok);
    // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1 texels wide make 5 levels.
    EXPECT_EQ(dev->LevelCount(sysTex), 5);
    ASSERT_EQ(dev->CreateTexture(16, 16, 0, 0, gfx::Format::A8R8G8B8, true, &vidTex), gfx::Result::Ok);
    gfx::LockedRect lock;
    EXPECT_EQ(dev->LockRect(vidTex, 0, &lock, 0), gfx::Result::InvalidCall);  // drawable copies do not lock
    ASSERT_EQ(dev->LockRect(sysTex, 0, &lock, 0), gfx::Result::Ok);
    EXPECT_EQ(dev->LockRect(sysTex, 0, &lock, 0), gfx::Result::InvalidCall);  // twice
    // The pitch is the byte length of a row, so pitch * 16 fills all 16 rows of level 0 whatever
    // their padding.
    std::memset(lock.bits, 0x7F, static_cast<size_t>(lock.pitch) * 16);
    dev->UnlockRect(sysTex, 0);
    // Builds the smaller levels from level 0. Since the source is 0x7F throughout, its averages
    // are 0x7F too, and finding that value in level 4, a single texel, shows that the filter ran
    // down the whole chain. The level must be unlocked first.
    ASSERT_EQ(dev->FilterTexture(sysTex), gfx::Result::Ok);
    ASSERT_EQ(dev->LockRect(sysTex, 4, &lock, 0), gfx::Result::Ok);
    EXPECT_EQ(static_cast<uint8_t*>(lock.bits)[0], 0x7F);
    dev->UnlockRect(sysTex, 4);
    EXPECT_EQ(dev->UpdateTexture(sysTex, vidTex), gfx::Result::Ok);
    EXPECT_EQ(dev->Stats().liveTextures, 2);
    // From here on the id is dead: a second release, a lock and a bind must each be refused rather
    // than reach freed memory.
    ASSERT_EQ(dev->ReleaseTexture(sysTex), gfx::Result::Ok);
    EXPECT_EQ(dev->ReleaseTexture(sysTex), gfx::Result::InvalidCall);
    EXPECT_EQ(dev->LockRect(sysTex, 0, &lock, 0), gfx::Result::InvalidCall);
    EXPECT_EQ(dev->SetTexture(0, sysTex), gfx::Result::InvalidCall);

    // Four floats make a vertex of 16 bytes, the stride given to the draws below and the size the
    // plain XyzRhw layout implies.
    const float tri[3][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}};
    dev->SetVertexLayout(gfx::kVertexXyzRhw);
    EXPECT_EQ(dev->DrawPrimitiveUP(gfx::Primitive::TriangleList, 1, tri, 16),
              gfx::Result::InvalidCall);  // no scene
    dev->BeginScene();
    EXPECT_EQ(dev->DrawPrimitiveUP(gfx::Primitive::TriangleList, 1, tri, 16), gfx::Result::Ok);
    gfx::BufferId vb = 0, ib = 0;
    // Room for exactly three vertices. The draw below starts at vertex 1 and so needs vertices 1
    // to 3, where 3 is already past the end.
    ASSERT_EQ(dev->CreateVertexBuffer(3 * 16, gfx::kVertexXyzRhw, &vb), gfx::Result::Ok);
    dev->SetStreamSource(vb, 16);
    EXPECT_EQ(dev->DrawPrimitive(gfx::Primitive::TriangleList, 1, 1),
              gfx::Result::InvalidCall);  // past the end
    ASSERT_EQ(dev->CreateIndexBuffer(6, &ib), gfx::Result::Ok);
    void* data = nullptr;
    dev->LockBuffer(ib, 0, 0, &data, 0);
    // The buffer's 6 bytes are three 16-bit indices. Index 9 lies outside the three vertices the
    // draw declares and the stream holds, so the device has to look at the index values themselves
    // to refuse the draw.
    const uint16_t idx[3] = {0, 1, 9};
    std::memcpy(data, idx, 6);
    dev->UnlockBuffer(ib);
    dev->SetIndices(ib, 0);
    EXPECT_EQ(dev->DrawIndexedPrimitive(gfx::Primitive::TriangleList, 0, 3, 0, 1), gfx::Result::InvalidCall);
    dev->EndScene();
    // Four draws were tried: one before BeginScene, one from memory, one past the vertex buffer
    // and one with a bad index. The refused three must leave the counters alone, so both stay at
    // 1.
    EXPECT_EQ(dev->Stats().drawCalls, 1u);
    EXPECT_EQ(dev->Stats().primitives, 1u);
    dev->ReleaseBuffer(vb);
    EXPECT_EQ(dev->SetStreamSource(vb, 16), gfx::Result::InvalidCall);
}

// A new texture must read as zero even when its memory was used before. The first part dirties and
// releases a texture, then scans a new one of the same size; the second checks how the flag that
// waives the clearing is reported.
TEST(NullDevice, NewTexturesAreClearedUnlessTheCallerFillsThem) {
    auto sys = gfx::MakeNullSystem(gfx::NullSystemConfig{});
    auto dev = sys->CreateDevice(0, gfx::DeviceType::Hal, nullptr, 0, Params(64, 64), nullptr);
    ASSERT_NE(dev, nullptr);
    gfx::LockedRect lock;
    // Memory a released texture scribbled on, then new textures of that size.
    for (int round = 0; round < 3; ++round) {
        gfx::TextureId old = 0;
        ASSERT_EQ(dev->CreateTexture(64, 64, 1, 0, gfx::Format::A8R8G8B8, false, &old), gfx::Result::Ok);
        ASSERT_EQ(dev->LockRect(old, 0, &lock, 0), gfx::Result::Ok);
        std::memset(lock.bits, 0xAB, static_cast<size_t>(lock.pitch) * 64);
        dev->UnlockRect(old, 0);
        dev->ReleaseTexture(old);
        gfx::TextureId fresh = 0;
        // The dirtied texture had one level, this one has the full chain of 64, 32, 16, 8, 4, 2
        // and 1. The smaller levels therefore get checked as well as the one whose size matches
        // the released memory.
        ASSERT_EQ(dev->CreateTexture(64, 64, 0, 0, gfx::Format::A8R8G8B8, false, &fresh), gfx::Result::Ok);
        for (int level = 0; level < dev->LevelCount(fresh); ++level) {
            gfx::SurfaceDesc desc;
            ASSERT_EQ(dev->GetLevelDesc(fresh, level, &desc), gfx::Result::Ok);
            ASSERT_EQ(dev->LockRect(fresh, level, &lock, 0), gfx::Result::Ok);
            const auto* bytes = static_cast<const uint8_t*>(lock.bits);
            // Counting by pitch and the level's own height includes any row padding in the scan.
            const size_t size = static_cast<size_t>(lock.pitch) * static_cast<size_t>(desc.height);
            size_t nonZero = 0;
            for (size_t i = 0; i < size; ++i) nonZero += bytes[i] != 0;
            EXPECT_EQ(nonZero, 0u) << "round " << round << ", level " << level;
            dev->UnlockRect(fresh, level);
        }
        dev->ReleaseTexture(fresh);
    }
    // The caller's promise is not a property of the texture.
    for (const auto& [usage, pool] : {std::pair{0u, false}, std::pair{gfx::kUsageRenderTarget + 0u, true}}) {
        // kUsageCallerFills only applies to the creation call. It is added to the usage passed in,
        // and the description must give back the usage without it, once for a plain texture and
        // once for a drawable render target.
        gfx::TextureId filled = 0;
        ASSERT_EQ(
            dev->CreateTexture(8, 8, 1, usage | gfx::kUsageCallerFills, gfx::Format::A8R8G8B8, pool, &filled),
            gfx::Result::Ok);
        gfx::SurfaceDesc desc;
        ASSERT_EQ(dev->GetLevelDesc(filled, 0, &desc), gfx::Result::Ok);
        EXPECT_EQ(desc.usage, usage);
        dev->ReleaseTexture(filled);
    }
}

// Follows a device loss in order: lost, ready for a reset, reset refused, reset accepted. A
// drawable texture that is still alive blocks the reset, so a caller has to release those textures
// first.
TEST(NullDevice, LossRefusesResetUntilDrawableCopiesAreGone) {
    auto sys = gfx::MakeNullSystem(gfx::NullSystemConfig{});
    auto dev = sys->CreateDevice(0, gfx::DeviceType::Hal, nullptr, 0, Params(64, 64), nullptr);
    gfx::TextureId vid = 0;
    dev->CreateTexture(8, 8, 1, 0, gfx::Format::A8R8G8B8, true, &vid);
    dev->ForceDeviceLoss();
    EXPECT_EQ(dev->Present(), gfx::Result::DeviceLost);
    // The two identical calls are deliberate. The first reports the loss and moves the device on,
    // the second reports that it now waits for a reset; dropping one would leave the following
    // steps in a different state.
    EXPECT_EQ(dev->TestCooperativeLevel(), gfx::Result::DeviceLost);
    EXPECT_EQ(dev->TestCooperativeLevel(), gfx::Result::DeviceNotReset);
    EXPECT_EQ(dev->Reset(Params(64, 64)), gfx::Result::InvalidCall);
    // Releasing the last drawable texture is the one thing that changes between the refused reset
    // and the accepted one.
    dev->ReleaseTexture(vid);
    EXPECT_EQ(dev->Reset(Params(64, 64)), gfx::Result::Ok);
    EXPECT_EQ(dev->TestCooperativeLevel(), gfx::Result::Ok);
    EXPECT_EQ(dev->Present(), gfx::Result::Ok);
}

// Assembles one program that uses write masks, a negated source, a single-component source and an
// address-relative constant, then feeds in broken programs and compares the complete error text,
// line number included.
TEST(ShaderAssembler, AcceptsVs11AndNamesTheBadLine) {
    std::vector<gfx::ShaderInstruction> code;
    std::string error;
    ASSERT_TRUE(
        gfx::AssembleVertexShader("vs.1.1 ; header\nm4x4 oPos, v0, c0\nmov oT0.xy, v7\nmul r0, -v3, c4.x\n"
                                  "rsq r1.w, r0.w\nmov oD0, c[a0.x + 5]\n",
                                  &code, &error))
        << error;
    // The version header produces no instruction, so six source lines give five entries and the
    // first is m4x4.
    EXPECT_EQ(code.size(), 5u);
    EXPECT_EQ(code[0].op, "m4x4");
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"m4x4 oPos, v0, c0\n", "line 1: missing vs.1.1 header"},
        {"vs.1.1\nfoo r0, v0\n", "line 2: unknown instruction 'foo'"},
        {"vs.1.1\nmov r0\n", "line 2: 'mov' takes 2 operands"},
        {"vs.1.1\nmov v0, r0\n", "line 2: bad register 'v0'"},
        {"vs.1.1\nmov r0, c96\n", "line 2: bad register 'c96'"},
        {"vs.1.1\nmov r0.q, v0\n", "line 2: bad register 'r0.q'"},
        {"", "line 0: missing vs.1.1 header"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(gfx::AssembleVertexShader(b.text, &code, &error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
}

// ------------------------------------------------------------------ OpenGL

plat::LResult Proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// Gives each test a hidden 64 x 64 window and an OpenGL device whose back buffer has the same
// size, so a pixel coordinate in a test is a window pixel too.
class GlDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::ResetWindowBackend();
        plat::WindowDesc desc;
        desc.proc = Proc;
        desc.width = 64;
        desc.height = 64;
        desc.visible = false;
        window_ = plat::CreateAppWindow(desc);
        ASSERT_NE(window_, nullptr);
        gfx::System* sys = gfx::GetSystem();
        // Other backends would accept many of the same calls without drawing. Insisting on "gl"
        // here makes a missing driver fail at once with a hint, instead of as wrong pixels later.
        ASSERT_STREQ(sys->BackendName(), "gl") << "no OpenGL: is SDL_VIDEODRIVER=offscreen set?";
        gfx::PresentParams p = Params(64, 64);
        p.window = window_;
        dev_ = sys->CreateDevice(0, gfx::DeviceType::Hal, window_, 0, p, nullptr);
        ASSERT_NE(dev_, nullptr);
    }
    void TearDown() override {
        // The device was created on window_, so it has to go before the window backend is reset.
        dev_.reset();
        plat::ResetWindowBackend();
    }
    // Reads one pixel of the current target, with y counted from the top. The top byte is masked
    // off, so expected colours are written as 0xRRGGBB. An empty result becomes 0 after the failed
    // expectation has been recorded, which avoids indexing an empty vector.
    uint32_t At(int x, int y) {
        std::vector<uint32_t> px;
        EXPECT_EQ(dev_->ReadPixels(x, y, 1, 1, &px), gfx::Result::Ok);
        return px.empty() ? 0 : px[0] & 0xFFFFFF;
    }
    plat::WindowHandle window_ = nullptr;
    std::unique_ptr<gfx::Device> dev_;
};

// Eight floats, 32 bytes, used as the stride of the shader draw. The order matters: the shader
// below takes the position as v0 and the texture coordinates as v7, with the normal between them.
struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};

TEST_F(GlDeviceTest, ThreeDimensionalDrawsFollowTheMatricesAndCulling) {
    // A right-handed view of the unit square through an orthographic
    // projection mapping x, y in -1..1 to the viewport, z 0..1.
    gfx::Matrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    dev_->SetTransform(gfx::TransformKind::Projection, identity);
    dev_->SetTransform(gfx::TransformKind::World, identity);
    // Both triangles lie at depth 0.5, so with the depth test off it is culling alone that decides
    // what appears.
    dev_->SetRenderState(gfx::RenderState::ZEnable, 0);
    dev_->SetRenderState(gfx::RenderState::CullMode, gfx::kCullCcw);
    dev_->SetVertexLayout(gfx::kVertexXyz | gfx::kVertexDiffuse);
    // The members follow the order of the layout set above, position and then packed ARGB colour,
    // 16 bytes in all. A change to one needs a change to the other.
    struct V {
        float x, y, z;
        uint32_t c;
    };
    // Clockwise on screen (y up in clip space): top-left, top-right, bottom-left -> drawn.
    const V cw[3] = {{-1, 1, 0.5f, 0xFFFF0000u}, {1, 1, 0.5f, 0xFFFF0000u}, {-1, -1, 0.5f, 0xFFFF0000u}};
    // The same triangle counter-clockwise -> culled.
    const V ccw[3] = {{1, -1, 0.5f, 0xFF00FF00u}, {1, 1, 0.5f, 0xFF00FF00u}, {-1, -1, 0.5f, 0xFF00FF00u}};
    dev_->BeginScene();
    dev_->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
    dev_->DrawPrimitiveUP(gfx::Primitive::TriangleList, 1, cw, sizeof(V));
    // Drawn second on purpose: if culling failed, its green would be on top in the lower right
    // half. Pixel (60, 60) maps to about (0.9, -0.9) in clip space, inside this triangle and
    // outside the first.
    dev_->DrawPrimitiveUP(gfx::Primitive::TriangleList, 1, ccw, sizeof(V));
    dev_->EndScene();
    EXPECT_EQ(At(4, 4), 0xFF0000u);    // top left: the clockwise triangle
    EXPECT_EQ(At(60, 60), 0x000000u);  // bottom right: culled
}

// Runs a vertex shader into a 32 x 32 texture and reads that texture back, which covers constants,
// shader input and the switch of target in one picture. It ends by checking that a deleted shader
// can no longer be bound.
TEST_F(GlDeviceTest, VertexShadersRunAndRenderTargetsReadBack) {
    gfx::ShaderId shader = 0;
    std::string errors;
    ASSERT_EQ(dev_->CreateVertexShader("vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, c4\nmov oT0, v7\n", 0, &shader,
                                       &errors),
              gfx::Result::Ok)
        << errors;
    gfx::TextureId target = 0;
    ASSERT_EQ(dev_->CreateTexture(32, 32, 1, gfx::kUsageRenderTarget, gfx::Format::X8R8G8B8, true, &target),
              gfx::Result::Ok);
    ASSERT_EQ(dev_->SetRenderTarget(target), gfx::Result::Ok);
    // Columns of c0..c3 transposed as the shader's dot products expect: identity.
    float constants[5][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}};
    // Uploads five registers: c0 to c3 are the matrix for m4x4, and c4, which the shader copies to
    // its colour output, is (0, 0, 1, 1), opaque blue.
    dev_->SetVertexShaderConstant(0, &constants[0][0], 5);
    dev_->SetVertexShader(shader);
    dev_->SetRenderState(gfx::RenderState::ZEnable, 0);
    dev_->SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
    // The left half of clip space.
    const LitVertex quad[4] = {{-1, -1, 0.5f, 0, 0, 1, 0, 0},
                               {0, -1, 0.5f, 0, 0, 1, 1, 0},
                               {-1, 1, 0.5f, 0, 0, 1, 0, 1},
                               {0, 1, 0.5f, 0, 0, 1, 1, 1}};
    dev_->BeginScene();
    dev_->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
    ASSERT_EQ(dev_->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, quad, sizeof(LitVertex)),
              gfx::Result::Ok);
    dev_->EndScene();
    // The target is 32 pixels wide, so column 4 is near -0.7 in clip space, inside the quad, and
    // column 28 is near 0.8, where the black clear remains.
    EXPECT_EQ(At(4, 16), 0x0000FFu);
    EXPECT_EQ(At(28, 16), 0x000000u);
    // Target 0 is the back buffer; switching back ends the use of the texture as a target.
    dev_->SetRenderTarget(0);
    EXPECT_EQ(dev_->DeleteVertexShader(shader), gfx::Result::Ok);
    EXPECT_EQ(dev_->SetVertexShader(shader), gfx::Result::InvalidCall);
}

// Fills a small texture with one 16-bit value, draws it over the whole back buffer and reads the
// colour. Each value sets one colour channel to its maximum, so a wrong channel order or bit width
// changes the result.
TEST_F(GlDeviceTest, SixteenBitTexturesUploadInTheirLayouts) {
    struct Case {
        gfx::Format format;
        uint16_t texel;
        uint32_t rgb;
    };
    // In 5-6-5, 0xF800 sets the top five bits, full red. In 4-4-4-4, 0xF0F0 is alpha F, red 0,
    // green F, blue 0, so green. In 1-5-5-5, 0x801F is the alpha bit and the low five bits, so
    // blue.
    const Case cases[] = {{gfx::Format::R5G6B5, 0xF800, 0xFF0000u},
                          {gfx::Format::A4R4G4B4, 0xF0F0, 0x00FF00u},
                          {gfx::Format::A1R5G5B5, 0x801F, 0x0000FFu}};
    for (const Case& c : cases) {
        gfx::TextureId src = 0, dst = 0;
        ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, c.format, false, &src), gfx::Result::Ok);
        ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, c.format, true, &dst), gfx::Result::Ok);
        gfx::LockedRect lock;
        dev_->LockRect(src, 0, &lock, 0);
        // Rows are addressed through the pitch, which need not equal 4 texels * 2 bytes = 8.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<uint8_t*>(lock.bits) + y * lock.pitch + x * 2, &c.texel, 2);
        dev_->UnlockRect(src, 0);
        ASSERT_EQ(dev_->UpdateTexture(src, dst), gfx::Result::Ok);
        dev_->SetTexture(0, dst);
        // Selecting the texture argument alone matters here because the vertices below carry no
        // colour that could be multiplied in.
        dev_->SetStageState(0, gfx::StageState::ColorOp, gfx::kTexOpSelectArg1);
        dev_->SetStageState(0, gfx::StageState::ColorArg1, gfx::kTexArgTexture);
        dev_->SetVertexLayout(gfx::kVertexXyzRhw | gfx::kVertexTex1);
        struct V {
            float x, y, z, w, u, v;
        };
        const V quad[4] = {
            {0, 0, 0, 1, 0, 0}, {64, 0, 0, 1, 1, 0}, {0, 64, 0, 1, 0, 1}, {64, 64, 0, 1, 1, 1}};
        dev_->BeginScene();
        dev_->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, quad, sizeof(V));
        dev_->EndScene();
        EXPECT_EQ(At(32, 32), c.rgb) << gfx::FormatName(c.format);
        // The stage is emptied before the release so that the next case does not begin with a
        // released texture bound.
        dev_->SetTexture(0, 0);
        dev_->ReleaseTexture(src);
        dev_->ReleaseTexture(dst);
    }
}

// A screen-space sprite, a texture times its vertex colour blended over the
// target (how a picture fades over the scene), shows each texel in its place
// at the colour's weight; a draw of other stage states after it still shows
// the texel as those states say.
TEST_F(GlDeviceTest, ScreenSpritesModulateTheirTexelsAndBlendOverTheTarget) {
    const uint32_t texels[4] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};  // 2 x 2, rows
    gfx::TextureId src = 0, tex = 0;
    ASSERT_EQ(dev_->CreateTexture(2, 2, 1, 0, gfx::Format::A8R8G8B8, false, &src), gfx::Result::Ok);
    ASSERT_EQ(dev_->CreateTexture(2, 2, 1, 0, gfx::Format::A8R8G8B8, true, &tex), gfx::Result::Ok);
    gfx::LockedRect lock;
    dev_->LockRect(src, 0, &lock, 0);
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(lock.bits) + y * lock.pitch, texels + y * 2, 8);
    dev_->UnlockRect(src, 0);
    ASSERT_EQ(dev_->UpdateTexture(src, tex), gfx::Result::Ok);
    dev_->SetTexture(0, tex);
    // The first entry spells out the pair type and the braced ones after it convert to that type,
    // so it has to stay first. Modulate multiplies texel and vertex colour, for colour and alpha
    // alike, and point filtering keeps neighbouring texels from mixing into the sampled places.
    for (auto [state, value] : {std::pair{gfx::StageState::ColorOp, uint32_t{gfx::kTexOpModulate}},
                                {gfx::StageState::ColorArg1, gfx::kTexArgTexture},
                                {gfx::StageState::ColorArg2, gfx::kTexArgDiffuse},
                                {gfx::StageState::AlphaOp, gfx::kTexOpModulate},
                                {gfx::StageState::AlphaArg1, gfx::kTexArgTexture},
                                {gfx::StageState::AlphaArg2, gfx::kTexArgDiffuse},
                                {gfx::StageState::MinFilter, gfx::kFilterPoint},
                                {gfx::StageState::MagFilter, gfx::kFilterPoint}})
        dev_->SetStageState(0, state, value);
    // Disabling stage 1 ends the chain, so the result of stage 0 is what gets blended.
    dev_->SetStageState(1, gfx::StageState::ColorOp, gfx::kTexOpDisable);
    dev_->SetRenderState(gfx::RenderState::ZEnable, 0);
    dev_->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    // Together the two factors give source * alpha + target * (1 - alpha), the formula the loop
    // below recomputes on the processor.
    dev_->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    dev_->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    dev_->SetVertexLayout(gfx::kVertexXyzRhw | gfx::kVertexDiffuse | gfx::kVertexTex1);
    struct V {
        float x, y, z, w;
        uint32_t c;
        float u, v;
    };
    const uint32_t half = 0x80FF8040u;  // alpha 0.5; red 1, green 0.5, blue 0.25
    const V quad[4] = {{0, 0, 0, 1, half, 0, 0},
                       {64, 0, 0, 1, half, 1, 0},
                       {0, 64, 0, 1, half, 0, 1},
                       {64, 64, 0, 1, half, 1, 1}};
    const uint32_t under = 0xFF204060u;
    dev_->BeginScene();
    dev_->Clear(gfx::kClearTarget, under, 1.0f);
    dev_->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, quad, sizeof(V));
    dev_->EndScene();
    // The shift 8 * c takes the lowest byte first, so channel 0 is blue and the tint has to be
    // listed as blue, green, red. The texels are opaque, so the alpha left after the
    // multiplication is that of the vertex, 128 / 255.
    const float a = 128.0f / 255.0f, tint[3] = {64.0f / 255.0f, 128.0f / 255.0f, 1.0f};  // b, g, r
    const int places[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
    for (int i = 0; i < 4; ++i) {
        const uint32_t got = At(places[i][0], places[i][1]);
        for (int c = 0; c < 3; ++c) {
            const float texel = static_cast<float>(texels[i] >> (8 * c) & 0xFF);
            // For the white texel's blue channel: 255 * 64/255 * 0.502 is about 32, plus 0x60 = 96
            // * 0.498, about 48, gives roughly 80.
            const float want = texel * tint[c] * a + static_cast<float>(under >> (8 * c) & 0xFF) * (1.0f - a);
            // The margin of 2.5 steps leaves room for rounding in the multiplication and the
            // blend.
            EXPECT_NEAR(static_cast<float>(got >> (8 * c) & 0xFF), want, 2.5f)
                << "texel " << i << " channel " << c << std::hex << " pixel " << got;
        }
    }
    // The texel alone, not blended: the same texture under other states.
    dev_->SetStageState(0, gfx::StageState::ColorOp, gfx::kTexOpSelectArg1);
    // The quad still carries its half-transparent tint. With blending off and the texture selected
    // alone, neither may show, so the texels must come back exactly.
    dev_->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    dev_->BeginScene();
    dev_->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, quad, sizeof(V));
    dev_->EndScene();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(At(places[i][0], places[i][1]), texels[i] & 0xFFFFFFu) << i;
    dev_->SetTexture(0, 0);
    dev_->ReleaseTexture(src);
    dev_->ReleaseTexture(tex);
}

// Only the rectangle reaches the drawable copy, also for rows padded to 4
// bytes (5 texels of 2 bytes) and a rectangle reaching past the edge.
TEST_F(GlDeviceTest, RectangleUpdateUploadsOnlyItsTexels) {
    // Texel values are held in 32 bits for both formats. The fill copies as many low bytes as the
    // format has, which relies on little-endian order: 0xF800u is stored as the two bytes 00 F8.
    struct Case {
        gfx::Format format;
        uint32_t before, after;  // texel values
        uint32_t beforeRgb, afterRgb;
        gfx::Rect rect;
    };
    // Right and bottom are exclusive. {1, 1, 3, 3} covers columns and rows 1 and 2. {3, 2, 9, 9}
    // is cut to the 5 x 4 texture and leaves columns 3 and 4 of rows 2 and 3, so four texels
    // change in either case.
    const Case cases[] = {
        {gfx::Format::A8R8G8B8, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000u, 0x0000FFu, {1, 1, 3, 3}},
        {gfx::Format::R5G6B5, 0xF800u, 0x07E0u, 0xFF0000u, 0x00FF00u, {3, 2, 9, 9}},
    };
    for (const Case& c : cases) {
        const int texel = gfx::FormatBytes(c.format);
        gfx::TextureId src = 0, dst = 0;
        ASSERT_EQ(dev_->CreateTexture(5, 4, 1, 0, c.format, false, &src), gfx::Result::Ok);
        ASSERT_EQ(dev_->CreateTexture(5, 4, 1, 0, c.format, true, &dst), gfx::Result::Ok);
        // Overwrites the whole source level with one value through the pitch; the drawable copy
        // does not change until an update call.
        auto fill = [&](uint32_t v) {
            gfx::LockedRect lock;
            ASSERT_EQ(dev_->LockRect(src, 0, &lock, 0), gfx::Result::Ok);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x)
                    std::memcpy(static_cast<uint8_t*>(lock.bits) + y * lock.pitch + x * texel, &v,
                                static_cast<size_t>(texel));
            dev_->UnlockRect(src, 0);
        };
        fill(c.before);
        ASSERT_EQ(dev_->UpdateTexture(src, dst), gfx::Result::Ok);
        // The whole source now holds the new colour, while the update names a part of it. A texel
        // copied from outside the rectangle would show the new colour where the old one is
        // expected.
        fill(c.after);
        // The counter separates work done from success returned: the rectangle inside adds one
        // upload, while the one starting at column 7 of a texture 5 wide returns Ok and adds none.
        const uint64_t uploads = dev_->Stats().textureUploads;
        ASSERT_EQ(dev_->UpdateTextureRect(src, dst, c.rect), gfx::Result::Ok);
        EXPECT_EQ(dev_->Stats().textureUploads, uploads + 1);
        EXPECT_EQ(dev_->UpdateTextureRect(src, dst, gfx::Rect{7, 0, 9, 4}), gfx::Result::Ok)
            << "outside: nothing";
        EXPECT_EQ(dev_->Stats().textureUploads, uploads + 1);
        dev_->SetTexture(0, dst);
        dev_->SetStageState(0, gfx::StageState::ColorOp, gfx::kTexOpSelectArg1);
        dev_->SetStageState(0, gfx::StageState::ColorArg1, gfx::kTexArgTexture);
        dev_->SetVertexLayout(gfx::kVertexXyzRhw | gfx::kVertexTex1);
        struct V {
            float x, y, z, w, u, v;
        };
        // One texel is 10 x 10 pixels.
        const V quad[4] = {
            {0, 0, 0, 1, 0, 0}, {50, 0, 0, 1, 1, 0}, {0, 40, 0, 1, 0, 1}, {50, 40, 0, 1, 1, 1}};
        dev_->BeginScene();
        dev_->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, quad, sizeof(V));
        dev_->EndScene();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // The same half-open test as the rectangle itself. Because x stops at 4 and y at
                // 3, the part of the second rectangle past the edge needs no handling here. Each
                // probe sits in the middle of its 10 x 10 block, away from texel borders.
                const bool inside =
                    x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                EXPECT_EQ(At(x * 10 + 5, y * 10 + 5), inside ? c.afterRgb : c.beforeRgb)
                    << gfx::FormatName(c.format) << " texel " << x << "," << y;
            }
        dev_->SetTexture(0, 0);
        dev_->ReleaseTexture(src);
        dev_->ReleaseTexture(dst);
    }
}

// Textures swapped on a stage keep the stage's filtering, and an upload to
// another texture between draws leaves the stage's texture bound.
TEST_F(GlDeviceTest, RebindingAndUploadsKeepTheStageTextureAndItsFiltering) {
    // 2 x 1 texels, left and right colour; drawn over 64 pixels each texel is 32 wide.
    auto make = [&](uint32_t left, uint32_t right) {
        // Returns the lockable source and the drawable copy together, since the source is needed
        // again for the later upload. The checks are EXPECT rather than ASSERT, because ASSERT
        // returns without a value and this lambda has to return the pair.
        gfx::TextureId src = 0, dst = 0;
        EXPECT_EQ(dev_->CreateTexture(2, 1, 1, 0, gfx::Format::A8R8G8B8, false, &src), gfx::Result::Ok);
        EXPECT_EQ(dev_->CreateTexture(2, 1, 1, 0, gfx::Format::A8R8G8B8, true, &dst), gfx::Result::Ok);
        gfx::LockedRect lock;
        dev_->LockRect(src, 0, &lock, 0);
        const uint32_t texels[2] = {left, right};
        std::memcpy(lock.bits, texels, 8);
        dev_->UnlockRect(src, 0);
        dev_->UpdateTexture(src, dst);
        return std::pair{src, dst};
    };
    // The left halves differ, red for a and green for b, so a pixel at x = 30 tells which texture
    // was drawn. The right halves are blue and red.
    const auto [aSrc, a] = make(0xFFFF0000u, 0xFF0000FFu);
    const auto [bSrc, b] = make(0xFF00FF00u, 0xFFFF0000u);
    dev_->SetStageState(0, gfx::StageState::ColorOp, gfx::kTexOpSelectArg1);
    dev_->SetStageState(0, gfx::StageState::ColorArg1, gfx::kTexArgTexture);
    // With clamping, linear filtering at the outer edges repeats the edge texel instead of
    // wrapping to the opposite colour.
    dev_->SetStageState(0, gfx::StageState::AddressU, gfx::kAddressClamp);
    dev_->SetStageState(0, gfx::StageState::AddressV, gfx::kAddressClamp);
    dev_->SetVertexLayout(gfx::kVertexXyzRhw | gfx::kVertexTex1);
    struct V {
        float x, y, z, w, u, v;
    };
    const V quad[4] = {{0, 0, 0, 1, 0, 0}, {64, 0, 0, 1, 1, 0}, {0, 64, 0, 1, 0, 1}, {64, 64, 0, 1, 1, 1}};
    auto draw = [&](gfx::TextureId t) {
        // Passing 0 means "draw with whatever is bound", which the upload check further down
        // depends on.
        if (t) dev_->SetTexture(0, t);
        dev_->BeginScene();
        dev_->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, quad, sizeof(V));
        dev_->EndScene();
    };
    // True when the pixel is none of the pure colours the textures contain. The texel border is at
    // x = 32, so a linear filter mixes both colours at 34, while a point filter yields the right
    // texel unchanged.
    auto blended = [&](int x) {
        const uint32_t p = At(x, 10);
        return p != 0xFF0000u && p != 0x0000FFu && p != 0x00FF00u;
    };
    dev_->SetStageState(0, gfx::StageState::MagFilter, gfx::kFilterPoint);
    draw(a);
    EXPECT_EQ(At(30, 10), 0xFF0000u);
    draw(b);
    EXPECT_EQ(At(30, 10), 0x00FF00u);
    EXPECT_FALSE(blended(34));
    dev_->SetStageState(0, gfx::StageState::MagFilter, gfx::kFilterLinear);
    draw(a);
    EXPECT_TRUE(blended(34)) << "a linear stage filters";
    // The filter is not set again before this draw. It belongs to the stage, so a texture that was
    // last drawn with point filtering must now be sampled linearly.
    draw(b);
    EXPECT_TRUE(blended(34)) << "a texture bound later filters as the stage says";
    // The way back needs its own check, because both textures have by now been drawn with the
    // linear filter.
    dev_->SetStageState(0, gfx::StageState::MagFilter, gfx::kFilterPoint);
    draw(a);
    draw(b);
    EXPECT_FALSE(blended(34));
    EXPECT_EQ(At(30, 10), 0x00FF00u);
    // An upload to a between draws: b stays on the stage.
    dev_->UpdateTexture(aSrc, a);
    dev_->UpdateTextureRect(aSrc, a, gfx::Rect{0, 0, 1, 1});
    // Draws without binding. If either upload had left a on the stage, x = 30 would be red and x =
    // 40 blue.
    draw(0);
    EXPECT_EQ(At(30, 10), 0x00FF00u);
    EXPECT_EQ(At(40, 10), 0xFF0000u);
    dev_->SetTexture(0, 0);
    for (gfx::TextureId t : {aSrc, a, bSrc, b}) dev_->ReleaseTexture(t);
}

}  // namespace

namespace {

// A mesh drawn from vertex and index buffers gives the pixels of the same
// triangles sent from memory; a lock that changes part of a buffer shows at
// the next draw, and so do refills every frame; the buffers outlive a
// device loss and draw again after it.
TEST_F(GlDeviceTest, BufferDrawsMatchMemoryDrawsAndSurviveALoss) {
    gfx::Matrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    // Kept as a function because it runs twice, at the start and again after the reset, so the
    // last comparison does not depend on which states a reset keeps.
    auto states = [&] {
        dev_->SetTransform(gfx::TransformKind::Projection, identity);
        dev_->SetTransform(gfx::TransformKind::World, identity);
        dev_->SetRenderState(gfx::RenderState::ZEnable, 0);
        dev_->SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
        dev_->SetRenderState(gfx::RenderState::ColorVertex, 1);
        dev_->SetVertexLayout(gfx::kVertexXyz | gfx::kVertexDiffuse);
    };
    struct V {
        float x, y, z;
        uint32_t c;
    };
    // Four corners of a fan of colours around the centre, two of them shared.
    std::vector<V> corners = {{-0.9f, -0.8f, 0.5f, 0xFFFF0000u},
                              {0.7f, -0.9f, 0.5f, 0xFF00FF00u},
                              {0.8f, 0.9f, 0.5f, 0xFF0000FFu},
                              {-0.6f, 0.6f, 0.5f, 0xFFFFFF00u}};
    // Two triangles that share corners 0 and 2. The buffers store each corner once, while the draw
    // from memory spells out all six vertices.
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    // Returns the whole 64 x 64 picture, so comparing two frames compares each pixel and not a few
    // samples. Clearing first keeps the earlier frame out of the comparison.
    auto frame = [&](const std::function<void()>& draw) {
        dev_->BeginScene();
        dev_->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
        draw();
        dev_->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(dev_->ReadPixels(0, 0, 64, 64, &px), gfx::Result::Ok);
        return px;
    };
    // Builds the reference by resolving the indices on the processor. It reads corners at the time
    // of the call, so a later change to them shows here without a refill.
    auto fromMemory = [&] {
        V expanded[6];
        for (int i = 0; i < 6; ++i) expanded[i] = corners[idx[i]];
        EXPECT_EQ(dev_->DrawPrimitiveUP(gfx::Primitive::TriangleList, 2, expanded, sizeof(V)),
                  gfx::Result::Ok);
    };
    gfx::BufferId vb = 0, ib = 0;
    // One spare vertex before the mesh: the base vertex skips it.
    ASSERT_EQ(dev_->CreateVertexBuffer(5 * sizeof(V), gfx::kVertexXyz | gfx::kVertexDiffuse, &vb),
              gfx::Result::Ok);
    ASSERT_EQ(dev_->CreateIndexBuffer(sizeof idx, &ib), gfx::Result::Ok);
    auto fill = [&](int first, int count) {
        void* data = nullptr;
        // The offset skips the spare vertex. With 16 bytes a vertex, fill(0, 4) locks bytes 16 to
        // 79 of 80 and fill(2, 1) locks bytes 48 to 63, leaving the neighbours as they were.
        ASSERT_EQ(dev_->LockBuffer(vb, (first + 1) * int(sizeof(V)), count * int(sizeof(V)), &data, 0),
                  gfx::Result::Ok);
        std::memcpy(data, &corners[static_cast<size_t>(first)], static_cast<size_t>(count) * sizeof(V));
        dev_->UnlockBuffer(vb);
    };
    fill(0, 4);
    void* data = nullptr;
    // The discard flag gives up the old contents, which is fine here because all 12 bytes are
    // written straight after.
    ASSERT_EQ(dev_->LockBuffer(ib, 0, 0, &data, gfx::kLockDiscard), gfx::Result::Ok);
    std::memcpy(data, idx, sizeof idx);
    dev_->UnlockBuffer(ib);
    auto fromBuffers = [&] {
        dev_->SetStreamSource(vb, sizeof(V));
        // The base vertex 1 is added to each index, so index 0 reads the second vertex in the
        // buffer. It has to match the + 1 in fill; otherwise the mesh would begin with the
        // unfilled spare vertex.
        dev_->SetIndices(ib, 1);
        EXPECT_EQ(dev_->DrawIndexedPrimitive(gfx::Primitive::TriangleList, 0, 4, 0, 2), gfx::Result::Ok);
    };
    states();
    const std::vector<uint32_t> expected = frame(fromMemory);
    // Pictures are stored row by row from the top, so (32, 32) is element 32 * 64 + 32. Matching
    // it against a separate one-pixel read checks that both ways of reading agree.
    EXPECT_EQ(expected[32 * 64 + 32] & 0xFFFFFF, At(32, 32));
    EXPECT_NE(expected[32 * 64 + 32] & 0xFFFFFF, 0u);  // the fan covers the centre
    EXPECT_EQ(frame(fromBuffers), expected);
    // Interleaved with memory draws, and again after one corner moved.
    EXPECT_EQ(frame([&] {
                  // Both draws cover the same pixels with the same opaque colours, so the picture
                  // stays the same unless one draw leaves its vertex source behind for the other.
                  fromMemory();
                  fromBuffers();
              }),
              expected);
    corners[2].x = 0.1f;
    corners[2].c = 0xFF00FFFFu;
    fill(2, 1);
    std::vector<uint32_t> moved = frame(fromMemory);
    // Without this check the next one would prove little: the moved corner has to change the
    // picture before equality shows that the partial refill arrived.
    EXPECT_NE(moved, expected);
    EXPECT_EQ(frame(fromBuffers), moved);
    // Refilled again and again, as skinned or effect vertices are.
    for (int step = 1; step <= 3; ++step) {
        // The corner goes from 0.6 to 0.3, 0.0 and -0.3. Each picture is compared with the one
        // before it, so a buffer draw still using the previous contents would be noticed.
        corners[3].y = 0.6f - 0.3f * static_cast<float>(step);
        fill(3, 1);
        const std::vector<uint32_t> now = frame(fromMemory);
        EXPECT_NE(now, moved);
        EXPECT_EQ(frame(fromBuffers), now) << step;
        moved = now;
    }

    dev_->ForceDeviceLoss();
    EXPECT_EQ(dev_->TestCooperativeLevel(), gfx::Result::DeviceLost);
    EXPECT_EQ(dev_->TestCooperativeLevel(), gfx::Result::DeviceNotReset);
    // The reset is accepted while both buffers are alive; they do not have to be released for it.
    ASSERT_EQ(dev_->Reset(Params(64, 64)), gfx::Result::Ok);
    states();
    // Nothing has refilled the buffers since the loss, so their latest contents, including the
    // last moved corner, must have been kept and put back by the device.
    EXPECT_EQ(frame(fromBuffers), moved);
    EXPECT_EQ(dev_->Stats().liveBuffers, 2);
    EXPECT_EQ(dev_->ReleaseBuffer(vb), gfx::Result::Ok);
    EXPECT_EQ(dev_->ReleaseBuffer(ib), gfx::Result::Ok);
    EXPECT_EQ(dev_->Stats().liveBuffers, 0);
    // Memory draws still work with the released buffers' names gone.
    EXPECT_EQ(frame(fromMemory), frame(fromMemory));
}

// Draws one letter and probes two pixels, one inside the stroke and one beside it, then checks
// that the blending state set before the text is still reported afterwards.
TEST_F(GlDeviceTest, DebugTextDrawsItsGlyphsAndLeavesStatesAlone) {
    dev_->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    dev_->BeginScene();
    dev_->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
    ASSERT_EQ(dev_->DrawText(0, 0, "I", 0xFFFFFFFFu), gfx::Result::Ok);
    dev_->EndScene();
    // "I": the middle column of rows 1..5 is set, the cell's first column never.
    EXPECT_EQ(At(1 + 2, 2 + 3), 0xFFFFFFu);
    // The sums spell out where the glyph sits: its cell starts at (1, 2), so column 2 of row 3 is
    // pixel (3, 5), and column 0 of the same row is (1, 5), which keeps the black of the clear.
    EXPECT_EQ(At(1, 2 + 3), 0x000000u);
    EXPECT_EQ(dev_->GetRenderState(gfx::RenderState::AlphaBlendEnable), 1u);
}

}  // namespace

// Under X11 the desktop's session bus library keeps one buffer to the end.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its C name and reads one pattern per line. Leaks whose
    // call stack passes through the named library are dropped from the report; others still fail
    // the run.
    return "leak:libdbus-1.so\n";
}

// On a window someone sees (an X display: CTest runs this under Xvfb) the
// device draws straight into the window, its picture scaled to fit; the
// first read of the picture takes the frame from the window and moves the
// drawing off screen. Either way the picture holds the same things: a
// clear kept to its viewport, a 3-D triangle culled by its winding on
// screen, and a screen-space quad at its pixels. Windowed (the window is
// the picture's size) and full screen (a desktop-sized window, the picture
// scaled up).
TEST(GlWindowTest, PictureDrawnStraightIntoTheWindowReadsBackAsOffScreen) {
    // An unset driver variable passes as long as DISPLAY is set; a variable naming something other
    // than x11 skips the test.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!std::getenv("DISPLAY") || (driver && std::strcmp(driver, "x11") != 0))
        GTEST_SKIP() << "needs an X display (the offscreen driver always draws off screen)";
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        // Runs again for the second mode, so the full-screen window does not inherit the backend
        // of the windowed pass.
        plat::ResetWindowBackend();
        plat::WindowDesc desc;
        desc.proc = Proc;
        desc.width = 160;
        desc.height = 100;
        desc.fullScreen = fullScreen;
        desc.visible = true;
        plat::WindowHandle window = plat::CreateAppWindow(desc);
        ASSERT_NE(window, nullptr);
        gfx::System* sys = gfx::GetSystem();
        ASSERT_STREQ(sys->BackendName(), "gl");
        gfx::PresentParams p = Params(160, 100);
        p.window = window;
        // Must agree with the window made above, which is full screen in the second pass while the
        // picture stays 160 x 100.
        p.windowed = !fullScreen;
        auto dev = sys->CreateDevice(0, gfx::DeviceType::Hal, window, 0, p, nullptr);
        ASSERT_NE(dev, nullptr);
        // Sets each state it depends on, so both rounds draw the same picture from the same calls
        // and a difference can be put down to where it was drawn.
        auto frame = [&] {
            gfx::Matrix identity{};
            for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
            dev->SetTransform(gfx::TransformKind::Projection, identity);
            dev->SetTransform(gfx::TransformKind::World, identity);
            dev->SetRenderState(gfx::RenderState::ZEnable, 0);
            dev->SetRenderState(gfx::RenderState::CullMode, gfx::kCullCcw);
            dev->BeginScene();
            dev->SetViewport(gfx::Viewport{0, 0, 160, 100, 0, 1});
            dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
            // The right half's lower half only.
            dev->SetViewport(gfx::Viewport{80, 50, 80, 50, 0, 1});
            // This clear may touch x 80 to 159 and y 50 to 99 and nothing else.
            dev->Clear(gfx::kClearTarget, 0xFF0000FFu, 1.0f);
            // Back to the full picture before drawing, since clip coordinates are mapped to the
            // viewport: the triangles would otherwise be squeezed into the lower right quarter.
            dev->SetViewport(gfx::Viewport{0, 0, 160, 100, 0, 1});
            struct V {
                float x, y, z;
                uint32_t c;
            };
            dev->SetVertexLayout(gfx::kVertexXyz | gfx::kVertexDiffuse);
            // Clockwise on screen: drawn over the top-left half; the same
            // triangle counter-clockwise: culled.
            const V cw[3] = {
                {-1, 1, 0.5f, 0xFFFF0000u}, {1, 1, 0.5f, 0xFFFF0000u}, {-1, -1, 0.5f, 0xFFFF0000u}};
            const V ccw[3] = {
                {1, -1, 0.5f, 0xFF00FF00u}, {1, 1, 0.5f, 0xFF00FF00u}, {-1, -1, 0.5f, 0xFF00FF00u}};
            // The red triangle covers the screen above the diagonal from bottom left to top right,
            // the culled green one the area below it. The probes at (60, 80), (120, 40) and (120,
            // 80) lie below, so green there would mean that winding was taken the wrong way round.
            dev->DrawPrimitiveUP(gfx::Primitive::TriangleList, 1, cw, sizeof(V));
            dev->DrawPrimitiveUP(gfx::Primitive::TriangleList, 1, ccw, sizeof(V));
            // Screen pixels 100..140 x 10..30, top row first.
            struct S {
                float x, y, z, w;
                uint32_t c;
            };
            dev->SetVertexLayout(gfx::kVertexXyzRhw | gfx::kVertexDiffuse);
            const S quad[4] = {{100, 10, 0, 1, 0xFFFFFF00u},
                               {140, 10, 0, 1, 0xFFFFFF00u},
                               {100, 30, 0, 1, 0xFFFFFF00u},
                               {140, 30, 0, 1, 0xFFFFFF00u}};
            dev->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, quad, sizeof(S));
            dev->EndScene();
        };
        auto at = [&](int x, int y) {
            std::vector<uint32_t> px;
            EXPECT_EQ(dev->ReadPixels(x, y, 1, 1, &px), gfx::Result::Ok);
            return px.empty() ? 0u : px[0] & 0xFFFFFFu;
        };
        // Twice: from the window, then drawn off screen.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "drawn into the window" : "drawn off screen");
            // In the first round the first probe below moves the frame out of the window, and the
            // probes after it read the moved copy. All of them must still find the picture drawn
            // before the move.
            frame();
            EXPECT_EQ(at(20, 20), 0xFF0000u);   // the clockwise triangle
            EXPECT_EQ(at(60, 80), 0x000000u);   // where the culled one would be
            EXPECT_EQ(at(120, 20), 0xFFFF00u);  // the screen-space quad
            EXPECT_EQ(at(120, 80), 0x0000FFu);  // the viewport's clear
            EXPECT_EQ(at(120, 40), 0x000000u);  // above it, outside the viewport
            EXPECT_EQ(dev->Present(), gfx::Result::Ok);
        }
        // The device goes first because it draws into the window destroyed on the next line.
        dev.reset();
        plat::DestroyAppWindow(window);
    }
    plat::ResetWindowBackend();
}

namespace {

// Off screen, a full-screen window is the desktop's size and the picture is
// scaled into it at every present. The states, matrices, stage texture and
// target the frame set stay as they were: the next frame, drawn without
// setting anything again, gives the same pixels, and so does the one after
// a present with nothing drawn between.
TEST(GlWindowTest, AScaledPresentLeavesTheDeviceAsTheFrameSetIt) {
    // A display's driver draws straight into the window (the test above).
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    // With the variable set, it must say offscreen. With it unset, the test runs only if neither
    // display variable is present.
    if (driver ? std::strcmp(driver, "offscreen") != 0 : display)
        GTEST_SKIP() << "needs the offscreen driver";
    plat::ResetWindowBackend();
    plat::WindowDesc desc;
    desc.proc = Proc;
    desc.width = 160;
    desc.height = 100;
    // Full screen makes the window the size of the desktop while the back buffer stays 160 x 100,
    // which is what brings the scaling step into each present.
    desc.fullScreen = true;
    plat::WindowHandle window = plat::CreateAppWindow(desc);
    ASSERT_NE(window, nullptr);
    gfx::PresentParams p = Params(160, 100);
    p.window = window;
    p.windowed = false;
    auto dev = gfx::GetSystem()->CreateDevice(0, gfx::DeviceType::Hal, window, 0, p, nullptr);
    ASSERT_NE(dev, nullptr);

    gfx::TextureId src = 0, tex = 0;
    ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, gfx::Format::A8R8G8B8, false, &src), gfx::Result::Ok);
    ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, gfx::Format::A8R8G8B8, true, &tex), gfx::Result::Ok);
    gfx::LockedRect lock;
    dev->LockRect(src, 0, &lock, 0);
    const uint32_t texels[2] = {0xFF00FF00u, 0xFF0000FFu};
    std::memcpy(lock.bits, texels, sizeof texels);
    dev->UnlockRect(src, 0);
    dev->UpdateTexture(src, tex);

    // Set once: a 3-D projection, culling, a point-filtered stage texture
    // and half-transparent blending.
    gfx::Matrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    dev->SetTransform(gfx::TransformKind::Projection, identity);
    dev->SetTransform(gfx::TransformKind::World, identity);
    dev->SetRenderState(gfx::RenderState::ZEnable, 0);
    dev->SetRenderState(gfx::RenderState::CullMode, gfx::kCullCcw);
    dev->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    dev->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    dev->SetStageState(0, gfx::StageState::ColorOp, gfx::kTexOpSelectArg1);
    dev->SetStageState(0, gfx::StageState::ColorArg1, gfx::kTexArgTexture);
    // Point filtering and clamping give two flat halves with a sharp border at x = 80. If the
    // scaling step left its own filter on the stage, the next frame would differ there.
    dev->SetStageState(0, gfx::StageState::MagFilter, gfx::kFilterPoint);
    dev->SetStageState(0, gfx::StageState::AddressU, gfx::kAddressClamp);
    dev->SetStageState(0, gfx::StageState::AddressV, gfx::kAddressClamp);
    // Set once and not repeated in frame(), so a viewport left at the window's size by a present
    // would shift the triangles of the next frame.
    dev->SetViewport(gfx::Viewport{0, 0, 160, 100, 0, 1});
    struct Tex {
        float x, y, z, w, u, v;
    };
    struct Lit {
        float x, y, z;
        uint32_t c;
    };
    // The left texel over the left half, the right one over the right.
    const Tex textured[4] = {
        {0, 0, 0, 1, 0, 0}, {160, 0, 0, 1, 1, 0}, {0, 100, 0, 1, 0, 1}, {160, 100, 0, 1, 1, 1}};
    // Clockwise on screen over the top-left half: drawn, half red.
    const Lit cw[3] = {{-1, 1, 0.5f, 0x80FF0000u}, {1, 1, 0.5f, 0x80FF0000u}, {-1, -1, 0.5f, 0x80FF0000u}};
    const Lit ccw[3] = {{1, -1, 0.5f, 0x80FFFFFFu}, {1, 1, 0.5f, 0x80FFFFFFu}, {-1, -1, 0.5f, 0x80FFFFFFu}};
    // Sets what differs between its two draws: texture, blending and vertex layout. Matrices,
    // culling, blend factors, stage states and viewport come from the single setup above, and
    // adding them here would hide the very changes the test looks for.
    auto frame = [&] {
        dev->BeginScene();
        dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
        dev->SetTexture(0, tex);
        dev->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
        dev->SetVertexLayout(gfx::kVertexXyzRhw | gfx::kVertexTex1);
        dev->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, textured, sizeof(Tex));
        // The stage texture is taken off so that the triangles show their vertex colour. The frame
        // ends in this state, with no texture and blending on, and that is how a present finds the
        // device.
        dev->SetTexture(0, 0);
        dev->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
        dev->SetVertexLayout(gfx::kVertexXyz | gfx::kVertexDiffuse);
        dev->DrawPrimitiveUP(gfx::Primitive::TriangleList, 1, cw, sizeof(Lit));
        dev->DrawPrimitiveUP(gfx::Primitive::TriangleList, 1, ccw, sizeof(Lit));
        dev->EndScene();
    };
    auto picture = [&] {
        std::vector<uint32_t> px;
        EXPECT_EQ(dev->ReadPixels(0, 0, 160, 100, &px), gfx::Result::Ok);
        // The top byte is dropped so that the comparison is about visible colour.
        for (uint32_t& v : px) v &= 0xFFFFFFu;
        return px;
    };
    frame();
    const std::vector<uint32_t> first = picture();
    ASSERT_EQ(first.size(), 160u * 100u);
    auto at = [&](int x, int y) { return first[static_cast<size_t>(y) * 160 + static_cast<size_t>(x)]; };
    // The blended red over green, the right texel alone where the culled
    // triangle would be.
    const uint32_t topLeft = at(10, 10);
    // Half red over green gives about 255 * 0.5 = 128 in both channels, well above 0x60 = 96. Pure
    // green or pure red would fail one of the two checks.
    EXPECT_GT(topLeft >> 16 & 0xFF, 0x60u);
    EXPECT_GT(topLeft >> 8 & 0xFF, 0x60u);
    // This pixel lies inside the white counter-clockwise triangle; if culling were off, red and
    // green would rise above 0.
    EXPECT_EQ(at(150, 90), 0x0000FFu);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after a present" : "after two presents, one with nothing drawn");
        EXPECT_EQ(dev->Present(), gfx::Result::Ok);
        if (round == 1) {
            // Here a present directly follows a present, so whatever the first one changed and
            // failed to put back would carry into the second and into the frame after it.
            EXPECT_EQ(dev->Present(), gfx::Result::Ok);
        }
        frame();
        // All 16000 pixels must match exactly, which the same calls on an unchanged device give.
        EXPECT_EQ(picture(), first);
    }
    for (gfx::TextureId t : {src, tex}) dev->ReleaseTexture(t);
    // Textures, then the device, then its window, then the backend: each is let go before the
    // thing it was made from.
    dev.reset();
    plat::DestroyAppWindow(window);
    plat::ResetWindowBackend();
}

}  // namespace
