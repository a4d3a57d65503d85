#include "screens/ingame/inventory_screen.h"

#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/hud.h"
#include "ui/ui_manager.h"

namespace {
void Show(UiHandle w, bool on) {
    if (w) UiSendMessage(w, UiMsgShow, on ? 1 : 0, 0);
}
}  // namespace

void InventoryScreen::Open() {
    GameScreenHandles& h = g_gameScreenHandles;
    h.bagOpen = 1;
    Show(h.bagWindow, true);
    Hud::SlidePartyPanels(1);
}

void InventoryScreen::Close() {
    GameScreenHandles& h = g_gameScreenHandles;
    h.bagOpen = 0;
    h.equipWindowOpen = 0;
    Show(h.bagWindow, false);
    Show(h.equipWindow, false);
    for (UiHandle page : h.setPages) Show(page, false);
    Hud::SlidePartyPanels(0);
    FocusHudMenu(1);
}

void InventoryScreen::ShowSetPage(int page) {
    GameScreenHandles& h = g_gameScreenHandles;
    if (page < 1 || page > 3) return;
    h.equipmentSetShown = page;
    Show(h.equipWindow, true);
    for (int p = 1; p <= 3; ++p) Show(h.setPages[p - 1], p == page);
}
