// The window message queue over the in-memory backend.
#include <gtest/gtest.h>
#include <platform/window.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint32_t> g_seen;
void* g_createParam = nullptr;

plat::LResult Recorder(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    g_seen.push_back(m);
    if (m == plat::kMsgNcCreate) g_createParam = reinterpret_cast<plat::CreateInfo*>(lp)->createParam;
    if (m == plat::kMsgUser + 1) return static_cast<plat::LResult>(wp * 2);
    return plat::DefWindowProc(w, m, wp, lp);
}

class WindowQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VH_WINDOW", "null", 1);
        plat::ResetWindowBackend();
        g_seen.clear();
        int token = 0;
        plat::WindowDesc desc;
        desc.proc = Recorder;
        desc.createParam = &token;
        desc.width = 320;
        desc.height = 200;
        window_ = plat::CreateAppWindow(desc);
        ASSERT_NE(window_, nullptr);
        EXPECT_EQ(g_createParam, &token);
    }
    void TearDown() override {
        plat::ResetWindowBackend();
        unsetenv("VH_WINDOW");
    }
    std::vector<plat::Message> Drain() {
        std::vector<plat::Message> out;
        plat::Message m;
        while (plat::PeekMessage(&m)) out.push_back(m);
        return out;
    }
    plat::WindowHandle window_ = nullptr;
};

TEST_F(WindowQueueTest, CreationSendsNcCreateThenCreate) {
    EXPECT_STREQ(plat::WindowBackendName(), "null");
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0], plat::kMsgNcCreate);
    EXPECT_EQ(g_seen[1], plat::kMsgCreate);
    int w = 0, h = 0;
    EXPECT_TRUE(plat::GetClientSize(window_, &w, &h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(WindowQueueTest, PostedMessagesComeInOrderWithQuitAfterThem) {
    plat::PostMessage(window_, plat::kMsgKeyDown, 'A', 1);
    plat::PostQuitMessage(7);
    plat::PostMessage(window_, plat::kMsgMediaEvent, 0, 0);
    const auto all = Drain();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].message, plat::kMsgKeyDown);
    EXPECT_EQ(all[0].wParam, static_cast<plat::WParam>('A'));
    EXPECT_EQ(all[1].message, plat::kMsgQuit);
    EXPECT_EQ(all[1].wParam, 7u);
    EXPECT_EQ(all[2].message, plat::kMsgMediaEvent);
    g_seen.clear();
    plat::DispatchMessage(all[2]);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], plat::kMsgMediaEvent);
}

// SIGTERM and SIGINT become a close request to the window, taken by the
// loop like any message; each then has its default back, so that a second
// one ends a program whose shutdown hangs.
TEST_F(WindowQueueTest, ATerminationSignalAsksTheWindowToCloseOnceThenEndsTheProcess) {
    plat::CloseOnTerminationSignals();
    for (int number : {SIGTERM, SIGINT}) {
        ASSERT_EQ(::raise(number), 0);
        const auto all = Drain();
        ASSERT_EQ(all.size(), 1u) << "signal " << number;
        EXPECT_EQ(all[0].message, plat::kMsgClose);
        EXPECT_EQ(all[0].window, window_);
        struct sigaction now {};
        ASSERT_EQ(::sigaction(number, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << number;
        EXPECT_TRUE(Drain().empty()) << "taken once";
    }
}

TEST_F(WindowQueueTest, WaitingEndsWithAPostFromAnotherThreadOrAtItsTime) {
    // Something already queued: no wait at all, and nothing is taken.
    plat::PostMessage(window_, plat::kMsgKeyDown, 'A', 1);
    EXPECT_TRUE(plat::WaitMessage(60.0));
    EXPECT_EQ(Drain().size(), 1u);
    // Nothing comes: the wait ends at its time with nothing to take.
    EXPECT_FALSE(plat::WaitMessage(0.01));
    EXPECT_FALSE(plat::WaitMessage(0.0));
    // A post from another thread ends a long wait.
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        plat::PostMessageFromThread(window_, plat::kMsgMediaEvent, 0, 0);
    });
    EXPECT_TRUE(plat::WaitMessage(60.0));
    poster.join();
    const auto all = Drain();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].message, plat::kMsgMediaEvent);
}

