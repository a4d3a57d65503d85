// Floating numbers, overhead plates and weapon trails on a headless engine.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "characters/floating_numbers.h"
#include "characters/follower_samples.h"
#include "characters/overhead_plate.h"
#include "characters/weapon_trails.h"
#include "engine/image2d/image2d_facade.h"
#include "tests/characters/follower_fixture.h"

namespace {

// ---------------------------------------------------------------- numbers

class FloatingNumbersTest : public FollowerFixture {
  protected:
    // The pool is built as a member before any engine exists, so the view handles can be given to
    // it only once the base SetUp has opened the root and made the scene and camera.
    void SetUp() override {
        FollowerFixture::SetUp();
        numbers_->SetViews(views_);
    }
    // Members are destroyed after TearDown has returned, which would be too late here: the pool
    // has to go while the engine root it was used with is still open.
    void TearDown() override {
        numbers_.reset();
        FollowerFixture::TearDown();
    }
    // (u, v) of corner c of cell k, and the colour slot of that corner.
    static void Corner(const FloatingNumber& n, int k, int c, float* uv, float* rgb = nullptr) {
        // A vertex is 8 floats, with the colour at 3 to 5 and the texture coordinates at 6 and 7,
        // and a cell is 4 vertices. Corner 1 of cell 2 is therefore vertex 9 and starts at float
        // 72.
        const float* p = Vertices(n.Node()) + (4 * k + c) * 8;
        uv[0] = p[6];
        uv[1] = p[7];
        if (rgb)
            for (int i = 0; i < 3; ++i) rgb[i] = p[3 + i];
    }

    // Built together with the fixture, so a derived SetUp may use it at once, but it has no views
    // until SetViews is called.
    std::unique_ptr<FloatingNumbers> numbers_ = std::make_unique<FloatingNumbers>();
};

// Spawns one number per case and reads the glyphs back from the mesh, turning each expected digit
// into its atlas cell.
TEST_F(FloatingNumbersTest, GlyphPositionsAndColoursPerKind) {
    struct Case {
        int value, kind;
        int digits[4];  // glyph per cell from the right, -1 blank
    };
    // The edge cases: 98765 has more digits than cells and keeps its low four, 0 leaves every cell
    // blank, and -305 loses its sign but keeps the zero between its digits.
    const Case cases[] = {
        {1234, 1, {4, 3, 2, 1}},  {7, 2, {7, -1, -1, -1}},  {0, 1, {-1, -1, -1, -1}},
        {98765, 0, {5, 6, 7, 8}}, {-305, 1, {5, 0, 3, -1}},
    };
    // Spawning at the origin makes the x position checked below the centring offset alone.
    const float pos[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Without this the earlier cases' numbers, still running, would stay in the pool, and
        // At(0) would not be the number just spawned.
        numbers_->Clear();
        numbers_->Spawn(pos, c.value, c.kind);
        ASSERT_EQ(numbers_->Count(), 1u);
        const FloatingNumber& n = *numbers_->At(0);
        for (int k = 0; k < 4; ++k) {
            float uv[4][2], rgb[3];
            for (int corner = 0; corner < 4; ++corner)
                Corner(n, k, corner, uv[corner], corner == 0 ? rgb : nullptr);
            const int d = c.digits[k];
            if (d < 0) {
                for (auto& q : uv) EXPECT_EQ(q[0] + q[1], 0.0f) << "cell " << k << " blank";
                continue;
            }
            // The atlas is 4 columns by 3 rows with the low digits in the row of highest v. Digit
            // 7 gives column 3 and r = 1, so corner 0 lies at (0.75, 2/3) and the opposite corner
            // 2 at (1, 1/3).
            const float col = static_cast<float>(d % 4), r = static_cast<float>(2 - d / 4);
            EXPECT_FLOAT_EQ(uv[0][0], col / 4) << "cell " << k;
            EXPECT_FLOAT_EQ(uv[0][1], (r + 1) / 3);
            EXPECT_FLOAT_EQ(uv[2][0], (col + 1) / 4);
            EXPECT_FLOAT_EQ(uv[2][1], r / 3);
            for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb[i], FloatingNumbers::kColours[c.kind][i]);
        }
        // Blank cells do not count towards the width. With 3 units per digit, 1234 is shifted by
        // -6 and -305, which shows three digits, by -4.5.
        int used = 0;
        for (int d : c.digits) used += d >= 0;
        EXPECT_FLOAT_EQ(n.Position()[0], -used * 3.0f * 0.5f) << "centred over the point";
    }
    // The loop compares the mesh with the colour table itself, so a changed table would still pass
    // there; this pins one entry to a fixed value.
    EXPECT_FLOAT_EQ(FloatingNumbers::kColours[1][1], 58 / 255.0f);
}

