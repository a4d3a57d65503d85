// The text input console and the text balloons on a null engine root.
#include <gtest/gtest.h>
#include <platform/ime.h>
#include <platform/input.h>
#include <platform/sys.h>
#include <platform/window.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/app/engine_devices.h"
#include "engine/core/engine_facade.h"
#include "engine/input/ime_state.h"
#include "engine/input/input_devices_handle.h"
#include "scene/scene_facade.h"
#include "scene/scene_node.h"
#include "scene/scene_root.h"
#include "tests/ui/ui_fixture.h"
#include "ui/ime_text_input.h"
#include "ui/text_balloon_manager.h"

namespace {

using ui_test::UiTest;

// Big5: 一 (A4 40, trail in the ASCII range), 中 (A4 A4), 許 (B3 5C, trail
// a backslash).
constexpr char kOne[] = "\xA4\x40";
constexpr char kMiddle[] = "\xA4\xA4";
constexpr char kAllow[] = "\xB3\x5C";

// The console on a null engine root whose window is a null-backend window,
// so the input-method context is real.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VH_WINDOW", "null", 1);
        setenv("VH_INPUT", "null", 1);
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        system_ = plat::gfx::MakeNullSystem(plat::gfx::NullSystemConfig{});
        plat::gfx::SetSystemOverride(system_.get());
        text_ = plat::CreateNullTextSystem();
        plat::WindowDesc desc;
        desc.proc = [](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
            return plat::DefWindowProc(w, m, wp, lp);
        };
        window_ = plat::CreateAppWindow(desc);
        ASSERT_NE(window_, nullptr);
        root_ = CreateEngineRoot(window_, 0, 0, 800, 600, 32, 0, 1, 1, hooks);
        ASSERT_NE(root_, 0u);
        RootTextFaces(LookupEngineRoot(root_))->UseSystem(text_.get());
        EngineRootHandle root;
        root.Set(root_);
        devices_ = std::make_unique<EngineDevices>(*LookupEngineRoot(root_));
        console_.SetInputDevices(devices_->CreateInput(plat::ModuleInstance()));
        ASSERT_NE(console_.inputDevices, 0u);
        console_.SetLayer(root.GetMainLayer());
        console_.SetFace("AR PL UMing TW");
        console_.Init();
        console_.ClearAndHide();
        console_.SetScreenSize(800, 600);
    }
    void TearDown() override {
        console_.Shutdown();
        devices_.reset();
        if (root_) DestroyEngineRoot(root_);
        if (window_) plat::DestroyAppWindow(window_);
        plat::gfx::SetSystemOverride(nullptr);
        unsetenv("VH_WINDOW");
        unsetenv("VH_INPUT");
    }
    void Type(const std::string& bytes) {
        for (char c : bytes) console_.HandleWindowMessage(kImeMsgChar, static_cast<uint8_t>(c), 1);
    }
    std::string Line() const { return console_.text; }

    std::unique_ptr<plat::gfx::System> system_;
    std::unique_ptr<plat::TextSystem> text_;
    plat::WindowHandle window_ = nullptr;
    uint32_t root_ = 0;
    std::unique_ptr<EngineDevices> devices_;
    ImeTextInput console_;
};

TEST_F(ConsoleTest, LineIsPlacedByScreenSize) {
    struct Case {
        int w, h, x, y;
    };
    for (const Case& c : {Case{640, 480, 131, 432}, Case{800, 600, 164, 540}, Case{1024, 768, 209, 691}}) {
        console_.SetScreenSize(c.w, c.h);
        EXPECT_EQ(console_.lineX, c.x) << c.w;
        EXPECT_EQ(console_.lineY, c.y) << c.w;
    }
    int w = 0, h = 0;
    Image2DHandle line;
    line.Set(console_.lineImage);
    line.GetSize(&w, &h);
    EXPECT_EQ(w, 340);
    EXPECT_EQ(h, 40);
}

