// One-line steps the screens drive their controls with, on the manager that
// owns the control.
#pragma once

#include "ui/ui_manager.h"
#include "ui/widget.h"

namespace uisteps {

inline void Show(UiManager& ui, UiHandle h, bool on) {
    ui.SendMessage(h, UiMsgShow, on ? 1 : 0, 0);
}
inline void Enable(UiManager& ui, UiHandle h, bool on) {
    ui.SendMessage(h, UiMsgEnable, on ? 1 : 0, 0);
}
inline void Opacity(UiManager& ui, UiHandle h, int percent) {
    ui.SendMessage(h, UiMsgSetOpacity, static_cast<UiParam>(percent), 0);
}
inline bool IsShown(UiManager& ui, UiHandle h) {
    Widget* w = ui.LookupWidget(h);
    return w && w->Visible();
}

}  // namespace uisteps
