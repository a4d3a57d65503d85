/*
 * Opens input devices by group and keeps a snapshot of each group's state. A system must be
 * created first, then a group opened; Poll refreshes the snapshot and the Get methods copy from it
 * without touching the device. When a read fails, Poll returns 0 and, for a lost device, tries to
 * acquire the devices again so that a later Poll can succeed. InputDevices owns one such set
 * together with the input-method state of the same window.
 */
#include "engine/input/input_devices.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- DirectInputSet

DirectInputSet::~DirectInputSet() {
    // The groups are closed while system_ still exists, because CloseDevices does nothing without
    // it. The loop relies on the group numbers being consecutive.
    for (int group = kInputKeyboard; group <= kInputForceFeedback; ++group) CloseDevices(group);
    system_.reset();
}

int DirectInputSet::Create() {
    // Like the system's own, creation needs the program's module instance.
    if (instance_ == nullptr) return 0;
    return Create(plat::CreateInputSystem(window_));
}

// Takes ownership of the system. A null one is stored as well; opening and polling then return 0.
int DirectInputSet::Create(std::unique_ptr<plat::InputSystem> system) {
    system_ = std::move(system);
    return system_ ? 1 : 0;
}

// Each failure breaks out of the switch to the CloseDevices call at the end, so a group that
// opened halfway is undone before 0 is returned.
int DirectInputSet::OpenDevices(int group) {
    if (!system_ || group < kInputKeyboard || group > kInputForceFeedback) return 0;
    switch (group) {
        case kInputKeyboard:
            if (!system_->OpenKeyboard()) break;
            keyboardOpen_ = true;
            // The result is not checked: opening counts as a success even if the devices cannot be
            // acquired yet, since Poll tries again after a failed read.
            system_->Acquire();
            return 1;
        case kInputMouse:
            if (!system_->OpenMouse()) break;
            mouseOpen_ = true;
            system_->Acquire();
            return 1;
        case kInputControllers:
        case kInputForceFeedback:
            if (OpenControllers(group == kInputForceFeedback)) return 1;
            break;
    }
    CloseDevices(group);
    return 0;
}

// Fills the tables of one of the two controller groups. It returns 0 at the first step that fails
// and leaves the cleaning up to OpenDevices.
int DirectInputSet::OpenControllers(bool forceFeedback) {
    const std::vector<plat::ControllerInfo> attached = system_->EnumerateControllers(forceFeedback);
    int* ids = forceFeedback ? forceFeedback_ : controllers_;
    // A reference, so that counting up below changes the member itself and CloseDevices sees the
    // right state after a failure.
    int& count = forceFeedback ? forceFeedbackCount_ : controllerCount_;
    // Devices are made until eight exist, counting those of an earlier open:
    // controllers beyond the eighth are ignored, and a second open of the
    // group never writes past its tables.
    const int attachedCount = static_cast<int>(attached.size());
    for (int i = 0; i < attachedCount && count < kMaxControllers; ++i) {
        enumerationIndex_ = i;
        const int id = system_->OpenController(i, forceFeedback);
        // Zero means the open failed, which is also why CloseDevices can take a zero id as an
        // empty slot.
        if (id == 0) return 0;
        // The id is stored before the steps that may still fail; otherwise CloseDevices could not
        // find the controller and it would stay open.
        const int slot = count++;
        ids[slot] = id;
        if (!system_->SetAxisRange(id, kAxisMin, kAxisMax)) return 0;
        plat::ControllerInfo info;
        if (!system_->GetControllerInfo(id, &info)) return 0;
        if (forceFeedback) {
            // No more than two force axes are recorded, even if the controller reports more.
            forceFeedbackAxes_[slot] = std::min(info.forceFeedbackAxes, 2);
            effects_[slot] = system_->CreateConstantForce(id);
            if (!effects_[slot]) return 0;
        } else {
            controllerCaps_[slot] = info;
        }
    }
    system_->Acquire();
    return 1;
}

// Returns 0 only for an unknown group. Closing a group that is not open does nothing to the
// system, so OpenDevices can call this after any failure.
int DirectInputSet::CloseDevices(int group) {
    if (group < kInputKeyboard || group > kInputForceFeedback) return 0;
    if (!system_) return 1;
    switch (group) {
        case kInputKeyboard:
            if (keyboardOpen_) system_->CloseKeyboard();
            keyboardOpen_ = false;
            break;
        case kInputMouse:
            if (mouseOpen_) system_->CloseMouse();
            mouseOpen_ = false;
            break;
        case kInputControllers:
            // Walks the whole table by reference and zeroes each id, so a second close finds
            // nothing to close.
            for (int& id : controllers_) {
                if (id) system_->CloseController(id);
                id = 0;
            }
            controllerCount_ = 0;
            break;
        case kInputForceFeedback:
            for (int& id : forceFeedback_) {
                if (id) system_->CloseController(id);
                id = 0;
            }
            std::fill(std::begin(effects_), std::end(effects_), false);
            forceFeedbackCount_ = 0;
            break;
    }
    std::fill(std::begin(forceFeedbackAxes_), std::end(forceFeedbackAxes_), 0);
    return 1;
}