TEST_F(WindowQueueTest, PaintIsQueuedOnceUntilTaken) {
    plat::InvalidateWindow(window_);
    plat::InvalidateWindow(window_);
    plat::PostMessage(window_, plat::kMsgPaint, 0, 0);
    EXPECT_EQ(Drain().size(), 1u);
    plat::InvalidateWindow(window_);
    EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(WindowQueueTest, SendCallsAtOnceAndDeadWindowsGetNothing) {
    EXPECT_EQ(plat::SendMessage(window_, plat::kMsgUser + 1, 21, 0), 42);
    plat::PostMessage(window_, plat::kMsgUser, 0, 0);
    // A close goes to the default handling, which destroys the window and
    // drops what was still queued for it.
    plat::SendMessage(window_, plat::kMsgClose, 0, 0);
    EXPECT_FALSE(plat::IsWindowAlive(window_));
    EXPECT_EQ(g_seen.back(), plat::kMsgDestroy);
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(plat::PostMessage(window_, plat::kMsgUser, 0, 0));
    EXPECT_EQ(plat::SendMessage(window_, plat::kMsgUser + 1, 1, 0), 0);
    EXPECT_EQ(plat::GetWindowUserData(window_), nullptr);
    EXPECT_FALSE(plat::DestroyAppWindow(window_));
}

TEST_F(WindowQueueTest, ParametersKeepTheirWordsAndCursorCounts) {
    const plat::LParam lp = plat::MakeLParam(640, 480);
    EXPECT_EQ(plat::LowWord(lp), 640);
    EXPECT_EQ(plat::HighWord(lp), 480);
    EXPECT_EQ(plat::ShowCursor(false), -1);
    EXPECT_EQ(plat::ShowCursor(true), 0);
    int data = 0;
    plat::SetWindowUserData(window_, &data);
    EXPECT_EQ(plat::GetWindowUserData(window_), &data);
}

TEST_F(WindowQueueTest, AWarpedPointerPostsAMoveAndADeadWindowRefuses) {
    Drain();
    ASSERT_TRUE(plat::WarpPointer(window_, 30, 70));
    const std::vector<plat::Message> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, plat::kMsgMouseMove);
    EXPECT_EQ(plat::LowWord(got[0].lParam), 30);
    EXPECT_EQ(plat::HighWord(got[0].lParam), 70);
    plat::DestroyAppWindow(window_);
    EXPECT_FALSE(plat::WarpPointer(window_, 1, 1));
}

// A full-screen window shows its picture as large as it fits, centred; the
// pointer reaches the program in the picture's pixels. Worked out by hand:
// 800 x 600 on 1024 x 768 is scaled by 1.28 and fills the desktop; on
// 1280 x 1024 by 1.6 to 1280 x 960, with bars of 32 above and below.
TEST(FullScreenPicture, ThePictureFitsCentredAndPointersMapIntoIt) {
    struct Case {
        int pw, ph, ww, wh;
        plat::PictureRect shown;
        int wx, wy, px, py;  // a window point and its picture point
    };
    const Case cases[] = {
        {800, 600, 1024, 768, {0, 0, 1024, 768}, 512, 384, 400, 300},
        {800, 600, 1024, 768, {0, 0, 1024, 768}, 1023, 767, 799, 599},
        {800, 600, 1280, 1024, {0, 32, 1280, 960}, 0, 32, 0, 0},
        {800, 600, 1280, 1024, {0, 32, 1280, 960}, 0, 0, 0, -20},
        {640, 480, 640, 480, {0, 0, 640, 480}, 17, 33, 17, 33},
        {800, 600, 0, 0, {0, 0, 0, 0}, 17, 33, 17, 33},  // no window size yet: as it stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ww) + "x" + std::to_string(c.wh) + " at " + std::to_string(c.wx));
        const plat::PictureRect r = plat::FitPicture(c.pw, c.ph, c.ww, c.wh);
        EXPECT_EQ(r.x, c.shown.x);
        EXPECT_EQ(r.y, c.shown.y);
        EXPECT_EQ(r.width, c.shown.width);
        EXPECT_EQ(r.height, c.shown.height);
        int px = 0, py = 0;
        plat::WindowToPicture(r, c.pw, c.ph, c.wx, c.wy, &px, &py);
        EXPECT_EQ(px, c.px);
        EXPECT_EQ(py, c.py);
    }
    // A warp to a picture point lands on a window point that maps back to it.
    const plat::PictureRect r = plat::FitPicture(800, 600, 1280, 1024);
    for (int p : {0, 1, 299, 599}) {
        int wx = 0, wy = 0, px = -1, py = -1;
        plat::PictureToWindow(r, 800, 600, p, p, &wx, &wy);
        plat::WindowToPicture(r, 800, 600, wx, wy, &px, &py);
        EXPECT_EQ(px, p);
        EXPECT_EQ(py, p);
    }
}

}  // namespace
