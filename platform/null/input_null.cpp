// The null input backend: devices that read what tests put into the shared
// feed, and the chooser of input backends.
#include <platform/input.h>
#include <platform/sys.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/common/input_backend.h"

namespace plat {

// Feeds simulated keyboard, mouse and controller input to the program and chooses between this
// backend and SDL. Tests write into one process-wide NullInputFeed, and NullInputSystem reads from
// it when polled. Keyboard, mouse and controllers share a single lost flag: a read while the feed
// is not in the foreground sets it, and reads then keep failing until Acquire succeeds.
NullInputFeed& NullInput() {
    static NullInputFeed feed;
    return feed;
}

void NullInputFeed::Reset() {
    *this = NullInputFeed{};
}

void NullInputFeed::SetKey(int keyNumber, bool down) {
    if (keyNumber <= 0 || keyNumber > 255) return;
    // The state table and the event queue are filled together, so polling and event reading see
    // the same press. An event is queued even when the key was already in that state.
    keys[keyNumber] = down ? 0x80 : 0;
    keyEvents.push_back(KeyEvent{static_cast<uint8_t>(keyNumber), down});
}

void NullInputFeed::MoveMouse(int dx, int dy, int wheel) {
    // Movement adds up until ReadMouse takes it: moves of 3 and 4 before one read arrive as 7.
    mouse.x += dx;
    mouse.y += dy;
    mouse.wheel += wheel;
}

void NullInputFeed::SetMouseButton(int button, bool down) {
    if (button >= 0 && button < 8) mouse.buttons[button] = down ? 0x80 : 0;
}

int NullInputFeed::AttachController(const ControllerInfo& info) {
    controllers.push_back(Controller{info, ControllerState{}});
    // The index counts every attached controller, whereas OpenController with its force-feedback
    // filter counts only those that match.
    return static_cast<int>(controllers.size()) - 1;
}

namespace detail {
namespace {

class NullInputSystem final : public InputSystem {
  public:
    const char* Name() const override { return "null"; }

    bool OpenKeyboard() override {
        keyboardOpen_ = true;
        return true;
    }
    void CloseKeyboard() override { keyboardOpen_ = false; }
    ReadResult ReadKeyboard(uint8_t state[256]) override {
        if (!keyboardOpen_) return ReadResult::kError;
        // Foreground is looked at only when a read happens, so a loss that comes and goes between
        // two reads goes unnoticed.
        if (lost_ || !NullInput().foreground) return Lose();
        std::memcpy(state, NullInput().keys, 256);
        return ReadResult::kOk;
    }
    int ReadKeyEvents(KeyEvent* out, int max) override {
        auto& events = NullInput().keyEvents;
        // Takes the oldest events first and leaves those beyond max queued for the next call.
        // Neither the open flag nor the lost flag is checked here.
        const int n = std::min<int>(max, static_cast<int>(events.size()));
        std::copy(events.begin(), events.begin() + n, out);
        events.erase(events.begin(), events.begin() + n);
        return n;
    }

    bool OpenMouse() override {
        mouseOpen_ = true;
        return true;
    }
    void CloseMouse() override { mouseOpen_ = false; }
    ReadResult ReadMouse(MouseState* out) override {
        if (!mouseOpen_) return ReadResult::kError;
        if (lost_ || !NullInput().foreground) return Lose();
        MouseState& m = NullInput().mouse;
        *out = m;
        // Movement and wheel are relative, so they are zeroed in the shared feed once copied out;
        // buttons are states and stay. A failed read returns earlier and leaves the movement for a
        // later one.
        m.x = m.y = m.wheel = 0;
        return ReadResult::kOk;
    }

