// Layers drawn for real on the OpenGL backend: tiles, colour keys, frames,
// opacity, hit tests over keyed pixels, text and drawing into images. The
// checks read single pixels and rectangles back, never whole images.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/files/pack_writer.h"
#include "engine/image2d/layer_font.h"
#include "engine/render/device_resources.h"
#include "tests/engine/image2d/layer_fixture.h"

namespace image2d_test {
namespace {

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

constexpr uint32_t Argb(Rgb c) {
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

TEST_F(GlLayerTest, WideImageTilesInto256And44PixelPagesDrawnSideBySide) {
    // Red up to column 255, blue from 256: the seam is the tile seam.
    RgbaImage wide(300, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) wide.Set(x, y, x < 256 ? 255 : 0, 0, x < 256 ? 0 : 255);
    WriteBmp("wide.bmp", wide);
    Image2DHandle img = NewImage();
    ASSERT_EQ(img.Load("wide.bmp", 1, 300, 100, 0), 1);
    img.SetPosition(10, 20);
    DrawFrame();

    Image2D* image = LookupImage2D(img.Get());
    const std::vector<ImageTile>* tiles = PageTiles(ImagePagesOf(image), image->surfaces[0]);
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->size(), 2u);
    EXPECT_EQ((*tiles)[0].column, 0);
    EXPECT_EQ((*tiles)[0].textureRect[2], 256);
    EXPECT_EQ((*tiles)[0].textureRect[3], 100);
    EXPECT_EQ((*tiles)[1].column, 1);
    EXPECT_EQ((*tiles)[1].textureRect[2], 44);
    EXPECT_EQ((*tiles)[1].regionRect[0], 256);

    EXPECT_EQ(Pixel(10, 20), Argb(kRed));
    EXPECT_EQ(Pixel(10 + 255, 60), Argb(kRed));
    EXPECT_EQ(Pixel(10 + 256, 60), Argb(kBlue));
    EXPECT_EQ(Pixel(10 + 299, 119), Argb(kBlue));
    EXPECT_EQ(Pixel(10 + 300, 60), 0u);
    EXPECT_EQ(Pixel(10, 120), 0u);

    // Scaled by 2, the second tile starts 512 pixels right of the image.
    img.SetScale(2.0f, 2.0f);
    img.SetPosition(0, 0);
    DrawFrame();
    EXPECT_EQ(Pixel(505, 100), Argb(kRed));
    EXPECT_EQ(Pixel(518, 100), Argb(kBlue));
}

// A picture at its own size on whole pixels shows every texel as it is
// (sampled at the texel centres: columns neither shifted nor blended); scaled,
// it is filtered, so a pixel between a red and a blue column mixes the two.
TEST_F(GlLayerTest, OwnSizePicturesShowTheirTexelsExactlyAndScaledOnesAreFiltered) {
    RgbaImage stripes(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) stripes.Set(x, y, x % 2 == 0 ? 255 : 0, 0, x % 2 == 0 ? 0 : 255);
    WriteBmp("stripes.bmp", stripes);
    Image2DHandle img = NewImage();
    ASSERT_EQ(img.Load("stripes.bmp", 1, 64, 8, 0), 1);
    img.SetPosition(11, 7);
    DrawFrame();
    for (int x = 0; x < 64; ++x) EXPECT_EQ(Pixel(11 + x, 10), Argb(x % 2 == 0 ? kRed : kBlue)) << x;

    img.SetScale(1.5f, 1.5f);
    DrawFrame();
    bool mixed = false;
    for (int x = 0; x < 90 && !mixed; ++x) {
        const uint32_t p = Pixel(11 + x, 10);
        mixed = (p >> 16 & 0xFF) > 32 && (p & 0xFF) > 32;
    }
    EXPECT_TRUE(mixed) << "a scaled picture is filtered";
}

struct KeyCase {
    const char* name;
    Rgb key;
};

class KeyedImageTest : public GlLayerTest, public ::testing::WithParamInterface<KeyCase> {};

// The upper image is the key colour except for an opaque square; below it a
// green image. Drawn, the key shows the green; hit-tested with the alpha
// test, a keyed pixel passes through to the green image and the square stops
// the test, for every key colour the game uses.
TEST_P(KeyedImageTest, KeyShowsTheImageBelowAndHitTestsPassThroughIt) {
    const Rgb key = GetParam().key;
    const Rgb square = key.r == 255 && key.g == 0 && key.b == 0 ? kWhite : kRed;
    Image2DHandle lower = FilledImage(100, 100, kGreen, 50, 50);
    lower.SetDrawOrder(0, 0, 0);
    Image2DHandle upper = FilledImage(100, 100, key, 50, 50);
    int w = 0, h = 0, pitch = 0, format = 0;
    auto* px = static_cast<uint8_t*>(upper.LockFrame(0, &w, &h, &pitch, &format));
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(static_cast<plat::gfx::Format>(format), plat::gfx::Format::A8R8G8B8);
    for (int y = 40; y < 60; ++y)
        for (int x = 40; x < 60; ++x) {
            const uint32_t v = 0xFF000000u | Argb(square);
            std::memcpy(px + y * pitch + x * 4, &v, 4);
        }
    upper.UnlockFrame(0);
    upper.SetColorKey(key.r, key.g, key.b, 1);
    upper.SetDrawOrder(0, 0, 1);
    DrawFrame();

    EXPECT_EQ(Pixel(55, 55), Argb(kGreen));
    EXPECT_EQ(Pixel(100, 100), Argb(square));

    uint32_t hit = 0;
    ASSERT_EQ(layer_.HitTest(nullptr, 0, 55, 55, &hit, 1, 0), 1);
    EXPECT_EQ(hit, lower.Get());
    ASSERT_EQ(layer_.HitTest(nullptr, 0, 100, 100, &hit, 1, 0), 1);
    EXPECT_EQ(hit, upper.Get());
    // Without the alpha test the upper image wins everywhere.
    ASSERT_EQ(layer_.HitTest(nullptr, 0, 55, 55, &hit, 0, 0), 1);
    EXPECT_EQ(hit, upper.Get());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyedImageTest,
                         ::testing::Values(KeyCase{"Blue", kBlue}, KeyCase{"White", kWhite},
                                           KeyCase{"Black", kBlack}, KeyCase{"Red", kRed}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(GlLayerTest, SmallImagesShareAnAtlasWithoutBleedingIntoEachOther) {
    // Side by side in one atlas texture, scaled up so filtering reaches the
    // cell edges: every edge keeps its own colour.
    Image2DHandle a = FilledImage(20, 20, kRed, 100, 100);
    Image2DHandle b = FilledImage(20, 20, kBlue, 200, 100);
    a.SetScale(4.0f, 4.0f);
    b.SetScale(4.0f, 4.0f);
    DrawFrame();
    EXPECT_EQ(AtlasCount(DeviceImagePages(device_)), 1);
    const ImageTile& ta = (*PageTiles(DeviceImagePages(device_), LookupImage2D(a.Get())->surfaces[0]))[0];
    const ImageTile& tb = (*PageTiles(DeviceImagePages(device_), LookupImage2D(b.Get())->surfaces[0]))[0];
    EXPECT_EQ(ta.texture, tb.texture);
    EXPECT_GE(ta.atlasX, 0);
    for (int d : {0, 40, 79}) {
        EXPECT_EQ(Pixel(100 + d, 100), Argb(kRed)) << d;
        EXPECT_EQ(Pixel(100 + 79, 100 + d), Argb(kRed)) << d;
        EXPECT_EQ(Pixel(200 + d, 179), Argb(kBlue)) << d;
        EXPECT_EQ(Pixel(200, 100 + d), Argb(kBlue)) << d;
    }
    layer_.DestroyImage(a.Get());
    layer_.DestroyImage(b.Get());
    EXPECT_EQ(AtlasCount(DeviceImagePages(device_)), 0);
}

// Tiles are copied and uploaded again only when their texels change; a
// changed atlas cell shows at once and its neighbour keeps its colour.
TEST_F(GlLayerTest, ChangedTilesShowAndUnchangedOnesAreNotUploadedAgain) {
    Image2DHandle small = FilledImage(20, 20, kRed, 10, 10);
    FilledImage(20, 20, kGreen, 40, 10);  // shares the atlas
    Image2DHandle large = FilledImage(100, 30, kRed, 10, 50);
    DrawFrame();
    DrawFrame();
    const uint64_t settled = device_->device->Stats().textureUploads;
    for (Image2DHandle* img : {&small, &large}) img->FillFrame(0, 255, 0, 0);  // the same texels again
    DrawFrame();
    EXPECT_EQ(device_->device->Stats().textureUploads, settled);

    for (Image2DHandle* img : {&small, &large}) img->FillFrame(0, 0, 0, 255);
    DrawFrame();
    // The large picture is one colour again, drawn without its tile's texture.
    EXPECT_EQ(device_->device->Stats().textureUploads, settled + 1) << "one atlas rectangle";
    EXPECT_EQ(Pixel(15, 15), Argb(kBlue));
    EXPECT_EQ(Pixel(29, 29), Argb(kBlue));
    EXPECT_EQ(Pixel(45, 15), Argb(kGreen));
    EXPECT_EQ(Pixel(60, 60), Argb(kBlue));
    // Text drawn into an atlas cell after the first draw shows too.
    small.DrawText(0, 0, 18, "\xA4\xA4", 255, 255, 255, nullptr, 16, 16);
    DrawFrame();
    bool white = false;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) white = white || Pixel(x, y) == Argb(kWhite);
    EXPECT_TRUE(white);
    EXPECT_EQ(Pixel(45, 15), Argb(kGreen));
}

// However many small images a frame builds, each atlas goes to the device
// once, and the images all show.
TEST_F(GlLayerTest, AFrameOfNewSmallImagesUploadsEachAtlasOnce) {
    for (int i = 0; i < 100; ++i) FilledImage(16, 16, i % 2 ? kRed : kBlue, i % 30 * 20, i / 30 * 20);
    const uint64_t before = device_->device->Stats().textureUploads;
    DrawFrame();
    EXPECT_EQ(AtlasCount(DeviceImagePages(device_)), 2);
    EXPECT_EQ(device_->device->Stats().textureUploads - before, 2u);
    EXPECT_EQ(Pixel(8, 8), Argb(kBlue));
    EXPECT_EQ(Pixel(28, 8), Argb(kRed));
    EXPECT_EQ(Pixel(9 * 20 + 8, 3 * 20 + 8), Argb(kRed));  // the 100th image, in the second atlas
}

TEST_F(GlLayerTest, FourFrameAnimationAdvancesThroughItsFiles) {
    const Rgb colours[4] = {kRed, kGreen, kBlue, kWhite};
    for (int i = 0; i < 4; ++i) WriteBmp("anim0" + std::to_string(i) + ".bmp", Solid(32, 32, colours[i]));
    Image2DHandle img = NewImage();
    ASSERT_EQ(img.Load("anim.bmp", 4, 32, 32, 0), 1);
    img.SetPosition(100, 100);
    for (int i = 0; i < 4; ++i) {
        DrawFrame();
        EXPECT_EQ(Pixel(116, 116), Argb(colours[i])) << "frame " << i;
        EXPECT_EQ(img.StepFrame(1, 0), i < 3 ? 1 : 0);
    }
    int surface = -1;
    img.GetFrame(&surface, nullptr, nullptr);
    EXPECT_EQ(surface, 3);
    EXPECT_EQ(img.StepFrame(1, 1), 1);
    img.GetFrame(&surface, nullptr, nullptr);
    EXPECT_EQ(surface, 0);
    DrawFrame();
    EXPECT_EQ(Pixel(116, 116), Argb(kRed));
}

TEST_F(GlLayerTest, OneMissingFrameGivesBlackFramesOfTheRequestedSize) {
    WriteBmp("set00.bmp", Solid(16, 16, kRed));
    WriteBmp("set02.bmp", Solid(16, 16, kRed));
    Image2DHandle img = NewImage();
    EXPECT_EQ(img.Load("set.bmp", 3, 16, 16, 0), -1);
    Image2D* image = LookupImage2D(img.Get());
    EXPECT_EQ(image->surfaceCount, 3);
    img.SetPosition(5, 5);
    DrawFrame(1, 1, 1);
    EXPECT_EQ(Pixel(10, 10), 0u);
    // A file smaller than one frame leaves no surfaces at all.
    EXPECT_EQ(img.Load("set00.bmp", 1, 32, 32, 0), 0);
    EXPECT_EQ(image->surfaceCount, 0);
}

int PagesInUse(const ImagePages* pages) {
    int used = 0;
    for (int slot = 0; slot < ImagePageCapacity(pages); ++slot) used += GetPage(pages, slot) ? 1 : 0;
    return used;
}

// A picture loaded for its first draw keeps no page until then, yet its size,
// frame grid, frame and colour key are those of a plain load, and its first
// frame on screen shows it.
TEST_F(GlLayerTest, PictureLoadedForTheFirstDrawDecodesThenWithItsFrameAndKey) {
    // Cells of 16 × 16: red, blue on the top row; green, white below.
    RgbaImage grid(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Rgb c = y < 16 ? (x < 16 ? kRed : kBlue) : (x < 16 ? kGreen : kWhite);
            grid.Set(x, y, c.r, c.g, c.b);
        }
    WriteBmp("grid.bmp", grid);
    const int pages = PagesInUse(DeviceImagePages(device_));
    Image2DHandle img = NewImage();
    ASSERT_EQ(img.Load("grid.bmp", 1, 16, 16, 0, true), 1);
    Image2D* image = LookupImage2D(img.Get());
    EXPECT_EQ(image->surfaceCount, 1);
    EXPECT_EQ(image->columns, 2);
    EXPECT_EQ(image->rows, 2);
    img.SetFrame(0, 1, 0);
    img.SetColorKey(0, 0, 255, 1);
    img.SetPosition(40, 40);
    EXPECT_EQ(PagesInUse(DeviceImagePages(device_)), pages);

    Image2DHandle other = FilledImage(16, 16, kGreen, 40, 40);
    other.SetDrawOrder(0, 0, 0);
    img.SetDrawOrder(0, 0, 1);
    DrawFrame();
    EXPECT_EQ(PagesInUse(DeviceImagePages(device_)), pages + 2);
    EXPECT_EQ(Pixel(48, 48), Argb(kGreen)) << "the blue cell is keyed out";
    img.SetFrame(0, 1, 1);
    DrawFrame();
    EXPECT_EQ(Pixel(48, 48), Argb(kWhite));

    // Cells resized before the first draw: the grid follows the file's size.
    Image2DHandle resized = NewImage();
    ASSERT_EQ(resized.Load("grid.bmp", 1, 16, 16, 0, true), 1);
    LookupImage2D(resized.Get())->SetSize(8, 32);
    EXPECT_EQ(LookupImage2D(resized.Get())->columns, 4);
    EXPECT_EQ(LookupImage2D(resized.Get())->rows, 1);
    // Pixels asked for before any draw are the file's.
    int w = 0, h = 0, pitch = 0, format = 0;
    auto* px = static_cast<uint8_t*>(resized.LockFrame(0, &w, &h, &pitch, &format));
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 32);
    uint32_t first = 0;
    std::memcpy(&first, px, 4);
    resized.UnlockFrame(0);
    EXPECT_EQ(first & 0xFFFFFFu, Argb(kRed));

    // Blank frames and their fills (the last one counts) wait for it too.
    Image2DHandle blank = NewImage();
    ASSERT_EQ(blank.Load("", 2, 8, 8, 0, true), 1);
    blank.FillFrame(1, 0, 0, 255);
    blank.FillFrame(1, 255, 255, 255);
    blank.SetFrame(1, 0, 0);
    blank.SetPosition(100, 100);
    const int beforeBlank = PagesInUse(DeviceImagePages(device_));
    DrawFrame();
    EXPECT_EQ(PagesInUse(DeviceImagePages(device_)), beforeBlank + 2);
    EXPECT_EQ(Pixel(104, 104), Argb(kWhite));
}

// Where a plain load would blank or refuse the picture, a load for the first
// draw does the same at once.
TEST_F(GlLayerTest, PictureForTheFirstDrawMissingOrTooSmallLoadsAsAPlainOne) {
    WriteBmp("part00.bmp", Solid(16, 16, kRed));
    Image2DHandle img = NewImage();
    EXPECT_EQ(img.Load("part.bmp", 2, 16, 16, 0, true), -1);
    Image2D* image = LookupImage2D(img.Get());
    EXPECT_EQ(image->surfaceCount, 2);
    EXPECT_NE(GetPage(ImagePagesOf(image), image->surfaces[1]), nullptr) << "blank frames made at once";
    EXPECT_EQ(img.Load("part00.bmp", 1, 32, 32, 0, true), 0);
    EXPECT_EQ(image->surfaceCount, 0);
}

TEST_F(GlLayerTest, RawImageInAPackLoadsFromMemory) {
    RgbaImage raw = Solid(8, 8, kGreen);
    std::vector<PackSource> entries{{"panel.lbi", EncodeRawImage24(raw)},
                                    {"pic.bmp", EncodeBmp24(Solid(8, 8, kBlue))}};
    std::string error;
    const std::string pack = (dir_ / "img.dfo").string();
    ASSERT_TRUE(WritePack(pack, entries, false, &error)) << error;
    ASSERT_EQ(root_->OpenPack(pack.c_str(), 3), 1);
    Image2DHandle a = NewImage(), b = NewImage();
    EXPECT_EQ(a.Load("panel", 1, 8, 8, 0), 1);
    EXPECT_EQ(b.Load("pic", 1, 8, 8, 0), 1);
    a.SetPosition(0, 0);
    b.SetPosition(20, 0);
    DrawFrame();
    EXPECT_EQ(Pixel(4, 4), Argb(kGreen));
    EXPECT_EQ(Pixel(24, 4), Argb(kBlue));
}

TEST_F(GlLayerTest, OpacityHalvesTheColourOverBlack) {
    Image2DHandle img = FilledImage(40, 40, kWhite, 0, 0);
    img.SetOpacity(0.5f);
    DrawFrame();
    const uint32_t p = Pixel(20, 20);
    for (int shift : {0, 8, 16}) {
        const int c = static_cast<int>(p >> shift & 0xFF);
        EXPECT_NEAR(c, 127, 2) << std::hex << p;
    }
    // Faded past zero draws nothing rather than wrapping around.
    img.SetOpacity(-0.3f);
    DrawFrame();
    EXPECT_EQ(Pixel(20, 20), 0u);
}

TEST_F(GlLayerTest, ImagesOutsideTheViewAreClippedAndEdgesShow) {
    Image2DHandle img = FilledImage(100, 100, kRed, kWidth - 50, kHeight - 30);
    DrawFrame();
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), Argb(kRed));
    EXPECT_EQ(Pixel(kWidth - 51, kHeight - 1), 0u);
    Image2D* image = LookupImage2D(img.Get());
    EXPECT_EQ(image->screen.right, kWidth);
    EXPECT_EQ(image->screen.bottom, kHeight);
    EXPECT_EQ(image->source.right - image->source.left, 50);
    // Moved back inside, it is whole again.
    img.SetPosition(0, 0);
    DrawFrame();
    EXPECT_EQ(Pixel(99, 99), Argb(kRed));
    EXPECT_EQ(image->source.right, 100);
}

