// Layer bookkeeping without drawing: draw order, rectangles, parents, frames,
// hit tests; then pages and text on a 16-bit null device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "engine/image2d/layer_font.h"
#include "engine/render/render_device.h"

namespace {

// The layer is built on a null device, without a root or a window. The tests set image fields
// directly and check the lists and rectangles the layer derives from them.
class LayerLogicTest : public ::testing::Test {
  protected:
    LayerLogicTest() : layer_(std::make_unique<Layer2D>(nullptr)) {}
    // Returns the object itself so that tests can read its fields. The optional handle is for
    // calls that name an image by number, such as SetParent, DestroyImage and HitTest.
    Image2D* New(uint32_t parent = 0, uint32_t* handle = nullptr) {
        const uint32_t h = layer_->CreateImage(parent);
        if (handle) *handle = h;
        return LookupImage2D(h);
    }
    // Gives an image a frame size and its rectangles without pages.
    static void Shape(Image2D* image, int x, int y, int w, int h) {
        image->SetPosition(x, y);
        image->width = w;
        image->height = h;
        // This must come after width and height are set, because SetSourceRect cuts the rectangle
        // to the frame size.
        image->SetSourceRect(0, 0, w, h);
    }
    // Follows the layer's linked list from its first entry, so front() is the head of the list and
    // back() its tail.
    std::vector<Image2D*> VisibleOrder() const {
        std::vector<Image2D*> out;
        for (ObjectListEntry* e = layer_->visible.first; e; e = e->next)
            out.push_back(static_cast<Image2D*>(e->object));
        return out;
    }
    std::unique_ptr<Layer2D> layer_;
};

TEST_F(LayerLogicTest, NewImageIsVisibleAndFirstUntilTheNextSort) {
    Image2D* a = New();
    Image2D* b = New();
    EXPECT_TRUE(b->flags & kImageVisible);
    // b was created after a and stands before it: a new image goes in at the head, whatever its
    // keys, until PrepareForDraw sorts.
    EXPECT_EQ(VisibleOrder().front(), b);
    // The third argument is the depth. With depth 1 against b's 0, a moves behind b in the list.
    a->SetDrawOrder(0, 0, 1);
    layer_->PrepareForDraw();
    EXPECT_EQ(VisibleOrder(), (std::vector<Image2D*>{b, a}));
}

TEST_F(LayerLogicTest, EqualKeysSwapOnEverySortAndDepthWinsOverPosition) {
    Image2D* a = New();
    Image2D* b = New();
    layer_->PrepareForDraw();
    const std::vector<Image2D*> first = VisibleOrder();
    // Nothing has changed since the last sort, so the flag is raised by hand to get another one.
    // Two images with equal keys come out reversed each time, which code relying on a stable order
    // would notice.
    layer_->orderChanged = 1;
    layer_->PrepareForDraw();
    EXPECT_EQ(VisibleOrder(), (std::vector<Image2D*>{first[1], first[0]}));

    Image2D* deep = New();
    deep->SetPosition(-500, -500);
    // deep has the smallest position and order values of the three but depth 1, while b gets 1000,
    // 1000 at depth 0. deep still sorts last, so depth is compared before the others.
    deep->SetDrawOrder(0, 0, 1);
    a->SetPosition(900, 900);
    b->SetDrawOrder(1000, 1000, 0);
    layer_->PrepareForDraw();
    EXPECT_EQ(VisibleOrder().back(), deep);
}

TEST_F(LayerLogicTest, SourceRectIsCutToTheFrameAndMovesTheScreenRect) {
    Image2D* img = New();
    Shape(img, 100, 50, 64, 32);
    // The frame is 64 wide, so an offset of 10 leaves 54 of the 100 asked for. The screen
    // rectangle shifts with the offset: left is 100 + 10 = 110, right is 110 + 54 = 164 and bottom
    // is 50 + 20 = 70.
    img->SetSourceRect(10, 0, 100, 20);
    EXPECT_EQ(img->sourceWidth, 54);
    EXPECT_EQ(img->sourceHeight, 20);
    EXPECT_EQ(img->screen.left, 110);
    EXPECT_EQ(img->screen.right, 164);
    EXPECT_EQ(img->screen.bottom, 70);
    // Offsets outside the frame never give negative sizes.
    const struct {
        int x, y, w, h, wantX, wantY, wantW, wantH;
    } cases[] = {
        {-5, -7, 100, 100, 0, 0, 64, 32}, {80, 40, 10, 10, 64, 32, 0, 0}, {10, 10, -3, -4, 10, 10, 0, 0}};
    // Negative offsets become 0 and the size is cut to the whole frame. Offsets of 80, 40 stop at
    // the frame's far corner 64, 32, which leaves size 0. Negative sizes become 0 while their
    // offset is kept.
    for (const auto& c : cases) {
        img->SetSourceRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(img->sourceX, c.wantX);
        EXPECT_EQ(img->sourceY, c.wantY);
        EXPECT_EQ(img->sourceWidth, c.wantW);
        EXPECT_EQ(img->sourceHeight, c.wantH);
        EXPECT_GE(img->source.right - img->source.left, 0);
    }
}

TEST_F(LayerLogicTest, ParentCycleIsRefusedAndTheScreenWalkEnds) {
    uint32_t ha = 0, hb = 0, hc = 0;
    Image2D* a = New(0, &ha);
    Image2D* b = New(ha, &hb);
    Image2D* c = New(hb, &hc);
    a->SetPosition(1, 2);
    b->SetPosition(10, 20);
    c->SetPosition(100, 200);
    // c hangs under b and b under a, so making c the parent of a would close a loop and a walk up
    // the parents would never end. An image as its own parent is the shortest such loop. Both
    // calls return 0 and change nothing.
    EXPECT_EQ(a->SetParent(hc), 0);
    EXPECT_EQ(a->SetParent(ha), 0);
    EXPECT_EQ(a->GetParent(), 0u);
    int x = 0, y = 0;
    c->GetScreenPosition(&x, &y);
    // The position adds up along the chain: 1 + 10 + 100 across and 2 + 20 + 200 down.
    EXPECT_EQ(x, 111);
    EXPECT_EQ(y, 222);
    // PrepareForDraw stores the same sum in the image, so screenX must agree with the walk above.
    layer_->PrepareForDraw();
    EXPECT_EQ(c->screenX, 111);
    // Destroying a parent leaves its children in place without one.
    layer_->DestroyImage(hb);
    EXPECT_EQ(c->parent, nullptr);
    c->GetScreenPosition(&x, &y);
    // With b gone c has no parent, so its own 100 is the whole sum and it jumps from 111 on the
    // screen.
    EXPECT_EQ(x, 100);
    EXPECT_EQ(LookupImage2D(hb), nullptr);
}

TEST_F(LayerLogicTest, StepFrameStopsOrLoopsAtTheEnd) {
    Image2D* img = New();
    // Four made-up entries give the image frames without loading pages. surfaceCount is a separate
    // field and has to be set to match.
    img->surfaces.assign(4, -1);
    img->surfaceCount = 4;
    img->SetFrame(3, 0, 0);
    // A step past the last frame without looping returns 0 and stays on frame 3. With looping it
    // returns 1 and goes to frame 0.
    EXPECT_EQ(img->StepFrame(1, 0), 0);
    EXPECT_EQ(img->frameSurface, 3);
    EXPECT_EQ(img->StepFrame(1, 1), 1);
    EXPECT_EQ(img->frameSurface, 0);
    // Looping does not count backwards around the end: three back from frame 0 gives 0, where a
    // wrap over four frames would give 1.
    EXPECT_EQ(img->StepFrame(-3, 1), 1);
    EXPECT_EQ(img->frameSurface, 0);
    img->SetFrame(7, -1, 9);  // out of range: ignored
    EXPECT_EQ(img->frameSurface, 0);
    // The made-up entries are taken out again before the fixture's layer goes.
    img->surfaces.clear();
    img->surfaceCount = 0;
}

TEST_F(LayerLogicTest, HitTestEdgesAreInclusiveAndArraysIncludeHiddenImages) {
    uint32_t ha = 0, hb = 0;
    Image2D* a = New(0, &ha);
    Shape(a, 10, 10, 20, 20);
    Image2D* b = New(0, &hb);
    Shape(b, 100, 100, 5, 5);
    b->SetVisible(0);
    layer_->PrepareForDraw();
    uint32_t hit = 0;
    // The image starts at 10 and is 20 wide, so its right and bottom edges are at 30. The point
    // 30, 30 still hits and 31 is the first miss, which makes the area 21 points across.
    EXPECT_EQ(layer_->HitTest(nullptr, 0, 30, 30, &hit, 1, 0), 1);
    EXPECT_EQ(hit, ha);
    EXPECT_EQ(layer_->HitTest(nullptr, 0, 31, 30, &hit, 1, 0), 0);
    // A null list searches the layer's visible images, so the hidden b is not found. The output
    // pointer may be null.
    EXPECT_EQ(layer_->HitTest(nullptr, 0, 102, 102, nullptr, 0, 0), 0);
    // The first entry is a bare number, not a handle from CreateImage. The search goes past it and
    // finds b through the second entry, although b is hidden.
    const uint32_t list[] = {0x0A00FFFFu, hb};
    EXPECT_EQ(layer_->HitTest(list, 2, 102, 102, &hit, 0, 0), 1);
    EXPECT_EQ(hit, hb);
}

TEST_F(LayerLogicTest, ZeroAndHugeScalesClipAndHitTestWithoutOverflow) {
    Image2D* img = New();
    Shape(img, -10, -10, 40, 40);
    // A size of 40 scaled by 1e30 is far beyond the range of int, and converting such a float to
    // int is undefined in C++. Scales at or near 0 do the same to code that divides by them.
    for (float scale : {0.0f, 1e-30f, 1e30f}) {
        img->SetScale(scale, scale);
        // The arguments run left, right, top, bottom, not left, top, right, bottom.
        img->ClipToRect(0, 640, 0, 480);
        uint32_t hit = 0;
        // The result is ignored on purpose: with these scales the call just has to return.
        layer_->HitTest(nullptr, 0, 0, 0, &hit, 1, 0);
        EXPECT_LE(img->screen.right, 640);
    }
}

TEST_F(LayerLogicTest, StaleHandlesDoNothing) {
    uint32_t h = 0;
    New(0, &h);
    layer_->DestroyImage(h);
    Image2DHandle img;
    // The wrapper keeps the number of the destroyed image. The calls below return 0 or null for
    // it.
    img.Set(h);
    int w = 7;
    EXPECT_EQ(img.GetSize(&w, nullptr), 0);
    // A failed call leaves its outputs alone, so w keeps the 7 it was given.
    EXPECT_EQ(w, 7);
    EXPECT_EQ(img.Load("x", 1, 4, 4, 0), 0);
    EXPECT_EQ(img.LockFrame(0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(img.Clone(), 0u);
    Layer2DHandle layer;
    layer.Set(h);  // an image handle is not a layer
    EXPECT_EQ(layer.CreateImage(0), 0u);
    EXPECT_EQ(layer.MeasureText("abc", nullptr, 14, 14), 0);
}

TEST(GlyphLayout, BaselineOffsetsTruncateLikeTheEngineAlwaysDid) {
    EXPECT_EQ(GlyphBaseline(10), 8);
    EXPECT_EQ(GlyphBaseline(20), 17);
    EXPECT_EQ(GlyphBaseline(30), 26);
}

// Every glyph advances 16 pixels whatever the cell; code 0x7F has no glyph.
class WideFont : public plat::TextFont {
  public:
    const char* FaceName() const override { return "wide"; }
    int Height() const override { return 32; }
    int CharacterSet() const override { return 0; }
    // A call without a buffer asks for the size and a call with one renders. The answer is 4
    // bytes, one row of stride 4, and this font leaves the buffer untouched.
    int RenderGlyph(uint32_t code, const plat::GlyphTransform&, plat::GlyphFormat, plat::GlyphMetrics* m,
                    uint8_t*, size_t) override {
        // A negative size tells the caller that the font has no glyph for the code.
        if (code == 0x7F) return -1;
        *m = plat::GlyphMetrics{};
        m->blackBoxWidth = m->blackBoxHeight = 1;
        m->cellIncX = 16;
        m->stride = 4;
        return 4;
    }
    void MeasureText(const char*, size_t, const plat::GlyphTransform&, int*, int*) override {}
};
class WideFonts : public plat::TextSystem {
  public:
    const char* Name() const override { return "wide"; }
    std::unique_ptr<plat::TextFont> OpenFont(const char* face, int) override {
        // The null test comes first because building a std::string from a null pointer is
        // undefined. Apart from "missing", every name opens the same font.
        if (!face || std::string(face) == "missing") return nullptr;
        return std::make_unique<WideFont>();
    }
};

TEST(GlyphLayout, MeasureCountsTheGapAfterEveryCharacterAndCapsTheAdvance) {
    WideFonts fonts;
    TextFaces faces(&fonts);
    LayerFont font(&faces);
    // No face has been set yet, so the layer font has opened one by itself.
    ASSERT_NE(font.Font(), nullptr);
    // The double-byte text is written as two literals because a hex escape would otherwise take
    // the A that follows as another digit. In the row with code 0x7F, a counts min(16, 10) + 2 =
    // 12 and the missing glyph 10 + 2 = 12, which makes 24.
    const struct {
        const char* text;
        int cell;
        int width;
    } cases[] = {
        {"abc", 14, 48},  // advance 16 capped at the cell: 3 x (14 + 2)
        {"abc", 20, 54},  // under the cell the glyph's own advance: 3 x (16 + 2)
        {"\xA4\xA4"
         "A",
         14, 32},           // one double-byte character and one single
        {"a\xA4", 14, 16},  // a lead byte last in the text ends it there
        {"a\x7F", 10, 24},  // no glyph: the cell itself
        {"", 14, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeasureText(&font, c.text, nullptr, c.cell, c.cell), c.width) << c.text;
    // A face that cannot be opened counts every character as cell + 2; a
    // layer font without a font measures 0.
    EXPECT_EQ(MeasureText(nullptr, "ab", "missing", 10, 10, &faces), 24);
    // A face that fails to open also costs the layer font the font it had. The over-long name
    // further down is refused with the old font still in place.
    EXPECT_EQ(font.SetFace("missing"), 0);
    EXPECT_EQ(MeasureText(&font, "ab", nullptr, 10, 10), 0);
    // An over-long face is refused and the font kept.
    ASSERT_EQ(font.SetFace("wide"), 1);
    const std::string longFace(200, 'A');
    EXPECT_EQ(font.SetFace(longFace.c_str()), 0);
    EXPECT_NE(font.Font(), nullptr);
    EXPECT_STREQ(font.Face(), "wide");
}

// Counts the glyphs it renders (buffer filled) and the metric queries.
class CountingFont : public WideFont {
  public:
    // Both the size query and the render count as a call, so drawing a glyph for the first time
    // costs two.
    int RenderGlyph(uint32_t code, const plat::GlyphTransform& m, plat::GlyphFormat f,
                    plat::GlyphMetrics* metrics, uint8_t* buffer, size_t size) override {
        ++calls;
        // WideFont reports 4 bytes per glyph but writes none, so the bytes are set here once the
        // buffer is known to hold them.
        if (buffer && size >= 4) std::memset(buffer, 0xFF, 4);
        return WideFont::RenderGlyph(code, m, f, metrics, buffer, size);
    }
    int calls = 0;
};

TEST(GlyphLayout, CachedGlyphsDrawTheSamePixelsAndRenderOncePerCodeAndCell) {
    std::unique_ptr<plat::TextSystem> boxes = plat::CreateNullTextSystem();
    std::unique_ptr<plat::TextFont> font = boxes->OpenFont("box", 32);
    ASSERT_NE(font, nullptr);
    // Big5, Latin, a lead byte at the end: cached and fresh glyphs blit alike.
    const char* texts[] = {"\xA4\xA4\xA4\xE5 Ag-9", "WWW", "a\xA4"};
    GlyphCache cache;
    for (const char* text : texts)
        for (int cell : {8, 14, 40}) {
            std::vector<uint32_t> fresh(96 * 48, 0), cached(96 * 48, 0);
            // The fields are the pixels, the bytes per row, the bytes per pixel, the width and the
            // height. The same target is pointed at the other buffer for the cached passes.
            GlyphTarget t{reinterpret_cast<uint8_t*>(fresh.data()), 96 * 4, 4, 96, 48};
            // Without a cache argument the line is drawn from freshly rendered glyphs, and that
            // picture is the reference for both passes below.
            DrawGlyphLine(font.get(), t, 1, 44, text, 0xFFFFFFFFu, cell, cell);
            // Pass 0 fills the cache for this text and cell, unless an earlier text has done so,
            // and pass 1 draws from what is stored. Both must match the reference.
            for (int pass = 0; pass < 2; ++pass) {
                // Without clearing, the pixels of pass 0 would hide a glyph that pass 1 failed to
                // draw.
                std::fill(cached.begin(), cached.end(), 0u);
                t.pixels = reinterpret_cast<uint8_t*>(cached.data());
                DrawGlyphLine(font.get(), t, 1, 44, text, 0xFFFFFFFFu, cell, cell, &cache);
                EXPECT_EQ(cached, fresh) << text << " cell " << cell << " pass " << pass;
            }
        }

    CountingFont counting;
    GlyphCache counted;
    std::vector<uint32_t> px(64 * 32, 0);
    const GlyphTarget t{reinterpret_cast<uint8_t*>(px.data()), 64 * 4, 4, 64, 32};
    for (int i = 0; i < 3; ++i) DrawGlyphLine(&counting, t, 0, 30, "abab\x7F", 0xFFFFFFFFu, 14, 14, &counted);
    // a, b and the missing 0x7F once each (size query and render), however often drawn.
    EXPECT_EQ(counting.calls, 2 + 2 + 1);
    // The cell width is part of the key, so 15 instead of 14 costs a size query and a render: 5 +
    // 2 = 7.
    DrawGlyphLine(&counting, t, 0, 30, "a", 0xFFFFFFFFu, 15, 14, &counted);
    EXPECT_EQ(counting.calls, 7) << "another cell size is another glyph";
    // The entries are a, b and 0x7F at 14 by 14, and a at 15 by 14. The code without a glyph takes
    // an entry too, which is why it was asked for just once.
    EXPECT_EQ(counted.Size(), 4u);
    counted.Clear();
    DrawGlyphLine(&counting, t, 0, 30, "a", 0xFFFFFFFFu, 14, 14, &counted);
    // Clear drops the entries, so a costs two calls again: 7 + 2 = 9.
    EXPECT_EQ(counting.calls, 9);
}

TEST(GlyphLayout, ALayerFontForgetsItsGlyphsWhenTheFaceChanges) {
    WideFonts fonts;
    TextFaces faces(&fonts);
    LayerFont font(&faces);
    // Find renders and stores a glyph that it does not have yet, so this lookup leaves one entry.
    ASSERT_NE(font.Glyphs()->Find(font.Font(), 'a', 14, 14), nullptr);
    EXPECT_EQ(font.Glyphs()->Size(), 1u);
    ASSERT_EQ(font.SetFace("other"), 1);
    // Entries are keyed by code and cell, not by face. If they outlived SetFace, text would be
    // drawn with the old face's glyphs.
    EXPECT_EQ(font.Glyphs()->Size(), 0u);
    font.Release();
    // After Release the lookup that worked at the start gives null, so callers have to test the
    // result.
    EXPECT_EQ(font.Glyphs()->Find(font.Font(), 'a', 14, 14), nullptr);
}

// Pages and text on a 16-bit display whose adapter takes A1R5G5B5.
class SixteenBitPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        plat::gfx::NullSystemConfig config;
        config.desktop.format = plat::gfx::Format::R5G6B5;
        system_ = plat::gfx::MakeNullSystem(config);
        // The override must be in place before CreateEngineRoot, so that the root's device comes
        // from this 16-bit system.
        plat::gfx::SetSystemOverride(system_.get());
        boxes_ = plat::CreateNullTextSystem();
        root_ = CreateEngineRoot(nullptr, 0, 0, 640, 480, 16, 0, 1, 1, hooks);
        ASSERT_NE(root_, 0u);
        // The box fonts are set before any text is drawn. The root gets a plain pointer, and the
        // fixture keeps ownership.
        RootTextFaces(LookupEngineRoot(root_))->UseSystem(boxes_.get());
        layer_.Set(LookupEngineRoot(root_)->GetMainLayer());
    }
    void TearDown() override {
        // The root goes first, while the fixture still owns its display system and fonts. The
        // override is cleared next, as it would otherwise point at a system that is freed with the
        // fixture. root_ is 0 if SetUp failed before creating it.
        if (root_) DestroyEngineRoot(root_);
        plat::gfx::SetSystemOverride(nullptr);
    }
    // Locks frame 0 for every pixel read, so no other lock on it should be held. A failed lock
    // gives 0, the same value as a transparent black pixel.
    uint16_t PixelAt(Image2DHandle& img, int x, int y) {
        int w = 0, h = 0, pitch = 0, format = 0;
        auto* px = static_cast<uint8_t*>(img.LockFrame(0, &w, &h, &pitch, &format));
        uint16_t v = 0;
        // pitch counts bytes and may exceed the width times 2, so rows are stepped by pitch and
        // columns by 2 bytes. memcpy reads the value without relying on alignment.
        if (px) std::memcpy(&v, px + y * pitch + x * 2, 2);
        img.UnlockFrame(0);
        return v;
    }
    std::unique_ptr<plat::gfx::System> system_;
    std::unique_ptr<plat::TextSystem> boxes_;
    uint32_t root_ = 0;
    Layer2DHandle layer_;
};

TEST_F(SixteenBitPageTest, FillWritesA1R5G5B5AndWhiteTextWritesFFFF) {
    Image2DHandle img;
    img.Set(layer_.CreateImage(0));
    ASSERT_EQ(img.Load("", 1, 64, 32, 0), 1);
    // The display is R5G6B5, which has no alpha, yet the page format has an alpha bit.
    EXPECT_EQ(ImageFormat(ImagePagesOf(LookupImage2D(img.Get()))), plat::gfx::Format::A1R5G5B5);
    img.FillFrame(0, 255, 0, 0);
    // Alpha is the top bit, 0x8000, and full red is 31 shifted left by 10, 0x7C00. Together they
    // give 0xFC00.
    EXPECT_EQ(PixelAt(img, 0, 0), 0xFC00);
    EXPECT_EQ(PixelAt(img, 63, 31), 0xFC00);
    img.DrawText(0, 2, 20, "I", 255, 255, 255, nullptr, 14, 14);
    // The search looks for any full white pixel and does not depend on the exact shape of the
    // glyph.
    bool white = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 20; ++x) white = white || PixelAt(img, x, y) == 0xFFFF;
    EXPECT_TRUE(white);
    // A red key turns the red pixels into transparent black; the text stays.
    img.SetColorKey(255, 0, 0, 1);
    EXPECT_EQ(PixelAt(img, 63, 31), 0);
}

TEST_F(SixteenBitPageTest, CloneCopiesPixelsIntoItsOwnPages) {
    Image2DHandle img;
    img.Set(layer_.CreateImage(0));
    ASSERT_EQ(img.Load("", 2, 8, 8, 0), 1);
    img.FillFrame(1, 0, 255, 0);
    // The current frame and the hidden state are set before Clone, so the checks below show that
    // the copy takes them over.
    img.SetFrame(1, 0, 0);
    img.SetVisible(0);
    Image2DHandle copy;
    copy.Set(img.Clone());
    Image2D* c = LookupImage2D(copy.Get());
    Image2D* o = LookupImage2D(img.Get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->surfaceCount, 2);
    // Different page numbers mean that the copy has a page of its own and does not share the
    // original's.
    EXPECT_NE(c->surfaces[1], o->surfaces[1]);
    EXPECT_EQ(c->frameSurface, 1);
    EXPECT_FALSE(c->flags & kImageVisible);
    // The copy must also be entered in its layer's image list, not just exist as an object.
    EXPECT_NE(FindImageEntry(c->layer, c, nullptr), nullptr);
    int w = 0, h = 0, pitch = 0;
    auto* px = static_cast<uint8_t*>(copy.LockFrame(1, &w, &h, &pitch, nullptr));
    ASSERT_NE(px, nullptr);
    uint16_t v = 0;
    // The pixel is copied out before the unlock, since the pointer belongs to the lock.
    std::memcpy(&v, px, 2);
    copy.UnlockFrame(1);
    // The alpha bit 0x8000 plus full green, 31 shifted left by 5, 0x3E0.
    EXPECT_EQ(v, 0x83E0);
}

// Each device keeps its own pages, numbered from 0, in the format of its own
// colour depth, whichever device chose first; a root that goes takes its
// pages and leaves the other's.
TEST_F(SixteenBitPageTest, TwoRootsKeepTheirOwnPagesAndFormats) {
    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    // The second root's display runs at 32 bits.
    std::unique_ptr<plat::gfx::System> deepSystem = plat::gfx::MakeNullSystem(plat::gfx::NullSystemConfig{});
    // The override is switched for this one call and put back before the ASSERT, so a failure
    // there leaves the fixture's own system in place.
    plat::gfx::SetSystemOverride(deepSystem.get());
    const uint32_t deepRoot = CreateEngineRoot(nullptr, 0, 0, 320, 240, 32, 0, 1, 1, hooks);
    plat::gfx::SetSystemOverride(system_.get());
    ASSERT_NE(deepRoot, 0u);
    Layer2DHandle deepLayer;
    deepLayer.Set(LookupEngineRoot(deepRoot)->GetMainLayer());
    Image2DHandle narrow, deep;
    narrow.Set(layer_.CreateImage(0));
    deep.Set(deepLayer.CreateImage(0));
    ASSERT_EQ(narrow.Load("", 1, 8, 8, 0), 1);
    ASSERT_EQ(deep.Load("", 1, 8, 8, 0), 1);
    const Image2D* n = LookupImage2D(narrow.Get());
    const Image2D* d = LookupImage2D(deep.Get());
    ASSERT_NE(ImagePagesOf(n), ImagePagesOf(d));
    // Both images use page 0, so a page number means nothing without the page set of its own
    // device.
    EXPECT_EQ(n->surfaces[0], 0);
    EXPECT_EQ(d->surfaces[0], 0);
    EXPECT_EQ(ImageFormat(ImagePagesOf(n)), plat::gfx::Format::A1R5G5B5);
    EXPECT_EQ(ImageFormat(ImagePagesOf(d)), plat::gfx::Format::A8R8G8B8);
    deep.FillFrame(0, 0, 0, 255);
    narrow.FillFrame(0, 255, 0, 0);
    // Both fills go to page 0. Looked up in the wrong device's set, one would overwrite the other
    // or write pixels of the wrong size.
    EXPECT_EQ(PixelAt(narrow, 0, 0), 0xFC00) << "the other device's fill wrote into its own page";
    DestroyEngineRoot(deepRoot);
    // Destroying the other root must not release this page, although it had a page with the same
    // number.
    EXPECT_EQ(PageUseCount(ImagePagesOf(n), n->surfaces[0]), 1);
    EXPECT_EQ(PixelAt(narrow, 7, 7), 0xFC00);
}

// Box fonts, counting how often each face is opened; "missing" has none.
class CountingFaces : public plat::TextSystem {
  public:
    const char* Name() const override { return "counting"; }
    std::unique_ptr<plat::TextFont> OpenFont(const char* face, int height) override {
        // Counted before the test for "missing", so failed opens show up as well. The name becomes
        // a std::string key and must not be null.
        ++opens[face];
        if (std::string(face) == "missing") return nullptr;
        return boxes_->OpenFont(face, height);
    }
    std::map<std::string, int> opens;

