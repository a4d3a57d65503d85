/*
 * Keeps a 6 by 8 table of icon ids in step with the icon widgets on a grid panel and moves icons
 * between panel and pointer. A pick-up detaches and hides the widget, queues the address of a
 * DragRecord and frees the cells; a put-down attaches the widget again, ends the drag and writes
 * the cells. The control id of a widget is the id stored in the cells and ties the two sides
 * together. Records are owned by the context's list and the drop queue carries only their
 * addresses, so an entry is checked against the list before it is read.
 */
#include "screens/ingame/item_grid.h"

#include <platform/sys.h>

#include <cstdio>
#include <list>

#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/ingame_screen_context.h"
#include "ui/drag_layer.h"
#include "ui/ui_manager.h"

namespace {

bool Inside(int row, int column) {
    return row >= 0 && row < ItemGrid::kRows && column >= 0 && column < ItemGrid::kColumns;
}

// Modes outside 1..3 fall back to index 0, so the size and origin tables can be indexed without a
// further check: mode 2 gives 1, mode 7 gives 0.
int ModeIndex(int displayMode) {
    return displayMode >= 1 && displayMode <= 3 ? displayMode - 1 : 0;
}

int32_t ControlId(UiManager& ui, UiHandle widget) {
    uint32_t id = 0;
    ui.SendMessage(widget, UiMsgGetId, reinterpret_cast<UiParam>(&id), 0);
    return static_cast<int32_t>(id);
}

void ShowWidget(UiManager& ui, UiHandle widget, bool on) {
    ui.SendMessage(widget, UiMsgShow, on ? 1 : 0, 0);
}

// Attaches, moves to the cell and shows an icon on a grid panel. The
// exchange window's panel uses the exchange grid's origin.
void PutOnPanel(InGameScreenContext& cx, UiHandle panel, UiHandle widget, int row, int column,
                const ItemGrid& grid) {
    cx.Ui().AttachChild(panel, widget);
    const int mode = cx.Windows().displayMode;
    // The origin is chosen by the address of the grid, so callers must pass the context's own
    // exchange grid; a copy of it would be laid out with the bag's origin.
    UiPoint at = &grid == &cx.ExchangeGrid() ? ExchangeCellOrigin(row, column, mode)
                                             : InventoryCellOrigin(row, column, mode);
    cx.Ui().SendMessage(widget, UiMsgSetPosition, reinterpret_cast<UiParam>(&at), 0);
    ShowWidget(cx.Ui(), widget, true);
}

}  // namespace

// ---------------------------------------------------------------- grid model

void ItemGrid::Reset() {
    // The index set here equals the cell's position and also serves as the control id of its label
    // in SetFootprintLook. Place and Clear change the occupant only.
    for (int i = 0; i < kCells; ++i) cells[i] = GridCell{i, 0};
}

int32_t ItemGrid::Occupant(int row, int column) const {
    // A cell outside the grid reads as free, so a search for room has to bound its rectangle
    // itself, as Probe and FindFreePlace do.
    return Inside(row, column) ? cells[row * kColumns + column].occupant : 0;
}

int32_t ItemGrid::OccupantAt(int index) const {
    return index >= 0 && index < kCells ? cells[index].occupant : 0;
}

// No sizes are stored: the first match in row-major order is the top-left cell, and the runs of
// the same id along its row and column give the footprint. This relies on filled rectangles and on
// an id being used by one icon at a time. Any of the output pointers may be null.
bool ItemGrid::FindIcon(int32_t icon, int* column, int* row, int* width, int* height) const {
    // 0 marks a free cell, so searching for it would report free space as an icon; this also makes
    // Clear(0) do nothing.
    if (icon == 0) return false;
    for (int i = 0; i < kCells; ++i) {
        if (cells[i].occupant != icon) continue;
        // Index 15 is row 2, column 3, since 15 / 6 = 2 and 15 % 6 = 3.
        const int r = i / kColumns, c = i % kColumns;
        int w = 0;
        while (c + w < kColumns && Occupant(r, c + w) == icon) ++w;
        int h = 0;
        while (r + h < kRows && Occupant(r + h, c) == icon) ++h;
        if (column) *column = c;
        if (row) *row = r;
        if (width) *width = w;
        if (height) *height = h;
        return true;
    }
    return false;
}

int ItemGrid::Place(int32_t icon, int row, int column, int width, int height) {
    if (row < 0 || column < 0 || width < 1 || height < 1 || column + width > kColumns || row + height > kRows)
        return 0;
    // Earlier cells of the same icon are not freed here. Clear it before moving it, or it would
    // stand in two places and FindIcon would report only the first.
    for (int r = row; r < row + height; ++r)
        for (int c = column; c < column + width; ++c) cells[r * kColumns + c].occupant = icon;
    return 1;
}