// The sample atlas puts each digit where the numbers' texture coordinates
// look for it (v counted from the top of the picture).
TEST(NumberAtlas, DigitsSitWhereTheCellsLook) {
    // The argument is the side of one cell in pixels, hence 4 x 32 wide and 3 x 32 high.
    const RgbaImage atlas = MakeNumberAtlas(32);
    ASSERT_EQ(atlas.width, 128);
    ASSERT_EQ(atlas.height, 96);
    const int lit[10] = {12, 8, 11, 11, 9, 11, 12, 7, 13, 12};  // cells of the 3 x 5 shapes
    for (int d = 0; d < 10; ++d) {
        // The same digit-to-cell rule as in the glyph test, here in pixels. Digit 5 gives column 1
        // and r = 1, so its cell starts at (32, 32).
        const int col = d % 4, r = 2 - d / 4;
        const int x0 = col * 128 / 4, y0 = r * 96 / 3;
        int count = 0;
        for (int y = y0; y < y0 + 32; ++y)
            for (int x = x0; x < x0 + 32; ++x) count += atlas.At(x, y)[3] == 255;
        // Each lit cell of a shape covers 16 fully opaque pixels, so digit 8 with 13 lit cells
        // must count 208. A digit drawn partly outside its own atlas cell would fall short.
        EXPECT_EQ(count, lit[d] * 16) << "digit " << d;
    }
}

// Follows one number through its whole life of at most 71 units: 30 to reach full size and 41 more
// until it is inactive.
TEST_F(FloatingNumbersTest, GrowRiseFadeAndReuse) {
    FloatingNumbers& pool = *numbers_;
    const float pos[3] = {10, 20, 30};
    for (int i = 0; i < 6; ++i) pool.Spawn(pos, 5, 1);
    EXPECT_EQ(pool.Count(), 6u) << "six overlapping hits, six numbers";
    // Taken after the last of the six spawns and used to the end, so the test relies on slot 0
    // remaining the same object when it is reused.
    const FloatingNumber& n = *pool.At(0);
    EXPECT_FLOAT_EQ(n.Scale(), 0.5f);
    for (int i = 0; i < 30; ++i) pool.Update(1.0f);
    EXPECT_FLOAT_EQ(n.Scale(), 1.0f);
    // Of the 30 updates, 29 rise by 0.7 and the last by 0.5, which gives 30 + 20.3 + 0.5 = 50.8.
    EXPECT_NEAR(n.Position()[2], 30 + 29 * 0.7f + 0.5f, 1e-3) << "rises 0.7 per unit while growing, then 0.5";
    for (int i = 0; i < 41; ++i) pool.Update(1.0f);
    EXPECT_FALSE(n.Active());
    // All six numbers have run out by now, so the count shows that no seventh is made, and n being
    // active again shows that the first slot is the one taken.
    pool.Spawn(pos, 9, 2);
    EXPECT_EQ(pool.Count(), 6u) << "a finished number is reused";
    EXPECT_TRUE(n.Active());
}

// The number's local matrix must be the camera's axes with the second row negated, each row scaled
// as a whole. Two rotations are applied so that swapped rows and columns would show up as a
// difference.
TEST_F(FloatingNumbersTest, BillboardScalesWholeCameraRows) {
    SceneNodeHandle cam(camera_);
    cam.Rotate(2, 30.0f, 0);
    cam.Rotate(0, 20.0f, 0);
    const float pos[3] = {1, 2, 3};
    numbers_->Spawn(pos, 42, 1);
    const FloatingNumber& n = *numbers_->At(0);
    // The two matrices differ in layout: the world matrix has 4 floats to a row and the local one
    // 3, hence the different strides below. The factor 0.5 is the scale of a number that has not
    // been updated yet.
    const float* m = cam.GetWorldMatrix();
    const float* local = SceneNodeHandle(n.Node()).GetLocalMatrix();  // 4 x 3
    ASSERT_NE(m, nullptr);
    ASSERT_NE(local, nullptr);
    const float sign[3] = {1, -1, 1};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(local[r * 3 + c], sign[r] * m[r * 4 + c] * 0.5f, 1e-5) << r << c;
}

