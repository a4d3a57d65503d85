// The 6 x 8 item grids of the bag and the exchange window, the drag record
// of the one item carried on the pointer, and the operations that take an
// item icon onto the pointer, put it down, swap it with the icon underneath
// and end a drag. Item sounds and the equipment slot the pad points at for
// an item's slot mask live here too. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/ui_types.h"

class InGameScreenContext;

struct GridCell {
    int32_t index = 0;     // row * 6 + column
    int32_t occupant = 0;  // 0 free, else the icon id covering the cell
};

class ItemGrid {
  public:
    static constexpr int kColumns = 6;
    static constexpr int kRows = 8;
    static constexpr int kCells = kColumns * kRows;

    ItemGrid() { Reset(); }

    // 48 free cells.
    void Reset();
    // The top-left cell (row-major) holding `icon` with the run of that icon
    // to the right (width) and downward (height); false when it is nowhere.
    bool FindIcon(int32_t icon, int* column, int* row, int* width, int* height) const;
    // Writes `icon` into the rectangle without looking at what was there; 0
    // (nothing written) when the rectangle leaves the grid.
    int Place(int32_t icon, int row, int column, int width, int height);
    // Frees the rectangle FindIcon reports for `icon`.
    void Clear(int32_t icon);
    // The rectangle's cells row by row, left to right, leaving out cells
    // beyond the grid.
    std::vector<GridCell> CollectCells(int row, int column, int width, int height) const;
    // -1 when the rectangle leaves the grid or covers two icons, 0 when it is
    // free, else the one icon id found there.
    int32_t Probe(int row, int column, int width, int height) const;
    // The first free place for a width x height item, top rows first, left
    // columns first; false when there is none.
    bool FindFreePlace(int width, int height, int* row, int* column) const;
    int HasRoom(int width, int height) const;
    // The occupant of a cell, 0 outside the grid.
    int32_t Occupant(int row, int column) const;
    int32_t OccupantAt(int index) const;
    // Shows a footprint on a grid panel's cell labels: `look` UiMsgShowFrame1
    // highlights free cells (frame 1) and occupied ones (frame 2); any other
    // look shows the normal frame.
    static void SetFootprintLook(UiManager& ui, UiHandle panel, int row, int column, int width, int height,
                                 uint32_t look, const ItemGrid& grid);

    GridCell cells[kCells];
};

// What the bag, the equipment window, the exchange window and the money
// dialog share about the item on the pointer (the icon id itself is the
// HUD's held icon).
struct ItemDragState {
    // Money carried by a money icon on the pointer; it has left the record
    // already and goes back when the money is put back into the purse.
    int32_t heldMoney = 0;
    // The bag cell an item was last picked up from.
    int32_t heldOriginRow = 0, heldOriginColumn = 0;
    // 1 when the held item came from the bag or a slot, 0 from the exchange grid.
    uint8_t itemFromPlayerSide = 1;
    // Set while the exchange window is open for a shop: no item may be
    // picked up from or dropped on a slot, nor used from the bag.
    uint8_t shopOpen = 0;
};

// The one record of the item being dragged. The screen that starts a drag
// makes it with NewDragRecord and queues it; the screen that finishes or
// cancels the drag deletes it.
struct DragRecord {
    UiHandle widget = 0;       // the icon, detached from its panel and hidden
    int32_t originColumn = 0;  // top-left cell it came from (0 from a slot or list)
    int32_t originRow = 0;
    int32_t width = 1;  // footprint in cells
    int32_t height = 1;
};

DragRecord* NewDragRecord(InGameScreenContext& cx, const DragRecord& values);
// Nothing for null or a record not made by NewDragRecord.
void DeleteDragRecord(InGameScreenContext& cx, DragRecord* record);
// Forgets every record (the windows are going).
void ClearDragRecords(InGameScreenContext& cx);
int LiveDragRecords(InGameScreenContext& cx);
// The first record of a drop queue passed with a drag notification; null when empty.
DragRecord* FirstDragRecord(InGameScreenContext& cx, UiParam dropQueue);

// Cell size in pixels for display mode 1..3 (38, 30, 24).
int GridCellSize(int displayMode);
// A footprint in cells from a size in pixels.
int CellsFromPixels(int pixels, int displayMode);
// The item icon image prefix for a display mode ("", "m", "l").
const char* ItemIconPrefix(int displayMode);
UiPoint InventoryCellOrigin(int row, int column, int displayMode);
UiPoint ExchangeCellOrigin(int row, int column, int displayMode);

// The drag image of an icon widget (its image and size), 10 pixels left of
// and 15 above the pointer; the pointer's own image is hidden.
void AddDragImage(UiManager& ui, UiHandle widget);
// Ends a drag: no drag source, an empty drop queue, no drag images and the
// pointer image back.
void FinishDrag(UiManager& ui);

// Takes the icon on cell (row, column) of a grid panel onto the pointer.
void PickUpGridIcon(InGameScreenContext& cx, UiHandle panel, int row, int column, ItemGrid& grid);
// Money onto the pointer as icon 999 (held icon := 999); `panel` becomes the drag source.
void PickUpMoney(InGameScreenContext& cx, UiHandle panel);
// Puts a dragged icon down on a grid panel at (row, column), ends the drag
// and writes the grid: ItemGrid::Place's result.
int PlaceDraggedIcon(InGameScreenContext& cx, UiHandle panel, UiHandle widget, int row, int column, int width,
                     int height, ItemGrid& grid);
// The same for a newly made icon; no drag is ended.
int PlaceNewIcon(InGameScreenContext& cx, UiHandle panel, UiHandle widget, int row, int column, int width,
                 int height, ItemGrid& grid);
// Puts the dragged icon down at (row, column) and takes icon `under` onto
// the pointer in its place; the drag source stays.
void SwapGridIcon(InGameScreenContext& cx, UiHandle panel, UiHandle dragged, int32_t under, int row,
                  int column, int width, int height, ItemGrid& grid);
// Destroys the dragged widget and ends the drag.
void EndDrag(UiManager& ui, UiHandle widget);

// UI sound of an item sound class (0..26); other classes play nothing.
int ItemSoundFor(int soundClass);
void PlayItemSound(UiManager& ui, int soundClass);
// The slot of the set page shown that takes an item of slot mask `mask`;
// sets the focus position for it. Other masks return themselves.
int FocusEquipSlotForMask(InGameScreenContext& cx, int mask);
