// The connection indicator: while the client blocks on the network (joining
// a game, logging in to the lobby, waiting for a server reply, after a lost
// link) the world's frame does not run, so the waiting loop asks the
// indicator to render whole frames itself: scene, 2-D layers, a notice box
// and the mouse cursor, with the window's events pumped so it never hangs.
// Main thread only, inside the game link's blocking loops.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/app/interval_timer.h"
#include "ui/hud/notice_box.h"

class HudHooks;

// 1 connecting (bottom centre), 2 connecting (bottom left), 3 link lost.
enum ConnectionIndicatorMode : int32_t {
    kIndicatorConnecting = 1,
    kIndicatorWaitingReply = 2,
    kIndicatorLinkLost = 3,
};

class ConnectionIndicator {
  public:
    // The depth key of the indicator's box: above everything else on screen.
    static constexpr int kDepth = 0x7FFFFFFF - 11;

    // Over the world `hud` serves (null: none; it must outlive the indicator).
    ConnectionIndicator(HudHooks* hud, int mode);
    virtual ~ConnectionIndicator();
    ConnectionIndicator(const ConnectionIndicator&) = delete;
    ConnectionIndicator& operator=(const ConnectionIndicator&) = delete;

    void RenderFrame();
    // 2 once the link-lost box was dismissed with Escape, else 0.
    int GetResult() const;
    // Whether a quit request came through the window's messages while the
    // indicator drew (it is put back for the main loop).
    bool QuitSeen() const { return quitSeen_; }

    int Mode() const { return mode_; }
    const NoticeBox* Box() const;

  private:
    // One step per game frame, so the connecting dots advance about three
    // times a second.
    IntervalTimer timer_{1.0f / 30.0f};
    HudHooks* hud_ = nullptr;
    int mode_ = 0;
    bool quitSeen_ = false;
    std::unique_ptr<ConnectingNotice> connecting_;
    std::unique_ptr<LinkLostNotice> linkLost_;
};

// The link-lost box drawn frame by frame until the player dismisses it with
// Escape, or until the program is asked to quit (the window's close button),
// so a closed window never leaves the client spinning in the box.
void ShowLinkLostBox(HudHooks* hud);
