// The client's loop run by a test or benchmark in its own process: one pass
// handles the window's messages and runs the application's frame.
#pragma once

#include <platform/sys.h>
#include <platform/window.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "game/app/game_app.h"
#include "game/world/game_world.h"

namespace client_loop {

// One pass of the client's loop: the window's messages, then the frame.
// The time of the frame when the world ran one (it runs 30 times a second;
// the passes between do nothing), else a negative value.
inline double Pass(GameApp& app) {
    plat::Message msg;
    while (plat::PeekMessage(&msg)) {
        if (msg.message == plat::kMsgQuit) {
            app.quit = 1;
            return -1.0;
        }
        plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
    }
    if (app.quit || !app.visible || !app.ready) return -1.0;
    const auto start = std::chrono::steady_clock::now();
    if (app.OnFrame() < 0) {
        app.quit = 1;
        return -1.0;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return app.World() != nullptr && app.World()->Steps() >= 1.0f ? ms : -1.0;
}

// A wait that sees no end in this many times its limit of wall-clock time
// gives up, however few frames the world ran meanwhile.
constexpr uint32_t kWallGuardFactor = 6;

// Passes until `done` holds, or until the world has run `limitMs` worth of
// its frames (30 a second): a slow or busy machine only takes longer.
inline bool RunUntil(GameApp& app, const std::function<bool()>& done, uint32_t limitMs) {
    const uint32_t start = plat::Milliseconds();
    const int64_t limitFrames = static_cast<int64_t>(limitMs) * 30 / 1000;
    for (int64_t frames = 0;
         !app.quit && frames < limitFrames && plat::Milliseconds() - start < limitMs * kWallGuardFactor;) {
        if (Pass(app) >= 0) ++frames;
        if (done()) return true;
        plat::SleepMs(1);
    }
    return done();
}

}  // namespace client_loop
