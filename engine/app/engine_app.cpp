/*
 * Create makes the window, then the engine root on it, then the devices, and marks the application
 * ready only once OnInit has succeeded. Run alternates between emptying the message queue and one
 * frame step until a quit message arrives. Messages enter through StaticWndProc, which finds the
 * object in the window's user data and hands them to the virtual WndProc. The flags visible and
 * ready tie the two together: message handling changes them, and the loop reads them to decide
 * whether to step a frame. Failed starts, close messages and the destructor all end in Cleanup,
 * which can be called repeatedly.
 */
#include "engine/app/engine_app.h"

#include <platform/sys.h>

#include "engine/app/engine_devices.h"
#include "engine/core/engine_root.h"

namespace {
constexpr uint32_t kAutoPlayQueryId = 0xC0DE;
constexpr uint32_t kStyleWindowed = 0x00C80000u | 0x02000000u | 0x04000000u;  // caption, system menu, clip
constexpr uint32_t kStylePopup = 0x80000000u;
// Longest wait for a message while no frame step runs.
constexpr double kNoFrameWait = 0.1;
}  // namespace

EngineApp::EngineApp() = default;

EngineApp::~EngineApp() {
    // The derived part is already gone here, so an override of Cleanup cannot run; a derived class
    // must release its own things earlier.
    EngineApp::Cleanup();
}

void EngineApp::DestroyEngine() {
    // The devices go first because their destructor looks up the live root to take itself off as
    // its frame overlay.
    devices_.reset();
    if (root) {
        DestroyEngineRoot(root);
        root = 0;
    }
}

int EngineApp::Cleanup() {
    // Messages handled during the teardown can lead back here through WndProc; the flag turns such
    // a nested call into a no-op.
    if (cleaningUp_) return 0;
    cleaningUp_ = 1;
    DestroyEngine();
    // The window goes with the root, so nothing is left behind at exit.
    plat::WindowHandle w = window;
    // Cleared before the window is destroyed, so code reached from the destruction no longer finds
    // a window to use.
    window = nullptr;
    if (w && plat::IsWindowAlive(w)) {
        // Without user data StaticWndProc answers 0 to the messages of the dying window instead of
        // calling into this object.
        plat::SetWindowUserData(w, nullptr);
        plat::DestroyAppWindow(w);
    }
    deviceWindow = nullptr;
    instance = nullptr;
    // With ready at 0 Run steps no more frames; the loop itself ends at the quit message that
    // WndProc posts after this call.
    visible = ready = appActive = quit = 0;
    cleaningUp_ = 0;
    return 0;
}

void EngineApp::OnMove(int, int) {}
void EngineApp::OnActivate() {}

int32_t EngineApp::Create(void* inst) {
    if (!inst) return kAppFail;
    if (!window) {
        plat::WindowDesc desc;
        desc.title = title;
        desc.className = className;
        desc.proc = &EngineApp::StaticWndProc;
        // Comes back in the create data of kMsgNcCreate, where StaticWndProc picks it up.
        desc.createParam = this;
        desc.x = windowed ? x : 0;
        desc.y = windowed ? y : 0;
        desc.width = width;
        desc.height = height;
        desc.fullScreen = !windowed;
        window = plat::CreateAppWindow(desc);
        if (!window) {
            Cleanup();
            return kAppFail;
        }
    }
    if (!deviceWindow) deviceWindow = window;
    instance = inst;
    style = windowed ? kStyleWindowed : kStylePopup;
    root = CreateEngineRoot(window, x, y, width, height, colourDepth, windowed ? 0 : 1, hardwareDevice, 3,
                            rootHooks_);
    if (!root) {
        Cleanup();
        return kAppFail;
    }
    devices_ = std::make_unique<EngineDevices>(*LookupEngineRoot(root));
    plat::InvalidateWindow(window);
    plat::ShowAppWindow(window, true);
    // A failed initialisation is a failed start: nothing would ever run.
    if (OnInit() < 0) {
        plat::DebugPrintf("EngineApp::Create: initialisation failed\n");
        Cleanup();
        return kAppFail;
    }
    // Set only after OnInit, so a frame step never meets a half-initialised application.
    ready = 1;
    // Shown and not minimised until the window says otherwise.
    visible = 1;
    return kAppOk;
}

