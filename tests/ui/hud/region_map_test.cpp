// The region map: outlines from ground meshes, the fit transform, clipping
// and the border walk, marker directions, and the filled picture.
#include "ui/hud/region_map.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/ui/hud/hud_fixture.h"

namespace hud_test {
namespace {

// A ground mesh in the engine's layout: eight floats a vertex (x, y first),
// five words a face (the vertex indices last).
struct Ground {
    std::vector<float> vertices;
    std::vector<int32_t> faces;
    int Vertex(float x, float y) {
        const float v[8] = {x, y, 0, 0, 0, 1, 0, 0};
        vertices.insert(vertices.end(), v, v + 8);
        return static_cast<int>(vertices.size() / 8) - 1;
    }
    void Face(int a, int b, int c) {
        const int32_t f[5] = {0, 0, a, b, c};
        faces.insert(faces.end(), f, f + 5);
    }
    // A grid of w x h unit cells from (0, 0), two triangles a cell, leaving
    // out the cells `skip` names.
    template <typename Skip>
    static Ground Grid(int w, int h, Skip skip) {
        Ground g;
        for (int y = 0; y <= h; ++y)
            for (int x = 0; x <= w; ++x) g.Vertex(float(x), float(y));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (skip(x, y)) continue;
                const int a = y * (w + 1) + x;
                g.Face(a, a + 1, a + w + 2);
                g.Face(a, a + w + 2, a + w + 1);
            }
        return g;
    }
    int Extract(std::vector<RegionOutline>* out, RegionExtremes* e) const {
        return ExtractRegionOutlines(vertices.data(), 8, static_cast<int>(vertices.size() / 8), faces.data(),
                                     static_cast<int>(faces.size() / 5), out, e);
    }
};

// The outline as a set of corner points where the direction changes.
std::vector<std::pair<float, float>> Corners(const RegionOutline& o) {
    std::vector<std::pair<float, float>> out;
    const size_t n = o.size();
    for (size_t i = 0; i < n; ++i) {
        const RegionPoint& prev = o[(i + n - 1) % n];
        const RegionPoint& p = o[i];
        const RegionPoint& next = o[(i + 1) % n];
        const float cross = (p.x - prev.x) * (next.y - p.y) - (p.y - prev.y) * (next.x - p.x);
        if (cross != 0.0f) out.emplace_back(p.x, p.y);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(RegionOutlines, ASquareOfTwoTrianglesIsOneOutlineThroughItsCorners) {
    Ground g;
    const int a = g.Vertex(-50, -20), b = g.Vertex(150, -20), c = g.Vertex(150, 80), d = g.Vertex(-50, 80);
    g.Face(a, b, c);
    g.Face(a, c, d);
    std::vector<RegionOutline> out;
    RegionExtremes e;
    EXPECT_EQ(g.Extract(&out, &e), 4) << "the shared diagonal is no boundary edge";
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 4u);
    EXPECT_EQ(Corners(out[0]),
              (std::vector<std::pair<float, float>>{{-50, -20}, {-50, 80}, {150, -20}, {150, 80}}));
    EXPECT_EQ(e.minX.x, -50);
    EXPECT_EQ(e.maxX.x, 150);
    EXPECT_EQ(e.minY.y, -20);
    EXPECT_EQ(e.maxY.y, 80);

    // 200 wide and 100 tall on 124 pixels: scale 0.62, centred vertically.
    const RegionMapTransform t = FitRegionMap(e, 124);
    EXPECT_FLOAT_EQ(t.scale, 0.62f);
    EXPECT_FLOAT_EQ(t.originX, -50);
    EXPECT_FLOAT_EQ(t.originY, 80 + 50);
    EXPECT_EQ(t.Map(-50, 80), (MapPixel{0, 31}));
    // Column 124 is drawn at 123.
    EXPECT_EQ(t.Map(150, -20), (MapPixel{123, 93}));
}

TEST(RegionOutlines, AnLShapedGroundIsOneOutlineOfSixCorners) {
    const Ground g = Ground::Grid(4, 4, [](int x, int y) { return x >= 2 && y >= 2; });
    std::vector<RegionOutline> out;
    RegionExtremes e;
    EXPECT_EQ(g.Extract(&out, &e), 16);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), 16u) << "every boundary vertex once";
    EXPECT_EQ(Corners(out[0]),
              (std::vector<std::pair<float, float>>{{0, 0}, {0, 4}, {2, 2}, {2, 4}, {4, 0}, {4, 2}}));
}

