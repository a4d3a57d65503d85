// Drives a running client through its screens the way a player does: the
// pointer moves and clicks through the window's messages, keys go down and up
// on the null input backend (VH_INPUT=null) and typed text arrives as
// character messages. A script is a list of steps, each waiting until its
// condition holds and then queueing input; queued input is given one event at
// a time, kEventGapFrames of the world's frames apart, so the world samples a
// press and its release in separate input steps. Waits count the world's
// frames too, so a slow or busy machine only makes the script run longer; the
// wall clock only guards against a hang.
// Call Frame() after every pass of the client's loop (it acts on the passes
// in which the world ran a frame). Main thread only.
#pragma once

#include <platform/input.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/world/game_world.h"
#include "ui/ui_manager.h"
#include "ui/widget.h"

namespace test_support {

class UiDriver {
  public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    static constexpr int kEventGapFrames = 4;
    // A step that waits this many times its time without an end fails
    // whatever the world did meanwhile.
    static constexpr uint32_t kWallGuardFactor = 6;

    explicit UiDriver(const char* who) : who_(who) {}

    void SetWindow(plat::WindowHandle window) { window_ = window; }

    // ---- the script
    // Waits until `ready`, then runs `act`; fails after `timeoutMs` of the
    // world's frames (30 a second).
    void Then(const char* what, Condition ready, Action act = {}, uint32_t timeoutMs = 30000) {
        steps_.push_back(Step{what, std::move(ready), std::move(act), timeoutMs});
    }
    // Runs `act` at once when its turn comes.
    void Do(const char* what, Action act) {
        Then(
            what, [] { return true; }, std::move(act));
    }
    // Waits this many of the world's frames.
    void WaitFrames(const char* what, int frames) {
        auto left = std::make_shared<int>(frames);
        Then(what, [left] { return --*left <= 0; });
    }
    bool Done() const { return next_ >= steps_.size() && events_.empty(); }
    bool Failed() const { return failed_; }

    // One frame of `world` (null before the app made one): the next queued
    // input event, or the script's next step.
    void Frame(const GameWorld* world) {
        if (failed_ || Done()) return;
        world_ = world;
        const uint32_t wall = plat::Milliseconds();
        if (next_ < steps_.size() && steps_[next_].started &&
            wall - steps_[next_].wallSince > steps_[next_].timeoutMs * kWallGuardFactor) {
            std::fprintf(stderr, "%s: FAILED waiting for: %s (no end in %u s of wall-clock time)\n", who_,
                         steps_[next_].what.c_str(), (wall - steps_[next_].wallSince) / 1000);
            failed_ = true;
            return;
        }
        if (world == nullptr || world->Steps() < 1.0f) return;
        ++frames_;
        if (!events_.empty()) {
            if (frames_ - lastEvent_ < kEventGapFrames) return;
            lastEvent_ = frames_;
            Action e = std::move(events_.front());
            events_.pop_front();
            e();
            return;
        }
        Step& s = steps_[next_];
        if (!s.started) {
            s.started = true;
            s.since = frames_;
            s.wallSince = wall;
        }
        if (s.ready()) {
            std::fprintf(stderr, "%s: %s\n", who_, s.what.c_str());
            if (s.act) s.act();
            ++next_;
            return;
        }
        if (static_cast<int64_t>(frames_ - s.since) * 1000 >
            static_cast<int64_t>(s.timeoutMs) * kWorldFramesPerSecond) {
            std::fprintf(stderr, "%s: FAILED waiting for: %s\n", who_, s.what.c_str());
            failed_ = true;
        }
    }
    // The world's frames counted so far.
    int WorldFrames() const { return frames_; }

