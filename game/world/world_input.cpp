/*
 * Turns raw keyboard, mouse and controller states into held, newly pressed and released commands.
 * Bind fills the maps from the settings; then each step runs Poll, Sample and StorePrevious in
 * that order. Poll fetches the keyboard, Sample fetches the mouse and the controller and compares
 * all of them with the previous states, and StorePrevious makes the current states the previous
 * ones. Without that last call a held key would count as newly pressed at each step. The held
 * commands also decide when keys sent to the windows go up again.
 */
#include "game/world/world_input.h"

#include <platform/key_numbers.h>

#include <cstring>

#include "engine/input/input_devices.h"
#include "engine/input/input_devices_handle.h"
#include "game/world/game_world.h"
#include "gamedata/settings_file.h"

namespace {

using W = GameWorld;

// The top bit marks a key or button as down; the other bits are ignored.
bool Down(uint8_t b) {
    return (b & 0x80) != 0;
}

// Sets flags and clears none, so several devices can feed one command. If its key is let go while
// its mouse button stays down, the command is both held and released in that step.
void Edge(bool now, bool before, int c, uint8_t* held, uint8_t* pressed, uint8_t* released) {
    if (c < 0 || c >= WorldInput::kCommandCount) return;
    if (now) held[c] = 1;
    if (now && !before) pressed[c] = 1;
    if (!now && before) released[c] = 1;
}

}  // namespace

// ---------------------------------------------------------------- bindings

void WorldInput::Bind(const GameSettings& s) {
    // The place in this list is the command number, so the order must match the world's first 20
    // commands; an entry put in the middle would shift all those after it.
    const int32_t keyboard[20] = {
        s.up,
        s.down,
        s.left,
        s.right,
        s.action.keyboard,
        s.cameraReset.keyboard,
        s.jump.keyboard,
        s.heal.keyboard,
        s.mana.keyboard,
        s.system.keyboard,
        s.message.keyboard,
        s.changeEquip.keyboard,
        s.eng.keyboard,
        s.uiOk.keyboard,
        s.uiCancel.keyboard,
        s.camRot.keyboard,
        s.camLeft,
        s.camRight,
        s.camZoomIn,
        s.camZoomOut,
    };
    // The settings hold key codes, but the keyboard state is indexed by scan code.
    for (int c = 0; c < 20; ++c) commandKeys_[c] = KeyCodeToScanCode(keyboard[c]);
    // The system command never comes from a key.
    commandKeys_[W::kCmdSystem] = -1;
    // The pad directions and the page keys are not bindable.
    const int32_t fixed[6] = {plat::kKeyPad8, plat::kKeyPad2,   plat::kKeyPad4,
                              plat::kKeyPad6, plat::kKeyPageUp, plat::kKeyPageDown};
    // These are stored without conversion, and the six commands from kCmdPadUp on must stay
    // consecutive and in this order.
    for (int i = 0; i < 6; ++i) commandKeys_[W::kCmdPadUp + i] = fixed[i];
    commandKeys_[W::kCmdUnbound] = -1;

    // Cleared first, so binding again drops the buttons of the earlier settings.
    for (int32_t& m : mouseCommands_) m = W::kCmdUnbound;
    const struct {
        const KeyBinding* binding;
        int command;
    } kMouse[] = {{&s.action, W::kCmdAction},   {&s.cameraReset, W::kCmdCameraReset},
                  {&s.jump, W::kCmdJump},       {&s.heal, W::kCmdHeal},
                  {&s.mana, W::kCmdMana},       {&s.system, -1},
                  {&s.message, W::kCmdMessage}, {&s.changeEquip, W::kCmdChangeEquip},
                  {&s.eng, W::kCmdEnergy},      {&s.camRot, W::kCmdMouseLook}};
    for (const auto& b : kMouse) {
        const int m = b.binding->mouse;
        // The settings count buttons from 1 and the array from 0: setting 2 fills slot 1. Other
        // values leave the command without a button. When two commands name the same button, the
        // later one in the table wins.
        if (b.command >= 0 && m >= 1 && m <= 3) mouseCommands_[m - 1] = b.command;
    }

    for (int32_t& j : controllerCommands_) j = W::kCmdUnbound;
    const struct {
        const KeyBinding* binding;
        int command;
    } kPad[] = {{&s.action, W::kCmdAction},     {&s.cameraReset, W::kCmdCameraReset},
                {&s.jump, W::kCmdJump},         {&s.heal, W::kCmdHeal},
                {&s.mana, W::kCmdMana},         {&s.system, -1},
                {&s.message, W::kCmdMessage},   {&s.changeEquip, W::kCmdChangeEquip},
                {&s.eng, W::kCmdEnergy},        {&s.uiOk, W::kCmdUiOk},
                {&s.uiCancel, W::kCmdUiCancel}, {&s.camRot, W::kCmdMouseLook}};
    for (const auto& b : kPad) {
        const int j = b.binding->controller;
        // Kept under the code itself, counted from 1, so slots 0 and 11 stay unbound.
        if (b.command >= 0 && j >= 1 && j <= 10) controllerCommands_[j] = b.command;
    }
}

