/*
 * Scales positions, creates picture controls with the shared style and toggles them; only a
 * picture's position is scaled, as its width and height come from a row entry that must already
 * suit the display mode.
 */
#include "screens/ingame/game_screen_handles.h"

#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

const StyleRecord GameScreenStyle{1, 0xFF0000};

int GsScale(int value, int displayMode) {
    return UiScale(value, displayMode);
}

UiHandle GsPicture(UiManager& ui, int type, const NameRowEntry& e, int x, int y, int id, UiHandle parent,
                   int displayMode, ScreenHandler handler) {
    return ui.CreateWidget(type, e.name, GsScale(x, displayMode), GsScale(y, displayMode), e.width, e.height,
                           0, id, parent, handler, &GameScreenStyle);
}

void GsShow(UiManager& ui, UiHandle w, bool on) {
    if (w) ui.SendMessage(w, UiMsgShow, on ? 1 : 0, 0);
}
