// Notice boxes, the message pop-up's wrapping, the connection indicator's
// placement and result, and the connection speed icon.
#include <platform/input.h>
#include <platform/window.h>

#include "engine/core/engine_handle.h"
#include "engine/input/input_devices.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/connection_indicator.h"
#include "ui/hud/notice_box.h"
#include "ui/hud/ping_icon.h"
#include "ui/hud/screen_label.h"
#include "ui/ui_manager.h"

namespace hud_test {
namespace {

// Builds a run of two-byte characters, lead byte A4 and trail byte 40, so a line cut in the middle
// of a pair can be recognised by its first byte.
std::string Big5Run(int characters) {
    std::string s;
    for (int i = 0; i < characters; ++i) s += "\xA4\x40";  // 一
    return s;
}

// The rows fit an estimate of (font + 1) / 2 per byte: 40 bytes at font 14 give 40 * 15 / 2 = 300.
// An estimate that reaches the limit is reported as the limit and the text is broken. The line
// length is then twice the limit over font + 1, made even: 502 / 15 = 33, so 32 bytes. An empty
// text still yields one empty line.
TEST(PopupLayout, WrapsPerDisplaySizeAndFont) {
    struct Case {
        int centreX, box, font;
        std::string text;
        int estimate, limit;
        std::vector<size_t> lines;
    };
    const Case cases[] = {
        // 800 x 600: limit 274 - 23; a 40-byte text (estimate 300) breaks into 32 and 8.
        {400, 274, 14, std::string(40, 'a'), 251, 251, {32, 8}},
        // 1024 x 768: 35 bytes estimate 297 against 322: one line.
        {512, 352, 16, std::string(35, 'a'), 297, 322, {35}},
        // 640 x 480: limit 220 - 18 = 202; lines of 404 / 13 = 31, made even: 30.
        {320, 220, 12, std::string(65, 'a'), 202, 202, {30, 30, 5}},
        // Just at the limit breaks: 38 bytes at 800 estimate 285 >= 251.
        {400, 274, 14, Big5Run(19), 251, 251, {32, 6}},
        // A one-byte character first: the 32-byte cut would split a pair, so
        // the first line keeps 31 bytes.
        {400, 274, 14, "a" + Big5Run(20), 251, 251, {31, 10}},
        {400, 274, 14, "", 0, 251, {0}},
    };
    for (const Case& c : cases) {
        const PopupLayout l = LayoutPopupText(c.text.c_str(), c.centreX, c.box, c.font);
        EXPECT_EQ(l.estimate, c.estimate) << c.text;
        EXPECT_EQ(l.limit, c.limit) << c.text;
        std::vector<size_t> sizes;
        std::string joined;
        for (const std::string& line : l.lines) {
            sizes.push_back(line.size());
            joined += line;
            // No line starts with a trail byte of the run.
            if (!line.empty() && c.text.size() > 0 && c.text[0] != 'a') {
                // Holds only for texts made purely of pairs. The mixed row starts with 'a' and is
                // covered by its sizes instead: 1 + 15 pairs make 31 bytes, and the 5 pairs left
                // make 10.
                EXPECT_EQ(static_cast<uint8_t>(line[0]), 0xA4);
            }
        }
        EXPECT_EQ(sizes, c.lines) << c.text;
        // Joining the lines must give the text back, so wrapping neither drops nor repeats a byte.
        EXPECT_EQ(joined, c.text);
    }
}

// The second index of NoticeSize and the index of NoticeFontHeight are the display size that
// NoticeDisplaySize returns: 0 for 1024 x 768, 1 for 800 x 600, 2 for 640 x 480.
TEST(NoticeTables, SizesFontsAndNames) {
    EXPECT_STREQ(NoticeSize(0, 1).icon, "mconnect");
    EXPECT_EQ(NoticeSize(0, 2).width, 106);
    EXPECT_STREQ(NoticeSize(1, 0).background, "breaklingbg");
    EXPECT_EQ(NoticeSize(1, 1).height, 48);
    EXPECT_EQ(NoticeFontHeight(0), 16);
    EXPECT_EQ(NoticeFontHeight(1), 14);
    EXPECT_EQ(NoticeFontHeight(2), 12);
}

TEST_F(HudTest, DisplaySizeIsReadOnceFromTheMainViewAndKeptByTheUiManager) {
    UiManager first;
    hooks_.ui = &first;
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    EXPECT_EQ(NoticeDisplaySize(&hooks_), 1);
    ASSERT_NO_FATAL_FAILURE(CloseRoot());
    // No root is open here, so the 1 can only come from the value kept in the manager.
    EXPECT_EQ(NoticeDisplaySize(&hooks_), 1);  // kept
    ASSERT_NO_FATAL_FAILURE(OpenRoot(640, 480));
    UiManager second;
    // A fresh manager has nothing kept, so the new root's size is read.
    hooks_.ui = &second;
    EXPECT_EQ(NoticeDisplaySize(&hooks_), 2);
    // This also leaves the fixture without a pointer to the local managers once the test returns.
    hooks_.ui = nullptr;  // without a manager each box reads it again
    ASSERT_NO_FATAL_FAILURE(OpenRoot(1024, 768));
    EXPECT_EQ(NoticeDisplaySize(&hooks_), 0);
}

TEST_F(HudTest, ConnectingDotsCycleAfterMoreThanTenUnits) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(1024, 768));
    ConnectingNotice n(&hooks_);
    EXPECT_EQ(n.Width(), 168);
    EXPECT_EQ(n.FontHeight(), 16);
    EXPECT_EQ(n.Dots(), 0);
    n.Update(5.0f);
    n.Update(5.0f);
    EXPECT_EQ(n.Dots(), 0) << "exactly 10.0 is not more than 10.0";
    // The count wraps from 3 back to 0. Each 0.5 takes the time from 10.0 to 10.5 and causes a
    // step; the 10.0 that follows only brings it to 10.0 again. Had the extra 0.5 been carried
    // over, that second update would step too.
    const int expected[] = {1, 2, 3, 0, 1};
    for (int e : expected) {
        n.Update(0.5f);
        EXPECT_EQ(n.Dots(), e);
        n.Update(10.0f);
        EXPECT_EQ(n.Dots(), e) << "the time starts again from 0 after each step";
    }
}