TEST_F(FloatingNumbersTest, NumbersOfAnotherSceneAreNotReused) {
    const float pos[3] = {0, 0, 0};
    numbers_->Spawn(pos, 1, 1);
    // 71 units is the full life measured in the test above, so the number is finished and would be
    // reusable if the scene had stayed the same.
    for (int i = 0; i < 71; ++i) numbers_->Update(1.0f);
    EngineRootHandle root;
    root.Set(root_);
    const uint32_t second = root.CreateScene(3);
    views_.sceneGraph = second;
    numbers_->SetViews(views_);
    numbers_->Spawn(pos, 2, 1);
    // A count of 1 also means that the finished number of the first scene is dropped, not kept
    // beside the new one.
    ASSERT_EQ(numbers_->Count(), 1u);
    EXPECT_EQ(numbers_->At(0)->SceneGraph(), second);
    numbers_->Clear();
    EXPECT_EQ(numbers_->Count(), 0u);
}

// ---------------------------------------------------------------- plates

struct FakePlateOwner : PlateOwner {
    // Both callbacks answer with constants, so a plate's place on screen varies with the camera
    // alone.
    FakePlateOwner() {
        characterNumber = [] { return 7; };
        anchor = [](Vec3* out) {
            *out = Vec3{0, 0, 50};
            return true;
        };
    }
};

using PlateTest = FollowerFixture;

// Sizes are laid out for 1024 x 768 and scale with the view, each axis by its own ratio. At 800 x
// 600 the bar is 93.75 x 6.25.
TEST_F(PlateTest, SizePerDisplaySize) {
    struct Case {
        int w, h;
    };
    for (const Case& c : {Case{1024, 768}, Case{800, 600}, Case{640, 480}}) {
        SCOPED_TRACE(c.w);
        EngineRootHandle root;
        root.Set(root_);
        // Replaces the main view in the handles before the plate is made, so that the plate
        // measures itself against this size.
        views_.renderView = root.CreateView(0, 0, c.w, c.h);
        FakePlateOwner owner;
        BarPlate plate(views_);
        plate.SetOwner(&owner, nullptr);
        plate.Show(true, true);
        EXPECT_FLOAT_EQ(plate.Bar().width, 120.0f * c.w / 1024);
        EXPECT_FLOAT_EQ(plate.Bar().height, 8.0f * c.h / 768);
        EXPECT_FLOAT_EQ(plate.Background().width, 124.0f * c.w / 1024);
        int iw = 0, ih = 0;
        Image2DHandle name;
        name.Set(plate.NameImage());
        name.GetSize(&iw, &ih);
        // The name image's width is truncated and then raised to an even number, while its height
        // is just truncated: 800 x 600 gives 93.75, then 93, then 94, and a height of 15.
        int expected = static_cast<int>(c.w / 1024.0f * 120);
        EXPECT_EQ(iw, expected + expected % 2);
        EXPECT_EQ(ih, static_cast<int>(c.h / 768.0f * 20));
    }
}