int EngineApp::Run() {
    if (quit) return 0;
    plat::Message msg;
    int last = 0;
    while (!quit) {
        // The whole queue is emptied before each frame step, so a frame sees all input that has
        // arrived so far.
        while (plat::PeekMessage(&msg)) {
            // The program's exit code is the quit message's, not that of
            // whatever input was still queued behind it.
            if (msg.message == plat::kMsgQuit) {
                last = static_cast<int>(msg.wParam);
                quit = 1;
                continue;
            }
            plat::TranslateMessage(msg);
            plat::DispatchMessage(msg);
        }
        if (quit) break;
        if (visible && ready) {
            // A failed frame closes through the same WndProc path as the user's close; the window
            // test covers a frame step that has already run Cleanup.
            if (OnFrame() < 0 && window) plat::SendMessage(window, plat::kMsgClose, 0, 0);
            // Either the frame step or the close message may have cleared ready; the wait is then
            // skipped so the quit message is fetched at once.
            if (!quit && ready) plat::WaitMessage(IdleSeconds());
        } else {
            // No frame steps while minimised or not ready: only messages can change that.
            plat::WaitMessage(kNoFrameWait);
        }
    }
    return last;
}

double EngineApp::IdleSeconds() {
    return 0.0;
}

plat::LResult EngineApp::StaticWndProc(plat::WindowHandle w, uint32_t message, plat::WParam wParam,
                                       plat::LParam lParam) {
    auto* app = static_cast<EngineApp*>(plat::GetWindowUserData(w));
    // The create data arrives before the user data is set, so the object is taken from there and
    // stored for later messages. Anything earlier finds no object and gets 0.
    if (message == plat::kMsgNcCreate && lParam) {
        app = static_cast<EngineApp*>(reinterpret_cast<plat::CreateInfo*>(lParam)->createParam);
        plat::SetWindowUserData(w, app);
    }
    return app ? app->WndProc(w, message, wParam, lParam) : 0;
}

plat::LResult EngineApp::WndProc(plat::WindowHandle w, uint32_t message, plat::WParam wParam,
                                 plat::LParam lParam) {
    // The id is 0 before the first create, and the first test keeps message number 0 from passing
    // as the query.
    if (autoPlayQuery_ != 0 && message == autoPlayQuery_) return 1;
    switch (message) {
        case plat::kMsgCreate:
            // Runs once per object: a later window finds the id set and gets the default handling.
            if (autoPlayQuery_ == 0) {
                autoPlayQuery_ = kAutoPlayQueryId;
                plat::ShowCursor(false);
                return 1;
            }
            break;
        case plat::kMsgDestroy:
        case plat::kMsgClose:
            // Cleanup destroys the window, so the message is answered here and not passed on to
            // the default handler.
            Cleanup();
            plat::PostQuitMessage(0);
            return 1;
        case plat::kMsgMove:
            OnMove(plat::LowWord(lParam), plat::HighWord(lParam));
            break;
        case plat::kMsgSize:
            // Any size other than minimised or hidden counts as visible again, which restarts the
            // frame steps in Run.
            visible = (wParam == plat::kSizeMinimized || wParam == plat::kSizeMaxHide) ? 0 : 1;
            break;
        case plat::kMsgActivateApp:
            // In full screen only a wParam of exactly 1 calls OnActivate, and appActive stays as
            // it was; windowed mode just records the value.
            if (!windowed) {
                if (wParam == 1) OnActivate();
                return 1;
            }
            appActive = static_cast<int>(wParam);
            break;
        case plat::kMsgSetCursor:
            if (!windowed && visible && ready) plat::HideCursorNow();
            break;
        default:
            break;
    }
    return plat::DefWindowProc(w, message, wParam, lParam);
}
