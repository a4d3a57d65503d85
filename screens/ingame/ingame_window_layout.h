// Small helpers the in-game windows build and drive their controls with:
// positions written for 1024 x 768 scaled to the display mode, controls made
// from a picture's name row, text items placed the in-game way, and the keys
// and notifications their handlers read.
#pragma once

#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/ingame_window_pictures.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"
#include "ui/widget_steps.h"

namespace ingame {

inline int Scaled(int value, int mode) {
    return UiScale(value, mode);
}

// A control showing `picture` at an already scaled position, sized by the picture's row.
inline UiHandle MakePicture(UiManager& ui, int type, int picture, int x, int y, int id, UiHandle parent,
                            int mode, ScreenHandler handler = nullptr) {
    const NameRowEntry& e = InGameWindowPick(picture, mode);
    return ui.CreateWidget(type, e.name, x, y, e.width, e.height, 0, id, parent, handler, &kGameScreenStyle);
}

// A root that covers the screen: 1024 x 768 in every mode, no picture, no style record.
inline UiHandle MakeScreenRoot(UiManager& ui, int type, ScreenHandler handler) {
    return ui.CreateWidget(type, nullptr, 0, 0, 1024, 768, 0, 0, 0, handler, nullptr);
}

// A text item the in-game way: made at (0, 0), moved to its place, and
// holding the empty text written at (0, font height).
inline void MakeTextItem(UiManager& ui, UiHandle parent, int id, int width, int height, int x, int y) {
    ui.AddTextItem(parent, id, width, height, 0, 0, 0);
    ui.MoveItem(parent, id, x, y);
    ui.SetItemText(parent, id, "", 0, ui.GetFontHeight());
}

using uisteps::Enable;
using uisteps::IsShown;
using uisteps::Opacity;
using uisteps::Show;

inline int SliderPosition(UiManager& ui, UiHandle slider) {
    int32_t q = 0;
    ui.SendMessage(slider, UiMsgGetSliderPos, reinterpret_cast<UiParam>(&q), 0);
    return q;
}
inline void SetSliderPosition(UiManager& ui, UiHandle slider, int q) {
    ui.SendMessage(slider, UiMsgSetSliderPos, static_cast<UiParam>(q), 0);
}

// The virtual key of a previewed key press, or -1 for any other input.
inline int PressedKey(UiParam inputRecord) {
    const auto* rec = reinterpret_cast<const UiInputRecord*>(inputRecord);
    if (!rec || rec->message != UiMsgKeyDown) return -1;
    return static_cast<int>(rec->wparam & 0xFF);
}
// Whether a previewed input is a right-button press.
inline bool IsRightPress(UiParam inputRecord) {
    const auto* rec = reinterpret_cast<const UiInputRecord*>(inputRecord);
    return rec && rec->message == UiMsgRButtonDown;
}

inline uint32_t NotifyEvent(UiParam wparam) {
    return static_cast<uint32_t>(wparam >> 16);
}
inline int NotifyControl(UiParam wparam) {
    return static_cast<int>(wparam & 0xFFFF);
}

// The hover and press half of a window's notifications: the pointer entering
// plays the hover sound and shows the highlight, leaving hides it, a press
// plays the push sound and runs `pressed`. False for any other event.
template <class Pressed, class Highlight>
bool RouteButtonEvent(UiManager& ui, uint32_t event, int id, Pressed pressed, Highlight highlight) {
    if (event == UiMsgMouseEnter) {
        ui.PlaySound(kSoundInGameHover, 1);
        highlight(id, 1);
    } else if (event == UiMsgMouseLeave) {
        highlight(id, 0);
    } else if (event == UiMsgLButtonDown) {
        ui.PlaySound(kSoundInGamePush, 1);
        pressed(id);
    } else {
        return false;
    }
    return true;
}

}  // namespace ingame