// Runs one plate through fade-in, display, fade-out and hidden, counting frame units, and then
// checks how the bar follows its value.
TEST_F(PlateTest, FadeTimingAndBar) {
    FakePlateOwner owner;
    BarPlate plate(views_);
    plate.Show(true, true);
    EXPECT_EQ(plate.Bar().node, 0u) << "nothing without an owner";
    plate.SetOwner(&owner, nullptr);
    plate.Show(true, true);
    EXPECT_EQ(plate.State(), BarPlate::kFadingIn);
    EXPECT_FLOAT_EQ(plate.BarMaximum(), 255.0f);
    int steps = 0;
    // The cap of 100 steps turns a fade that never ends into a failed check instead of a hanging
    // test.
    while (plate.State() == BarPlate::kFadingIn && steps < 100) {
        plate.Update(1.0f);
        ++steps;
    }
    EXPECT_NEAR(steps, 18, 1) << "about 18 frame units";
    EXPECT_FLOAT_EQ(plate.Opacity(), 0.9f);
    // Shown for 90 units, then it fades out in 17.
    for (int i = 0; i < 90; ++i) plate.Update(1.0f);
    EXPECT_EQ(plate.State(), BarPlate::kFadingOut);
    steps = 0;
    while (plate.State() == BarPlate::kFadingOut && steps < 100) {
        plate.Update(1.0f);
        ++steps;
    }
    EXPECT_NEAR(steps, 17, 1) << "about 17 frame units";
    EXPECT_EQ(plate.State(), BarPlate::kHidden);

    // The bar closes on its value within 10 frame units; full at 255.
    plate.SetValue(255.0f);
    for (int i = 0; i < 10; ++i) plate.Update(1.0f);
    EXPECT_FLOAT_EQ(plate.ShownValue(), 255.0f);
    // Plate vertices are 9 floats apart, unlike the 8 of the floating numbers. The x difference of
    // the first two vertices is the bar's drawn width, and v[9 + 7] is the second vertex's texture
    // coordinate across the bar.
    const float* v = Vertices(plate.Bar().node);
    EXPECT_NEAR(v[9] - v[0], plate.Bar().width, 1e-4);
    EXPECT_FLOAT_EQ(v[9 + 7], 1.0f);
    // 51 of the maximum 255 is 0.2, so the bar must shrink to a fifth of its full width.
    plate.SetValue(51.0f);
    for (int i = 0; i < 10; ++i) plate.Update(1.0f);
    v = Vertices(plate.Bar().node);
    EXPECT_NEAR(v[9] - v[0], 0.2f * plate.Bar().width, 1e-3);
    for (int i = 0; i < 36; ++i) EXPECT_TRUE(std::isfinite(v[i]));
}

TEST_F(PlateTest, HiddenWithoutFadeKeepsItsTimer) {
    FakePlateOwner owner;
    BarPlate plate(views_);
    plate.SetOwner(&owner, nullptr);
    plate.Show(true, false);
    EXPECT_EQ(plate.State(), BarPlate::kShown);
    EXPECT_FLOAT_EQ(plate.ShowTimer(), 0.0f) << "shown without fade starts no timer";
    // With no time left on the timer, a single frame unit is enough to start the fade-out, instead
    // of the 90 a faded-in plate stays up.
    plate.Update(1.0f);
    EXPECT_EQ(plate.State(), BarPlate::kFadingOut);
}

// The plate and the name follow the owner's anchor as the scene camera sees
// it, in pixels of the view; behind the camera they leave the screen.
TEST_F(PlateTest, FollowsItsOwnerOnScreen) {
    FakePlateOwner owner;  // anchored at (0, 0, 50)
    BarPlate plate(views_);
    plate.SetOwner(&owner, nullptr);
    plate.Show(true, false);
    SceneNodeHandle camera(camera_);
    camera.Rotate(0, 90, 0);  // looking along +Y
    // Puts the camera 200 units in front of the anchor and at its height, so the anchor projects
    // to the exact middle of the view.
    camera.Translate(0, -200, 50, 2);
    // A zero step places the plate without using up time; a full unit would already start the
    // fade-out, as the test above shows.
    plate.Update(0.0f);
    const float* bg = Vertices(plate.Background().node);
    ASSERT_NE(bg, nullptr);
    EXPECT_NEAR(bg[0] + plate.Background().width / 2, 320.0f, 0.5f) << "centred on the view's 640 x 480";
    EXPECT_NEAR(bg[1] + plate.Background().height / 2, 240.0f, 0.5f);
    Image2DHandle name;
    name.Set(plate.NameImage());
    int x = 0, y = 0;
    name.GetPosition(&x, &y);
    // The name's offset of 52 by 19 is scaled by 640 / 1024 = 0.625 and the result truncated: 320
    // - 32.5 gives 287 and 240 - 11.875 gives 228.
    EXPECT_EQ(x, static_cast<int>(320 - 52 * 0.625f));
    EXPECT_EQ(y, static_cast<int>(240 - 19 * 0.625f));

    camera.Translate(0, 400, 0, 2);  // now past the owner
    plate.Update(0.0f);
    EXPECT_LT(Vertices(plate.Background().node)[0] + plate.Background().width, 0.0f)
        << "an owner behind the camera puts no plate on screen";
    name.GetPosition(&x, &y);
    EXPECT_EQ(x, static_cast<int>(320 - 52 * 0.625f)) << "nor moves the name";
}