// Ink columns of a rectangle of the back buffer.
std::vector<bool> InkColumns(RenderDevice* d, int x, int y, int w, int h) {
    std::vector<uint32_t> px;
    d->device->ReadPixels(x, y, w, h, &px);
    std::vector<bool> ink(static_cast<size_t>(w), false);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (px[static_cast<size_t>(r * w + c)] & 0xFFFFFF) ink[static_cast<size_t>(c)] = true;
    return ink;
}

TEST_F(GlLayerTest, Big5TextDrawsEachGlyphInItsCellAtTheMeasuredAdvance) {
    // "中文" then "AB": two Big5 characters and two ASCII ones.
    const char text[] =
        "\xA4\xA4\xA4\xE5"
        "AB";
    const int cell = 20;
    Image2DHandle img = FilledImage(200, 40, kBlack, 0, 0);
    img.DrawText(0, 0, 30, text, 255, 255, 255, nullptr, cell, cell);
    DrawFrame();

    // Each character's cell is its advance plus 2; the advances come from
    // the same metrics the measure uses.
    LayerFont* font = LookupLayer2D(layer_.Get())->font.get();
    ASSERT_NE(font->Font(), nullptr);
    const int total = layer_.MeasureText(text, nullptr, cell, cell);
    std::vector<int> starts;
    int x = 0;
    const char* cursor = text;
    while (uint32_t code = plat::NextTextChar(&cursor)) {
        GlyphBitmap g;
        ASSERT_TRUE(RenderGlyph(font->Font(), code, cell, cell, &g));
        starts.push_back(x);
        x += std::min(g.metrics.cellIncX, cell) + 2;
    }
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(x, total);
    EXPECT_GT(starts[1] - starts[0], starts[3] - starts[2]) << "a Chinese glyph is wider than a Latin one";
    const std::vector<bool> ink = InkColumns(device_, 0, 0, 200, 40);
    for (size_t i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts[i + 1] : total;
        bool any = false;
        for (int c = starts[i]; c < end; ++c) any = any || ink[static_cast<size_t>(c)];
        EXPECT_TRUE(any) << "character " << i << " shows no ink";
    }
    for (int c = total; c < 200; ++c)
        EXPECT_FALSE(ink[static_cast<size_t>(c)]) << "ink past the text at " << c;
}