int WorldInput::CommandKey(int command) const {
    return command >= 0 && command < kCommandCount ? commandKeys_[command] : -1;
}

int WorldInput::MouseCommand(int button) const {
    return button >= 0 && button < 3 ? mouseCommands_[button] : W::kCmdUnbound;
}

int WorldInput::ControllerCommand(int code) const {
    return code >= 0 && code < 12 ? controllerCommands_[code] : W::kCmdUnbound;
}

// ---------------------------------------------------------------- sampling

// Every device once a step; polling the mouse a second time would lose its
// movement. A keyboard that cannot be read (the window lost the focus) reads
// as all keys up: a key held while the player switched away must not keep
// the character running or attacking in the background.
void WorldInput::Poll(uint32_t devicesHandle) {
    if (devicesHandle == 0) {
        // The previous keys are kept, so a key that was down is reported as released by the next
        // Sample. A swallowed key stays swallowed, as its release is looked for only in a real
        // poll.
        std::memset(keyboard_, 0, sizeof keyboard_);
        controllerCount_ = 0;
        return;
    }
    InputDevicesHandle devices;
    devices.Set(devicesHandle);
    devices.Poll(kInputKeyboard);
    devices.GetKeyboardState(keyboard_);
    // Must follow the fresh keyboard state: once the key is up, its next press counts as new
    // again.
    if (swallowed_ >= 0 && !Down(keyboard_[swallowed_])) swallowed_ = -1;
    devices.Poll(kInputMouse);
    devices.Poll(kInputControllers);
    controllerCount_ = devices.GetControllerCount();
}

void WorldInput::Sample(uint32_t devicesHandle, bool mouseButtons, uint8_t held[kCommandCount],
                        uint8_t pressed[kCommandCount], uint8_t released[kCommandCount]) {
    std::memset(held, 0, kCommandCount);
    std::memset(pressed, 0, kCommandCount);
    std::memset(released, 0, kCommandCount);
    InputDevicesHandle devices;
    devices.Set(devicesHandle);

    if (!devices.GetMouseState(mouseMove_, mouseButtons_)) {
        // A failed read must not leave the last movement standing, or the pointer would drift on;
        // the buttons read as up.
        std::memset(mouseMove_, 0, sizeof mouseMove_);
        std::memset(mouseButtons_, 0, sizeof mouseButtons_);
    }
    // The buttons are read even when they give no commands, so StorePrevious still has their
    // current state.
    if (mouseButtons) {
        for (int b = 0; b < 3; ++b)
            Edge(Down(mouseButtons_[b]), Down(prevMouseButtons_[b]), mouseCommands_[b], held, pressed,
                 released);
    }
    for (int c = 0; c < kCommandCount; ++c) {
        const int k = commandKeys_[c];
        if (k < 0 || k > 255) continue;  // unbound
        // WasDown is also true for a swallowed key, so its command is held but not pressed.
        Edge(Down(keyboard_[k]), WasDown(k), c, held, pressed, released);
    }
    ControllerCopy& pad = controller_;
    if (controllerCount_ > 0 &&
        devices.GetControllerState(0, pad.axes, pad.rotations, pad.sliders, pad.pov, pad.buttons)) {
        // Button 0 has code 1, hence the +1. Button 10 reaches slot 11, which Bind leaves unbound.
        for (int b = 0; b <= 10; ++b)
            Edge(Down(pad.buttons[b]), Down(prevControllerButtons_[b]), controllerCommands_[b + 1], held,
                 pressed, released);
        // The stick sets held alone, with no press or release. Values from -100 to 100 count as
        // rest.
        if (pad.axes[1] < -100) held[W::kCmdUp] = 1;
        if (pad.axes[1] > 100) held[W::kCmdDown] = 1;
        if (pad.axes[0] > 100) held[W::kCmdRight] = 1;
        if (pad.axes[0] < -100) held[W::kCmdLeft] = 1;
        if (pad.pov[0] != kHatCentred) {
            static constexpr int kHat[4] = {W::kCmdPadUp, W::kCmdPadRight, W::kCmdPadDown, W::kCmdPadLeft};
            // The hat gives hundredths of a degree, clockwise from up: 9000 / 9000 is 1, right,
            // and the diagonal 4500 gives 0, up. From 36000 on the quarter is 4 or more and is
            // ignored.
            const uint32_t quarter = pad.pov[0] / 9000;
            if (quarter < 4) {
                held[kHat[quarter]] = 1;
                // Only leaving the centre is a press; rolling from up to right holds right without
                // one.
                if (prevPov_[0] == kHatCentred) pressed[kHat[quarter]] = 1;
            }
        }
    }
}

