// The application base class over the in-memory window backend and the null
// graphics system: start-up failures, the loop, minimise and activation.
#include "engine/app/engine_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/engine_root.h"
#include "engine/render/render_device.h"

namespace {

// An application the tests steer through public fields. It counts its initialisations and frames,
// and closes by returning a negative value from OnFrame, either after closeAfter frames or when
// the onFrame hook says so.
class TestApp : public EngineApp {
  public:
    int OnInit() override {
        ++inits;
        return initResult;
    }
    int OnFrame() override {
        ++frames;
        // A hook replaces the closeAfter rule completely, so a test that sets one must end the
        // loop itself.
        if (onFrame) return onFrame(this);
        return frames >= closeAfter ? -1 : 0;
    }
    double IdleSeconds() override { return idleSeconds; }
    plat::LResult WndProc(plat::WindowHandle w, uint32_t message, plat::WParam wParam,
                          plat::LParam lParam) override {
        // A probe for the minimise test: it notes how many frames have run by the time the message
        // is handled, then posts the restore that lets the loop go on. Other messages go to the
        // base class.
        if (message == plat::kMsgUser) {
            framesWhileMinimised = frames;
            plat::PostMessage(w, plat::kMsgSize, plat::kSizeRestored, 0);
            return 0;
        }
        return EngineApp::WndProc(w, message, wParam, lParam);
    }
    int initResult = 0;
    int inits = 0;
    int frames = 0;
    int closeAfter = 1;
    int framesWhileMinimised = -1;
    // A plain function pointer takes only lambdas without captures, so a hook reaches its state
    // through the argument or through statics.
    int (*onFrame)(TestApp*) = nullptr;
    double idleSeconds = 0.0;
};

class EngineAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VH_WINDOW", "null", 1);
        plat::ResetWindowBackend();
        system_ = gfx::MakeNullSystem(gfx::NullSystemConfig{});
        gfx::SetSystemOverride(system_.get());
    }
    void TearDown() override {
        // The override is a raw pointer to system_, so it is cleared here, before the fixture's
        // members are destroyed.
        gfx::SetSystemOverride(nullptr);
        plat::ResetWindowBackend();
        unsetenv("VH_WINDOW");
    }
    std::unique_ptr<gfx::System> system_;
};

TEST_F(EngineAppTest, StartsWithItsDefaults) {
    TestApp app;
    EXPECT_STREQ(app.title, "Brightfen");
    EXPECT_STREQ(app.className, "Brightfen_Window");
    EXPECT_EQ(app.width, 1024);
    EXPECT_EQ(app.height, 768);
    EXPECT_EQ(app.colourDepth, 16);
    EXPECT_EQ(app.windowed, 1);
    // Without a module instance the start fails and no window is left behind.
    EXPECT_EQ(app.Create(nullptr), kAppFail);
    EXPECT_EQ(app.window, nullptr);
}

TEST_F(EngineAppTest, AFailedInitialisationIsAFailedStartAndLeavesNothingOpen) {
    TestApp app;
    app.initResult = -1;
    EXPECT_EQ(app.Create(plat::ModuleInstance()), kAppFail);
    // OnInit did run once, so the empty root and window below show that the failed start was
    // undone.
    EXPECT_EQ(app.inits, 1);
    EXPECT_EQ(app.ready, 0);
    EXPECT_EQ(app.root, 0u);
    EXPECT_EQ(app.window, nullptr);
}

TEST_F(EngineAppTest, ANegativeFrameClosesTheWindowAndRunReturnsZero) {
    TestApp app;
    app.closeAfter = 3;
    ASSERT_EQ(app.Create(plat::ModuleInstance()), kAppOk);
    // Both handles are copied before Run, since closing resets the application's own fields and
    // the checks below need the old values.
    plat::WindowHandle window = app.window;
    const uint32_t root = app.root;
    EXPECT_NE(LookupEngineRoot(root), nullptr);
    EXPECT_EQ(app.Run(), 0);
    // Frames 1 and 2 return 0; at the third, 3 >= 3 gives -1 and the window closes.
    EXPECT_EQ(app.frames, 3);
    // The window and the root went with the close.
    EXPECT_FALSE(plat::IsWindowAlive(window));
    EXPECT_EQ(app.root, 0u);
    EXPECT_EQ(LookupEngineRoot(root), nullptr);
    EXPECT_EQ(app.Run(), 0);  // quit already taken: returns at once
}