    std::vector<ControllerInfo> EnumerateControllers(bool forceFeedbackOnly) override {
        std::vector<ControllerInfo> list;
        for (const auto& c : NullInput().controllers)
            if (!forceFeedbackOnly || c.info.forceFeedbackAxes > 0) list.push_back(c.info);
        return list;
    }
    int OpenController(int index, bool forceFeedbackOnly) override {
        int seen = 0;
        const auto& all = NullInput().controllers;
        for (size_t i = 0; i < all.size(); ++i) {
            // Skipped controllers do not count towards index, which matches the numbering of the
            // list from EnumerateControllers with the same filter. If the first controller has no
            // force-feedback axes and the second has two, filtered index 0 opens the second and
            // stores its feed position, 1.
            if (forceFeedbackOnly && all[i].info.forceFeedbackAxes == 0) continue;
            if (seen++ != index) continue;
            const int id = nextId_++;
            open_[id] = Open{static_cast<int>(i), -32768, 32767};
            return id;
        }
        // Ids start at 1, so 0 can only mean that no controller has this index.
        return 0;
    }
    void CloseController(int id) override { open_.erase(id); }
    bool SetAxisRange(int id, int32_t minimum, int32_t maximum) override {
        auto it = open_.find(id);
        // An empty or reversed range is refused and the previous one stays in force.
        if (it == open_.end() || minimum >= maximum) return false;
        it->second.minimum = minimum;
        it->second.maximum = maximum;
        return true;
    }
    bool GetControllerInfo(int id, ControllerInfo* out) override {
        auto it = open_.find(id);
        if (it == open_.end()) return false;
        *out = NullInput().controllers[static_cast<size_t>(it->second.index)].info;
        return true;
    }
    bool CreateConstantForce(int id) override {
        ControllerInfo info;
        return GetControllerInfo(id, &info) && info.forceFeedbackAxes > 0;
    }
    ReadResult ReadController(int id, ControllerState* out) override {
        auto it = open_.find(id);
        if (it == open_.end()) return ReadResult::kError;
        if (lost_ || !NullInput().foreground) return Lose();
        const auto& all = NullInput().controllers;
        // The feed may have been reset since the controller was opened, so the stored position is
        // checked again. This reports a loss without setting the shared flag, so the other devices
        // are not affected.
        if (static_cast<size_t>(it->second.index) >= all.size()) return ReadResult::kLost;
        const ControllerState& raw = all[static_cast<size_t>(it->second.index)].raw;
        *out = raw;
        const int64_t lo = it->second.minimum, hi = it->second.maximum;
        auto scale = [&](int32_t v) {
            // Maps the raw span of 65535 steps onto the chosen range: -32768 gives the minimum and
            // 32767 the maximum. With a range of -1000 to 1000, raw 0 gives -1000 + 32768 * 2000 /
            // 65535 = 0 after integer division. The 64-bit type is needed because the product can
            // exceed 32 bits.
            const int64_t c = std::clamp<int64_t>(v, -32768, 32767);
            return static_cast<int32_t>(lo + (c + 32768) * (hi - lo) / 65535);
        };
        out->x = scale(raw.x), out->y = scale(raw.y), out->z = scale(raw.z);
        out->rx = scale(raw.rx), out->ry = scale(raw.ry), out->rz = scale(raw.rz);
        out->sliders[0] = scale(raw.sliders[0]);
        out->sliders[1] = scale(raw.sliders[1]);
        return ReadResult::kOk;
    }

    ReadResult Acquire() override {
        NullInputFeed& feed = NullInput();
        ++feed.acquireCalls;
        if (!feed.foreground) return ReadResult::kLost;
        // Lets a test make the next few attempts fail. An attempt made in the background returns
        // before this point and does not use one up.
        if (feed.acquireFailures > 0) {
            --feed.acquireFailures;
            return ReadResult::kLost;
        }
        lost_ = false;
        return ReadResult::kOk;
    }

  private:
    struct Open {
        int index;
        int32_t minimum, maximum;
    };
    // Like a real device, a lost one stays lost until it is acquired again.
    ReadResult Lose() {
        lost_ = true;
        return ReadResult::kLost;
    }

    bool keyboardOpen_ = false, mouseOpen_ = false, lost_ = false;
    std::map<int, Open> open_;
    int nextId_ = 1;
};

}  // namespace

std::unique_ptr<InputSystem> MakeNullInputSystem() {
    return std::make_unique<NullInputSystem>();
}

}  // namespace detail

std::unique_ptr<InputSystem> CreateInputSystem(WindowHandle window) {
    const char* forced = std::getenv("VH_INPUT");
    // Only the exact value "null" skips SDL; with any other value SDL is tried first, and the null
    // backend serves when it gives no system for this window.
    if (!(forced && std::strcmp(forced, "null") == 0)) {
        if (auto sdl = detail::MakeSdlInputSystem(window)) {
            DebugPrintf("input: using sdl\n");
            return sdl;
        }
        DebugPrintf("input: sdl not available for this window\n");
    }
    DebugPrintf("input: using null\n");
    return detail::MakeNullInputSystem();
}

}  // namespace plat