TEST_F(HudTest, LinkLostStaysDismissedAfterEscapeIsReleased) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    ConnectionIndicator ind(&hooks_, kIndicatorLinkLost);
    ind.RenderFrame();
    EXPECT_EQ(ind.GetResult(), 0);
    // Index 1 is the Escape key in the keyboard state, and the high bit means it is held down.
    hooks_.keys[1] = 0x80;
    ind.RenderFrame();
    EXPECT_EQ(ind.GetResult(), 2);
    hooks_.keys[1] = 0;
    // The key is up again, so a result worked out anew from the keyboard on each frame would fall
    // back to 0 here.
    for (int i = 0; i < 3; ++i) {
        ind.RenderFrame();
        EXPECT_EQ(ind.GetResult(), 2);
    }
    // One poll for each RenderFrame: one before the key, one with it down and three after.
    EXPECT_EQ(hooks_.polls, 5);
}

// The box of a lost link holds the client until Escape, and a quit request
// (the window's close button) ends it too, left queued for the main loop.
TEST_F(HudTest, TheLinkLostBoxRunsUntilEscapeOrAQuitRequest) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    class EscapeOnThirdPoll : public TestHooks {
      public:
        void PollInput() override {
            TestHooks::PollInput();
            // The base call has already raised polls, so the key goes down within the third poll
            // and the same frame sees it. The box therefore ends with the count at 3.
            if (polls == 3) keys[1] = 0x80;
        }
    } escape;
    // The fixture fills in the root of hooks_ only, so this separate object needs its own copy.
    escape.root = root_;
    ShowLinkLostBox(&escape);
    EXPECT_EQ(escape.polls, 3);

    // Posted before the box opens, so the box meets it on its first frame. The 4 lets the loop
    // below tell this request from another one.
    plat::PostQuitMessage(4);
    ShowLinkLostBox(&hooks_);
    EXPECT_EQ(hooks_.polls, 1) << "one frame, then the quit ends the box";
    plat::Message msg;
    // The loop passes over other messages and stops when the queue is empty, so a quit swallowed
    // by the box leaves this false.
    bool quit = false;
    while (!quit && plat::PeekMessage(&msg)) quit = msg.message == plat::kMsgQuit && msg.wParam == 4;
    EXPECT_TRUE(quit) << "the quit request is still there for the main loop";
}