TEST_F(EngineAppTest, AMinimisedWindowRunsNoFramesUntilRestored) {
    TestApp app;
    app.onFrame = [](TestApp* a) {
        if (a->frames == 1) {
            // The order matters: the size message is posted first, so the window is already
            // minimised when the user message takes its count.
            plat::PostMessage(a->window, plat::kMsgSize, plat::kSizeMinimized, 0);
            plat::PostMessage(a->window, plat::kMsgUser, 0, 0);
            return 0;
        }
        return -1;
    };
    ASSERT_EQ(app.Create(plat::ModuleInstance()), kAppOk);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.framesWhileMinimised, 1);
    // Frame 1 posts the messages and frame 2, after the restore, returns -1. A frame run while
    // minimised would have raised the recorded count above 1.
    EXPECT_EQ(app.frames, 2);
}

TEST_F(EngineAppTest, BetweenFramesTheLoopWaitsUntilAMessageComes) {
    // The application has nothing to do for a minute after each frame: the
    // loop sleeps instead of running frames, and a close posted from another
    // thread (as a media stream posts its events) ends the wait.
    TestApp app;
    app.idleSeconds = 60.0;
    // Static so that the lambda below can use it without a capture.
    static std::thread poster;
    app.onFrame = [](TestApp* a) {
        // Only the first frame starts the thread; assigning to a std::thread that is still
        // joinable would end the program.
        if (a->frames == 1) {
            // The thread gets its own copy of the handle and so never touches the application
            // object.
            plat::WindowHandle w = a->window;
            poster = std::thread([w] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                plat::PostMessageFromThread(w, plat::kMsgClose, 0, 0);
            });
        }
        return 0;
    };
    ASSERT_EQ(app.Create(plat::ModuleInstance()), kAppOk);
    EXPECT_EQ(app.Run(), 0);
    // A joinable std::thread must be joined before it is destroyed, and a static one would
    // otherwise last until the program exits.
    poster.join();
    // A second frame would mean that the loop did not sleep through its 60 seconds, or that the
    // close woke it without ending it.
    EXPECT_EQ(app.frames, 1);
}

TEST_F(EngineAppTest, ActivationAndCursorMessages) {
    TestApp windowed;
    ASSERT_EQ(windowed.Create(plat::ModuleInstance()), kAppOk);
    EXPECT_EQ(plat::SendMessage(windowed.window, plat::kMsgActivateApp, 0, 0), 0);  // passed on
    EXPECT_EQ(windowed.appActive, 0);
    plat::SendMessage(windowed.window, plat::kMsgActivateApp, 1, 0);
    EXPECT_EQ(windowed.appActive, 1);
    ASSERT_NE(windowed.AutoPlayQueryMessage(), 0u);
    EXPECT_EQ(plat::SendMessage(windowed.window, windowed.AutoPlayQueryMessage(), 0, 0), 1);
    windowed.Cleanup();

    TestApp full;
    full.windowed = 0;
    full.width = 640;
    full.height = 480;
    full.colourDepth = 32;
    ASSERT_EQ(full.Create(plat::ModuleInstance()), kAppOk);
    // Full screen answers 1 where the windowed application above gave 0, but appActive is updated
    // in both cases.
    EXPECT_EQ(plat::SendMessage(full.window, plat::kMsgActivateApp, 0, 0), 1);  // swallowed
    EXPECT_EQ(full.appActive, 0);
    EXPECT_EQ(plat::SendMessage(full.window, plat::kMsgActivateApp, 1, 0), 1);
    // Moves reach OnMove; a close runs the clean-up and posts the quit.
    EXPECT_EQ(plat::SendMessage(full.window, plat::kMsgClose, 0, 0), 1);
    // SendMessage returns only after the handler is done, so the root is already gone here, while
    // the quit is merely posted and has to be read from the queue.
    EXPECT_EQ(full.root, 0u);
    plat::Message m;
    // Stays true once set, because the loop empties the whole queue and other messages may come
    // after the quit.
    bool sawQuit = false;
    while (plat::PeekMessage(&m)) sawQuit = sawQuit || m.message == plat::kMsgQuit;
    EXPECT_TRUE(sawQuit);
}

}  // namespace
