// Keyboard, mouse and game controllers, and the input-method context of a
// window. Keys are the stored key numbers of platform/key_numbers.h. Main
// thread only.
//
// Backends are chosen per window: SDL2 for an SDL window, else the null
// backend, an event source that tests feed through NullInput().
#pragma once

#include <platform/key_numbers.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// The window the devices read (platform/window.h); the devices need only its
// handle.
struct WindowImpl;
using WindowHandle = WindowImpl*;

// ---------------------------------------------------------------- device states

struct MouseState {
    int32_t x = 0, y = 0, wheel = 0;  // movement since the last read; wheel in 120ths of a notch
    uint8_t buttons[8] = {};          // 0x80 while held
};

// Axes run over the range set with SetAxisRange; a hat gives its direction
// in hundredths of a degree clockwise from up, 0xFFFFFFFF when centred.
struct ControllerState {
    int32_t x = 0, y = 0, z = 0;
    int32_t rx = 0, ry = 0, rz = 0;
    int32_t sliders[2] = {};
    uint32_t pov[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t buttons[128] = {};
};

struct ControllerInfo {
    std::string name;
    int axes = 0, buttons = 0, hats = 0;
    int forceFeedbackAxes = 0;  // axes with an actuator; 0 for a controller without force feedback
};

// A buffered key transition, oldest first.
struct KeyEvent {
    uint8_t key = 0;  // stored key number
    bool down = false;
};

enum class ReadResult {
    kOk,
    kLost,   // the window is not in the foreground (or the device went away): acquire again
    kError,  // not open
};

// The devices of one window. Devices read only while the window has the
// foreground; a read then fails with kLost until Acquire succeeds again.
class InputSystem {
  public:
    virtual ~InputSystem() = default;
    virtual const char* Name() const = 0;

    virtual bool OpenKeyboard() = 0;
    virtual void CloseKeyboard() = 0;
    // 256 bytes indexed by stored key number, 0x80 for a key that is down.
    virtual ReadResult ReadKeyboard(uint8_t state[256]) = 0;
    // Key transitions since the last call (at most `max`); the count.
    virtual int ReadKeyEvents(KeyEvent* out, int max) = 0;

    virtual bool OpenMouse() = 0;
    virtual void CloseMouse() = 0;
    virtual ReadResult ReadMouse(MouseState* out) = 0;

    // Attached controllers, in a stable order; with forceFeedbackOnly only
    // those with force-feedback actuators.
    virtual std::vector<ControllerInfo> EnumerateControllers(bool forceFeedbackOnly) = 0;
    // Opens the index-th controller of that enumeration; an id > 0, 0 on failure.
    virtual int OpenController(int index, bool forceFeedbackOnly) = 0;
    virtual void CloseController(int id) = 0;
    virtual bool SetAxisRange(int id, int32_t minimum, int32_t maximum) = 0;
    virtual bool GetControllerInfo(int id, ControllerInfo* out) = 0;
    // A constant-force effect on the controller's actuators; false without one.
    virtual bool CreateConstantForce(int id) = 0;
    virtual ReadResult ReadController(int id, ControllerState* out) = 0;

    // Takes the devices back after the window regained the foreground; kLost
    // while it still has not.
    virtual ReadResult Acquire() = 0;
};

// Chooses the backend for the window (SDL for an SDL window, else null),
// logging the choice. Never null.
std::unique_ptr<InputSystem> CreateInputSystem(WindowHandle window);

// The null backend's event source, shared by every null input system of the
// process. Tests press keys, move the mouse, attach controllers and take the
// foreground away.
class NullInputFeed {
  public:
    void Reset();
    void SetKey(int keyNumber, bool down);
    void MoveMouse(int dx, int dy, int wheel = 0);
    void SetMouseButton(int button, bool down);
    void SetForeground(bool on) { foreground = on; }
    // Adds a controller; returns its enumeration index.
    int AttachController(const ControllerInfo& info);
    void SetControllerRaw(int index, const ControllerState& raw) {
        controllers[static_cast<size_t>(index)].raw = raw;
    }
    // A controller's acquisition keeps failing this many times after a loss.
    void SetAcquireFailures(int count) { acquireFailures = count; }

    struct Controller {
        ControllerInfo info;
        ControllerState raw;  // axes in -32768..32767
    };
    uint8_t keys[256] = {};
    std::vector<KeyEvent> keyEvents;
    MouseState mouse;
    std::vector<Controller> controllers;
    bool foreground = true;
    int acquireFailures = 0;
    int acquireCalls = 0;
};
NullInputFeed& NullInput();

}  // namespace plat