TEST_F(GlLayerTest, TextIsCutAtTheFrameEvenWhenThePageIsWider) {
    // Two 40-pixel frames side by side on one 80-pixel page.
    WriteBmp("strip.bmp", Solid(80, 30, kBlack));
    Image2DHandle img = NewImage();
    ASSERT_EQ(img.Load("strip.bmp", 1, 40, 30, 0), 1);
    img.DrawText(0, 0, 25, "WWWWWWWWWW", 255, 255, 255, "Arial", 16, 16);
    int w = 0, h = 0, pitch = 0, format = 0;
    auto* px = static_cast<uint8_t*>(img.LockFrame(0, &w, &h, &pitch, &format));
    ASSERT_NE(px, nullptr);
    bool inside = false, outside = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            uint32_t v;
            std::memcpy(&v, px + y * pitch + x * 4, 4);
            if (v & 0xFFFFFF) (x < 40 ? inside : outside) = true;
        }
    img.UnlockFrame(0);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);
}

TEST_F(GlLayerTest, GlyphCellsLargerThan32PixelsDrawWhole) {
    Image2DHandle img = FilledImage(200, 120, kBlack, 0, 0);
    img.DrawText(0, 0, 100, "\xA4\xA4", 255, 255, 255, nullptr, 96, 96);
    DrawFrame();
    const std::vector<bool> ink = InkColumns(device_, 0, 0, 200, 120);
    int last = -1;
    for (int c = 0; c < 200; ++c)
        if (ink[static_cast<size_t>(c)]) last = c;
    EXPECT_GT(last, 40) << "the glyph is cut at 32 pixels";
}

