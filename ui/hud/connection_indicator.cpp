#include "ui/hud/connection_indicator.h"

#include <platform/sys.h>
#include <platform/window.h>

#include "engine/core/engine_facade.h"
#include "engine/input/input_devices_handle.h"
#include "ui/hud/hud_hooks.h"

namespace {

// The window's messages, so it stays responsive while the game link blocks.
// A quit request is put back for the main loop, which ends the program once
// the wait is over; true when one came.
bool PumpWindowMessages() {
    plat::Message msg;
    while (plat::PeekMessage(&msg)) {
        if (msg.message == plat::kMsgQuit) {
            plat::PostQuitMessage(static_cast<int>(msg.wParam));
            return true;
        }
        plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
    }
    return false;
}

}  // namespace

ConnectionIndicator::ConnectionIndicator(HudHooks* hud, int mode) : hud_(hud), mode_(mode) {
    // Without a world there is no root: the boxes go to the origin.
    EngineRootHandle root;
    root.Set(hud != nullptr ? hud->Root() : 0);
    RenderViewHandle view;
    view.Set(root.GetMainView());
    int w = 0, h = 0;
    view.GetRect(nullptr, nullptr, &w, &h);
    switch (mode) {
        case kIndicatorConnecting:
            connecting_ = std::make_unique<ConnectingNotice>(hud);
            connecting_->PlaceWithText(static_cast<int>(w * 0.5), static_cast<int>(h * 0.9), kDepth);
            break;
        case kIndicatorWaitingReply:
            connecting_ = std::make_unique<ConnectingNotice>(hud);
            connecting_->PlaceWithText(static_cast<int>(w * 0.1), static_cast<int>(h * 0.98), kDepth);
            break;
        case kIndicatorLinkLost:
            linkLost_ = std::make_unique<LinkLostNotice>(hud);
            linkLost_->PlaceWithText(static_cast<int>(w * 0.5), static_cast<int>(h * 0.7), kDepth);
            break;
        default:
            break;
    }
}

ConnectionIndicator::~ConnectionIndicator() = default;

const NoticeBox* ConnectionIndicator::Box() const {
    if (connecting_) return connecting_.get();
    return linkLost_.get();
}

void ConnectionIndicator::RenderFrame() {
    if (PumpWindowMessages()) quitSeen_ = true;
    const float steps = timer_.TakeSteps();
    // Without a world nothing is polled or drawn: the boxes only age (the
    // connecting dots), and only a window quit ends a lost-link box.
    HudHooks* const hooks = hud_;
    if (hooks != nullptr) {
        hooks->PollInput();
        InputDevicesHandle input;
        int32_t movement[3] = {};
        uint8_t buttons[8] = {};
        input.Set(hooks->InputDevices());
        if (input.GetMouseState(movement, buttons)) hooks->MoveCursor(movement[0], movement[1]);
    }

    if (connecting_) connecting_->Update(steps);
    if (linkLost_) linkLost_->Update(steps);
    if (hooks == nullptr) return;

    EngineRootHandle root;
    root.Set(hooks->Root());
    RenderViewHandle view;
    view.Set(root.GetMainView());
    view.Render(hooks->SceneCamera(), 1, 1);
    view.DrawLayer(root.GetMainLayer(), 0);
    view.DrawLayer(hooks->UiLayer(), 0);
    root.Present();
}

int ConnectionIndicator::GetResult() const {
    return linkLost_ && linkLost_->Dismissed() ? 2 : 0;
}

void ShowLinkLostBox(HudHooks* hud) {
    ConnectionIndicator box(hud, kIndicatorLinkLost);
    while (box.GetResult() != 2 && !box.QuitSeen()) {
        box.RenderFrame();
        plat::SleepMs(10);
    }
}