TEST_F(ConsoleTest, TypingStopsAt511BytesAndBackspaceTakesFromTheEnd) {
    console_.OpenLine();
    for (int i = 0; i < 600; ++i) Type(std::string(1, static_cast<char>('a' + i % 26)));
    ASSERT_EQ(Line().size(), 511u);
    EXPECT_EQ(Line().substr(0, 3), "abc");
    EXPECT_EQ(console_.AppendText("z"), 0) << "a full line takes nothing";
    Type("\b");
    EXPECT_EQ(Line().size(), 510u);
    // A two-byte character that no longer fits whole is not split.
    Type(kMiddle);
    EXPECT_EQ(Line().size(), 510u);
    Type("q");
    EXPECT_EQ(Line().size(), 511u);
    EXPECT_EQ(Line().back(), 'q');
}

TEST_F(ConsoleTest, BackspaceKeepsBig5PairsWhole) {
    console_.OpenLine();
    // An ASCII letter after a pair whose trail is 0xA1 or above goes alone.
    Type(std::string(kMiddle) + "a");
    Type("\b");
    EXPECT_EQ(Line(), kMiddle);
    // Pairs whose trail lies in the ASCII range go whole.
    console_.ClearText();
    Type(std::string("x") + kOne + kAllow + kOne);
    EXPECT_EQ(Line(), std::string("x") + kOne + kAllow + kOne);
    Type("\b");
    EXPECT_EQ(Line(), std::string("x") + kOne + kAllow);
    Type("\b");
    EXPECT_EQ(Line(), std::string("x") + kOne);
    Type("\b\b");
    EXPECT_EQ(Line(), "");
    Type("\b");
    EXPECT_EQ(Line(), "");
}

TEST_F(ConsoleTest, MessagesWhileOpenAndClosed) {
    EXPECT_EQ(console_.HandleWindowMessage(kImeMsgChar, 'a', 1), 0) << "a closed line takes nothing";
    EXPECT_EQ(Line(), "");
    console_.OpenLine();
    EXPECT_EQ(console_.imeActive, 1);
    EXPECT_EQ(console_.HandleWindowMessage(kImeMsgChar, 'a', 1), 1);
    EXPECT_EQ(console_.HandleWindowMessage(kImeMsgChar, 13, 1), 0) << "Enter is the window's to handle";
    EXPECT_EQ(Line(), "a");
    EXPECT_EQ(console_.HandleWindowMessage(kImeMsgStartComposition, 0, 0), 0);
    EXPECT_EQ(console_.HandleWindowMessage(0x200, 0, 0), kImeDefault);
    console_.typing = 0;  // the front end's own field has the keyboard
    EXPECT_EQ(console_.HandleWindowMessage(kImeMsgChar, 'b', 1), 1);
    EXPECT_EQ(Line(), "a");
    EXPECT_STREQ(console_.panel.shownName, "English") << "no input method is active";
}

TEST_F(ConsoleTest, ClosingCutsTheChatLineBetweenCharacters) {
    console_.OpenLine();
    Type(std::string(98, 'x') + kMiddle + "tail");
    char out[100];
    console_.CloseLine(out, 99);
    EXPECT_EQ(std::string(out), std::string(98, 'x')) << "the pair across byte 99 is left out whole";
    EXPECT_EQ(console_.imeActive, 0);
    console_.OpenLine();
    EXPECT_EQ(Line(), "") << "opening starts with an empty line";
}

TEST_F(ConsoleTest, CandidatesShowAtMostTenRows) {
    std::string list;
    for (int i = 1; i <= 12; ++i) list += std::to_string(i) + "." + kMiddle + "\t";
    char rows[ImePanel::kMaxCandidateRows][ImePanel::kCandidateRowBytes + 1];
    EXPECT_EQ(ImePanel::SplitCandidates(list.c_str(), rows), 10);
    EXPECT_EQ(std::string(rows[9]), std::string("10.") + kMiddle);
    // A row that reaches 24 bytes is cut there, between characters, and ends the list.
    const std::string longRow = "1." + std::string(11, 'x') + std::string(kMiddle) + kMiddle + kMiddle +
                                kMiddle + kMiddle + kMiddle + "\t2.y";
    EXPECT_EQ(ImePanel::SplitCandidates(longRow.c_str(), rows), 1);
    EXPECT_EQ(std::strlen(rows[0]), 23u);
    EXPECT_EQ(ImePanel::SplitCandidates("", rows), 0);
}