  private:
    std::unique_ptr<plat::TextSystem> boxes_ = plat::CreateNullTextSystem();
};

TEST_F(SixteenBitPageTest, TheRootOpensEachFaceOnceAndItsTextDrawsTheSameEveryTime) {
    CountingFaces fonts;
    RootTextFaces(LookupEngineRoot(root_))->UseSystem(&fonts);
    std::vector<std::vector<uint16_t>> drawn;
    // Each round uses a new image, so whatever is reused between rounds comes from the root and
    // the layer.
    for (int i = 0; i < 3; ++i) {
        Image2DHandle img;
        img.Set(layer_.CreateImage(0));
        // A null name gives a blank image, as the empty name does in the tests above.
        ASSERT_EQ(img.Load(nullptr, 1, 96, 24, 0), 1);
        img.FillFrame(0, 0, 0, 0);
        // A named face, one that cannot be opened, and the layer's own.
        img.DrawText(0, 2, 20, "\xA4\xA4 Ab", 255, 255, 255, "named", 14, 14);
        img.DrawText(0, 2, 20, "xyz", 0, 255, 0, "missing", 14, 14);
        img.DrawText(0, 50, 20, "Cd", 255, 0, 0, nullptr, 14, 14);
        // Two characters at 10 + 2 each. This asks for the face that cannot be opened a second
        // time in the round.
        EXPECT_EQ(layer_.MeasureText("ab", "missing", 10, 10), 24);
        std::vector<uint16_t> px;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 96; ++x) px.push_back(PixelAt(img, x, y));
        drawn.push_back(px);
    }
    // "missing" is used six times in the three rounds but opened once, so a failed open has to be
    // remembered like a successful one.
    const std::map<std::string, int> once{{"named", 1}, {"missing", 1}, {kDefaultFace, 1}};
    EXPECT_EQ(fonts.opens, once);
    EXPECT_NE(std::count(drawn[0].begin(), drawn[0].end(), 0), 96 * 24) << "no text was drawn";
    // The first round opens the faces and the later ones reuse them. The pixels must not show the
    // difference.
    EXPECT_EQ(drawn[1], drawn[0]);
    EXPECT_EQ(drawn[2], drawn[0]);
}

}  // namespace