TEST(RegionOutlines, TwoApartPiecesAndBadFaces) {
    Ground g = Ground::Grid(5, 1, [](int x, int) { return x == 2; });
    const size_t before = g.faces.size();
    g.Face(0, 1, 999);  // names no vertex: skipped
    g.Face(5, 5, 5);    // degenerate: no edges
    EXPECT_GT(g.faces.size(), before);
    std::vector<RegionOutline> out;
    RegionExtremes e;
    g.Extract(&out, &e);
    EXPECT_EQ(out.size(), 2u) << "two cells on the left, two on the right";

    // No faces at all: nothing, extremes untouched.
    RegionExtremes untouched;
    untouched.maxX.x = 7;
    std::vector<RegionOutline> none;
    EXPECT_EQ(ExtractRegionOutlines(g.vertices.data(), 8, 12, g.faces.data(), 0, &none, &untouched), 0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(untouched.maxX.x, 7);
}

TEST(RegionTransform, TallerThanWideIsCentredHorizontally) {
    RegionExtremes e;
    e.minX = {10, 0};
    e.maxX = {60, 0};
    e.minY = {0, -100};
    e.maxY = {0, 100};
    const RegionMapTransform t = FitRegionMap(e, 96);
    EXPECT_FLOAT_EQ(t.scale, 96.0f / 200);
    EXPECT_FLOAT_EQ(t.originX, 10 - 75);
    EXPECT_FLOAT_EQ(t.originY, 100);
    EXPECT_EQ(t.Map(35, 0), (MapPixel{48, 48}));
    // A ground without extent maps everything to the corner, not to infinity.
    const RegionMapTransform flat = FitRegionMap(RegionExtremes{}, 96);
    EXPECT_EQ(flat.Map(5, 5), (MapPixel{0, 0}));
    // Positions far away or not numbers still convert.
    EXPECT_EQ(t.Map(1e30f, 0).x, 1000000);
    EXPECT_EQ(t.Map(std::nanf(""), 0).x, 0);
}

TEST(RegionClip, ResultsAndMovedEnds) {
    const RegionMapWindow w(100);
    struct Case {
        MapPixel a, b;
        int result;
        MapPixel ma, mb;
        int ra, rb;
    };
    const Case cases[] = {
        {{10, 10}, {90, 90}, kClipInside, {10, 10}, {90, 90}, -1, -1},
        {{0, 0}, {100, 100}, kClipInside, {0, 0}, {100, 100}, -1, -1},  // the border is inside
        {{-10, 50}, {110, 50}, kClipBothMoved, {0, 50}, {100, 50}, kRegionLeft, kRegionRight},
        {{-10, -5}, {-20, -30}, kClipSameRegion, {-10, -5}, {-20, -30}, kRegionTopLeft, kRegionTopLeft},
        {{-10, 120}, {120, 130}, kClipMisses, {-10, 120}, {120, 130}, kRegionBottomLeft, kRegionBottomRight},
        // Both above, in different regions: misses, never drawn along the top.
        {{-50, -10}, {150, -20}, kClipMisses, {-50, -10}, {150, -20}, kRegionTopLeft, kRegionTopRight},
        // A corner region onto its horizontal side when the crossing is within the width.
        {{-10, -10}, {30, 30}, kClipEnters, {0, 0}, {30, 30}, kRegionTopLeft, kRegionTopLeft},
        {{-20, -10}, {20, 10}, kClipEnters, {0, 0}, {20, 10}, kRegionTopLeft, kRegionTopLeft},
        {{-40, -10}, {40, 30}, kClipEnters, {0, 10}, {40, 30}, kRegionTopLeft, kRegionTopLeft},
        {{50, 50}, {50, 150}, kClipLeaves, {50, 50}, {50, 100}, kRegionBottom, kRegionBottom},
        {{50, 100}, {50, 150}, kClipCollapsed, {50, 100}, {50, 100}, -1, kRegionBottom},
    };
    for (const Case& c : cases) {
        MapPixel a = c.a, b = c.b;
        int ra = 99, rb = 99;
        EXPECT_EQ(w.ClipLine(&a, &b, &ra, &rb), c.result)
            << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
        EXPECT_EQ(a, c.ma) << c.a.x << "," << c.a.y;
        EXPECT_EQ(b, c.mb) << c.b.x << "," << c.b.y;
        if (c.result != kClipCollapsed) {
            EXPECT_EQ(ra, c.ra) << c.a.x << "," << c.a.y;
            EXPECT_EQ(rb, c.rb) << c.b.x << "," << c.b.y;
        }
    }
}

TEST(RegionClip, BorderWalkTakesTheShortWayRound) {
    const RegionMapWindow w(100);
    using V = std::vector<int>;
    EXPECT_EQ(w.BorderWalk(kRegionTopLeft, kRegionTopRight, {-5, -5}, {105, -5}), (V{kCornerTL, kCornerTR}));
    EXPECT_EQ(w.BorderWalk(kRegionBottom, kRegionTopLeft, {50, 105}, {-5, -5}), (V{kCornerBL, kCornerTL}));
    EXPECT_EQ(w.BorderWalk(kRegionTop, kRegionBottom, {50, -5}, {50, 105}), V{});
    EXPECT_EQ(w.BorderWalk(kRegionRight, kRegionBottomLeft, {105, 50}, {-5, 105}), (V{kCornerBR, kCornerBL}));
    // Opposite corners: the walk goes round the side the segment passes.
    EXPECT_EQ(w.BorderWalk(kRegionTopLeft, kRegionBottomRight, {-10, -1000}, {1000, 110}),
              (V{kCornerTL, kCornerTR, kCornerBR}));
    EXPECT_EQ(w.BorderWalk(kRegionTopLeft, kRegionBottomRight, {-1000, -10}, {110, 1000}),
              (V{kCornerTL, kCornerBL, kCornerBR}));
    EXPECT_EQ(w.BorderWalk(kRegionBottomLeft, kRegionTopRight, {-10, 1100}, {1000, -10}),
              (V{kCornerBL, kCornerBR, kCornerTR}));
}

TEST(RegionClip, WalkedCornersEncloseWhatTheOutsideFigureEncloses) {
    // Map pixel = world point with y flipped: origin (0, 100), scale 1.
    RegionMapTransform t;
    t.size = 100;
    t.scale = 1.0f;
    t.originY = 100;
    auto count = [&](const RegionOutline& o) {
        std::vector<uint32_t> px;
        FillMapPath(TraceRegionMap({o}, t), 100, 1, &px);
        return std::count(px.begin(), px.end(), 1u);
    };
    // A square larger than the window on every side fills all of it.
    EXPECT_EQ(count({{-500, -500}, {600, -500}, {600, 600}, {-500, 600}}), 100 * 100);
    // A triangle passing the window by on its top-right covers none of it,
    // though one of its edges runs from the top-left to the bottom-right region.
    EXPECT_EQ(count({{-10, 1100}, {1000, -10}, {1000, 1100}}), 0);
    EXPECT_EQ(count({{-1000, 110}, {110, -1000}, {-1000, -1000}}), 0);
}

TEST(RegionMarker, DirectionFrames) {
    struct Case {
        float x, y;
        int frame;
    };
    const Case cases[] = {{0, 1, 0},     {1, 1, 1},     {1, 0, 2},        {1, -1, 3},
                          {0, -1, 4},    {-1, -1, 5},   {-1, 0, 6},       {-1, 1, 7},
                          {-1, 0.2f, 6}, {0.49f, 1, 0}, {0.9f, -0.1f, 2}, {0.3f, -1, 4}};
    for (const Case& c : cases) EXPECT_EQ(MarkerDirectionFrame(c.x, c.y, 5), c.frame) << c.x << "," << c.y;
    EXPECT_EQ(MarkerDirectionFrame(0, 0, 5), 5) << "no direction keeps the frame";
    EXPECT_EQ(MarkerDirectionFrame(std::nanf(""), 1, 3), 3);
}

std::string Picture(const std::vector<uint32_t>& px, int size) {
    std::string s;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) s += px[static_cast<size_t>(y * size + x)] != 0 ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST_F(HudTest, TheFilledPictureOfAnLMatchesItsFixture) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(640, 480));
    const Ground g = Ground::Grid(4, 4, [](int x, int y) { return x >= 2 && y >= 2; });
    std::vector<RegionOutline> out;
    RegionExtremes e;
    g.Extract(&out, &e);
    RegionMap map(layer_, 8, 16, 250.0f, 20, 30);
    map.BuildFromOutlines(out, e);
    std::ifstream f(VH_FIXTURE_DIR "/ui/region_map_l.txt");
    std::stringstream expected;
    expected << f.rdbuf();
    ASSERT_FALSE(expected.str().empty());
    EXPECT_EQ(Picture(map.Pixels(), 16), expected.str());
    EXPECT_EQ(map.Pixels()[0], RegionMap::kFillColour);

    // The map image shows the fill where the picture is filled and is
    // transparent elsewhere.
    Image2D* img = Img(map.MapImage());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(Pos(map.MapImage()), std::make_pair(20, 30));
    EXPECT_EQ(img->orderDepth, 950);
    int w = 0, h = 0, pitch = 0, format = 0;
    auto* bits = static_cast<uint8_t*>(img->LockFrame(0, &w, &h, &pitch, &format));
    ASSERT_NE(bits, nullptr);
    ASSERT_EQ(w, 16);
    uint32_t filled = 0, empty = 0;
    std::memcpy(&filled, bits + 9 * pitch + 4 * 4, 4);
    std::memcpy(&empty, bits + 2 * pitch + 12 * 4, 4);
    img->UnlockFrame(0);
    ASSERT_EQ(static_cast<plat::gfx::Format>(format), plat::gfx::Format::A8R8G8B8);
    EXPECT_EQ(filled, 0xFF000000u | RegionMap::kFillColour);
    EXPECT_EQ(empty >> 24, 0u);
}

