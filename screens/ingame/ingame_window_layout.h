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

namespace ingame {

inline int Scaled(int value, int mode) {
    return UiScale(value, mode);
}

// A control showing `picture` at an already scaled position, sized by the picture's row.
inline UiHandle MakePicture(int type, int picture, int x, int y, int id, UiHandle parent, int mode,
                            ScreenHandler handler = nullptr) {
    const NameRowEntry& e = InGameWindowPick(picture, mode);
    return UiCreateWidget(type, e.name, x, y, e.width, e.height, 0, id, parent, handler, &kGameScreenStyle);
}

// A root that covers the screen: 1024 x 768 in every mode, no picture, no style record.
inline UiHandle MakeScreenRoot(int type, ScreenHandler handler) {
    return UiCreateWidget(type, nullptr, 0, 0, 1024, 768, 0, 0, 0, handler, nullptr);
}

// A text item the in-game way: made at (0, 0), moved to its place, and
// holding the empty text written at (0, font height).
inline void MakeTextItem(UiHandle parent, int id, int width, int height, int x, int y) {
    UiAddTextItem(parent, id, width, height, 0, 0, 0);
    UiMoveItem(parent, id, x, y);
    UiSetItemText(parent, id, "", 0, UiGetFontHeight());
}

inline void Show(UiHandle h, bool on) {
    UiSendMessage(h, UiMsgShow, on ? 1 : 0, 0);
}
inline void Enable(UiHandle h, bool on) {
    UiSendMessage(h, UiMsgEnable, on ? 1 : 0, 0);
}
inline void Opacity(UiHandle h, int percent) {
    UiSendMessage(h, UiMsgSetOpacity, static_cast<UiParam>(percent), 0);
}
inline bool IsShown(UiHandle h) {
    Widget* w = UiManager::Instance().LookupWidget(h);
    return w && w->Visible();
}

inline int SliderPosition(UiHandle slider) {
    int32_t q = 0;
    UiSendMessage(slider, UiMsgGetSliderPos, reinterpret_cast<UiParam>(&q), 0);
    return q;
}
inline void SetSliderPosition(UiHandle slider, int q) {
    UiSendMessage(slider, UiMsgSetSliderPos, static_cast<UiParam>(q), 0);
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
bool RouteButtonEvent(uint32_t event, int id, Pressed pressed, Highlight highlight) {
    if (event == UiMsgMouseEnter) {
        UiPlaySound(kSoundInGameHover, 1);
        highlight(id, 1);
    } else if (event == UiMsgMouseLeave) {
        highlight(id, 0);
    } else if (event == UiMsgLButtonDown) {
        UiPlaySound(kSoundInGamePush, 1);
        pressed(id);
    } else {
        return false;
    }
    return true;
}

}  // namespace ingame
