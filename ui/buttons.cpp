/*
 * Turns a button's look into a row of its skin picture and keeps the on/off state of check and
 * radio buttons. Every SetLook here maps the look through its own table and passes the row to
 * ShowRow, which records it and sets the image frame. While `check` is set, mouse enter and leave
 * stop short of the base class, so hovering does not replace the marked row.
 */
#include "ui/buttons.h"

#include "ui/ui_resources.h"

void ButtonBase::ShowRow(int row) {
    lastRow = row;
    UiResources::SetImageFrame(Skin(), 0, 0, row);
}

void PushButton::SetLook(int look) {
    // Indexed by look, with entry 0 as filler because looks start at 1: kLookPressed (3) shows row
    // 2 and kLookDisabled (4) row 3.
    static const int kRows[7] = {0, 0, 1, 2, 3, 0, 0};
    ShowRow(look >= 1 && look <= 6 ? kRows[look] : 0);
}

void CheckButton::SetLook(int look) {
    static const int kRows[7] = {0, 0, 1, 0, 3, 2, 0};
    ShowRow(look >= 1 && look <= 6 ? kRows[look] : 0);
}

void RadioButton::SetLook(int look) {
    static const int kRows[7] = {0, 0, 1, 0, 3, 0, 2};
    ShowRow(look >= 1 && look <= 6 ? kRows[look] : 0);
}

void CheckButton::OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) {
    switch (message) {
        case UiMsgSetCheck:
            check = static_cast<int32_t>(wparam);
            SetLook(check ? kLookChecked : kLookNormal);
            return;
        case UiMsgGetCheck:
            if (wparam) *reinterpret_cast<int32_t*>(wparam) = check;
            return;
        case UiMsgHighlight:
            if (wparam == 1)
                OnMouseEnter();
            else
                OnMouseLeave();
            return;
        default:
            Widget::OnWidgetMessage(message, wparam, lparam);
    }
}
void CheckButton::OnMouseEnter() {
    if (!check) Widget::OnMouseEnter();
}
void CheckButton::OnMouseLeave() {
    if (!check) Widget::OnMouseLeave();
}
void CheckButton::OnLButtonDown(int px, int py) {
    // The state flips before the base handler runs, because ShowLButtonDown picks its look from
    // `check`.
    check = check ? 0 : 1;
    Widget::OnLButtonDown(px, py);
}

void RadioButton::OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) {
    switch (message) {
        case UiMsgSetCheck:
            check = static_cast<int32_t>(wparam);
            SetLook(wparam ? kLookSelected : kLookNormal);
            return;
        case UiMsgGetCheck:
            if (wparam) *reinterpret_cast<int32_t*>(wparam) = check;
            return;
        default:
            Widget::OnWidgetMessage(message, wparam, lparam);
    }
}
void RadioButton::OnMouseEnter() {
    if (!check) Widget::OnMouseEnter();
}
void RadioButton::OnMouseLeave() {
    if (!check) Widget::OnMouseLeave();
}
void RadioButton::OnLButtonDown(int px, int py) {
    // A set radio button ignores further presses; here only UiMsgSetCheck with 0 clears it.
    if (check) return;
    check = 1;
    Widget::OnLButtonDown(px, py);
}
void RadioButton::OnLButtonUp(int px, int py) {
    if (!check) Widget::OnLButtonUp(px, py);
}
