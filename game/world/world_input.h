// The world's polled input: the bindings of the logical commands, the device
// states read once a step with the previous ones the edges compare against,
// and the held-direction repeats. The devices are read here and nowhere else
// on the way from a key to the character. Main thread only.
#pragma once

#include <cstdint>

#include "characters/player_commands.h"

struct GameSettings;

class WorldInput {
  public:
    static constexpr int kCommandCount = 27;
    static constexpr uint32_t kHatCentred = 0xFFFFFFFFu;

    // Fills the command keys and the mouse and controller maps from the settings.
    void Bind(const GameSettings& settings);
    // The scan code of a command (-1 unbound), the command of mouse button
    // 0..2 and of controller code 1..10 (the unbound command when none).
    int CommandKey(int command) const;
    int MouseCommand(int button) const;
    int ControllerCommand(int code) const;

    // Reads the keyboard, mouse and controllers of `devices` once; without
    // devices no key is down and no controller is there.
    void Poll(uint32_t devices);
    // The mouse (its buttons only with `mouseButtons`), the keyboard and the
    // first controller of `devices` into held, newly pressed and released commands.
    void Sample(uint32_t devices, bool mouseButtons, uint8_t held[kCommandCount],
                uint8_t pressed[kCommandCount], uint8_t released[kCommandCount]);
    // The current states become the previous ones, by kind.
    void StorePrevious(bool keyboard, bool mouse, bool controllerButtons, bool hats);
    // Nothing was down before: the next press of anything held counts as new.
    void ForgetPrevious();

    bool KeyDown(int scan) const;
    bool KeyNewlyDown(int scan) const;
    // The current press of key `scan` counts as not new (in commands and in
    // KeyNewlyDown) until a poll finds the key up.
    void SwallowPress(int scan);
    const uint8_t* Keyboard() const { return keyboard_; }
    // Mouse movement x, y and wheel since the last sampling pass.
    int32_t MouseMove(int axis) const { return axis >= 0 && axis < 3 ? mouseMove_[axis] : 0; }
    bool MouseMoved() const { return mouseMove_[0] != 0 || mouseMove_[1] != 0; }
    int ControllerCount() const { return controllerCount_; }
    // Controller 0's z axis and z rotation as last sampled.
    int32_t ControllerZ() const { return controller_.axes[2]; }
    int32_t ControllerRotationZ() const { return controller_.rotations[2]; }

    // A held direction repeats every fifth step: true on the step it is due.
    bool MenuRepeatDue();
    bool GameRepeatDue();
    // A direction newly pressed starts its repeat count again.
    void RestartMenuRepeat() { menuRepeat_ = 0; }
    void RestartGameRepeat() { gameRepeat_ = 0; }

    // ---- keys sent to the windows
    // The windows hear a key go down and up on this one road: each key sent
    // down is noted with what holds it (a command, or kHeldByKey + the scan
    // code of a key read straight from the keyboard), and goes up once that
    // lets go. A key noted twice under one holder (a repeat) goes up once.
    // The navigation sends at most 13 keys at once; false when no room is
    // left, and the caller sends that key up at once.
    static constexpr int kHeldByKey = 0x100;
    static constexpr int kUiKeysNoted = 16;
    bool NoteUiKeyDown(int holder, int virtualKey);
    // Removes the keys whose holder this step's `held` commands or keyboard
    // no longer hold and writes them to `up` in the order they went down;
    // their count.
    int TakeReleasedUiKeys(const uint8_t held[kCommandCount], int up[kUiKeysNoted]);

    // The camera-reset hold that starts carrying, in steps; true once it
    // has been held long enough to pick up.
    bool HoldCarry(int steps);
    void ReleaseCarry() { carryHold_ = 0; }
    // Whether the last action press was taken by the stage (not an attack).
    bool ActionTaken() const { return actionTaken_ != 0; }
    void SetActionTaken(int taken) { actionTaken_ = taken; }

  private:
    struct ControllerCopy {
        int32_t axes[3] = {};
        int32_t rotations[3] = {};
        int32_t sliders[2] = {};
        uint32_t pov[4] = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
        uint8_t buttons[128] = {};
    };

    int32_t commandKeys_[kCommandCount] = {};
    int32_t mouseCommands_[3] = {};
    int32_t controllerCommands_[12] = {};
    uint8_t keyboard_[256] = {};
    uint8_t prevKeyboard_[256] = {};
    int32_t mouseMove_[3] = {};
    uint8_t mouseButtons_[8] = {};
    uint8_t prevMouseButtons_[8] = {};
    ControllerCopy controller_;
    int32_t controllerCount_ = 0;
    uint8_t prevControllerButtons_[128] = {};
    uint32_t prevPov_[4] = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
    int32_t menuRepeat_ = 0, gameRepeat_ = 0, carryHold_ = 0, actionTaken_ = 0;
    int32_t swallowed_ = -1;  // the key whose press is not new, -1 none
    struct UiKeyDown {
        int holder, virtualKey;
    };
    UiKeyDown uiKeysDown_[kUiKeysNoted] = {};
    int uiKeysDownCount_ = 0;

    // Whether key `scan` counts as down before this step.
    bool WasDown(int scan) const;
};