void ItemGrid::Clear(int32_t icon) {
    int column = 0, row = 0, width = 0, height = 0;
    if (!FindIcon(icon, &column, &row, &width, &height)) return;
    for (int r = row; r < row + height; ++r)
        for (int c = column; c < column + width; ++c) cells[r * kColumns + c].occupant = 0;
}

std::vector<GridCell> ItemGrid::CollectCells(int row, int column, int width, int height) const {
    std::vector<GridCell> out;
    for (int r = row; r < row + height; ++r)
        for (int c = column; c < column + width; ++c)
            if (Inside(r, c)) out.push_back(cells[r * kColumns + c]);
    return out;
}

int32_t ItemGrid::Probe(int row, int column, int width, int height) const {
    if (row < 0 || column < 0 || width < 1 || height < 1 || column + width > kColumns || row + height > kRows)
        return -1;
    int32_t found = 0;
    // Free cells are skipped and repeats of one id count once: occupants 0, 7, 7, 0 give 7, while
    // 7 and 9 give -1. A result above 0 therefore names the single icon a drop could swap with.
    for (const GridCell& cell : CollectCells(row, column, width, height)) {
        if (cell.occupant == 0) continue;
        if (found == 0) {
            found = cell.occupant;
        } else if (cell.occupant != found) {
            return -1;
        }
    }
    return found;
}

bool ItemGrid::FindFreePlace(int width, int height, int* row, int* column) const {
    if (width < 1 || height < 1 || width > kColumns || height > kRows) return false;
    for (int r = 0; r <= kRows - height; ++r) {
        int c = 0;
        while (c <= kColumns - width) {
            if (Occupant(r, c) != 0) {
                ++c;
                continue;
            }
            // The first blocking cell moves the start just past it.
            int blocked = -1;
            for (int rr = r; rr < r + height && blocked < 0; ++rr)
                for (int cc = c; cc < c + width; ++cc)
                    if (Occupant(rr, cc) != 0) {
                        blocked = cc;
                        break;
                    }
            if (blocked < 0) {
                if (row) *row = r;
                if (column) *column = c;
                return true;
            }
            // Any start from c up to the blocking column would cover that same cell, so none of
            // them needs a test. For a 2 x 2 item starting at column 0 with cell (1, 1) taken, the
            // next start is column 2.
            c = blocked + 1;
        }
    }
    return false;
}

int ItemGrid::HasRoom(int width, int height) const {
    return FindFreePlace(width, height, nullptr, nullptr) ? 1 : 0;
}

void ItemGrid::SetFootprintLook(UiManager& ui, UiHandle panel, int row, int column, int width, int height,
                                uint32_t look, const ItemGrid& grid) {
    for (const GridCell& cell : grid.CollectCells(row, column, width, height)) {
        // Labels are looked up by cell index, 0 to 47, among the same panel's children as the
        // icons, so icon ids have to stay clear of that range.
        const UiHandle label = ui.FindChild(panel, cell.index);
        uint32_t frame = UiMsgShowFrame0;
        // The frame follows the occupants at the time of the call, so the grid must be updated
        // before the look is set.
        if (look == UiMsgShowFrame1) frame = cell.occupant == 0 ? UiMsgShowFrame1 : UiMsgShowFrame2;
        ui.SendMessage(label, frame, 0, 0);
    }
}

// ---------------------------------------------------------------- drag records

DragRecord* NewDragRecord(InGameScreenContext& cx, const DragRecord& values) {
    std::list<DragRecord>& records = cx.DragRecords();
    // The address returned goes into the drop queue, which needs it to stay valid while other
    // records come and go; a std::list guarantees that.
    records.push_back(values);
    // One item is carried at a time; more than a few live records means a
    // path that forgot to delete one.
    if (records.size() > 4) plat::DebugPrintf("ItemGrid: %zu drag records are live\n", records.size());
    return &records.back();
}

void DeleteDragRecord(InGameScreenContext& cx, DragRecord* record) {
    if (record == nullptr) return;
    // Records are matched by address, not content, so two records with equal values are not
    // confused.
    cx.DragRecords().remove_if([record](const DragRecord& r) { return &r == record; });
}

void ClearDragRecords(InGameScreenContext& cx) {
    cx.DragRecords().clear();
}

int LiveDragRecords(InGameScreenContext& cx) {
    return static_cast<int>(cx.DragRecords().size());
}

DragRecord* FirstDragRecord(InGameScreenContext& cx, UiParam dropQueue) {
    const auto* queue = reinterpret_cast<const DropQueue*>(dropQueue);
    if (queue == nullptr || queue->empty()) return nullptr;
    // This pointer is only compared with the addresses of live records until a match is found; it
    // must not be dereferenced before that.
    auto* record = reinterpret_cast<DragRecord*>(queue->front());
    // Only records of ours are read: a queue of some other drag is not an item.
    for (DragRecord& r : cx.DragRecords())
        if (&r == record) return record;
    return nullptr;
}