TEST_F(GlLayerTest, DrawIntoStampsTheImageAtItsPositionInTheTarget) {
    Image2DHandle map = FilledImage(64, 64, kBlue, 200, 200);
    Image2DHandle dot = FilledImage(4, 4, kWhite, 10, 20);
    dot.DrawInto(map.Get());
    DrawFrame();
    EXPECT_EQ(Pixel(200 + 11, 200 + 21), Argb(kWhite));
    EXPECT_EQ(Pixel(200 + 9, 200 + 21), Argb(kBlue));
    // The stamp is no longer drawn on screen by itself.
    EXPECT_EQ(Pixel(11, 21), 0u);
    // Destroying the target leaves the stamp without a dangling target.
    layer_.DestroyImage(map.Get());
    EXPECT_EQ(LookupImage2D(dot.Get())->drawTarget, nullptr);
}

// The black screen that fades out over a new region: a blank 1024 x 768
// picture scaled to the screen at a falling opacity. A picture of one colour
// draws without its texture; the frame must be the one its texels give: each
// channel of the scene under black at alpha a is C * (255 - a) / 255, and the
// same as under a black picture that is not all one colour.
TEST_F(GlLayerTest, BlackFadeOverTheSceneDarkensEachChannelByItsOpacity) {
    RgbaImage scene(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            scene.Set(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(255 - (x + y) % 256),
                      static_cast<uint8_t>(y % 200 + 40));
    WriteBmp("scene.bmp", scene);
    // Black but for its last pixel, so its tiles are drawn textured.
    RgbaImage speck = Solid(1024, 768, kBlack);
    speck.Set(1023, 767, 255, 255, 255);
    WriteBmp("speck.bmp", speck);

    Image2DHandle back = NewImage();
    ASSERT_EQ(back.Load("scene.bmp", 1, kWidth, kHeight, 0), 1);
    back.SetDrawOrder(0, 0, 0);
    auto fadeLayer = [&](const char* file) {
        Image2DHandle img = NewImage();
        EXPECT_GE(img.Load(file, 1, 1024, 768, 0), 0);
        img.SetDrawOrder(100, 100, 10);
        img.SetScale(kWidth / 1024.0f, kHeight / 768.0f);
        return img;
    };
    Image2DHandle black = fadeLayer(nullptr);
    Image2DHandle textured = fadeLayer("speck.bmp");

    constexpr int kRowY[] = {0, 131, 255, 256, 400};
    auto readRows = [&] {
        std::vector<uint32_t> rows, row;
        for (int y : kRowY) {
            EXPECT_EQ(device_->device->ReadPixels(0, y, kWidth - 8, 1, &row), plat::gfx::Result::Ok);
            rows.insert(rows.end(), row.begin(), row.end());
        }
        return rows;
    };
    for (float opacity : {1.0f, 0.74f, 0.5f, 0.02f, 0.0f}) {
        SCOPED_TRACE(opacity);
        black.SetOpacity(opacity);
        textured.SetVisible(0);
        black.SetVisible(1);
        DrawFrame();
        ASSERT_TRUE(LookupImage2D(black.Get())->oneColourTiles);
        const std::vector<uint32_t> plain = readRows();
        const int a = static_cast<int>(opacity * 255.0f);
        int worst = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            const int x = static_cast<int>(i % (kWidth - 8)), y = kRowY[i / (kWidth - 8)];
            const int want[3] = {(y % 200 + 40) * (255 - a), (255 - (x + y) % 256) * (255 - a),
                                 x % 256 * (255 - a)};
            for (int c = 0; c < 3; ++c)
                worst =
                    std::max(worst, std::abs(static_cast<int>(plain[i] >> (8 * c) & 0xFF) * 255 - want[c]));
        }
        EXPECT_LE(worst, 255) << "a channel is more than one step from C * (255 - a) / 255";

        black.SetVisible(0);
        textured.SetOpacity(opacity);
        textured.SetVisible(1);
        DrawFrame();
        ASSERT_FALSE(LookupImage2D(textured.Get())->oneColourTiles);
        EXPECT_TRUE(readRows() == plain) << "the untextured fade differs from the textured one";
    }
}

TEST_F(GlLayerTest, DeviceLossKeepsTheTilesAndTheNextFrameMatches) {
    // Not all one colour, so its tile is drawn textured.
    RgbaImage picture = Solid(30, 30, kGreen);
    picture.Set(29, 29, 255, 255, 255);
    WriteBmp("green.bmp", picture);
    Image2DHandle img = NewImage();
    ASSERT_EQ(img.Load("green.bmp", 1, 30, 30, 0), 1);
    img.SetPosition(5, 5);
    DrawFrame();
    ASSERT_FALSE(LookupImage2D(img.Get())->oneColourTiles);
    ASSERT_EQ(Pixel(10, 10), Argb(kGreen));
    device_->device->ForceDeviceLoss();
    device_->device->TestCooperativeLevel();
    ASSERT_EQ(device_->device->TestCooperativeLevel(), plat::gfx::Result::DeviceNotReset);
    // Every tile's drawable copy must be gone for the reset to succeed.
    QVRestoreAll8(device_);
    ASSERT_EQ(device_->device->TestCooperativeLevel(), plat::gfx::Result::Ok);
    DrawFrame();
    EXPECT_EQ(Pixel(10, 10), Argb(kGreen));
}

}  // namespace
}  // namespace image2d_test
