// The message queue shared by every window backend: one FIFO for the
// process, filled by posts and by the backend's pump, emptied by PeekMessage.
#include <platform/ime.h>
#include <platform/sys.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/common/window_backend.h"

namespace plat {
namespace {

// The backend a post from another thread wakes: set while one runs.
std::atomic<detail::WindowBackend*> g_waker{nullptr};

// Set by the termination signal's handler, taken by the main thread's loop.
// A lock-free atomic is the one kind of state a handler may touch.
std::atomic<int> g_terminationSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Stores the number and nothing else; TakeTerminationSignal turns it into a close request later,
// on the thread that runs the message loop.
void OnTerminationSignal(int number) {
    g_terminationSignal.store(number);
}

// Reached without any lock, so it belongs to the thread that runs the message loop; other threads
// go through PostMessageFromThread. `windows` owns the windows, and a WindowHandle is a plain
// pointer to one of them.
struct WindowState {
    std::unique_ptr<detail::WindowBackend> backend;
    std::deque<Message> queue;
    std::vector<std::unique_ptr<WindowImpl>> windows;
    int cursorCount = 0;
};

WindowState& State() {
    static WindowState state;
    return state;
}

// Starts the backend on first need: SDL, then the null backend if SDL cannot start. VH_WINDOW=null
// leaves the first slot empty. When none starts, nothing is remembered, so the next call tries the
// chain again.
detail::WindowBackend* Backend() {
    WindowState& s = State();
    if (s.backend) return s.backend.get();
    const char* forced = std::getenv("VH_WINDOW");
    std::unique_ptr<detail::WindowBackend> chain[2] = {
        (forced && std::strcmp(forced, "null") == 0) ? nullptr : detail::MakeSdlWindowBackend(),
        detail::MakeNullWindowBackend()};
    for (auto& candidate : chain) {
        if (!candidate) continue;
        std::string reason;
        if (candidate->Start(&reason)) {
            DebugPrintf("window: using the %s backend\n", candidate->Name());
            s.backend = std::move(candidate);
            // From here on a post from another thread can wake this backend; ResetWindowBackend
            // must clear the pointer before it frees the backend.
            g_waker.store(s.backend.get());
            return s.backend.get();
        }
        DebugPrintf("window: %s backend unavailable: %s\n", candidate->Name(), reason.c_str());
    }
    return nullptr;
}

// Compares addresses and follows the pointer only after a match, so a handle whose window is
// already freed gives null instead of being read. Almost every function that takes a handle goes
// through here first.
WindowImpl* Live(WindowHandle window) {
    if (!window) return nullptr;
    for (auto& w : State().windows)
        if (w.get() == window) return w->alive ? w.get() : nullptr;
    return nullptr;
}

}  // namespace

void* ModuleInstance() {
    static int token;
    return &token;
}

const char* WindowBackendName() {
    detail::WindowBackend* b = Backend();
    return b ? b->Name() : "none";
}

// The order matters: destroying a window still calls the backend and edits the queue, and the
// waker is cleared before the object it points to goes away. The next call to Backend starts
// afresh.
void ResetWindowBackend() {
    WindowState& s = State();
    while (!s.windows.empty()) DestroyAppWindow(s.windows.back().get());
    s.queue.clear();
    g_waker.store(nullptr);
    s.backend.reset();
    s.cursorCount = 0;
}

namespace detail {
WindowImpl* FindWindowByNative(void* native) {
    for (auto& w : State().windows)
        if (w->alive && w->native == native) return w.get();
    return nullptr;
}
WindowImpl* FirstWindow() {
    for (auto& w : State().windows)
        if (w->alive) return w.get();
    return nullptr;
}
}  // namespace detail

// The window joins the list before its procedure first runs, so calls made with the handle from
// kMsgNcCreate already find it. The caller gets a handle, not ownership; DestroyAppWindow frees
// the window.
WindowHandle CreateAppWindow(const WindowDesc& desc) {
    detail::WindowBackend* b = Backend();
    if (!b || !desc.proc || desc.width <= 0 || desc.height <= 0) return nullptr;
    auto window = std::make_unique<WindowImpl>();
    window->proc = desc.proc;
    window->title = desc.title ? desc.title : "";
    window->x = desc.x;
    window->y = desc.y;
    window->width = desc.width;
    window->height = desc.height;
    window->fullScreen = desc.fullScreen;
    WindowImpl* raw = window.get();
    State().windows.push_back(std::move(window));
    // Lives on this stack frame: a procedure that needs any of it after kMsgNcCreate or kMsgCreate
    // returns has to copy it.
    CreateInfo info{desc.createParam, desc.x, desc.y, desc.width, desc.height};
    const LParam infoParam = reinterpret_cast<LParam>(&info);
    raw->proc(raw, kMsgNcCreate, 0, infoParam);
    if (!b->CreateNative(raw, desc)) {
        DebugPrintf("window: cannot create \"%s\" (%dx%d)\n", raw->title.c_str(), desc.width, desc.height);
        // No native window exists, so the entry is just dropped, without kMsgDestroy or
        // DestroyNative. Messages posted to it meanwhile stay queued, and DispatchMessage ignores
        // them.
        auto& ws = State().windows;
        ws.erase(std::remove_if(ws.begin(), ws.end(), [&](auto& w) { return w.get() == raw; }), ws.end());
        return nullptr;
    }
    raw->proc(raw, kMsgCreate, 0, infoParam);
    if (!Live(raw)) return nullptr;  // the procedure destroyed it
    return raw;
}

bool DestroyAppWindow(WindowHandle window) {
    WindowImpl* w = Live(window);
    if (!w || w->destroying) return false;
    // Stops a second destruction when the procedure calls DestroyAppWindow again from kMsgDestroy.
    // `alive` stays true until that message returns, so the procedure can still use its handle
    // while it cleans up.
    w->destroying = true;
    w->proc(w, kMsgDestroy, 0, 0);
    w->alive = false;
    if (State().backend) State().backend->DestroyNative(w);
    ImeForget(w);
    auto& q = State().queue;
    // Queued messages hold the bare pointer, so they go before the window is freed. Posts still
    // waiting from other threads are checked by PostMessage when they are taken over.
    q.erase(std::remove_if(q.begin(), q.end(), [&](const Message& m) { return m.window == w; }), q.end());
    auto& ws = State().windows;
    ws.erase(std::remove_if(ws.begin(), ws.end(), [&](auto& p) { return p.get() == w; }), ws.end());
    return true;
}

bool IsWindowAlive(WindowHandle window) {
    return Live(window) != nullptr;
}

void SetWindowUserData(WindowHandle window, void* data) {
    if (WindowImpl* w = Live(window)) w->userData = data;
}

void* GetWindowUserData(WindowHandle window) {
    WindowImpl* w = Live(window);
    return w ? w->userData : nullptr;
}

bool GetClientSize(WindowHandle window, int* width, int* height) {
    WindowImpl* w = Live(window);
    if (!w) return false;
    if (width) *width = w->width;
    if (height) *height = w->height;
    return true;
}

bool IsFullScreen(WindowHandle window) {
    WindowImpl* w = Live(window);
    return w && w->fullScreen;
}

// Largest rectangle of the picture's shape that fits the window, centred. A 640x480 picture in a
// 1920x1080 window scales by min(3, 2.25) = 2.25 to 1440x1080 at x 240, y 0. A side of zero or
// less gives the default rectangle.
PictureRect FitPicture(int pictureW, int pictureH, int windowW, int windowH) {
    PictureRect r;
    if (pictureW <= 0 || pictureH <= 0 || windowW <= 0 || windowH <= 0) return r;
    const double scale =
        std::min(static_cast<double>(windowW) / pictureW, static_cast<double>(windowH) / pictureH);
    r.width = static_cast<int>(pictureW * scale);
    r.height = static_cast<int>(pictureH * scale);
    r.x = (windowW - r.width) / 2;
    r.y = (windowH - r.height) / 2;
    return r;
}

// Does not clamp: points on the bars give coordinates outside the picture. With 640 pixels shown
// 1440 wide from x 240, window x 1000 gives 337, and x 239 gives -0.44, which floor makes -1; a
// plain cast would make it 0, a pixel of the picture.
void WindowToPicture(const PictureRect& shown, int pictureW, int pictureH, int wx, int wy, int* px, int* py) {
    const bool empty = shown.width <= 0 || shown.height <= 0;
    if (px)
        *px = empty
                  ? wx
                  : static_cast<int>(std::floor(static_cast<double>(wx - shown.x) * pictureW / shown.width));
    if (py)
        *py = empty
                  ? wy
                  : static_cast<int>(std::floor(static_cast<double>(wy - shown.y) * pictureH / shown.height));
}

// Aims at the middle of the picture's pixel, hence the 0.5. In the same layout pixel 337 maps to
// 240 + floor(759.375) = 999, which WindowToPicture turns back into 337.
void PictureToWindow(const PictureRect& shown, int pictureW, int pictureH, int px, int py, int* wx, int* wy) {
    const bool empty = pictureW <= 0 || pictureH <= 0 || shown.width <= 0 || shown.height <= 0;
    if (wx) *wx = empty ? px : shown.x + static_cast<int>(std::floor((px + 0.5) * shown.width / pictureW));
    if (wy) *wy = empty ? py : shown.y + static_cast<int>(std::floor((py + 0.5) * shown.height / pictureH));
}

bool SetWindowTitle(WindowHandle window, const char* title) {
    WindowImpl* w = Live(window);
    if (!w || !title) return false;
    w->title = title;
    // The backend needs no check: a window is created only with one running, and
    // ResetWindowBackend destroys the windows before it.
    return State().backend->SetTitle(w, title);
}

bool ShowAppWindow(WindowHandle window, bool show) {
    WindowImpl* w = Live(window);
    return w && State().backend->Show(w, show);
}

// Keeps at most one kMsgPaint per window in the queue, however often it is called. PeekMessage
// clears the flag as it removes the message, so an invalidation made while painting queues another
// paint.
void InvalidateWindow(WindowHandle window) {
    WindowImpl* w = Live(window);
    if (!w || w->paintQueued) return;
    w->paintQueued = true;
    State().queue.push_back(Message{w, kMsgPaint, 0, 0});
}

namespace {
std::mutex& CrossThreadMutex() {
    static std::mutex m;
    return m;
}
// Guarded by CrossThreadMutex and kept apart from the main queue, which has no lock.
std::vector<Message>& CrossThreadPosts() {
    static std::vector<Message> posts;
    return posts;
}
std::condition_variable& CrossThreadSignal() {
    static std::condition_variable signal;
    return signal;
}
// Swaps the list out under the lock and posts after releasing it, so other threads are not held up
// meanwhile. Order is kept, and PostMessage drops those whose window has died since.
void TakeCrossThreadPosts() {
    std::vector<Message> taken;
    {
        std::lock_guard<std::mutex> lock(CrossThreadMutex());
        taken.swap(CrossThreadPosts());
    }
    for (const Message& m : taken) PostMessage(m.window, m.message, m.wParam, m.lParam);
}

// A termination signal that arrived becomes a close request to the first
// window, as its close button would send.
void TakeTerminationSignal() {
    // Reads and clears in one step, so a signal that lands in between is kept for the next call.
    // Several signals before one call count as one request.
    const int number = g_terminationSignal.exchange(0);
    if (number == 0) return;
    WindowState& s = State();
    DebugPrintf("window: signal %d: closing\n", number);
    for (auto& w : s.windows) {
        if (w->alive) {
            PostMessage(w.get(), kMsgClose, 0, 0);
            return;
        }
    }
    // With no window left to ask, the loop itself is told to quit.
    PostQuitMessage(0);
}
}  // namespace

void CloseOnTerminationSignals() {
    static bool installed = false;
    // A second installation would put the handler back after the first signal had restored the
    // default, and the next signal would no longer end the process.
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The first one asks for the close; the default comes back for the next.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// True when a message is queued. Waits once, not in a loop, so it can return false before the time
// is up; zero or negative `seconds` only polls. The wait is capped at 10 seconds: 0.0123 becomes
// 13 ms, 60 becomes 10000 ms.
bool WaitMessage(double seconds) {
    WindowState& s = State();
    TakeTerminationSignal();
    if (s.backend) s.backend->Pump();
    TakeCrossThreadPosts();
    if (!s.queue.empty()) return true;
    if (seconds > 0.0) {
        // Whole milliseconds, rounded up: waking a little late costs nothing,
        // waking early costs another turn of the loop.
        const int ms = static_cast<int>(std::ceil(std::min(seconds, 10.0) * 1000.0));
        // Without a backend that can wait, only posts from other threads end the sleep early. The
        // condition is tested before sleeping, so a post made since the list was last emptied is
        // not slept through.
        if (!s.backend || !s.backend->Wait(ms)) {
            std::unique_lock<std::mutex> lock(CrossThreadMutex());
            CrossThreadSignal().wait_for(lock, std::chrono::milliseconds(ms),
                                         [] { return !CrossThreadPosts().empty(); });
        }
        if (s.backend) s.backend->Pump();
        TakeCrossThreadPosts();
        TakeTerminationSignal();
    }
    return !s.queue.empty();
}

// Returns true even for a window that is gone, since liveness can be checked only on the loop's
// thread. The message is stored before either wake-up, so the woken loop finds it; both are sent
// because WaitMessage may sleep in the backend or on the condition variable.
bool PostMessageFromThread(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    {
        std::lock_guard<std::mutex> lock(CrossThreadMutex());
        CrossThreadPosts().push_back(Message{window, message, wParam, lParam});
    }
    CrossThreadSignal().notify_all();
    if (detail::WindowBackend* b = g_waker.load()) b->Wake();
    return true;
}

// Takes the oldest message off the queue and never blocks; with a null `out` that message is lost.
bool PeekMessage(Message* out) {
    WindowState& s = State();
    if (s.backend) s.backend->Pump();
    TakeCrossThreadPosts();
    TakeTerminationSignal();
    if (s.queue.empty()) return false;
    Message m = s.queue.front();
    s.queue.pop_front();
    if (m.message == kMsgPaint)
        if (WindowImpl* w = Live(m.window)) w->paintQueued = false;
    if (out) *out = m;
    return true;
}

void TranslateMessage(const Message&) {}

// The quit message has no window, and a window may die between peek and dispatch; both end here
// with 0.
LResult DispatchMessage(const Message& message) {
    WindowImpl* w = Live(message.window);
    if (!w) return 0;
    return w->proc(w, message.message, message.wParam, message.lParam);
}

// Calls the procedure at once on the calling thread, ahead of whatever is queued.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    WindowImpl* w = Live(window);
    if (!w) return 0;
    return w->proc(w, message, wParam, lParam);
}

// A null window is allowed and queues a message for no window, while a dead handle is refused. A
// paint request loses its parameters and merges with one already queued, which still counts as
// success.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    if (window && !Live(window)) return false;
    if (message == kMsgPaint && window) {
        InvalidateWindow(window);
        return true;
    }
    State().queue.push_back(Message{window, message, wParam, lParam});
    return true;
}

