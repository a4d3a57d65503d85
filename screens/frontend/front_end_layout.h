// Small helpers the front-end screens build and drive their controls with:
// positions written for 1024 x 768 scaled to the display mode, controls made
// from a picture's name row, and the key of a previewed key press.
#pragma once

#include "screens/frontend/front_end_pictures.h"
#include "screens/frontend/front_end_screen_context.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"
#include "ui/widget_steps.h"

namespace frontend {

// Controls that slide in from outside the screen are parked this far away (unscaled).
constexpr int kOffScreen = 1000;

inline int Scaled(int value, int mode) {
    return UiScale(value, mode);
}

// A control showing `picture` at an already scaled position, sized by the picture's row.
inline UiHandle MakePicture(UiManager& ui, int type, int picture, int x, int y, int id, UiHandle parent,
                            int mode, ScreenHandler handler = nullptr) {
    const NameRowEntry& e = FrontEndPick(picture, mode);
    return ui.CreateWidget(type, e.name, x, y, e.width, e.height, 0, id, parent, handler, &kFrontEndStyle);
}

// A screen's root made to work on `fe`: its handler and every control's
// handler and timers find `fe` through it (the root's own create message
// comes before).
inline UiHandle OwnRoot(FrontEndScreenContext* fe, UiHandle root) {
    if (fe == nullptr) return 0;
    fe->Ui().SetContext(root, fe);
    return root;
}

// A full-screen root without a picture: 1024 x 768 in every mode.
inline UiHandle MakeRoot(FrontEndScreenContext* fe, int id, ScreenHandler handler, const StyleRecord* style) {
    if (fe == nullptr) return 0;
    return OwnRoot(fe,
                   fe->Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 1024, 768, 0, id, 0, handler, style));
}

inline UiHandle Child(UiManager& ui, UiHandle parent, int id) {
    return ui.FindChild(parent, id);
}
using uisteps::IsShown;
using uisteps::Opacity;
using uisteps::Show;

// The virtual key of a previewed key press, or -1 for any other input.
inline int PressedKey(UiParam inputRecord) {
    const auto* rec = reinterpret_cast<const UiInputRecord*>(inputRecord);
    if (!rec || rec->message != UiMsgKeyDown) return -1;
    return static_cast<int>(rec->wparam & 0xFF);
}

inline uint32_t NotifyEvent(UiParam wparam) {
    return static_cast<uint32_t>(wparam >> 16);
}
inline int NotifyControl(UiParam wparam) {
    return static_cast<int>(wparam & 0xFFFF);
}

// A button's notification: a press plays the push sound and runs `clicked`;
// the pointer entering plays the move sound and highlights the button, and
// leaving takes the highlight off. False for any other event.
template <class Clicked, class Highlight>
bool RouteButtonEvent(FrontEndScreenContext* fe, uint32_t event, int id, Clicked clicked,
                      Highlight highlight) {
    if (event == UiMsgLButtonDown) {
        if (fe != nullptr) fe->Ui().PlaySound(kSoundPushButton, 1);
        clicked(fe, id);
    } else if (event == UiMsgMouseEnter) {
        if (fe != nullptr) fe->Ui().PlaySound(kSoundButtonMove, 1);
        highlight(fe, id, 1);
    } else if (event == UiMsgMouseLeave) {
        highlight(fe, id, 0);
    } else {
        return false;
    }
    return true;
}

}  // namespace frontend