// With no world open the panels have no root, strings or console: they are
// made and run without drawing, Escape cannot dismiss the lost-link box, and
// the window's quit still ends it.
TEST_F(HudTest, PanelsWithoutAnOpenWorldDrawNothingAndAQuitStillEndsTheBox) {
    {
        // Null hooks stand for having no world; constructing, running and destroying the panels in
        // this block must all cope with that.
        ConnectionIndicator connecting(nullptr, kIndicatorConnecting);
        connecting.RenderFrame();
        EXPECT_EQ(connecting.GetResult(), 0);
        MessagePopup popup(nullptr, "no world");
        ScreenLabel label(nullptr, 0, 800, 600);
        label.SetText("no world");
    }
    plat::PostQuitMessage(5);
    ShowLinkLostBox(nullptr);
    EXPECT_EQ(hooks_.polls, 0) << "no world was polled";
    plat::Message msg;
    bool quit = false;
    while (!quit && plat::PeekMessage(&msg)) quit = msg.message == plat::kMsgQuit && msg.wParam == 5;
    EXPECT_TRUE(quit);
}

TEST_F(HudTest, IndicatorPlacesItsBoxPerModeAndSize) {
    struct Case {
        int w, h, mode;
        int left, top;  // background and icon
        int textX, textY;
    };
    // The rows fit places taken as shares of the screen. Modes 1 and 3 are centred, with the
    // bottom edge at 0.9 and 0.7 of the height; mode 2 is centred on a tenth of the width with its
    // bottom at 0.98. The text starts a fifth of the box in, rounded down: 132 * 0.2 gives 26 and
    // 32 * 0.2 gives 6.
    const Case cases[] = {
        // 800 x 600, mode 1: 132 x 32 with its bottom at 540, left edge 400 - 66.
        {800, 600, 1, 334, 508, 334 + 26, 508 + 6},
        {800, 600, 2, 80 - 66, 588 - 32, 14 + 26, 556 + 6},
        {800, 600, 3, 400 - 137, 420 - 48, 263 + 54, 372 + 9},
        {1024, 768, 1, 512 - 84, 691 - 40, 428 + 33, 651 + 8},
        {640, 480, 3, 320 - 110, 336 - 38, 210 + 44, 298 + 7},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(OpenRoot(c.w, c.h));
        // Made inside the loop, so its images are gone before the next OpenRoot destroys the root
        // they belong to.
        ConnectionIndicator ind(&hooks_, c.mode);
        const NoticeBox* box = ind.Box();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Pos(box->BackgroundImage()), std::make_pair(c.left, c.top)) << c.w << " mode " << c.mode;
        EXPECT_EQ(Pos(box->IconImage()), std::make_pair(c.left, c.top));
        EXPECT_EQ(Pos(box->TextImage()), std::make_pair(c.textX, c.textY)) << c.w << " mode " << c.mode;
        // The icon lies one step in front of the background and the text one more, so neither is
        // covered by the box.
        EXPECT_EQ(Img(box->IconImage())->orderDepth, ConnectionIndicator::kDepth + 1);
        EXPECT_EQ(Img(box->TextImage())->orderDepth, ConnectionIndicator::kDepth + 2);
        EXPECT_TRUE(Visible(box->BackgroundImage()));
        EXPECT_FLOAT_EQ(Img(box->BackgroundImage())->opacity, 0.5f);
    }
}