// Goes to the back of the queue, so messages posted earlier come out first. Having no window, it
// survives the purge in DestroyAppWindow.
void PostQuitMessage(int exitCode) {
    State().queue.push_back(Message{nullptr, kMsgQuit, static_cast<WParam>(exitCode), 0});
}

LResult DefWindowProc(WindowHandle window, uint32_t message, WParam, LParam lParam) {
    switch (message) {
        case kMsgNcCreate:
            return 1;
        case kMsgImeComposition:
            // Committed text the window did not take from the input method
            // arrives as its Big5 characters.
            if (static_cast<uint32_t>(lParam) & 0x800u) {
                // Each byte becomes its own kMsgChar, so a two-byte character arrives as two
                // messages, lead byte first. The unsigned cast keeps 0xA4 as 164 where a signed
                // char would give -92.
                char text[256];
                const int n = ImeGetString(window, ImeString::kResult, text, sizeof text);
                for (int i = 0; i < n; ++i)
                    PostMessage(window, kMsgChar, static_cast<unsigned char>(text[i]), 1);
            }
            return 0;
        case kMsgClose:
            // Posts no quit message: a program that should end with its window must call
            // PostQuitMessage itself, for instance on kMsgDestroy.
            DestroyAppWindow(window);
            return 0;
        default:
            return 0;
    }
}

// A counter, not a switch: the pointer shows while it is 0 or more. From 0, two hides give -2, and
// two shows are needed before it is visible again.
int ShowCursor(bool show) {
    WindowState& s = State();
    s.cursorCount += show ? 1 : -1;
    if (detail::WindowBackend* b = Backend()) b->SetPointerVisible(s.cursorCount >= 0);
    return s.cursorCount;
}

// Leaves the counter alone, so the next ShowCursor sets the pointer by the count as if this had
// not been called.
void HideCursorNow() {
    if (detail::WindowBackend* b = Backend()) b->SetPointerVisible(false);
}

bool WarpPointer(WindowHandle window, int x, int y) {
    WindowImpl* w = Live(window);
    detail::WindowBackend* b = Backend();
    if (w == nullptr || b == nullptr) return false;
    b->WarpPointer(w, x, y);
    return true;
}

void* NativeWindow(WindowHandle window) {
    WindowImpl* w = Live(window);
    return w ? w->native : nullptr;
}

}  // namespace plat
