// Pointer input on a toolkit widget as a player gives it: the pointer moves
// to the widget's middle and presses there, through the input of the manager
// the widget belongs to, so the widget's own handlers run. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include "ui/ui_manager.h"

namespace test_support {

// The middle of widget `w` on the screen.
inline UiPoint Centre(UiManager& ui, UiHandle w) {
    UiPoint p{};
    UiSize s{};
    ui.SendMessage(w, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
    ui.SendMessage(w, UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
    return {p.x + s.width / 2, p.y + s.height / 2};
}

// Whether widget `w` is shown, as its flag says.
inline bool Shown(UiManager& ui, UiHandle w) {
    uint32_t flag = 0;
    ui.SendMessage(w, UiMsgGetFlag, 0, reinterpret_cast<UiParam>(&flag));
    return flag != 0;
}

// A left click on widget `w`: the pointer moves there, presses and lets go.
inline void Click(UiManager& ui, UiHandle w) {
    ASSERT_NE(w, 0u);
    const UiPoint c = Centre(ui, w);
    ui.Input().MouseMove(c.x, c.y);
    ui.Input().LButtonDown(c.x, c.y);
    ui.Input().LButtonUp(c.x, c.y);
}

// The right button pressed on widget `w` (the toolkit acts on the press).
inline void RightClick(UiManager& ui, UiHandle w) {
    const UiPoint c = Centre(ui, w);
    ui.Input().MouseMove(c.x, c.y);
    ui.Input().RButtonDown(c.x, c.y);
}

}  // namespace test_support