// The input bus's lookup table reaches the rows as the page the cursor is on,
// numbered from 1, and closing the list empties them.
TEST_F(ConsoleTest, LookupTablePageFillsTheCandidateRows) {
    plat::ImeSetActive(window_, true, "pinyin");
    console_.OpenLine();
    plat::ImeLookupTable table;
    table.pageSize = 5;
    table.cursor = 7;
    for (const char* c : {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸", "子", "丑"})
        table.candidates.push_back(c);
    plat::ImeSetCandidateList(window_, plat::ImeCandidatesFromLookupTable(table));
    EXPECT_EQ(console_.HandleWindowMessage(kImeMsgNotify, kImeOpenCandidate, 0), 0);
    EXPECT_EQ(console_.panel.candidateRowsShown, 5);
    InputDevicesHandle devices;
    devices.Set(console_.inputDevices);
    const char* text = nullptr;
    devices.GetImeTexts(&text, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(text, nullptr);
    std::string expected;
    int n = 1;
    for (const char* c : {"己", "庚", "辛", "壬", "癸"})
        expected += std::to_string(n++) + "." + plat::Utf8ToBig5(c) + "\t";
    expected.pop_back();
    EXPECT_EQ(std::string(text), expected);
    // The bus hides its table: the list closes and the box with it.
    plat::ImeSetCandidateList(window_, plat::ImeCandidates{});
    console_.HandleWindowMessage(kImeMsgNotify, kImeCloseCandidate, 0);
    EXPECT_EQ(console_.panel.candidateRowsShown, 0);
}

TEST_F(ConsoleTest, CompositionResultIsAppendedOnce) {
    plat::WindowHandle window = window_;
    plat::ImeSetActive(window, true, "注音");
    console_.OpenLine();
    Type("ab");
    plat::ImeSetComposition(window, "中文", "", 2);
    EXPECT_EQ(console_.HandleWindowMessage(kImeMsgComposition, 0, kImeCompositionString), 0);
    EXPECT_EQ(Line(), "ab") << "a composition is shown, not typed";
    EXPECT_STREQ(console_.panel.shownComposition, "\xA4\xA4\xA4\xE5");
    plat::ImeSetResult(window, "中文");
    console_.HandleWindowMessage(kImeMsgComposition, 0, kImeCompositionString | kImeResultString);
    EXPECT_EQ(Line(), "ab\xA4\xA4\xA4\xE5");
    // A later message without a result adds nothing.
    console_.HandleWindowMessage(kImeMsgComposition, 0, kImeCompositionString);
    EXPECT_EQ(Line(), "ab\xA4\xA4\xA4\xE5");
    plat::ImeSetComposition(window, "好", "", 1);
    console_.HandleWindowMessage(kImeMsgComposition, 0, kImeCompositionString);
    EXPECT_EQ(console_.panel.compositionX, console_.textWidth) << "the composition follows the typed text";
}

// ---------------------------------------------------------------- balloons

class BalloonTest : public UiTest {
  protected:
    // The tail is a scene node: the root makes scenes too.
    void AddRootHooks(RootObjectHooks& hooks) override { InstallSceneHooks(hooks); }
    void SetUp() override {
        UiTest::SetUp();
        Layer2DHandle layer;
        layer.Set(layer_);
        title_ = layer.CreateImage(0);
        body_ = layer.CreateImage(0);
        Image2DHandle img;
        img.Set(title_);
        img.Load(nullptr, 1, 128, 24, 0);
        img.Set(body_);
        img.Load(nullptr, 1, 256, 96, 0);
        EngineRootHandle root;
        root.Set(root_);
        TextBalloonManager& m = balloons_;
        m.SetDefaults("AR PL UMing TW", 16);
        ASSERT_EQ(m.Init(0, root.GetMainView(), 0, title_, body_, -1), 1);
        index_ = m.CreateBalloon();
        ASSERT_GE(index_, 0);
    }
    void TearDown() override {
        M().Shutdown();
        UiTest::TearDown();
    }
    TextBalloon& B() { return *balloons_.Get(index_); }
    TextBalloonManager& M() { return balloons_; }
    // Frames until SetMode reports the balloon inactive.
    int Open() {
        int frames = 0;
        while (B().state == kBalloonOpening) {
            M().SetMode(index_, 1);
            ++frames;
        }
        return frames;
    }

    TextBalloonManager balloons_;
    uint32_t title_ = 0, body_ = 0;
    int index_ = -1;
};

TEST_F(BalloonTest, Big5ChatLineWrapsAtTwentyBytes) {
    std::string line;
    for (int i = 0; i < 45; ++i) line += kMiddle;
    M().SetText(index_, "\xA7\x41");  // a speaker's name
    ASSERT_EQ(M().AppendText(index_, line.c_str()), 1);
    EXPECT_EQ(B().lineIndex, 2) << "the third line is the last";
    EXPECT_EQ(B().lineBytes, 50) << "25 characters on the third line, cut by the surface edge";
    EXPECT_EQ(B().mostBytes, 50);
    // A line of ASCII with one pair across the limit holds 21 bytes.
    M().ClearText(index_);
    ASSERT_EQ(M().AppendText(index_, (std::string(19, 'a') + kMiddle + "b").c_str()), 1);
    EXPECT_EQ(B().lineIndex, 1);
    EXPECT_EQ(B().lineBytes, 1);
    EXPECT_EQ(B().mostBytes, 21);
}

TEST_F(BalloonTest, OpensInFiveFramesAndClosesInFive) {
    EXPECT_EQ(M().SetMode(index_, 1), 0) << "inactive before any text";
    M().AppendText(index_, "hello");
    EXPECT_EQ(B().state, kBalloonOpening);
    EXPECT_EQ(Open(), 5);
    EXPECT_EQ(B().state, kBalloonShown);
    EXPECT_EQ(B().progress, 1.0f);
    M().Close(index_);
    int frames = 0;
    while (M().SetMode(index_, 1) != 0) ++frames;
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(B().state, kBalloonHidden);
    EXPECT_EQ(B().active, 0);
    // Closing while opening shrinks from full size.
    M().AppendText(index_, "again");
    M().SetMode(index_, 1);
    M().Close(index_);
    EXPECT_EQ(B().progress, 1.0f);
    // A big step counts at most three frames.
    M().AppendText(index_, "x");
    EXPECT_EQ(B().state, kBalloonShown) << "text during closing shows it again";
    M().SetDuration(index_, 1.0f);
    M().SetMode(index_, 100);
    EXPECT_EQ(B().shownFrames, 3);
}

TEST_F(BalloonTest, ChatLinesCloseAfterTheirTimeHeldBalloonsNever) {
    M().SetDuration(index_, 15.0f);
    M().AppendText(index_, "hi");
    Open();
    for (int i = 0; i < 450; ++i) M().SetMode(index_, 1);
    EXPECT_EQ(B().state, kBalloonShown) << "450 frames are the display time";
    M().SetMode(index_, 1);
    EXPECT_EQ(B().state, kBalloonClosing);

    M().ClearText(index_);
    M().SetHold(index_, 1);
    M().AppendText(index_, "held");
    Open();
    for (int i = 0; i < 3000; ++i) M().SetMode(index_, 3);
    EXPECT_EQ(B().state, kBalloonShown);
}

TEST_F(BalloonTest, ChoiceHitTestByThirdsOfTheBody) {
    M().AppendText(index_, "line one");
    Open();
    float left, top, w, h;
    B().BodyRect(&left, &top, &w, &h);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 30);
    const int x = static_cast<int>(left + w / 2);
    struct Case {
        float y;
        int line;
    };
    for (const Case& c : {Case{top, -1}, Case{top + h * 0.2f, -1}, Case{top + h * 0.5f, 0},
                          Case{top + h * 0.9f, 1}, Case{top + h, -1}, Case{top + h + 5, -1}}) {
        EXPECT_EQ(M().HitTestChoice(index_, x, static_cast<int>(c.y)), c.line) << c.y - top;
    }
    EXPECT_EQ(M().HitTestChoice(index_, static_cast<int>(left - 1), static_cast<int>(top + h / 2)), -1);
    EXPECT_EQ(M().HitTestChoice(99, x, static_cast<int>(top + h / 2)), -1);
}

TEST_F(BalloonTest, PlacementKeepsTheBalloonInsideTheView) {
    M().SetRow(index_, 2);
    M().SetTag(index_, 1);
    M().AppendText(index_, "placed");
    Open();
    // Above the view: the anchor moves to the area's top plus 100 per row.
    M().PlaceAtScreen(index_, 500, -40, true, 1);
    EXPECT_EQ(B().tail[2][1], 20 + 200);
    EXPECT_EQ(B().tailShown, 1);
    int x = 0, y = 0;
    Image2DHandle bar;
    bar.Set(B().titleBar);
    bar.GetPosition(&x, &y);
    EXPECT_EQ(x, 430);
    EXPECT_EQ(y, 220 - (24 + 96) / 2 - 70);
    // Far right and below: pushed back inside; an unprojected point has no tail.
    M().PlaceAtScreen(index_, 5000, 5000, false, 1);
    bar.GetPosition(&x, &y);
    EXPECT_EQ(y, 768 - (24 + 96) / 2 - 70) << "the anchor is held at the view's bottom";
    EXPECT_LE(x + static_cast<int>(256 * B().bodyScaleX), 1024);
    EXPECT_EQ(B().tailShown, 0);
}

// The tail is one screen-space triangle: two base points in the middle of
// the body panel and the tip on the speaker's projected point.
TEST_F(BalloonTest, TailPointsFromTheBodyToTheSpeaker) {
    EngineRootHandle root;
    root.Set(root_);
    const uint32_t scene = root.CreateScene(1);
    ASSERT_NE(scene, 0u);
    ASSERT_EQ(M().Init(scene, root.GetMainView(), 0, title_, body_, 7), 1);
    index_ = M().CreateBalloon();
    ASSERT_GE(index_, 0);
    SceneNodeHandle node(M().TailNode());
    ASSERT_NE(node.Get(), 0u);
    ASSERT_NE(node.GetMeshPartInfo(0), nullptr);
    EXPECT_EQ(*static_cast<const int*>(node.GetMeshPartInfo(1)), 3);
    EXPECT_EQ(static_cast<const MeshFace*>(node.GetMeshPartInfo(2))->material, 7);
    auto vertex = [&](int i) { return static_cast<const float*>(node.GetMeshPartInfo(0)) + i * 9; };
    auto shown = [&] { return LookupSceneNode(node.Get())->visible; };
    EXPECT_EQ(shown(), 0) << "hidden until a balloon points it at a speaker";

    // One short line: the body is 0.4 x 256 = 102.4 wide and (16 + 2 x 8) =
    // 32 high, under the 24-pixel title bar. The balloon stands at (anchor
    // x - 70, anchor y - 120 / 2 - 70).
    M().SetTag(index_, 1);
    M().AppendText(index_, "a");
    Open();
    struct Case {
        int anchorX, anchorY;
        float base[2][2];
        const char* why;
    };
    const Case cases[] = {
        // Body at (430, 494): centre (481.2, 510); the speaker below it gives a
        // level base 2 x min(20, 102.4 / 4) wide.
        {500, 600, {{501.2f, 510}, {461.2f, 510}}, "speaker below"},
        // Pushed into the view's top right corner: body at (1024 - 102, 20 +
        // 24), centre (973.2, 60); the speaker's height lies within the body,
        // so the base stands upright, 2 x min(32 / 3, 20) high.
        {1000, 60, {{973.2f, 60 + 32.0f / 3}, {973.2f, 60 - 32.0f / 3}}, "speaker beside"},
    };
    for (const Case& c : cases) {
        M().PlaceAtScreen(index_, c.anchorX, c.anchorY, true, 1);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(vertex(i)[0], c.base[i][0], 1e-3) << c.why << " base " << i;
            EXPECT_NEAR(vertex(i)[1], c.base[i][1], 1e-3) << c.why << " base " << i;
        }
        EXPECT_EQ(vertex(2)[0], c.anchorX) << c.why;
        EXPECT_EQ(vertex(2)[1], c.anchorY) << c.why;
        EXPECT_EQ(shown(), 1) << c.why;
    }
    // Screen space, white, and the texture's triangle.
    const float uv[3][2] = {{0.005f, 0.9f}, {0.9f, 0.9f}, {0.5f, 0.05f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(vertex(i)[3], 1.0f);
        EXPECT_EQ(vertex(i)[4] + vertex(i)[5] + vertex(i)[6], 3.0f);
        EXPECT_EQ(vertex(i)[7], uv[i][0]);
        EXPECT_EQ(vertex(i)[8], uv[i][1]);
    }
    // A speaker the camera cannot see, or a balloon without its tag, has none.
    M().PlaceAtScreen(index_, 500, 600, false, 1);
    EXPECT_EQ(shown(), 0);
    M().PlaceAtScreen(index_, 500, 600, true, 1);
    EXPECT_EQ(shown(), 1);
    M().SetTag(index_, 0);
    M().PlaceAtScreen(index_, 500, 600, true, 1);
    EXPECT_EQ(shown(), 0);
    // The node goes with the level's balloons.
    M().Shutdown();
    EXPECT_EQ(node.GetMeshPartInfo(0), nullptr);
    root.DestroyScene(scene);
}

// Characters' chat balloons keep fixed slots; other balloons never take one.
TEST_F(BalloonTest, CharactersKeepTheirSlotsAndOtherBalloonsStayClearOfThem) {
    EXPECT_GE(index_, TextBalloonManager::kCharacterSlots);
    const int count = M().Count();
    EXPECT_EQ(M().CreateBalloonAt(5), 5);
    EXPECT_EQ(M().CreateBalloonAt(0), 0);
    EXPECT_EQ(M().Count(), count + 2);
    M().AppendText(5, "old line");
    EXPECT_EQ(M().CreateBalloonAt(5), 5) << "made again in its slot, as a new level region does";
    EXPECT_EQ(M().Count(), count + 2);
    EXPECT_EQ(M().Get(5)->textLength, 0);
    for (int i = 0; i < 20; ++i) EXPECT_GE(M().CreateBalloon(), TextBalloonManager::kCharacterSlots);
    for (int slot : {-1, TextBalloonManager::kCharacterSlots}) EXPECT_EQ(M().CreateBalloonAt(slot), -1);
    M().Shutdown();
    EXPECT_EQ(M().CreateBalloonAt(5), -1) << "no balloons before a level sets them up";
}

TEST_F(BalloonTest, UnknownIndicesAndMissingSetUpAreIgnored) {
    EXPECT_EQ(M().AppendText(42, "x"), 0);
    EXPECT_EQ(M().SetMode(-1, 1), 0);
    EXPECT_EQ(M().DestroyBalloon(42), 1);
    EXPECT_EQ(M().Show(index_, nullptr, 1), 0);
    M().Shutdown();
    EXPECT_EQ(M().CreateBalloon(), -1);
    EXPECT_EQ(M().AppendText(index_, "x"), 0);
}

}  // namespace