    // ---- input
    // Moves the pointer to (x, y): the window's pointer position and a small
    // move of the mouse device, so the toolkit hears of it.
    void MovePointer(int x, int y) {
        events_.push_back([this, x, y] {
            plat::PostMessage(window_, plat::kMsgMouseMove, 0, plat::MakeLParam(x, y));
            plat::NullInput().MoveMouse(1, 0);
        });
    }
    // Press and release of the left button at the pointer, a frame apart.
    void LeftClickAtPointer() {
        events_.push_back([this] { plat::PostMessage(window_, plat::kMsgLButtonDown, 1, 0); });
        events_.push_back([this] { plat::PostMessage(window_, plat::kMsgLButtonUp, 0, 0); });
    }
    // Moves to the centre of the control and clicks it; where it is is read
    // when the click is given, after any slide has ended.
    void Click(std::function<UiHandle()> control) {
        events_.push_back([this, control] {
            int x = 0, y = 0;
            if (world_ == nullptr || !Centre(world_->Ui(), control(), &x, &y)) {
                std::fprintf(stderr, "%s: FAILED: no control to click\n", who_);
                failed_ = true;
                return;
            }
            plat::PostMessage(window_, plat::kMsgMouseMove, 0, plat::MakeLParam(x, y));
            plat::NullInput().MoveMouse(1, 0);
        });
        LeftClickAtPointer();
    }
    // A key of the input device, down for `frames` frames.
    void HoldKey(int scanCode, int frames = 1) {
        events_.push_back([scanCode] { plat::NullInput().SetKey(scanCode, true); });
        for (int i = 1; i < frames; ++i) events_.push_back([] {});
        events_.push_back([scanCode] { plat::NullInput().SetKey(scanCode, false); });
    }
    // A key as the window hears it (its virtual-key code), down and up.
    void WindowKey(int virtualKey) {
        events_.push_back([this, virtualKey] {
            plat::PostMessage(window_, plat::kMsgKeyDown, static_cast<plat::WParam>(virtualKey), 0);
            plat::PostMessage(window_, plat::kMsgKeyUp, static_cast<plat::WParam>(virtualKey), 0);
        });
    }
    // Typed text, one character message each.
    void Type(const std::string& text) {
        events_.push_back([this, text] {
            for (char c : text)
                plat::PostMessage(window_, plat::kMsgChar,
                                  static_cast<plat::WParam>(static_cast<unsigned char>(c)), 0);
        });
    }

    // ---- what the screen shows
    // Control `id` anywhere under `root` (depth first), 0 when none.
    static UiHandle Find(const UiManager& ui, UiHandle root, int id) {
        const Widget* w = root ? ui.LookupWidget(root) : nullptr;
        return w != nullptr ? FindIn(*w, id) : 0;
    }
    static bool Shown(const UiManager& ui, UiHandle h) {
        const Widget* w = h ? ui.LookupWidget(h) : nullptr;
        return w != nullptr && w->Visible();
    }
    static bool Centre(const UiManager& ui, UiHandle h, int* x, int* y) {
        const Widget* w = h ? ui.LookupWidget(h) : nullptr;
        if (w == nullptr) return false;
        const UiPoint p = w->ScreenPosition();
        *x = p.x + w->width / 2;
        *y = p.y + w->height / 2;
        return true;
    }

  private:
    static UiHandle FindIn(const Widget& w, int id) {
        for (const Widget* c : w.children) {
            if (c->controlId == id) return c->handle;
            if (const UiHandle h = FindIn(*c, id)) return h;
        }
        return 0;
    }
    struct Step {
        std::string what;
        Condition ready;
        Action act;
        uint32_t timeoutMs;
        bool started = false;
        int since = 0;
        uint32_t wallSince = 0;
    };
    static constexpr int kWorldFramesPerSecond = 30;
    const char* who_;
    plat::WindowHandle window_ = nullptr;
    // The world of the latest frame: its manager places the clicks.
    const GameWorld* world_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::deque<Action> events_;
    int frames_ = 0, lastEvent_ = -kEventGapFrames;
    bool failed_ = false;
};

}  // namespace test_support
