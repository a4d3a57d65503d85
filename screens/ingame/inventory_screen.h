// The inventory: the bag (a 6 x 8 grid of the items the local player
// carries, with the purse, the trade and use buttons and a drop zone for the
// pad) and the equipment window with three tabbed set pages of nine slots.
// Items move by drag and drop between cells, slots and the drop zone; a drop
// on one item swaps the two. Handles, grids and the drag
// state live in the in-game context each operation is handed. Main thread only.
#pragma once

#include <cstdint>

#include "screens/ingame/game_screen_handles.h"
#include "ui/ui_types.h"

class InGameScreenContext;

namespace InventoryScreen {

constexpr int kBagGrid = 20000, kOpenEquipButton = 20001, kTradeButton = 20048, kUseButton = 20049,
              kDropZone = 20051, kCloseButton = 20035;
constexpr int kFirstSlot = 20008, kLastSlot = 20034;

// The bag and equipment window state beyond the handle table.
using State = InventoryWindowState;
State& Words(InGameScreenContext& cx);

void Create(InGameScreenContext& cx, int displayMode);
void CreateBag(InGameScreenContext& cx, int displayMode);
void CreateSetPages(InGameScreenContext& cx, int displayMode);
void Open(InGameScreenContext& cx);
void Close(InGameScreenContext& cx);
// Shows the equipment window with set page 1..3 (selecting that set).
void ShowSetPage(InGameScreenContext& cx, int page);
// Back to the bag only.
void CloseEquipWindow(InGameScreenContext& cx);

int BagHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
int DropZoneHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
int EquipWindowHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
int SetPageHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
int BagButtonHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);

void DropIntoSlot(UiManager& ui, UiHandle slot, UiHandle widget);
void SwapIntoSlot(InGameScreenContext& cx, UiHandle slot, UiHandle widget, UiHandle old);

// Icons in the bag: at the first free place (0 when there is none and
// nothing is made), or at a given cell.
int AddIcon(InGameScreenContext& cx, const char* imageName, int widthPx, int heightPx, int icon,
            int widthCells, int heightCells, int* column, int* row);
void AddIconAt(InGameScreenContext& cx, const char* imageName, int widthPx, int heightPx, int icon,
               int widthCells, int heightCells, int row, int column);
void RemoveIcon(InGameScreenContext& cx, int icon);
// Icons of equipped items, centred in their slot cell on set page 1..3.
void AddEquipIcon(InGameScreenContext& cx, const char* imageName, int widthPx, int heightPx, int page,
                  int icon, int slotControl);
void RemoveEquipIcon(InGameScreenContext& cx, int icon, int slotControl);

// Uses the item of a bag icon; 0 (refused) while the shop is open.
int UseBagIcon(InGameScreenContext& cx, int icon, int column, int row);
// The hand an item's model goes to when shown in model slot 0 or 1, -1
// when it goes to neither.
int EquipIconModel(InGameScreenContext& cx, int hand, int icon);

// Puts an item carried on the pointer back into the bag and the player's
// inventory record (the first free place; the record alone when the bag is
// full) and forgets money on the pointer, whose amount the caller has given
// back already. Nothing is lost when a game is saved or left with an item
// on the pointer.
void PutBackHeldIcon(InGameScreenContext& cx);
// Forgets the item on the pointer (dropped to the ground or otherwise gone):
// its widget and record go and the drag ends.
void ForgetHeldIcon(InGameScreenContext& cx);

}  // namespace InventoryScreen