// Call it after Sample. A kind left out keeps its older state, and the next comparison runs
// against that.
void WorldInput::StorePrevious(bool keyboard, bool mouse, bool controllerButtons, bool hats) {
    if (keyboard) std::memcpy(prevKeyboard_, keyboard_, sizeof prevKeyboard_);
    if (mouse) std::memcpy(prevMouseButtons_, mouseButtons_, sizeof prevMouseButtons_);
    if (controllerButtons)
        std::memcpy(prevControllerButtons_, controller_.buttons, sizeof prevControllerButtons_);
    if (hats) std::memcpy(prevPov_, controller_.pov, sizeof prevPov_);
}

// The swallowed key is not forgotten, so its press still does not count as new.
void WorldInput::ForgetPrevious() {
    std::memset(prevKeyboard_, 0, sizeof prevKeyboard_);
    std::memset(prevMouseButtons_, 0, sizeof prevMouseButtons_);
    std::memset(prevControllerButtons_, 0, sizeof prevControllerButtons_);
    // A centred hat is not 0, which would mean up.
    for (uint32_t& p : prevPov_) p = kHatCentred;
}

bool WorldInput::KeyDown(int scan) const {
    return scan >= 0 && scan < 256 && Down(keyboard_[scan]);
}

bool WorldInput::KeyNewlyDown(int scan) const {
    return KeyDown(scan) && !WasDown(scan);
}

bool WorldInput::WasDown(int scan) const {
    // Has no range check of its own; both callers have tested `scan` for 0 to 255 before.
    return Down(prevKeyboard_[scan]) || scan == swallowed_;
}

void WorldInput::SwallowPress(int scan) {
    // There is one slot, so swallowing a second key lets go of the first. A code out of range
    // changes nothing.
    if (scan >= 0 && scan < 256) swallowed_ = scan;
}

// ---------------------------------------------------------------- keys sent to the windows

bool WorldInput::NoteUiKeyDown(int holder, int virtualKey) {
    for (int i = 0; i < uiKeysDownCount_; ++i) {
        if (uiKeysDown_[i].holder == holder && uiKeysDown_[i].virtualKey == virtualKey) return true;
    }
    // Comes after the search, so a repeat of a noted key succeeds even when the list is full.
    if (uiKeysDownCount_ == kUiKeysNoted) return false;
    uiKeysDown_[uiKeysDownCount_++] = {holder, virtualKey};
    return true;
}

int WorldInput::TakeReleasedUiKeys(const uint8_t held[kCommandCount], int up[kUiKeysNoted]) {
    int kept = 0, released = 0;
    for (int i = 0; i < uiKeysDownCount_; ++i) {
        const UiKeyDown k = uiKeysDown_[i];
        // Holder 284 is 0x100 + 28, so key 28 is asked; smaller numbers are commands. A holder
        // outside both ranges counts as let go, so its key cannot stay down for good.
        const bool stillHeld = k.holder >= kHeldByKey
                                   ? KeyDown(k.holder - kHeldByKey)
                                   : k.holder >= 0 && k.holder < kCommandCount && held[k.holder];
        // Packs the list in place; `kept` never passes `i`, so no unread entry is overwritten.
        // With three keys noted and the second let go, the third moves to slot 1 and the result is
        // 1.
        if (stillHeld)
            uiKeysDown_[kept++] = k;
        else
            up[released++] = k.virtualKey;
    }
    uiKeysDownCount_ = kept;
    return released;
}

// ---------------------------------------------------------------- repeats and holds

bool WorldInput::MenuRepeatDue() {
    // The count is compared before it grows: 0, 1, 2 and 3 give false, and 4 on the fifth call
    // gives true and starts again.
    if (menuRepeat_++ <= 3) return false;
    menuRepeat_ = 0;
    return true;
}

bool WorldInput::GameRepeatDue() {
    // Has its own count, so menu repeats do not use up steps of the game's.
    if (gameRepeat_++ <= 3) return false;
    gameRepeat_ = 0;
    return true;
}

bool WorldInput::HoldCarry(int steps) {
    carryHold_ += steps;
    // At one step a call, the eleventh is the first to give true. It stays true until ReleaseCarry
    // sets the count back to 0.
    return carryHold_ > 10;
}
