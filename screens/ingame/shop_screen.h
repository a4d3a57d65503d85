// The exchange window: one window for both exchanges the local player takes
// part in, buying and selling at a shop and trading items and money with
// another player. It shows the exchange grid (the shop's goods, or the
// partner's offered items and money), the list of what the player has put
// in (one row per item, one for money) and OK and cancel. What the player's
// drags and clicks mean is decided here; every money and item change goes
// through the player record. Main thread only.
#pragma once

#include <cstdint>

#include "ui/ui_types.h"

struct ShopScreenState {
    // Set when a shop opens or a trade is accepted, cleared when the
    // exchange ends; while clear, shop goods cannot be picked up or moved.
    uint8_t exchangeActive = 0;
    // The money the player offers in the trade, as offered to the partner.
    int32_t offeredMoney = 0;
    // The icon whose description is shown, 0 none.
    int32_t describedIcon = 0;
};
extern ShopScreenState g_shopScreen;

class ShopScreen {
  public:
    static constexpr int kOk = 20042, kCancel = 20043, kOkHover = 20044, kCancelHover = 20045, kList = 20046,
                         kListPanel = 20047;
    // Game strings.
    static constexpr int kStringUnit = 28, kStringNoMoney = 75, kStringNotSellable = 126;

    static void Create(int displayMode);
    static void Open();
    // Hides the window and clears what the exchange put in it; the
    // exchange's own state stays as it is.
    static void Close();
    static int Handler(UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);

    // Item icons on the exchange grid (image name with its prefix, pixel
    // size, icon id, footprint in cells). AddItemIconAuto finds the first
    // free place: 0 and nothing made when there is none.
    static int AddItemIconAuto(const char* image, int widthPx, int heightPx, int icon, int widthCells,
                               int heightCells, int* column, int* row);
    static void AddItemIcon(const char* image, int widthPx, int heightPx, int icon, int widthCells,
                            int heightCells, int row, int column);
    static void RemoveItemIcon(int icon);

    // The exchange list: rows of text with the icon id as their value.
    static void AddListRow(const char* text, int value);
    // Deletes the first row from the top whose value is `value`.
    static void RemoveListRow(int value);
    static void ClearList();
    static int ListCount();

    static void SetHighlight(int id, int on);
    // The shop-open flag the bag and the equipment window obey.
    static void SetShopOpen(int on);
    static bool IsOpen();
};
