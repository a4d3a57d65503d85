// Keys and composed text through a real SDL window (the offscreen driver):
// events pushed into SDL's queue come out as the engine's messages and the
// input system's key events, numbered as the settings file stores keys.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <platform/ime.h>
#include <platform/input.h>
#include <platform/window.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/common/ime_bus.h"

namespace {

std::vector<plat::Message> g_seen;
plat::LResult Record(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    g_seen.push_back(plat::Message{w, m, wp, lp});
    return plat::DefWindowProc(w, m, wp, lp);
}

class SdlInput : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        unsetenv("VH_WINDOW");
        plat::ResetWindowBackend();
        if (std::strcmp(plat::WindowBackendName(), "sdl") != 0) GTEST_SKIP() << "no SDL video here";
        plat::WindowDesc desc;
        desc.proc = Record;
        desc.visible = false;
        window_ = plat::CreateAppWindow(desc);
        ASSERT_NE(window_, nullptr);
        id_ = SDL_GetWindowID(static_cast<SDL_Window*>(plat::NativeWindow(window_)));
        g_seen.clear();
    }
    void TearDown() override {
        if (window_) plat::DestroyAppWindow(window_);
        plat::ResetWindowBackend();
    }
    void Pump() {
        plat::Message m;
        while (plat::PeekMessage(&m)) plat::DispatchMessage(m);
    }
    plat::WindowHandle window_ = nullptr;
    uint32_t id_ = 0;
};

}  // namespace

TEST_F(SdlInput, APressedKeyArrivesAsItsStoredNumber) {
    auto input = plat::CreateInputSystem(window_);
    ASSERT_STREQ(input->Name(), "sdl");
    ASSERT_TRUE(input->OpenKeyboard());
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id_;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_L;
    e.key.keysym.sym = SDLK_l;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Pump();
    bool found = false;
    for (const plat::Message& m : g_seen)
        if (m.message == plat::kMsgKeyDown && m.wParam == 'L') {
            found = true;
            EXPECT_EQ(plat::HighWord(m.lParam) & 0xFF, plat::kKeyL)
                << "the message carries the stored number";
        }
    EXPECT_TRUE(found);
    plat::KeyEvent events[8];
    ASSERT_EQ(input->ReadKeyEvents(events, 8), 1);
    EXPECT_EQ(events[0].key, plat::kKeyL);
    EXPECT_TRUE(events[0].down);
}

TEST_F(SdlInput, ComposedTextReachesTheContextAndTheResultBecomesCharacters) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = id_;
    std::strcpy(e.edit.text, "中文");
    e.edit.start = 1;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Pump();
    char out[16];
    ASSERT_EQ(plat::ImeGetString(window_, plat::ImeString::kComposition, out, sizeof out), 4);
    EXPECT_EQ(plat::ImeGetCursor(window_), 2);
    bool composition = false;
    for (const plat::Message& m : g_seen) composition |= m.message == plat::kMsgImeComposition;
    EXPECT_TRUE(composition);

    g_seen.clear();
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = id_;
    std::strcpy(t.text.text, "中文");
    ASSERT_EQ(SDL_PushEvent(&t), 1);
    Pump();
    Pump();
    std::vector<unsigned> chars;
    for (const plat::Message& m : g_seen)
        if (m.message == plat::kMsgChar) chars.push_back(static_cast<unsigned>(m.wParam));
    EXPECT_EQ(chars, (std::vector<unsigned>{0xA4, 0xA4, 0xA4, 0xE5})) << "the procedure passed the result on";
    EXPECT_EQ(plat::ImeGetString(window_, plat::ImeString::kResult, out, sizeof out), 4);
}

// Without a daemon on the input bus the window keeps SDL's own input-method
// support (the tests above run that way): no desktop, or an address nothing
// answers on, gives no bus.
TEST(InputBus, NoDaemonGivesNoBus) {
    const char* names[] = {"IBUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* n : names) {
        if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
        unsetenv(n);
    }
    // Nothing of the bus is loaded for a program without a desktop.
    auto busLibraryLoaded = [] {
        std::ifstream maps("/proc/self/maps");
        const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        return text.find("libibus") != std::string::npos;
    };
    const bool loadedBefore = busLibraryLoaded();
    EXPECT_EQ(plat::detail::ConnectImeBus(), nullptr) << "no desktop";
    if (!loadedBefore) EXPECT_FALSE(busLibraryLoaded()) << "the bus library waits for a desktop";
    setenv("IBUS_ADDRESS", "unix:path=/nonexistent/varnholt-test-bus", 1);
    EXPECT_EQ(plat::detail::ConnectImeBus(), nullptr) << "nothing listens at the address";
    unsetenv("IBUS_ADDRESS");
    for (const auto& [n, v] : saved) setenv(n, v.c_str(), 1);
}

// SDL keeps what its window creation loads (the desktop bus, the GL driver it
// opens and closes again) for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}
// Full stacks for those allocations, so the suppressions see SDL's frames.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

TEST_F(SdlInput, AWarpedPointerArrivesAsAMouseMove) {
    plat::WindowDesc desc;
    desc.proc = Record;
    plat::WindowHandle shown = plat::CreateAppWindow(desc);
    ASSERT_NE(shown, nullptr);
    Pump();
    g_seen.clear();
    ASSERT_TRUE(plat::WarpPointer(shown, 120, 45));
    Pump();
    bool moved = false;
    for (const plat::Message& m : g_seen) {
        if (m.message == plat::kMsgMouseMove && m.window == shown)
            moved = plat::LowWord(m.lParam) == 120 && plat::HighWord(m.lParam) == 45;
    }
    EXPECT_TRUE(moved);
    plat::DestroyAppWindow(shown);
}

// A quick second click is a press like any other: the client reads no
// double-click message, so a YES clicked soon after the button that asked
// must not be lost.
TEST_F(SdlInput, EveryLeftPressArrivesAsAButtonDownEvenAQuickSecondOne) {
    for (uint8_t clicks : {1, 2, 3}) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = id_;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.clicks = clicks;
        e.button.x = 30;
        e.button.y = 40;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    Pump();
    int downs = 0, ups = 0;
    for (const plat::Message& m : g_seen) {
        if (m.message == plat::kMsgLButtonDown) ++downs;
        if (m.message == plat::kMsgLButtonUp) ++ups;
    }
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(ups, 3);
}
