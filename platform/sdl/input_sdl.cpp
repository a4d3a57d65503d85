// Keyboard, mouse and controllers of an SDL window. The keyboard and mouse
// are read as immediate state; key transitions and wheel turns are gathered
// from SDL's event queue by a watch, since the window's pump takes the events.
#include <SDL2/SDL.h>
#include <platform/input.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "platform/common/input_backend.h"

namespace plat::detail {
namespace {

// Directions are hundredths of a degree clockwise from up, so right is 9000 and left is 27000. A
// centred hat, or a combination not listed, gives 0xFFFFFFFF.
uint32_t HatToPov(uint8_t hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return 0xFFFFFFFFu;
    }
}

class SdlInputSystem final : public InputSystem {
  public:
    explicit SdlInputSystem(SDL_Window* window) : window_(window) {
        // A failure here is logged and no more: keyboard and mouse still work, and the controller
        // methods find the subsystem missing and return nothing.
        if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            DebugPrintf("input: no game controllers: %s\n", SDL_GetError());
        // SDL keeps this raw pointer, so the object must stay at one address until the destructor
        // removes the watch.
        SDL_AddEventWatch(&SdlInputSystem::Watch, this);
    }
    ~SdlInputSystem() override {
        // The watch goes first, so no event can reach the object while it is being taken apart.
        SDL_DelEventWatch(&SdlInputSystem::Watch, this);
        for (auto& [id, c] : controllers_) Release(c);
    }

    const char* Name() const override { return "sdl"; }

    bool OpenKeyboard() override {
        keyboardOpen_ = true;
        // Transitions left from an earlier session are dropped. Closing does not clear them, so
        // until the next open they can still be read.
        events_.clear();
        return true;
    }
    void CloseKeyboard() override { keyboardOpen_ = false; }

    ReadResult ReadKeyboard(uint8_t state[256]) override {
        if (!keyboardOpen_) return ReadResult::kError;
        if (!HasForeground()) return ReadResult::kLost;
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        std::memset(state, 0, 256);
        for (int sc = 0; sc < count; ++sc) {
            if (!keys[sc]) continue;
            // SDL indexes by scancode, while the caller's table is indexed by key number. Keys
            // without a number are skipped; held ones get 0x80 and the rest stay 0.
            const int key = KeyNumberFromScancode(sc);
            if (key > 0) state[key] = 0x80;
        }
        return ReadResult::kOk;
    }

    // Hands out the oldest transitions first and keeps what does not fit for the next call. Unlike
    // ReadKeyboard, it does not ask for focus.
    int ReadKeyEvents(KeyEvent* out, int max) override {
        int n = 0;
        while (n < max && !events_.empty()) {
            out[n++] = events_.front();
            events_.pop_front();
        }
        return n;
    }

    bool OpenMouse() override {
        mouseOpen_ = true;
        // SDL adds up motion between reads. This read throws away what came before opening, which
        // would otherwise appear as a jump in the first ReadMouse.
        SDL_GetRelativeMouseState(nullptr, nullptr);
        wheel_ = 0;
        return true;
    }
    void CloseMouse() override { mouseOpen_ = false; }

    ReadResult ReadMouse(MouseState* out) override {
        if (!mouseOpen_) return ReadResult::kError;
        if (!HasForeground()) return ReadResult::kLost;
        int dx = 0, dy = 0;
        const Uint32 buttons = SDL_GetRelativeMouseState(&dx, &dy);
        out->x = dx;
        out->y = dy;
        out->wheel = wheel_;
        // Cleared so that a turn is reported once, just as SDL resets the motion when it is read.
        // The kLost return above comes earlier, so turns gathered by then wait for the next
        // successful read.
        wheel_ = 0;
        std::memset(out->buttons, 0, sizeof out->buttons);
        for (int b = 0; b < 8; ++b)
            if (buttons & SDL_BUTTON(b + 1)) out->buttons[b] = 0x80;
        // SDL numbers the middle button 2 and the right 3; the game reads left, right, middle.
        std::swap(out->buttons[1], out->buttons[2]);
        return ReadResult::kOk;
    }

    std::vector<ControllerInfo> EnumerateControllers(bool forceFeedbackOnly) override {
        std::vector<ControllerInfo> list;
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return list;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            ControllerInfo info;
            if (!Describe(i, &info)) continue;
            if (forceFeedbackOnly && info.forceFeedbackAxes == 0) continue;
            list.push_back(info);
        }
        return list;
    }

