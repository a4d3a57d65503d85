// The exchange window: one window for both exchanges the local player takes
// part in, buying and selling at a shop and trading items and money with
// another player. It shows the exchange grid (the shop's goods, or the
// partner's offered items and money), the list of what the player has put
// in (one row per item, one for money) and OK and cancel. What the player's
// drags and clicks mean is decided here; every money and item change goes
// through the player record. Main thread only.
#pragma once

#include <cstdint>

#include "screens/ingame/game_screen_handles.h"
#include "ui/ui_types.h"

class InGameScreenContext;

class ShopScreen {
  public:
    static constexpr int kOk = 20042, kCancel = 20043, kOkHover = 20044, kCancelHover = 20045, kList = 20046,
                         kListPanel = 20047;
    // Game strings.
    static constexpr int kStringUnit = 28, kStringNoMoney = 75, kStringNotSellable = 126;

    static void Create(InGameScreenContext& cx, int displayMode);
    static void Open(InGameScreenContext& cx);
    // Hides the window and clears what the exchange put in it; the
    // exchange's own state stays as it is.
    static void Close(InGameScreenContext& cx);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);

    // Item icons on the exchange grid (image name with its prefix, pixel
    // size, icon id, footprint in cells). AddItemIconAuto finds the first
    // free place: 0 and nothing made when there is none.
    static int AddItemIconAuto(InGameScreenContext& cx, const char* image, int widthPx, int heightPx,
                               int icon, int widthCells, int heightCells, int* column, int* row);
    static void AddItemIcon(InGameScreenContext& cx, const char* image, int widthPx, int heightPx, int icon,
                            int widthCells, int heightCells, int row, int column);
    static void RemoveItemIcon(InGameScreenContext& cx, int icon);

    // The exchange list: rows of text with the icon id as their value.
    static void AddListRow(InGameScreenContext& cx, const char* text, int value);
    // Deletes the first row from the top whose value is `value`.
    static void RemoveListRow(InGameScreenContext& cx, int value);
    static void ClearList(InGameScreenContext& cx);
    static int ListCount(InGameScreenContext& cx);

    static void SetHighlight(InGameScreenContext& cx, int id, int on);
    // The shop-open flag the bag and the equipment window obey.
    static void SetShopOpen(InGameScreenContext& cx, int on);
    static bool IsOpen(InGameScreenContext& cx);
};
