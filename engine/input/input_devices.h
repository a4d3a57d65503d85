// The root's one input holder: the keyboard, mouse and game controllers of
// the window (read by polling their immediate state) and the input-method
// state for Chinese text. Game code reaches it through InputDevicesHandle.
// Main thread only.
#pragma once

#include <platform/input.h>
#include <platform/window.h>

#include <cstdint>
#include <memory>

#include "engine/input/ime_state.h"

// Device groups.
enum : int { kInputKeyboard = 1, kInputMouse = 2, kInputControllers = 3, kInputForceFeedback = 4 };

// The device set of one window.
class DirectInputSet {
  public:
    static constexpr int kMaxControllers = 8;
    static constexpr int32_t kAxisMin = -1000, kAxisMax = 1000;
    // A lost device is asked back this many times per poll before the poll gives up.
    static constexpr int kAcquireRetries = 4;

    DirectInputSet(plat::WindowHandle window, void* instance) : window_(window), instance_(instance) {}
    ~DirectInputSet();
    DirectInputSet(const DirectInputSet&) = delete;
    DirectInputSet& operator=(const DirectInputSet&) = delete;

    // Brings up the input system for the window; 1 on success.
    int Create();
    // Tests: a given input system in place of the chosen one.
    int Create(std::unique_ptr<plat::InputSystem> system);

    int OpenDevices(int group);
    int CloseDevices(int group);
    int Poll(int group);

    int GetKeyboardState(uint8_t out[256]) const;
    int GetMouseState(int32_t* x, int32_t* y, int32_t* wheel, uint8_t buttons[8]) const;
    int GetControllerState(int i, int32_t axes[3], int32_t rotations[3], int32_t sliders[2], uint32_t pov[4],
                           uint8_t buttons[128]) const;
    int GetControllerCount() const { return controllerCount_; }
    int GetForceFeedbackCount() const { return forceFeedbackCount_; }
    int ForceFeedbackAxes(int i) const { return i >= 0 && i < kMaxControllers ? forceFeedbackAxes_[i] : 0; }
    const plat::ControllerInfo* ControllerCaps(int i) const {
        return i >= 0 && i < controllerCount_ ? &controllerCaps_[i] : nullptr;
    }
    // Key transitions since the last call, as stored key numbers.
    int ReadKeyEvents(plat::KeyEvent* out, int max);

  private:
    int OpenControllers(bool forceFeedback);
    // Asks the lost devices back, a bounded number of times; true when they are back.
    bool Reacquire();

    plat::WindowHandle window_;
    void* instance_;
    int controllerCount_ = 0;
    int forceFeedbackCount_ = 0;
    int forceFeedbackAxes_[kMaxControllers] = {};
    int enumerationIndex_ = 0;
    uint8_t keyboard_[256] = {};
    plat::MouseState mouse_;
    plat::ControllerInfo controllerCaps_[kMaxControllers];
    plat::ControllerState controllerStates_[kMaxControllers];
    plat::ControllerState forceFeedbackStates_[kMaxControllers];
    std::unique_ptr<plat::InputSystem> system_;
    bool keyboardOpen_ = false, mouseOpen_ = false;
    int controllers_[kMaxControllers] = {};
    int forceFeedback_[kMaxControllers] = {};
    bool effects_[kMaxControllers] = {};
};

class InputDevices {
  public:
    InputDevices() = default;
    virtual ~InputDevices();

    // 1 when the devices and the input-method state exist for the window.
    int Open(plat::WindowHandle window, void* instance);
    // Tests: open over a given input system.
    int OpenWith(plat::WindowHandle window, std::unique_ptr<plat::InputSystem> system);

    DirectInputSet* Devices() const { return set_.get(); }
    ImeState* Ime() const { return ime_.get(); }

  private:
    std::unique_ptr<DirectInputSet> set_;
    std::unique_ptr<ImeState> ime_;
};