    // The index counts the devices that pass the filter, so it matches a position in
    // EnumerateControllers called with the same flag. If device 0 has no force feedback and device
    // 1 has, index 0 with the filter on opens device 1. The result is an id for the other methods,
    // or 0 on failure.
    int OpenController(int index, bool forceFeedbackOnly) override {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
        int seen = 0;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            ControllerInfo info;
            if (!Describe(i, &info)) continue;
            if (forceFeedbackOnly && info.forceFeedbackAxes == 0) continue;
            if (seen++ != index) continue;
            Controller c;
            c.joystick = SDL_JoystickOpen(i);
            if (!c.joystick) return 0;
            c.info = info;
            // Ids start at 1, which leaves 0 free for failure, and are not reused after a close,
            // so an old id does not reach a newer controller.
            const int id = nextId_++;
            controllers_[id] = c;
            return id;
        }
        return 0;
    }

    void CloseController(int id) override {
        auto it = controllers_.find(id);
        if (it == controllers_.end()) return;
        Release(it->second);
        controllers_.erase(it);
    }

    bool SetAxisRange(int id, int32_t minimum, int32_t maximum) override {
        auto it = controllers_.find(id);
        // An empty or reversed range is refused, and the previous one stays in force.
        if (it == controllers_.end() || minimum >= maximum) return false;
        it->second.minimum = minimum;
        it->second.maximum = maximum;
        return true;
    }

    bool GetControllerInfo(int id, ControllerInfo* out) override {
        auto it = controllers_.find(id);
        if (it == controllers_.end()) return false;
        *out = it->second.info;
        return true;
    }

    bool CreateConstantForce(int id) override {
        auto it = controllers_.find(id);
        if (it == controllers_.end()) return false;
        Controller& c = it->second;
        if (!SDL_WasInit(SDL_INIT_HAPTIC)) SDL_InitSubSystem(SDL_INIT_HAPTIC);
        // The haptic device is opened on first need and kept with the controller, even if the
        // checks below fail; Release closes it.
        if (!c.haptic) c.haptic = SDL_HapticOpenFromJoystick(c.joystick);
        if (!c.haptic || !(SDL_HapticQuery(c.haptic) & SDL_HAPTIC_CONSTANT)) return false;
        SDL_HapticEffect effect;
        // Zeroing leaves the force level at 0. The effect is created here but not run.
        std::memset(&effect, 0, sizeof effect);
        effect.type = SDL_HAPTIC_CONSTANT;
        effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        effect.constant.direction.dir[0] = 1;
        effect.constant.length = SDL_HAPTIC_INFINITY;
        c.effect = SDL_HapticNewEffect(c.haptic, &effect);
        return c.effect >= 0;
    }

    ReadResult ReadController(int id, ControllerState* out) override {
        auto it = controllers_.find(id);
        if (it == controllers_.end()) return ReadResult::kError;
        Controller& c = it->second;
        // Lost covers both an unplugged controller and a window without focus; an unknown id is an
        // error instead.
        if (!SDL_JoystickGetAttached(c.joystick)) return ReadResult::kLost;
        if (!HasForeground()) return ReadResult::kLost;
        // Refreshes the joystick state here, so the values do not depend on when the window last
        // pumped events.
        SDL_JoystickUpdate();
        *out = ControllerState{};
        // SDL's axis number picks the field: 0 to 2 are x, y, z, then the three rotations, then
        // the two sliders. Axes past the eighth are ignored.
        int32_t* axes[8] = {&out->x,  &out->y,  &out->z,          &out->rx,
                            &out->ry, &out->rz, &out->sliders[0], &out->sliders[1]};
        const int axisCount = std::min(SDL_JoystickNumAxes(c.joystick), 8);
        for (int a = 0; a < axisCount; ++a) {
            // Adding 32768 moves the raw value to 0..65535, which is then scaled to the
            // controller's range. With -1000..1000, a raw 0 gives -1000 + 32768 * 2000 / 65535 =
            // 0, and 32767 gives 1000. The arithmetic is 64-bit because a wide range times 65535
            // would overflow 32 bits.
            const int64_t raw = SDL_JoystickGetAxis(c.joystick, a);
            *axes[a] =
                static_cast<int32_t>(c.minimum + (raw + 32768) * (int64_t{c.maximum} - c.minimum) / 65535);
        }
        const int hats = std::min(SDL_JoystickNumHats(c.joystick), 4);
        for (int h = 0; h < hats; ++h) out->pov[h] = HatToPov(SDL_JoystickGetHat(c.joystick, h));
        const int buttons = std::min(SDL_JoystickNumButtons(c.joystick), 128);
        for (int b = 0; b < buttons; ++b) out->buttons[b] = SDL_JoystickGetButton(c.joystick, b) ? 0x80 : 0;
        return ReadResult::kOk;
    }

    ReadResult Acquire() override { return HasForeground() ? ReadResult::kOk : ReadResult::kLost; }

  private:
    // Holds plain SDL handles with no destructor, so a copy shares them. The entry in controllers_
    // is the owner, and Release has to run before it is erased.
    struct Controller {
        SDL_Joystick* joystick = nullptr;
        SDL_Haptic* haptic = nullptr;
        int effect = -1;
        ControllerInfo info;
        // This default is SDL's own axis range, and with it the scaling in ReadController returns
        // the raw value unchanged.
        int32_t minimum = -32768, maximum = 32767;
    };

    // Goes from the inside out: the effect belongs to the haptic device, which was opened from the
    // joystick. The reset at the end clears the handles, so a second call closes nothing.
    static void Release(Controller& c) {
        if (c.haptic) {
            if (c.effect >= 0) SDL_HapticDestroyEffect(c.haptic, c.effect);
            SDL_HapticClose(c.haptic);
        }
        if (c.joystick) SDL_JoystickClose(c.joystick);
        c = Controller{};
    }

    static bool Describe(int deviceIndex, ControllerInfo* info) {
        // The device has to be open to be queried. SDL counts the opens of a joystick, so the
        // close below does not disturb a controller already in use.
        SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
        if (!j) return false;
        const char* name = SDL_JoystickName(j);
        info->name = name ? name : "";
        info->axes = SDL_JoystickNumAxes(j);
        info->buttons = SDL_JoystickNumButtons(j);
        info->hats = SDL_JoystickNumHats(j);
        info->forceFeedbackAxes = 0;
        if (SDL_JoystickIsHaptic(j) == 1) {
            if (!SDL_WasInit(SDL_INIT_HAPTIC)) SDL_InitSubSystem(SDL_INIT_HAPTIC);
            if (SDL_Haptic* h = SDL_HapticOpenFromJoystick(j)) {
                // At most two axes are reported. Zero, which also covers a haptic device that
                // would not open, is what the force feedback filter rejects.
                info->forceFeedbackAxes = std::min(SDL_HapticNumAxes(h), 2);
                SDL_HapticClose(h);
            }
        }
        SDL_JoystickClose(j);
        return true;
    }

    bool HasForeground() const { return SDL_GetKeyboardFocus() == window_; }

    // SDL calls this as events are added to its queue, before the window's pump takes them. It
    // just observes: SDL ignores the result of a watch.
    static int Watch(void* self, SDL_Event* e) {
        auto* s = static_cast<SdlInputSystem*>(self);
        if (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) {
            // Auto-repeats are dropped, so the queue holds real presses and releases.
            if (!s->keyboardOpen_ || e->key.repeat) return 0;
            const int key = KeyNumberFromScancode(e->key.keysym.scancode);
            if (key == 0) return 0;
            // With nobody reading, the queue stops at 256 entries and loses the oldest first.
            if (s->events_.size() >= 256) s->events_.pop_front();
            s->events_.push_back(KeyEvent{static_cast<uint8_t>(key), e->type == SDL_KEYDOWN});
        } else if (e->type == SDL_MOUSEWHEEL && s->mouseOpen_) {
            // One wheel step counts as 120, so two steps towards the user add -240. Steps add up
            // until ReadMouse takes them.
            s->wheel_ += e->wheel.y * 120;
        }
        return 0;
    }

    // Borrowed: it is compared with the focused window and not destroyed here.
    SDL_Window* window_;
    bool keyboardOpen_ = false, mouseOpen_ = false;
    std::deque<KeyEvent> events_;
    int32_t wheel_ = 0;
    std::map<int, Controller> controllers_;
    int nextId_ = 1;
};

}  // namespace

std::unique_ptr<InputSystem> MakeSdlInputSystem(WindowHandle window) {
    auto* native = static_cast<SDL_Window*>(NativeWindow(window));
    // Keyboard focus and key events come from SDL's video subsystem, so without it, or without a
    // native window, the caller gets null.
    if (!native || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    return std::make_unique<SdlInputSystem>(native);
}

}  // namespace plat::detail