// ---------------------------------------------------------------- trails

TEST(TrailStyle, ParsesBothTexts) {
    // Both texts must parse for a style to be enabled. Characters before the marker are skipped
    // and the underscore after "$color" is optional, but a missing component, a value above 255,
    // or an empty or null text disables it. Green is the second component over 255, so 51 gives
    // 0.2.
    struct Case {
        const char* first;
        const char* second;
        bool enabled;
        const char* texture;
        float green;
    };
    const Case cases[] = {
        {"$tex_glow", "$color255_51_0", true, "glow", 0.2f},
        {"x$tex_slash.tga", "$color_0_255_0", true, "slash.tga", 1.0f},
        {"", "$color255_51_0", false, "", 0},
        {"$tex_glow", "", false, "", 0},
        {"$tex_glow", "$color255_51", false, "", 0},
        {"$tex_glow", "$color300_0_0", false, "", 0},
        {nullptr, nullptr, false, "", 0},
    };
    for (const Case& c : cases) {
        TrailStyle s = ParseTrailStyle(c.first, c.second);
        EXPECT_EQ(s.enabled, c.enabled) << (c.first ? c.first : "null");
        // The texture and colour in the disabled rows are fillers and are not compared.
        if (!c.enabled) continue;
        EXPECT_EQ(s.texture, c.texture);
        EXPECT_FLOAT_EQ(s.green, c.green);
    }
}

// Two weapons whose lines run from their origin to (0, 0, 10).
struct FakeWeapons {
    uint32_t weapons[2] = {0, 0};
    TrailMount mounts[2];
    // Refills the array from the current weapon nodes on every call. The pointer returned leads
    // into this object, so it is valid for as long as the object lives.
    const TrailMount* Mounts() {
        for (int i = 0; i < 2; ++i) mounts[i] = TrailMount{weapons[i], Vec3{0, 0, 0}, Vec3{0, 0, 10}};
        return mounts;
    }
};

class TrailTest : public FollowerFixture {
  protected:
    void SetUp() override {
        FollowerFixture::SetUp();
        weapon_.weapons[0] = SceneGraphHandle(scene_).CreateGroupNode(0);
        weapon_.weapons[1] = SceneGraphHandle(scene_).CreateGroupNode(0);
    }
    // Moves the weapon to x = t (one unit per frame unit).
    void MoveTo(float x) { SceneNodeHandle(weapon_.weapons[0]).Translate(x, 0, 0, 0); }
    FakeWeapons weapon_;
};

// The first style stays at its default and gets no ribbon. The set must read the fixture's own
// handles at the time of Build: they are changed after it is constructed, and both results depend
// on that change being seen.
TEST_F(TrailTest, OnlyStyledWeaponsGetRibbons) {
    TrailStyle styles[2];
    styles[1] = ParseTrailStyle("$tex_glow", "$color255_255_255");
    TrailSet set(views_);
    views_.sceneGraph = 0;
    set.Build(weapon_.Mounts(), styles, 2);
    EXPECT_EQ(set.Count(), 0u) << "no scene graph yet";
    views_.sceneGraph = scene_;
    set.Build(weapon_.Mounts(), styles, 2);
    EXPECT_EQ(set.Count(), 1u);
}