TEST_F(HudTest, TheCursorFollowsTheMouseWhileTheIndicatorIsShown) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    // The null input is shared by the whole process, so it is reset before and after the test to
    // keep movements from leaking between tests.
    plat::NullInput().Reset();
    InputDevices devices;
    ASSERT_EQ(devices.OpenWith(nullptr, plat::CreateInputSystem(nullptr)), 1);
    // The hooks poll through this handle; with it left at 0 the mouse movement would not reach the
    // indicator.
    hooks_.devices = RegisterInputDevices(&devices);
    ASSERT_NE(hooks_.devices, 0u);
    InputDevicesHandle in;
    in.Set(hooks_.devices);
    ASSERT_EQ(in.OpenDevices(2), 1);
    ConnectionIndicator ind(&hooks_, kIndicatorConnecting);
    plat::NullInput().MoveMouse(7, -3);
    ind.RenderFrame();
    EXPECT_EQ(std::make_pair(hooks_.cursorX, hooks_.cursorY), std::make_pair(7, -3));
    plat::NullInput().MoveMouse(5, 5);
    ind.RenderFrame();
    // The second frame adds only the new movement: 7 + 5 = 12 and -3 + 5 = 2. Applying the first
    // one again would give 19 and -1.
    EXPECT_EQ(std::make_pair(hooks_.cursorX, hooks_.cursorY), std::make_pair(12, 2));
    in.CloseDevices(2);
    // The registration has to end before the local devices object does, and hooks_ outlives both,
    // so its handle is cleared as well.
    UnregisterInputDevices(&devices);
    hooks_.devices = 0;
    plat::NullInput().Reset();
}

TEST_F(HudTest, UnknownModeRendersWithoutABox) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    ConnectionIndicator ind(&hooks_, 7);
    EXPECT_EQ(ind.Box(), nullptr);
    // Escape is held to show that without a box it does not change the result.
    hooks_.keys[1] = 0x80;
    ind.RenderFrame();
    EXPECT_EQ(ind.GetResult(), 0);
}

TEST_F(HudTest, DeletingTheIndicatorRemovesItsImages) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    // The handles are copied out because the indicator no longer exists when they are looked up
    // again. Finding the images first proves that the later nulls come from the removal.
    uint32_t images[3];
    {
        ConnectionIndicator ind(&hooks_, kIndicatorConnecting);
        images[0] = ind.Box()->BackgroundImage();
        images[1] = ind.Box()->IconImage();
        images[2] = ind.Box()->TextImage();
        for (uint32_t h : images) EXPECT_NE(Img(h), nullptr);
    }
    for (uint32_t h : images) EXPECT_EQ(Img(h), nullptr);
}

// The text is placed by the capped estimate of 251, not by the raw 300. Its fractions are dropped
// only at the end: 400 - 125.5 = 274.5 gives 274, where halving 251 as an integer would give 275.
// Likewise 252 + 9.6 gives 261.
TEST_F(HudTest, PopupIsCentredAndItsTextPlacedByTheEstimate) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    MessagePopup p(&hooks_, std::string(40, 'x').c_str());
    ASSERT_EQ(p.Layout().lines.size(), 2u);
    EXPECT_EQ(Pos(p.BackgroundImage()), std::make_pair(400 - 137, 300 - 48));
    // (cx - 251 / 2, cy - 48 + 48 * 0.2)
    EXPECT_EQ(Pos(p.TextImage()), std::make_pair(274, 261));
    EXPECT_EQ(Img(p.TextImage())->orderDepth, 102);
    EXPECT_EQ(Img(p.BackgroundImage())->orderDepth, 100);
    int w = 0, h = 0;
    Img(p.TextImage())->GetSize(&w, &h);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 40);
    // Raised in front of other pictures, the box keeps its places.
    p.Raise(5000);
    // Raising moves all three pictures together and keeps their order, with the icon at +1 and the
    // text at +2.
    EXPECT_EQ(Img(p.BackgroundImage())->orderDepth, 5000);
    EXPECT_EQ(Img(p.IconImage())->orderDepth, 5001);
    EXPECT_EQ(Img(p.TextImage())->orderDepth, 5002);
    EXPECT_EQ(Pos(p.BackgroundImage()), std::make_pair(400 - 137, 300 - 48));
    EXPECT_EQ(Pos(p.TextImage()), std::make_pair(274, 261));
}