// ---------------------------------------------------------------- sizes

int GridCellSize(int displayMode) {
    static constexpr int kSizes[3] = {38, 30, 24};
    return kSizes[ModeIndex(displayMode)];
}

int CellsFromPixels(int pixels, int displayMode) {
    // The division rounds down: in mode 1, 76 pixels are 2 cells and 75 are 1. An image smaller
    // than one cell gives 0, which Place and Probe reject.
    return pixels / GridCellSize(displayMode);
}

const char* ItemIconPrefix(int displayMode) {
    static constexpr const char* kPrefixes[3] = {"", "m", "l"};
    return kPrefixes[ModeIndex(displayMode)];
}

UiPoint InventoryCellOrigin(int row, int column, int displayMode) {
    static constexpr int kX[3] = {47, 37, 29}, kY[3] = {10, 7, 5};
    const int m = ModeIndex(displayMode), size = GridCellSize(displayMode);
    // Row 2, column 3 in mode 2 is x = 37 + 3 * 30 = 127 and y = 7 + 2 * 30 = 67.
    return UiPoint{kX[m] + column * size, kY[m] + row * size};
}

UiPoint ExchangeCellOrigin(int row, int column, int displayMode) {
    static constexpr int kOrigin[3] = {10, 7, 5};
    const int m = ModeIndex(displayMode), size = GridCellSize(displayMode);
    return UiPoint{kOrigin[m] + column * size, kOrigin[m] + row * size};
}

// ---------------------------------------------------------------- drags

void AddDragImage(UiManager& ui, UiHandle widget) {
    char name[32] = {};
    ui.SendMessage(widget, UiMsgGetImageName, reinterpret_cast<UiParam>(name), sizeof name);
    UiSize size{};
    ui.SendMessage(widget, UiMsgGetSize, reinterpret_cast<UiParam>(&size), 0);
    ui.DragAddImage(name, ControlId(ui, widget), size.width, size.height, -10, -15, &GameScreenStyle);
    ui.ShowDragLayer(0);
}

void FinishDrag(UiManager& ui) {
    // Only the UI manager's side of the drag is reset. The DragRecord and the held icon in the
    // window state are left for the caller to settle.
    ui.SetDragSource(0);
    ui.ClearDropQueue();
    ui.DragRemoveImage(0);
    ui.ShowDragLayer(1);
}

void PickUpGridIcon(InGameScreenContext& cx, UiHandle panel, int row, int column, ItemGrid& grid) {
    const int32_t icon = grid.Occupant(row, column);
    DragRecord values;
    if (icon == 0 ||
        !grid.FindIcon(icon, &values.originColumn, &values.originRow, &values.width, &values.height))
        return;
    const UiHandle widget = cx.Ui().FindChild(panel, icon);
    if (widget == 0) return;
    // Everything that can fail has been checked by now, so a refused pick-up leaves panel, grid
    // and pointer as they were.
    cx.Ui().RemoveChild(panel, widget);
    ShowWidget(cx.Ui(), widget, false);
    cx.Ui().SetDragSource(panel);
    values.widget = widget;
    cx.Ui().QueueDrop(reinterpret_cast<uintptr_t>(NewDragRecord(cx, values)));
    AddDragImage(cx.Ui(), widget);
    // Freed before the look is set; otherwise the icon's own cells would still count as occupied
    // and show frame 2.
    grid.Clear(icon);
    ItemGrid::SetFootprintLook(cx.Ui(), panel, row, column, values.width, values.height, UiMsgShowFrame1,
                               grid);
}

void PickUpMoney(InGameScreenContext& cx, UiHandle panel) {
    const int mode = cx.Windows().displayMode;
    const int size = GridCellSize(mode);
    char name[16];
    std::snprintf(name, sizeof name, "%sii260002", ItemIconPrefix(mode));
    const UiHandle parent = cx.Windows().hudRoot;
    const UiHandle widget =
        cx.Ui().CreateWidget(UiTypeImage, name, 0, 0, size, size, 0, 999, parent, nullptr, &GameScreenStyle);
    if (widget == 0) return;
    cx.Ui().SendMessage(widget, UiMsgSetMouseTransparent, 1, 0);
    cx.Ui().RemoveChild(parent, widget);
    ShowWidget(cx.Ui(), widget, false);
    // Unlike PickUpGridIcon, which leaves the held icon to its caller, money sets it here, once
    // the widget is known to exist.
    cx.Windows().heldIcon = 999;
    cx.Ui().SetDragSource(panel);
    // The defaults suit money: a footprint of one cell and no cell of origin.
    DragRecord values;
    values.widget = widget;
    cx.Ui().QueueDrop(reinterpret_cast<uintptr_t>(NewDragRecord(cx, values)));
    cx.Ui().DragAddImage(name, 999, size, size, -10, -15, &GameScreenStyle);
    cx.Ui().ShowDragLayer(0);
}

