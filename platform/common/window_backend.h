// What a window backend supplies to the common message queue: native
// windows, an event pump that posts translated messages, and the pointer.
#pragma once

#include <platform/window.h>

#include <memory>
#include <string>

namespace plat {

struct WindowImpl {
    WindowProc proc = nullptr;
    void* userData = nullptr;
    void* native = nullptr;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    bool fullScreen = false;
    bool paintQueued = false;
    bool alive = true;
    bool destroying = false;  // kMsgDestroy is being sent
};

namespace detail {

class WindowBackend {
  public:
    virtual ~WindowBackend() = default;
    virtual const char* Name() const = 0;
    // Brings the backend up; false (with a reason) when it cannot run here.
    virtual bool Start(std::string* reason) = 0;
    virtual bool CreateNative(WindowImpl* window, const WindowDesc& desc) = 0;
    virtual void DestroyNative(WindowImpl* window) = 0;
    // Turns waiting native events into posted messages.
    virtual void Pump() = 0;
    // Blocks until a native event waits, Wake is called or `ms` passed; false
    // at once when the backend has no events of its own to wait for (the
    // queue then waits for posts from other threads alone).
    virtual bool Wait(int ms) {
        (void)ms;
        return false;
    }
    // Ends a Wait from any thread.
    virtual void Wake() {}
    virtual void SetPointerVisible(bool visible) = 0;
    virtual void WarpPointer(WindowImpl* window, int x, int y) = 0;
    virtual bool SetTitle(WindowImpl* window, const char* title) = 0;
    virtual bool Show(WindowImpl* window, bool show) = 0;
};

std::unique_ptr<WindowBackend> MakeSdlWindowBackend();
std::unique_ptr<WindowBackend> MakeNullWindowBackend();

// Lets a backend find the window that owns a native window.
WindowImpl* FindWindowByNative(void* native);
WindowImpl* FirstWindow();

}  // namespace detail
}  // namespace plat