TEST_F(HudTest, MarkersInBothModesAndRebuilds) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    const Ground g = Ground::Grid(2, 1, [](int, int) { return false; });
    std::vector<RegionOutline> out;
    RegionExtremes e;
    g.Extract(&out, &e);
    RegionMap map(layer_, 8, 124, 250.0f, 600, 10);
    map.BuildFromOutlines(out, e);
    // 2 x 1 on 124: scale 62, origin y = 1 + 0.5.
    map.Draw(0, 1.0f, 0.5f, 1.0f, 1.0f);
    int w = 0, h = 0;
    Img(map.MarkerImage(0))->GetSize(&w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(16, 16));
    EXPECT_EQ(Pos(map.MarkerImage(0)), std::make_pair(600 + 62 - 8, 10 + 62 - 8));
    EXPECT_FALSE(Visible(map.MarkerImage(0))) << "shown only by SetMarkerVisible";
    map.SetMarkerVisible(0, 1);
    EXPECT_TRUE(Visible(map.MarkerImage(0)));
    map.SetMode(1);
    map.Draw(2, 5.0f, 5.0f, 0.0f, 1.0f);
    EXPECT_EQ(Pos(map.MarkerImage(2)), std::make_pair(600 + 62 - 8, 10 + 62 - 8));
    map.Draw(7, 0, 0, 0, 1);  // no such slot: ignored

    const uint32_t first = map.MapImage();
    map.BuildFromOutlines(out, e);
    EXPECT_EQ(Img(first), nullptr) << "a rebuild replaces the map image";
    EXPECT_NE(Img(map.MapImage()), nullptr);
    // A node without mesh faces: -1 and no map.
    EXPECT_EQ(map.Build("SN", 0, 0), -1);
    EXPECT_EQ(map.MapImage(), 0u);
    map.Destroy();
    EXPECT_EQ(map.MarkerImage(0), 0u);
}

}  // namespace
}  // namespace hud_test