int PlaceNewIcon(InGameScreenContext& cx, UiHandle panel, UiHandle widget, int row, int column, int width,
                 int height, ItemGrid& grid) {
    const int32_t icon = ControlId(cx.Ui(), widget);
    // The widget is attached and shown before Place checks the rectangle, so callers should pass a
    // place that fits, such as one from FindFreePlace.
    PutOnPanel(cx, panel, widget, row, column, grid);
    return grid.Place(icon, row, column, width, height);
}

int PlaceDraggedIcon(InGameScreenContext& cx, UiHandle panel, UiHandle widget, int row, int column, int width,
                     int height, ItemGrid& grid) {
    const int32_t icon = ControlId(cx.Ui(), widget);
    PutOnPanel(cx, panel, widget, row, column, grid);
    // This empties the drop queue, so a caller that still needs the DragRecord has to fetch it
    // before this call.
    FinishDrag(cx.Ui());
    return grid.Place(icon, row, column, width, height);
}

void SwapGridIcon(InGameScreenContext& cx, UiHandle panel, UiHandle dragged, int32_t under, int row,
                  int column, int width, int height, ItemGrid& grid) {
    DragRecord values;
    if (!grid.FindIcon(under, &values.originColumn, &values.originRow, &values.width, &values.height)) return;
    const UiHandle old = cx.Ui().FindChild(panel, under);
    if (old == 0) return;
    cx.Ui().RemoveChild(panel, old);
    ShowWidget(cx.Ui(), old, false);
    values.widget = old;
    // The whole old footprint goes first because the dragged icon may be smaller: a 1 x 1 icon put
    // on a 2 x 2 one would otherwise leave three cells with the old id.
    grid.Clear(under);
    ItemGrid::SetFootprintLook(cx.Ui(), panel, row, column, width, height, UiMsgShowFrame0, grid);
    // FirstDragRecord reads the front of the queue, so the entry of the icon being put down must
    // go before the new one is added.
    cx.Ui().ClearDropQueue();
    cx.Ui().QueueDrop(reinterpret_cast<uintptr_t>(NewDragRecord(cx, values)));
    cx.Ui().DragRemoveImage(0);
    AddDragImage(cx.Ui(), old);
    PutOnPanel(cx, panel, dragged, row, column, grid);
    grid.Place(ControlId(cx.Ui(), dragged), row, column, width, height);
    // Drawn last and with the size of the icon now carried, so cells just taken by the icon put
    // down show as occupied.
    ItemGrid::SetFootprintLook(cx.Ui(), panel, row, column, values.width, values.height, UiMsgShowFrame1,
                               grid);
}

void EndDrag(UiManager& ui, UiHandle widget) {
    ui.DestroyWidget(widget);
    FinishDrag(ui);
}

// ---------------------------------------------------------------- sounds and focus

int ItemSoundFor(int soundClass) {
    if (soundClass == 0) return 5009;
    if (soundClass >= 1 && soundClass <= 9) return 5004;
    if (soundClass == 10 || soundClass == 11) return 5006;
    if (soundClass >= 12 && soundClass <= 15) return 5003;
    if (soundClass == 16) return 5008;
    // Classes 20 and 21 are left out of this range because they have their own sound: 18 gives
    // 5000, 21 gives 5002.
    if ((soundClass >= 17 && soundClass <= 19) || (soundClass >= 22 && soundClass <= 26)) return 5000;
    if (soundClass == 20 || soundClass == 21) return 5002;
    return 0;
}

void PlayItemSound(UiManager& ui, int soundClass) {
    const int sound = ItemSoundFor(soundClass);
    if (sound != 0) ui.PlaySound(sound, 1);
}

int FocusEquipSlotForMask(InGameScreenContext& cx, int mask) {
    struct Slot {
        int mask, base, row, column;
    };
    static constexpr Slot kSlots[] = {{1, 20010, 0, 1}, {2, 20031, 0, 2},  {4, 20028, 0, 0},
                                      {8, 20007, 1, 1}, {16, 20016, 1, 0}, {32, 20013, 1, 2},
                                      {64, 20022, 2, 1}};
    int page = cx.Windows().equipmentSetShown;
    if (page < 1 || page > 3) page = 1;
    for (const Slot& s : kSlots) {
        if (s.mask != mask) continue;
        cx.Focus().row = s.row;
        cx.Focus().column = s.column;
        // Each slot has three consecutive ids, one per set page: mask 8 on page 2 gives 20007 + 2
        // = 20009. The mask must match exactly; a combination such as 3 finds no entry and leaves
        // the focus alone.
        return s.base + page;
    }
    return mask;
}
