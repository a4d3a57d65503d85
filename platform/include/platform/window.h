// The application window and its message queue. The engine and the UI speak
// in numbered window messages with two pointer-sized parameters; the backend
// turns its native events into those messages, queued per process, and hands
// them to the window procedure on dispatch. Main thread only.
//
// Backends are chosen at start-up: SDL2 when a video driver comes up, else a
// null backend whose windows exist only in memory (tests feed it messages).
#pragma once

#include <cstdint>

namespace plat {

struct WindowImpl;
using WindowHandle = WindowImpl*;
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Message numbers as the engine and UI switch on them.
enum : uint32_t {
    kMsgNull = 0x0000,
    kMsgCreate = 0x0001,
    kMsgDestroy = 0x0002,
    kMsgMove = 0x0003,
    kMsgSize = 0x0005,
    kMsgActivate = 0x0006,
    kMsgSetFocus = 0x0007,
    kMsgKillFocus = 0x0008,
    kMsgPaint = 0x000F,
    kMsgClose = 0x0010,
    kMsgQuit = 0x0012,
    kMsgActivateApp = 0x001C,
    kMsgSetCursor = 0x0020,
    kMsgGetMinMaxInfo = 0x0024,
    kMsgNcCreate = 0x0081,
    kMsgKeyDown = 0x0100,
    kMsgKeyUp = 0x0101,
    kMsgChar = 0x0102,
    kMsgSysKeyDown = 0x0104,
    kMsgSysKeyUp = 0x0105,
    kMsgImeStartComposition = 0x010D,
    kMsgImeEndComposition = 0x010E,
    kMsgImeComposition = 0x010F,
    kMsgMouseMove = 0x0200,
    kMsgLButtonDown = 0x0201,
    kMsgLButtonUp = 0x0202,
    kMsgLButtonDblClk = 0x0203,
    kMsgRButtonDown = 0x0204,
    kMsgRButtonUp = 0x0205,
    kMsgMButtonDown = 0x0207,
    kMsgMButtonUp = 0x0208,
    kMsgMouseWheel = 0x020A,
    kMsgImeNotify = 0x0282,
    kMsgUser = 0x0400,
    kMsgMediaEvent = 0x87D2,
};

// wParam of kMsgSize.
enum : uint32_t {
    kSizeRestored = 0,
    kSizeMinimized = 1,
    kSizeMaximized = 2,
    kSizeMaxShow = 3,
    kSizeMaxHide = 4
};

// Mouse-button bits in the wParam of mouse messages.
enum : uint32_t {
    kMouseLeft = 0x1,
    kMouseRight = 0x2,
    kMouseShift = 0x4,
    kMouseControl = 0x8,
    kMouseMiddle = 0x10
};

// lParam helpers: two 16-bit values packed low | high << 16.
inline LParam MakeLParam(int low, int high) {
    return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                               static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}
inline int LowWord(LParam v) {
    return static_cast<int>(static_cast<uint32_t>(v) & 0xFFFF);
}
inline int HighWord(LParam v) {
    return static_cast<int>((static_cast<uint32_t>(v) >> 16) & 0xFFFF);
}

using WindowProc = LResult (*)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// Passed in the lParam of kMsgNcCreate and kMsgCreate; createParam first, as
// procedures read the first word.
struct CreateInfo {
    void* createParam;
    int x, y, width, height;
};

struct WindowDesc {
    const char* title = "";
    const char* className = "";
    WindowProc proc = nullptr;
    void* createParam = nullptr;
    int x = 0, y = 0;
    int width = 640, height = 480;  // client size
    bool fullScreen = false;        // a desktop-sized borderless window rendering at width x height
    bool visible = true;
};

struct Message {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// The process's module instance: a non-null token the engine passes around.
void* ModuleInstance();

// Chooses the backend on first use: "sdl" then "null"; each failure and the
// winner go to the diagnostics. VH_WINDOW=null forces the null backend.
const char* WindowBackendName();
// Tests: drop the current backend (every window must be gone) so the next
// call chooses again.
void ResetWindowBackend();

// Creates the window; kMsgNcCreate then kMsgCreate are sent to its procedure
// before this returns. Null on failure.
WindowHandle CreateAppWindow(const WindowDesc& desc);
// Sends kMsgDestroy, then frees the window. Messages still queued for it are dropped.
bool DestroyAppWindow(WindowHandle window);
bool IsWindowAlive(WindowHandle window);

void SetWindowUserData(WindowHandle window, void* data);
void* GetWindowUserData(WindowHandle window);
bool GetClientSize(WindowHandle window, int* width, int* height);
bool IsFullScreen(WindowHandle window);

// Where a full-screen window shows its picture of pictureW x pictureH
// pixels: as large as the window holds with its aspect kept, centred.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};
PictureRect FitPicture(int pictureW, int pictureH, int windowW, int windowH);
// A window point in the picture's own pixels, and back (points outside the
// picture map outside it). An empty rectangle maps a point to itself.
void WindowToPicture(const PictureRect& shown, int pictureW, int pictureH, int wx, int wy, int* px, int* py);
void PictureToWindow(const PictureRect& shown, int pictureW, int pictureH, int px, int py, int* wx, int* wy);
bool SetWindowTitle(WindowHandle window, const char* title);
bool ShowAppWindow(WindowHandle window, bool show);
// Queues kMsgPaint for the window (once until it is taken).
void InvalidateWindow(WindowHandle window);

// Takes the next message (pumping native events first); false at once when none.
bool PeekMessage(Message* out);
// Waits until a message can be taken (a native event, a post, a post from
// another thread) or `seconds` passed, whichever comes first; true when one
// waits. Takes nothing. A loop with nothing to do until its next frame sleeps
// here instead of peeking over and over.
bool WaitMessage(double seconds);
// Key messages need no translation here (characters come as their own
// events); kept so the loop reads as the engine expects.
void TranslateMessage(const Message& message);
// Calls the target window's procedure; 0 for a message without a live window.
LResult DispatchMessage(const Message& message);
// Calls the window procedure at once.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Queues a message; false for a dead window (a null window posts a thread message).
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// The one call any thread may make: queues the message for the next
// PeekMessage on the main thread (media streams report their events so).
bool PostMessageFromThread(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Queues kMsgQuit with the exit code; taken after the messages before it.
void PostQuitMessage(int exitCode);
// From now on a termination request to the process (SIGTERM, or SIGINT from
// the terminal) asks the first window to close, as its close button does:
// the next PeekMessage or WaitMessage queues kMsgClose for it (kMsgQuit with
// code 0 when no window is left), so the program ends through its own
// shutdown and keeps what it saves there. A second signal of the same kind
// ends the process at once, for a shutdown that hangs. Main thread, once at
// start (later calls do nothing).
void CloseOnTerminationSignals();
// What the engine passes on: kMsgClose destroys the window, kMsgNcCreate
// answers 1, the rest 0.
LResult DefWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// Display counter as the engine expects it: shown while >= 0. Returns the new count.
int ShowCursor(bool show);
// Hides the pointer over the window until the next kMsgSetCursor leaves it alone.
void HideCursorNow();
// Moves the pointer to (x, y) of the window's client area; the move arrives
// as a kMsgMouseMove like any other. False for a dead window.
bool WarpPointer(WindowHandle window, int x, int y);

// The backend's native window (an SDL_Window* for the SDL backend, null for
// the null backend). Only graphics backends inside platform/ use it.
void* NativeWindow(WindowHandle window);

}  // namespace plat