TEST_F(HudTest, AReadiedTextIsDrawnByItsBoxWithoutOpeningOrRenderingAnything) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    TextFaces* faces = RootTextFaces(LookupEngineRoot(root_));
    const size_t before = faces->Count();
    // The text mixes one-byte letters with a two-byte character, so both kinds of glyph have to be
    // readied.
    ReadyPopupText(&hooks_, "Gate \xA4\xA4 of dawn");
    EXPECT_EQ(faces->Count(), before + 1) << "the box's face opened";
    // "Face" is string 8 of the fixture's table. Opening it again finds the face already there, as
    // the unchanged count further down confirms.
    TextFaces::Face* face = faces->Open("Face");
    ASSERT_NE(face->font, nullptr);
    const size_t glyphs = face->glyphs.Size();
    EXPECT_GT(glyphs, 0u);
    MessagePopup p(&hooks_, "Gate \xA4\xA4 of dawn");
    EXPECT_EQ(faces->Count(), before + 1);
    // The glyph count can stay the same only if the box found each glyph it needed already stored.
    EXPECT_EQ(face->glyphs.Size(), glyphs) << "the box rendered a glyph the readying did not";
}

TEST_F(HudTest, ScreenLabelIsPlacedByTheDisplaySizeAndShowsOnlyWithAText) {
    // Each x centres the label on its screen: (1024 - 400) / 2 = 312, (800 - 312) / 2 = 244 and
    // (640 - 250) / 2 = 195.
    const struct {
        int width, height, x, y, w, h, font;
    } rows[] = {{1024, 768, 312, 76, 400, 24, 16},
                {800, 600, 244, 60, 312, 18, 14},
                {640, 480, 195, 48, 250, 15, 12}};
    for (const auto& r : rows) {
        const ScreenLabelPlace p = ScreenLabelPlaceFor(r.width, r.height);
        EXPECT_EQ(p.x, r.x) << r.width;
        EXPECT_EQ(p.y, r.y) << r.width;
        EXPECT_EQ(p.width, r.w) << r.width;
        EXPECT_EQ(p.height, r.h) << r.width;
        EXPECT_EQ(p.fontHeight, r.font) << r.width;
    }
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    // Kept outside the block so the image can still be looked up once the label is gone.
    uint32_t image = 0;
    {
        ScreenLabel label(&hooks_, layer_, 800, 600);
        image = label.Image();
        ASSERT_NE(Img(image), nullptr);
        EXPECT_EQ(Pos(image), std::make_pair(244, 60));
        EXPECT_FALSE(Visible(image)) << "nothing to show yet";
        label.SetText("Chapter 1");
        EXPECT_TRUE(Visible(image));
        // An empty text hides the picture again but does not destroy it; that happens with the
        // label.
        label.SetText("");
        EXPECT_FALSE(Visible(image));
    }
    EXPECT_EQ(Img(image), nullptr) << "deleting the label removes its picture";
}

TEST(PingIconRows, ThresholdsAndPlaces) {
    // Both sides of each threshold are listed: a row begins exactly at 120, 200 and 300 ms, and
    // the last one has no upper end.
    const std::pair<int, int> rows[] = {{0, 0},   {119, 0}, {120, 1}, {199, 1},
                                        {200, 2}, {299, 2}, {300, 3}, {5000, 3}};
    for (const auto& [ms, row] : rows) EXPECT_EQ(PingFrameRow(ms), row) << ms;
    EXPECT_STREQ(PingIconRowFor(1024).image, "speed0100");
    EXPECT_EQ(PingIconRowFor(800).x, 759);
    EXPECT_EQ(PingIconRowFor(640).size, 18);
    // A width of 1280 gets the same picture as 1024.
    EXPECT_STREQ(PingIconRowFor(1280).image, "speed0100");
}

TEST_F(HudTest, PingIconIsPlacedForTheScreenWidth) {
    ASSERT_NO_FATAL_FAILURE(OpenRoot(800, 600));
    PingIcon icon(layer_, 800);
    EXPECT_EQ(Pos(icon.Image()), std::make_pair(759, 162));
    EXPECT_EQ(Img(icon.Image())->orderDepth, 1001);
}

}  // namespace
}  // namespace hud_test