TEST_F(TrailTest, SamplesLieOnTheSplineThroughTheWeaponsPath) {
    TrailStyle style = ParseTrailStyle("$tex_glow", "$color255_128_0");
    TrailSet set(views_);
    set.Build(weapon_.Mounts(), &style, 1);
    ASSERT_EQ(set.Count(), 1u);
    TrailRibbon& r = *set.At(0);
    set.StartAll();
    // Point counts after each of the first three updates, where the switch from plain samples to
    // smoothing happens.
    size_t counts[3];
    for (int f = 0; f < 6; ++f) {
        MoveTo(static_cast<float>(f));
        set.Update(1.0f);
        if (f < 3) counts[f] = r.Points().size();
    }
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[1], 2u) << "the first two samples are kept as they are";
    EXPECT_GT(counts[2], 3u) << "the third sample smooths";
    // The weapon moved one unit per frame along x: every point of age a sits
    // at x = 5 - a (the spline through points on a line is that line), and
    // its tip stays 10 above the base's x.
    for (const TrailPoint& p : r.Points()) {
        // The added 1 is there because a point has already aged one unit by the end of the update
        // that took it. The newest, at x = 5, has age 1 and gives 5 - 1 + 1 = 5; the first, at x =
        // 0, has age 6.
        EXPECT_NEAR(p.channel[0], 5.0f - p.age + 1.0f, 1e-3) << "age " << p.age;
        EXPECT_NEAR(p.channel[3], p.channel[0], 1e-3);
        EXPECT_GT(p.channel[5], p.channel[2]);
    }
    // Texture v runs from 0 at the oldest point to 1 at the newest; u is 0
    // along the base edge and 1 along the tip edge.
    const auto& part = r.LastParts().at(0);
    // The first half of the vertices is the base edge and the second half the tip edge, both from
    // oldest to newest, so vertex i and vertex n + i belong to the same point.
    const size_t n = part.vertices.size() / 2;
    EXPECT_FLOAT_EQ(part.vertices[0].v, 0.0f);
    EXPECT_FLOAT_EQ(part.vertices[n - 1].v, 1.0f);
    EXPECT_FLOAT_EQ(part.vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(part.vertices[n].u, 1.0f);
    // n points on each edge enclose n - 1 quads of two triangles: 4 points would give 6 faces.
    EXPECT_EQ(part.faces.size(), 2 * n - 2);
    const int material = r.Material();
    set.Update(1.0f);
    EXPECT_EQ(r.Material(), material) << "one material for the ribbon's life";
}

TEST_F(TrailTest, EqualAgesAndZeroFrameTimesDoNotAbort) {
    TrailStyle style = ParseTrailStyle("$tex_glow", "$color255_128_0");
    TrailSet set(views_);
    set.Build(weapon_.Mounts(), &style, 1);
    TrailRibbon& r = *set.At(0);
    r.Start();
    // Sampling directly, with no Update in between, leaves no age difference to interpolate over.
    // The count of exactly 4 shows that no smoothed points are put between them.
    for (int i = 0; i < 4; ++i) r.Sample();  // every point at age 0
    EXPECT_EQ(r.Points().size(), 4u);
    const size_t before = r.Points().size();
    set.Update(0.0f);
    EXPECT_EQ(r.Points().size(), before) << "no sample without time";
    set.Update(1.0f);
    EXPECT_GT(r.Points().size(), before);
}

// Covers fading before a start, restarting in the middle of a fade, and a fade that runs to its
// end.
TEST_F(TrailTest, FadeAndRestart) {
    TrailStyle style = ParseTrailStyle("$tex_glow", "$color255_128_0");
    TrailSet set(views_);
    set.Build(weapon_.Mounts(), &style, 1);
    TrailRibbon& r = *set.At(0);
    r.Fade();
    set.Update(1.0f);
    EXPECT_EQ(r.State(), TrailRibbon::kOff) << "a ribbon that never started ends at once";
    r.Start();
    for (int f = 0; f < 4; ++f) {
        MoveTo(static_cast<float>(f));
        set.Update(1.0f);
    }
    ASSERT_NE(r.Mesh(), nullptr);
    set.FadeAll();
    set.Update(1.0f);
    EXPECT_EQ(r.State(), TrailRibbon::kFading);
    // The clock starts at 10 and one unit of fading has been taken off it.
    EXPECT_FLOAT_EQ(r.Clock(), 9.0f);
    const float life = r.Points().back().Life();
    // Restarting during the fade refills the ribbon's clock but not the life of points already
    // laid down, so the old part of the trail still runs out early.
    set.StartAll();
    EXPECT_FLOAT_EQ(r.Clock(), 10.0f);
    EXPECT_LT(r.Points().back().Life(), 10.0f) << "existing points keep their reduced life";
    EXPECT_FLOAT_EQ(r.Points().back().Life(), life);
    set.FadeAll();
    // A full clock needs about 10 units; the limit of 12 leaves a little room and keeps the loop
    // finite. The mesh was seen to exist before the fade, so its absence afterwards means it was
    // given up.
    for (int i = 0; i < 12 && r.State() != TrailRibbon::kOff; ++i) set.Update(1.0f);
    EXPECT_EQ(r.State(), TrailRibbon::kOff);
    EXPECT_EQ(r.Mesh(), nullptr);
}

}  // namespace