// Tries up to kAcquireRetries times and stops at the first success. The caller must have checked
// system_, as Poll does.
bool DirectInputSet::Reacquire() {
    for (int attempt = 0; attempt < kAcquireRetries; ++attempt) {
        if (system_->Acquire() == plat::ReadResult::kOk) return true;
    }
    return false;
}

// A return of 0 means there is no fresh state this time, even if the devices were acquired again
// at once; the next Poll does the reading.
int DirectInputSet::Poll(int group) {
    if (!system_) return 0;
    switch (group) {
        case kInputKeyboard:
            if (system_->ReadKeyboard(keyboard_) != plat::ReadResult::kOk) {
                // Clearing the keys releases them all, so a key held when the device was lost does
                // not stay pressed.
                std::memset(keyboard_, 0, sizeof keyboard_);
                Reacquire();
                return 0;
            }
            return 1;
        case kInputMouse:
            if (system_->ReadMouse(&mouse_) != plat::ReadResult::kOk) {
                // Movement is relative and the buttons are held: a copy kept
                // from before the window lost the focus would keep turning
                // the camera and pressing the buttons.
                mouse_ = plat::MouseState{};
                Reacquire();
                return 0;
            }
            return 1;
        case kInputControllers:
        case kInputForceFeedback: {
            const bool ff = group == kInputForceFeedback;
            const int count = ff ? forceFeedbackCount_ : controllerCount_;
            const int* ids = ff ? forceFeedback_ : controllers_;
            plat::ControllerState* states = ff ? forceFeedbackStates_ : controllerStates_;
            for (int i = 0; i < count; ++i) {
                // The controllers are read in order and the first failure ends the poll, so those
                // before it already hold new states while those after it keep their earlier ones.
                const plat::ReadResult r = system_->ReadController(ids[i], &states[i]);
                if (r == plat::ReadResult::kLost) {
                    // Only a lost device is acquired again; other failures are just reported.
                    Reacquire();
                    return 0;
                }
                if (r != plat::ReadResult::kOk) return 0;
            }
            return 1;
        }
        default:
            return 0;
    }
}

// Copies what the last Poll of the keyboard stored, all zero if that read failed. The result is 1
// even when out is null.
int DirectInputSet::GetKeyboardState(uint8_t out[256]) const {
    if (out) std::memcpy(out, keyboard_, sizeof keyboard_);
    return 1;
}

// x, y and wheel are the movement from the last Poll; calling this twice without a Poll returns
// the same movement twice.
int DirectInputSet::GetMouseState(int32_t* x, int32_t* y, int32_t* wheel, uint8_t buttons[8]) const {
    if (x) *x = mouse_.x;
    if (y) *y = mouse_.y;
    if (wheel) *wheel = mouse_.wheel;
    if (buttons) std::memcpy(buttons, mouse_.buttons, sizeof mouse_.buttons);
    return 1;
}

int DirectInputSet::GetControllerState(int i, int32_t axes[3], int32_t rotations[3], int32_t sliders[2],
                                       uint32_t pov[4], uint8_t buttons[128]) const {
    // An index out of range leaves the outputs as they were and still returns 1, so the caller
    // should set them beforehand. Only the plain controller group is served here, not the
    // force-feedback one.
    if (i < 0 || i >= controllerCount_) return 1;
    const plat::ControllerState& s = controllerStates_[i];
    if (axes) axes[0] = s.x, axes[1] = s.y, axes[2] = s.z;
    if (rotations) rotations[0] = s.rx, rotations[1] = s.ry, rotations[2] = s.rz;
    if (sliders) sliders[0] = s.sliders[0], sliders[1] = s.sliders[1];
    if (pov) std::memcpy(pov, s.pov, sizeof s.pov);
    if (buttons) std::memcpy(buttons, s.buttons, sizeof s.buttons);
    return 1;
}

int DirectInputSet::ReadKeyEvents(plat::KeyEvent* out, int max) {
    // Asks the system directly instead of the snapshot, so it does not depend on Poll. Without an
    // open keyboard there are no events.
    return system_ && keyboardOpen_ ? system_->ReadKeyEvents(out, max) : 0;
}

// ---------------------------------------------------------------- InputDevices

InputDevices::~InputDevices() {
    // Ending ime_ switches the input method off through the window handle, so this object should
    // go before its window.
    set_.reset();
    ime_.reset();
}

int InputDevices::Open(plat::WindowHandle window, void* instance) {
    // A repeated call changes nothing: the first window and its devices stay in use.
    if (set_) return 1;
    auto set = std::make_unique<DirectInputSet>(window, instance);
    ime_ = std::make_unique<ImeState>(window);
    const int created = set->Create();
    // The set is kept even when creation failed, so set_ is not null after this and its methods
    // can still be called; without a system they open and read nothing.
    set_ = std::move(set);
    return created;
}

int InputDevices::OpenWith(plat::WindowHandle window, std::unique_ptr<plat::InputSystem> system) {
    if (set_) return 1;
    // The system is handed in ready made, so this path goes past the instance check in the other
    // Create.
    set_ = std::make_unique<DirectInputSet>(window, plat::ModuleInstance());
    ime_ = std::make_unique<ImeState>(window);
    return set_->Create(std::move(system));
}
