/*
 * Builds the bag and equipment windows and moves item icons between grid cells, equipment slots
 * and the pointer. The handlers find their context through the widget and pass clicks, drops and
 * keys to the helpers above them. Lifting an icon sets heldIcon and queues a drag record; a drop
 * then places it, swaps it with the icon in the way, or leaves it on the pointer. Widgets, grid
 * occupancy and the player's stored inventory describe the same items and must change together.
 * Create must run first, and the roots need their context before the handlers react.
 */
#include "screens/ingame/inventory_screen.h"

#include <platform/sys.h>

#include <cstdio>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "gamedata/actor_action.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/game_screen_set.h"
#include "screens/ingame/hud.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/inventory_pictures.h"
#include "screens/ingame/item_grid.h"
#include "screens/ingame/screen_world.h"
#include "screens/ingame/trade_dialog.h"
#include "screens/item_icons.h"
#include "ui/drag_layer.h"
#include "ui/label.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"

namespace {

using namespace InventoryScreen;

constexpr int kMoneyAttribute = 327, kOpAdd = 1;
// The pad names are the virtual key codes of the numeric keypad keys 2, 4, 5, 6 and 8; the
// handlers compare them with the low byte of the key record's wparam.
constexpr int kKeyEsc = 27, kPadDown = 98, kPadLeft = 100, kPadSelect = 101, kPadRight = 102, kPadUp = 104;

GameScreenHandles& H(InGameScreenContext& cx) {
    return cx.Windows();
}

// CreateBag sets this mode, so nothing may be scaled or picked from the picture table before it
// has run.
int Mode(InGameScreenContext& cx) {
    return H(cx).displayMode;
}

int S(InGameScreenContext& cx, int value) {
    return UiScale(value, Mode(cx));
}

// Handle 0 is skipped, so windows that were not created can be passed without a check.
void Show(UiManager& ui, UiHandle w, bool on) {
    if (w) ui.SendMessage(w, UiMsgShow, on ? 1 : 0, 0);
}

ItemIconTable* Icons(InGameScreenContext& cx) {
    const ScreenFrontEndData* f = cx.FrontData();
    return f != nullptr ? f->Icons() : nullptr;
}

// Null until a world with a player is handed to the context; callers then leave the player's data
// alone.
ActorStats* Stats(InGameScreenContext& cx) {
    return cx.World().player != nullptr ? cx.World().player->LocalStats() : nullptr;
}

Actor* PlayerActor(InGameScreenContext& cx) {
    return cx.World().player != nullptr ? cx.World().player->PlayerActor() : nullptr;
}

// An unknown icon or a missing icon table gives 0, which lies outside the flag kinds 23 to 25.
int ItemKind(InGameScreenContext& cx, int icon) {
    int type = 0;
    const ItemIconTable* icons = Icons(cx);
    if (icons == nullptr || !icons->GetIconItem(icon, &type, nullptr)) return 0;
    return type;
}

// Kinds 23, 24 and 25 are the team flags: ClickCell does not lift them and DropOnCell does not
// swap them out.
bool IsFlagItem(InGameScreenContext& cx, int icon) {
    const int kind = ItemKind(cx, icon);
    return kind >= 23 && kind <= 25;
}

// The answer depends on what the character is doing as well as on its stats. Without an actor the
// character counts as idle; without icons or stats nothing is usable.
bool UsableByPlayer(InGameScreenContext& cx, int icon) {
    const ItemIconTable* icons = Icons(cx);
    const ActorStats* stats = Stats(cx);
    const Actor* actor = PlayerActor(cx);
    return icons != nullptr && stats != nullptr &&
           icons->IsItemUsableByPlayer(icon, *stats, actor ? actor->Motion().Action() : kActIdle);
}

// Writes the item's cell into the player's stats, which keep it apart from the ItemGrid. Code that
// places an icon must update both, or the stored bag and the shown bag drift apart.
void AddToInventoryRecord(InGameScreenContext& cx, int icon, int row, int column) {
    ItemIconTable* icons = Icons(cx);
    ActorStats* stats = Stats(cx);
    if (icons != nullptr && stats != nullptr) icons->AddIconToInventory(*stats, icon, row, column);
}

void RemoveFromInventoryRecord(InGameScreenContext& cx, int icon) {
    ItemIconTable* icons = Icons(cx);
    ActorStats* stats = Stats(cx);
    if (icons != nullptr && stats != nullptr) icons->RemoveInventorySlotIcon(*stats, icon);
}

// Icon widgets are created with their icon number as control id, so for them this returns the
// icon. The result stays 0 if the widget does not answer.
int32_t ControlId(UiManager& ui, UiHandle widget) {
    uint32_t id = 0;
    ui.SendMessage(widget, UiMsgGetId, reinterpret_cast<UiParam>(&id), 0);
    return static_cast<int32_t>(id);
}

UiSize SizeOf(UiManager& ui, UiHandle widget) {
    UiSize s{};
    ui.SendMessage(widget, UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
    return s;
}

// The widget fills the vector through the pointer in the message. Slots use this to find their
// icon, which is their first child.
std::vector<UiHandle> Children(UiManager& ui, UiHandle widget) {
    std::vector<UiHandle> out;
    ui.SendMessage(widget, UiMsgGetChildren, reinterpret_cast<UiParam>(&out), 0);
    return out;
}

void HideDescription(InGameScreenContext& cx) {
    Show(cx.Ui(), H(cx).descriptionBox, false);
}

// Bag cells and equipment slots share this look, so a change here shows in both windows.
LabelLook CellLook() {
    LabelLook look;
    look.flags = 5;
    look.colours[0] = 0;
    look.colours[1] = 0x7F7F7F;
    look.colours[2] = 0x7F7F00;
    look.colours[3] = 0x7FFFFF;
    look.key = 0;
    return look;
}

// The size comes from the picture table for the current mode, but x and y are used as given:
// callers scale them with S first.
UiHandle Picture(InGameScreenContext& cx, int type, int picture, int x, int y, int id, UiHandle parent,
                 ScreenHandler handler) {
    const NameRowEntry& e = InventoryPick(picture, Mode(cx));
    return cx.Ui().CreateWidget(type, e.name, x, y, e.width, e.height, 0, id, parent, handler,
                                &GameScreenStyle);
}

// Cells are children of the bag grid with their index as id. Icons and the two buttons have the
// same parent, so their ids must stay clear of the cell indices or FindChild could return the
// wrong widget.
void NormalLookAll(InGameScreenContext& cx) {
    for (int i = 0; i < ItemGrid::kCells; ++i)
        cx.Ui().SendMessage(cx.Ui().FindChild(H(cx).bagGrid, i), UiMsgShowFrame0, 0, 0);
}

// Ends the use mode: the cells of usable items lose their highlight.
void EndUseMode(InGameScreenContext& cx) {
    Words(cx).useMode = 0;
    for (int i = 0; i < ItemGrid::kCells; ++i) {
        const int32_t icon = cx.InventoryGrid().OccupantAt(i);
        if (icon != 0 && UsableByPlayer(cx, icon))
            cx.Ui().SendMessage(cx.Ui().FindChild(H(cx).bagGrid, i), UiMsgShowFrame0, 0, 0);
    }
}

// ---------------------------------------------------------------- slots

struct SlotShape {
    int firstId;  // on page 1; pages 2 and 3 follow
    // Written for the unscaled layout; S converts them to the display mode.
    int x, y, width, height;
    // The equip mask the slot takes. Two slots share mask 4 and three share 64, so a mask alone
    // does not name one slot.
    int mask;
};
// By equipment position 0..8.
constexpr SlotShape kSlots[9] = {
    {20029, 10, 10, 76, 152, 4},  {20032, 200, 10, 76, 152, 4},  {20011, 86, 10, 114, 76, 1},
    {20008, 86, 86, 114, 114, 8}, {20017, 10, 162, 76, 76, 16},  {20014, 200, 162, 76, 76, 32},
    {20020, 86, 200, 38, 38, 64}, {20023, 124, 200, 38, 38, 64}, {20026, 162, 200, 38, 38, 64},
};

// The ids in kSlots run without a gap from 20008 to 20034: nine positions with three pages each.
bool IsSlotId(int id) {
    return id >= kFirstSlot && id <= kLastSlot;
}

// A slot's scaled size; the weapon slots are twice the scaled 76 high.
UiSize SlotSize(InGameScreenContext& cx, int position) {
    const SlotShape& s = kSlots[position];
    // Doubling the scaled height, rather than scaling 152, keeps the slot at exactly two units
    // even when scaling rounds. Slot creation and icon centring both take their size from here, so
    // they agree.
    if (position <= 1) return UiSize{S(cx, 76), 2 * S(cx, 76)};
    return UiSize{S(cx, s.width), S(cx, s.height)};
}

// A position's three ids are consecutive, so the remainder is the page, counted from 0. Slot 20030
// is 22 past 20008, the lowest id in the table, and 22 % 3 = 1, the second page.
int PageOfSlot(int slotId) {
    return (slotId - kFirstSlot) % 3;
}

UiHandle SlotCell(InGameScreenContext& cx, int slotId) {
    if (!IsSlotId(slotId)) return 0;
    return cx.Ui().FindChild(H(cx).setPages[PageOfSlot(slotId)], slotId);
}

// Masks must be equal, not merely overlap. A mask of 0 (not equippable) or -1 (refused by
// DropOnSlot) fits nowhere, while 64 fits positions 6, 7 and 8.
bool SlotAccepts(int position, int mask) {
    if (position < 0 || position > 8 || mask <= 0) return false;
    // The second hand also takes the items made for it alone (slot mask 2),
    // which no slot took before although they may be held there.
    if (position == 1 && mask == 2) return true;
    return kSlots[position].mask == mask;
}

// Moves the focus within the installed set, so callers install the page's slots with FocusEquipSet
// first.
void PointAtSlotForMask(InGameScreenContext& cx, int mask) {
    const int id = FocusEquipSlotForMask(cx, mask);
    PointAtControl(cx.Ui(), SlotCell(cx, id));
}

// Pages count from 1 here, and a value not yet set reads as page 1. The focus sets and the stats
// count from 0, hence the "- 1" at the calls.
int ShownPage(InGameScreenContext& cx) {
    const int p = H(cx).equipmentSetShown;
    return p >= 1 && p <= 3 ? p : 1;
}

// ---------------------------------------------------------------- the bag's pad keys

// Moves the bag's focus to another row of the installed set, the column
// clamped to it, and points there.
void BagFocusRow(InGameScreenContext& cx, int row) {
    cx.Focus().row = row;
    // The row is changed first because the length asked for is that of the current row. Coming
    // from column 5 to a row of four controls, the focus lands on column 3.
    const int last = cx.Focus().RowLength() - 1;
    if (cx.Focus().column > last) cx.Focus().column = last;
    PointAtControl(cx.Ui(), cx.Ui().FindChild(H(cx).bagGrid, cx.Focus().Current()));
}

// Two focus sets take turns here: the button column and the grid cells. Stepping sideways out of
// one installs the other, and leaving the cells at the top or the right edge leads to the
// equipment window, the exchange grid or the drop zone.
int BagKey(InGameScreenContext& cx, int key) {
    GameScreenHandles& h = H(cx);
    State& st = Words(cx);
    const int held = h.heldIcon;
    const int r = cx.Focus().row, c = cx.Focus().column;
    // Nonzero while the focus is on the bag's cells, 0 while it is on the button column. Code that
    // installs either set must keep this flag in step, or left and right act on the wrong set.
    const bool onCells = h.equipWindowFocused != 0;
    // Row -1 means that no focus set is installed, so there is nothing to move.
    if (r < 0) return 0;
    switch (key) {
        case kPadDown:
            if (r < static_cast<int>(cx.Focus().rows.size()) - 1) BagFocusRow(cx, r + 1);
            return 1;
        case kPadLeft:
            if (!onCells) return 0;
            if (c == 0) {
                // Row 1 leads to the second button, row 7 to the third and the other rows to the
                // first. The right key maps the buttons back to the same rows.
                FocusBagButtons(cx, r == 1 ? 1 : (r == 7 ? 2 : 0));
                h.equipWindowFocused = 0;
                return 1;
            }
            cx.Focus().column = c - 1;
            PointAtControl(cx.Ui(), cx.Ui().FindChild(h.bagGrid, cx.Focus().Current()));
            return 1;
        case kPadRight:
            if (!onCells) {
                const int id = cx.Focus().Current();
                FocusBagGrid(cx, id == kUseButton ? 1 : (id == 20050 ? 7 : 0), 0);
                h.equipWindowFocused = 1;
                return 1;
            }
            // Columns run from 0 to 5. In a shorter row the focus stops at the last control; only
            // column 5 can leave the grid to the right.
            if (c < 5) {
                if (c + 1 < cx.Focus().RowLength()) {
                    cx.Focus().column = c + 1;
                    PointAtControl(cx.Ui(), cx.Ui().FindChild(h.bagGrid, cx.Focus().Current()));
                }
                return 1;
            }
            // With the shop open the exchange grid lies to the right. Otherwise the drop zone is
            // offered, and only while an item is held, since it has no other use.
            if (cx.ItemDrag().shopOpen) {
                FocusExchangeGrid(cx);
            } else if (held != 0) {
                st.dropZoneShown = 1;
                Show(cx.Ui(), h.bagDropZone, true);
                FocusDropZone(cx);
            }
            return 1;
        case kPadUp:
            if (r > 0) {
                BagFocusRow(cx, r - 1);
                return 0;
            }
            // Going up from the top row enters the open set page, or the button that opens it.
            // With an item held the pointer goes to the slot of mask 8, position 3, as a starting
            // point.
            if (h.equipWindowOpen) {
                FocusEquipSet(cx, ShownPage(cx) - 1, 1);
                if (held != 0) PointAtSlotForMask(cx, 8);
            } else {
                FocusBagButton(cx);
            }
            return 1;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- the bag's clicks and drops

void ClickCell(InGameScreenContext& cx, int cell) {
    GameScreenHandles& h = H(cx);
    const int32_t icon = cx.InventoryGrid().OccupantAt(cell);
    // Returns before any state changes, so a flag stays in its cell.
    if (icon != 0 && IsFlagItem(cx, icon)) return;
    cx.ItemDrag().itemFromPlayerSide = 1;
    int32_t frame = 0;
    cx.Ui().SendMessage(cx.Ui().FindChild(h.bagGrid, cell), UiMsgGetFrame, reinterpret_cast<UiParam>(&frame),
                        0);
    if (icon == 0) return;
    // Six cells make a row: cell 15 is row 2, column 3.
    const int row = cell / 6, column = cell % 6;
    // A cell reporting frame 2 is a click to use the item, not to lift it. The frame is read
    // before EndUseMode, which resets the look it depends on.
    if (frame == 2) {
        UseBagIcon(cx, icon, column, row);
        HideDescription(cx);
        return;
    }
    EndUseMode(cx);
    PlayItemSound(cx.Ui(), 8);
    h.heldIcon = icon;
    cx.ItemDrag().heldOriginRow = row;
    cx.ItemDrag().heldOriginColumn = column;
    if (icon == 999) {
        // The purse stays where it is: the money amount dialog puts the
        // chosen amount on the pointer, its cancel lets go of the purse.
        cx.Trade().bagRow = row;
        cx.Trade().bagColumn = column;
        TradeScreen::ShowAmountDialog(cx, 0);
        HideDescription(cx);
        return;
    }
    // An icon on the pointer is not in the stored inventory; the drop or the cancel writes it back
    // with its new cell.
    RemoveFromInventoryRecord(cx, icon);
    PickUpGridIcon(cx, h.bagGrid, row, column, cx.InventoryGrid());
    HideDescription(cx);
}

// The cell under the pointer becomes the top left corner of the item's footprint. Money goes back
// to the purse, a blocked or unpaid item stays on the pointer, a free place takes the item, and a
// place held by another icon causes a swap.
void DropOnCell(InGameScreenContext& cx, int cell, UiParam queue) {
    GameScreenHandles& h = H(cx);
    DragRecord* rec = FirstDragRecord(cx, queue);
    if (rec == nullptr) return;
    const int r = cell / 6, c = cell % 6;
    if (h.heldIcon == 999) {
        // Money goes back into the purse wherever it is dropped on the bag;
        // it never lies on the grid as an item, purse or not.
        EndDrag(cx.Ui(), rec->widget);
        // The record goes after EndDrag, which still needs its widget.
        DeleteDragRecord(cx, rec);
        if (cx.World().player != nullptr)
            cx.World().player->ChangeLocalAttribute(kMoneyAttribute, kOpAdd, cx.ItemDrag().heldMoney);
        // Cleared once credited, so the same amount cannot be paid back twice.
        cx.ItemDrag().heldMoney = 0;
        NormalLookAll(cx);
        h.heldIcon = 0;
        return;
    }
    // The probe gives 0 for a free footprint and otherwise the icon in the way, with which the
    // held item can change places. -1 and the purse, 999, end the drop with nothing changed.
    const int32_t p = cx.InventoryGrid().Probe(r, c, rec->width, rec->height);
    if (p == -1 || p == 999) return;
    const int held = h.heldIcon;
    // A team flag is never swapped out; checked before a shop item is paid for.
    if (p != 0 && IsFlagItem(cx, p)) return;
    ItemIconTable* icons = Icons(cx);
    // Shop goods are paid for at the moment they land in the bag. A refused purchase leaves the
    // item on the pointer; after a successful one the exchange mark is cleared, so moving the item
    // later does not charge again.
    if (icons != nullptr && icons->IsExchangeIcon(held)) {
        PlayerRecord* record = cx.World().player != nullptr ? cx.World().player->Record() : nullptr;
        if (record == nullptr || !record->ShopBuy(held)) return;
        icons->SetExchangeIcon(held, false);
    }
    if (p == 0) {
        // Copied out because the record is deleted before the footprint's look is reset.
        const UiHandle widget = rec->widget;
        const int w = rec->width, hh = rec->height;
        PlaceDraggedIcon(cx, h.bagGrid, widget, r, c, w, hh, cx.InventoryGrid());
        DeleteDragRecord(cx, rec);
        ItemGrid::SetFootprintLook(cx.Ui(), h.bagGrid, r, c, w, hh, UiMsgShowFrame0, cx.InventoryGrid());
        cx.Ui().SendMessage(h.bagGrid, UiMsgBringToFront, static_cast<UiParam>(held), 0);
        ShowItemDescription(cx, held, h.bagGrid);
        AddToInventoryRecord(cx, held, r, c);
        h.heldIcon = 0;
        PlayItemSound(cx.Ui(), 8);
        return;
    }
    // The held item takes the place and the icon that was there goes onto the pointer. The stored
    // inventory follows: the held item is added, the other is removed, and heldIcon names the icon
    // now carried.
    SwapGridIcon(cx, h.bagGrid, rec->widget, p, r, c, rec->width, rec->height, cx.InventoryGrid());
    DeleteDragRecord(cx, rec);
    AddToInventoryRecord(cx, held, r, c);
    RemoveFromInventoryRecord(cx, p);
    cx.ItemDrag().itemFromPlayerSide = 1;
    h.heldIcon = p;
    if (icons != nullptr) icons->SetExchangeIcon(p, false);
    PlayItemSound(cx.Ui(), 8);
}

// Returns a cancelled drag to the cells it came from.
void CancelBagDrag(InGameScreenContext& cx, UiParam queue) {
    GameScreenHandles& h = H(cx);
    DragRecord* rec = FirstDragRecord(cx, queue);
    if (rec == nullptr) return;
    const int32_t icon = ControlId(cx.Ui(), rec->widget);
    // Money does not lie on the grid as an item, so it has no cells to return to.
    if (icon == 999 || icon == 998) return;
    // If the old cells are no longer free, this returns before touching anything and the item
    // stays on the pointer.
    if (cx.InventoryGrid().Probe(rec->originRow, rec->originColumn, rec->width, rec->height) != 0) return;
    cx.Ui().AttachChild(h.bagGrid, rec->widget);
    Show(cx.Ui(), rec->widget, true);
    FinishDrag(cx.Ui());
    // The item's own sound class is its slot mask's bits; unequippable
    // items sound like any other pick-up.
    const ItemIconTable* icons = Icons(cx);
    const int mask = icons != nullptr ? icons->GetIconEquipMask(icon) : 0;
    PlayItemSound(cx.Ui(), mask != 0 && ItemSoundFor(mask) != 0 ? mask : 8);
    h.heldIcon = 0;
    // Grid and stored inventory both get the origin cell back. The record supplies it, so the
    // record is deleted only afterwards.
    cx.InventoryGrid().Place(icon, rec->originRow, rec->originColumn, rec->width, rec->height);
    AddToInventoryRecord(cx, icon, rec->originRow, rec->originColumn);
    DeleteDragRecord(cx, rec);
    NormalLookAll(cx);
}

// Switching on lights the cells of items the player can use now, and a click on a lit cell then
// uses the item. Switching off resets all cells, lit or not.
void ToggleUseMode(InGameScreenContext& cx) {
    State& st = Words(cx);
    st.useMode = st.useMode ? 0 : 1;
    if (!st.useMode) {
        NormalLookAll(cx);
        return;
    }
    for (int i = 0; i < ItemGrid::kCells; ++i) {
        const int32_t icon = cx.InventoryGrid().OccupantAt(i);
        if (icon != 0 && UsableByPlayer(cx, icon))
            ItemGrid::SetFootprintLook(cx.Ui(), H(cx).bagGrid, i / 6, i % 6, 1, 1, UiMsgShowFrame1,
                                       cx.InventoryGrid());
    }
}

// ---------------------------------------------------------------- slot drops

void TakeOffSlot(InGameScreenContext& cx, UiHandle page, int slotId) {
    // Lifts the item of a slot onto the pointer. The pointer carries one item at a time, so a held
    // item blocks it, as an open shop does.
    GameScreenHandles& h = H(cx);
    if (cx.ItemDrag().shopOpen || h.heldIcon != 0) return;
    const UiHandle slot = cx.Ui().FindChild(page, slotId);
    const std::vector<UiHandle> children = Children(cx.Ui(), slot);
    if (children.empty()) return;
    const UiHandle icon = children.front();
    HideDescription(cx);
    // The widget is detached and hidden, not destroyed: its handle becomes the drag image and goes
    // back into a cell or slot later.
    cx.Ui().RemoveChild(slot, icon);
    Show(cx.Ui(), icon, false);
    cx.Ui().SetDragSource(page);
    const int32_t id = ControlId(cx.Ui(), icon);
    if (ItemIconTable* icons = Icons(cx)) icons->UnequipIcon(id, SlotPosition(slotId));
    h.heldIcon = id;
    const UiSize size = SizeOf(cx.Ui(), icon);
    DragRecord values;
    values.widget = icon;
    // The icon's pixel size is turned into grid cells, because DropOnCell needs the footprint if
    // the item is dropped in the bag.
    values.width = CellsFromPixels(size.width, Mode(cx));
    values.height = CellsFromPixels(size.height, Mode(cx));
    // The queue carries the record's address as a number. The records live in a std::list, where
    // adding or removing others does not move this one, so the address holds until
    // DeleteDragRecord.
    cx.Ui().QueueDrop(reinterpret_cast<uintptr_t>(NewDragRecord(cx, values)));
    AddDragImage(cx.Ui(), icon);
    PlayItemSound(cx.Ui(), 8);
}

// Moves the held item into a slot of the shown set. The refusals all come before EquipIcon, so an
// item that does not fit stays on the pointer and neither stats nor widgets change. An item may
// land in the other hand than the one it was dropped on.
void DropOnSlot(InGameScreenContext& cx, UiHandle page, int slotId, UiParam queue) {
    GameScreenHandles& h = H(cx);
    if (cx.ItemDrag().shopOpen) return;
    DragRecord* rec = FirstDragRecord(cx, queue);
    if (rec == nullptr || !IsSlotId(slotId)) return;
    const UiHandle widget = rec->widget;
    const int32_t id = ControlId(cx.Ui(), widget);
    // The money icons 999 and 998 cannot be worn.
    if (id == 0 || id == 999 || id == 998) return;
    ItemIconTable* icons = Icons(cx);
    ActorStats* stats = Stats(cx);
    if (icons == nullptr || stats == nullptr) return;

    int mask = icons->GetIconEquipMask(id);
    int position = SlotPosition(slotId);
    // The two weapon positions are hands 0 and 1; -1 tells the check that the slot is no hand.
    const int hand = position == 0 ? 0 : (position == 1 ? 1 : -1);
    const Actor* actor = PlayerActor(cx);
    if (!icons->CanEquipIcon(id, hand, *stats, actor ? actor->Equipment().WeaponId(0) : 0,
                             actor ? actor->Equipment().WeaponType(0) : 0,
                             actor ? actor->Equipment().WeaponType(1) : 0))
        mask = -1;

    const UiSize size = SizeOf(cx.Ui(), widget);
    int target = position;
    bool match = SlotAccepts(position, mask);
    // A weapon's class may decide its hand. A mask 4 item of class 5 dropped on position 1 gets 0
    // from EquipIconModel in the second block, so the target becomes position 0. An icon the table
    // does not know gives -1, which clears the match and refuses the drop.
    if (mask == 4 && position == 0) {
        const int went = EquipIconModel(cx, 0, id);
        match = went == 0 || went == 1;
        target = went == 1 ? 1 : 0;
    }
    if ((mask == 4 || mask == 2) && target == 1) {
        const int went = EquipIconModel(cx, 1, id);
        match = went == 0 || went == 1;
        target = went == 0 ? 0 : 1;
    }
    if (!match || target < 0 || !SlotAccepts(target, mask)) return;

    const int page0 = PageOfSlot(slotId);
    // The page stays the one dropped on even when the hand changes. Slot 20034 is position 1 on
    // the third page; sent to position 0 it becomes 20029 + 2 = 20031.
    const int targetId = kSlots[target].firstId + page0;
    const UiSize slotSize = SlotSize(cx, target);
    // Centres the icon in the target slot: a 38 wide icon in a 76 wide slot starts at 19. It uses
    // the target's size, not that of the slot dropped on.
    UiPoint offset{(slotSize.width - size.width) / 2, (slotSize.height - size.height) / 2};

    cx.ItemDrag().itemFromPlayerSide = 1;
    icons->EquipIcon(*stats, id, targetId, target);
    cx.Ui().SendMessage(widget, UiMsgSetPosition, reinterpret_cast<UiParam>(&offset), 0);

    const UiHandle cell = cx.Ui().FindChild(page, targetId);
    // Asked before the new widget is attached; afterwards the first child would no longer be sure
    // to be the old icon.
    const std::vector<UiHandle> present = Children(cx.Ui(), cell);
    if (!present.empty()) {
        const UiHandle old = present.front();
        const int32_t oldId = ControlId(cx.Ui(), old);
        // Equipping the new item replaced the old one in the set; its icon
        // now rides the pointer and stands in no slot.
        if (ItemIconRecord* r = icons->Find(oldId)) r->equipSlot = -1;
        SwapIntoSlot(cx, cell, widget, old);
        h.heldIcon = oldId;
    } else {
        DropIntoSlot(cx.Ui(), cell, widget);
        ShowItemDescription(cx, id, cell);
        h.heldIcon = 0;
    }
    // This is the dropped item's record. After a swap, the record queued for the old icon remains
    // and carries the next drop.
    DeleteDragRecord(cx, rec);
    PlayItemSound(cx.Ui(), 8);
    FocusEquipSet(cx, page0, 0);
    PointAtSlotForMask(cx, mask);
}

// Walks the slots as three rows of three, with exits up to the window's tabs, down to the bag and,
// with an item held, right to the drop zone. While an item is held the arrows only leave the page,
// since the pointer was already put on a fitting slot.
int SetPageKey(InGameScreenContext& cx, UiHandle page, int key) {
    GameScreenHandles& h = H(cx);
    const int r = cx.Focus().row, c = cx.Focus().column;
    // Does no range check of its own; the cases below pass it only places they have tested. It
    // returns 1 so that a case can end with it.
    auto go = [&](int row, int column) {
        cx.Focus().row = row;
        cx.Focus().column = column;
        PointAtControl(cx.Ui(), cx.Ui().FindChild(page, cx.Focus().Current()));
        return 1;
    };
    if (key == kKeyEsc) {
        CloseEquipWindow(cx);
        return 1;
    }
    if (key == kPadSelect) {
        PressAtPointer(cx.Ui());
        return 1;
    }
    if (r < 0) return 0;
    const bool held = h.heldIcon != 0;
    switch (key) {
        case kPadDown:
            // Row 2 ends the page, and below the outer slots of row 1 there is nothing either, so
            // these go to the bag.
            if (held || r == 2 || (r == 1 && (c == 0 || c == 2))) {
                // Tells BagKey that the focus is on the cells, which FocusBagGrid installs next.
                h.equipWindowFocused = 1;
                FocusBagGrid(cx, 0, 0);
                return 1;
            }
            if (r == 1 && c == 1) return go(2, 1);
            // Only row 0 gets this far, so this goes to row 1 in the same column.
            return go(r + 1, c);
        case kPadLeft:
            if (held) return 0;
            if ((r == 0 || r == 1) && c == 0) return 0;
            // The ends of the bottom row lead up to the outer slots of row 1: (2, 0) goes left to
            // (1, 0), as (2, 2) goes right to (1, 2).
            if (r == 2 && c == 0) return go(1, 0);
            return go(r, c - 1);
        case kPadRight:
            if (held) {
                Words(cx).dropZoneShown = 1;
                // Remembered so that the left key in the drop zone comes back to this page and not
                // to the bag.
                Words(cx).cameFromEquipWindow = 1;
                Show(cx.Ui(), h.bagDropZone, true);
                FocusDropZone(cx);
                return 1;
            }
            if ((r == 0 || r == 1) && c == 2) return 0;
            if (r == 2 && c == 2) return go(1, 2);
            return go(r, c + 1);
        case kPadUp:
            if (held || r == 0) {
                FocusEquipWindow(cx);
                return 1;
            }
            // Each slot of the bottom row leads up to the middle of row 1, the reverse of the step
            // down from there.
            if (r == 2) return go(1, 1);
            return go(0, c);
        default:
            return 0;
    }
}

}  // namespace

// ================================================================ operations

State& InventoryScreen::Words(InGameScreenContext& cx) {
    return cx.Inventory();
}

// Makes the bag's roots and cells, with the grid empty. It may not run after items were added,
// since it resets the grid's record.
void InventoryScreen::CreateBag(InGameScreenContext& cx, int displayMode) {
    GameScreenHandles& h = H(cx);
    // Set before anything else, because S and Picture read the mode from here. A mode out of range
    // becomes 1.
    h.displayMode = displayMode >= 1 && displayMode <= 3 ? displayMode : 1;
    Words(cx) = State{};
    h.bagWindow = Picture(cx, UiTypeImage, kPicBagBackground, S(cx, 10), S(cx, 420), 0, 0, nullptr);
    cx.Ui().SendMessage(h.bagWindow, UiMsgSetOpacity, 50, 0);
    h.bagGrid = Picture(cx, UiTypeImage, kPicBagGrid, S(cx, 10), S(cx, 436), kBagGrid, 0, BagHandler);
    h.bagEquipButtons =
        Picture(cx, UiTypePushButton, kPicOpenEquipButton, S(cx, 10), S(cx, 420), 0, 0, BagButtonHandler);
    // The child covers its root, which has the same picture. A click on it reaches
    // BagButtonHandler as a notification with this id.
    Picture(cx, UiTypePushButton, kPicOpenEquipButton, 0, 0, kOpenEquipButton, h.bagEquipButtons, nullptr);
    Picture(cx, UiTypePushButton, kPicTradeButton, S(cx, 3), S(cx, 10), kTradeButton, h.bagGrid, nullptr);
    Picture(cx, UiTypePushButton, kPicUseButton, S(cx, 3), S(cx, 52), kUseButton, h.bagGrid, nullptr);
    // The place is scaled to the mode but the size is not: 128 x 256 in each of them.
    h.bagDropZone = cx.Ui().CreateWidget(UiTypePushButton, nullptr, S(cx, 312), S(cx, 364), 128, 256, 0,
                                         kDropZone, 0, DropZoneHandler, &GameScreenStyle);
    const LabelLook look = CellLook();
    const int size = GridCellSize(h.displayMode);
    for (int i = 0; i < ItemGrid::kCells; ++i) {
        // Cells are numbered row by row, six to a row, and the number becomes the control id. The
        // click, drop and highlight code turns that id back into row and column.
        const UiPoint at = InventoryCellOrigin(i / 6, i % 6, h.displayMode);
        cx.Ui().CreateWidget(UiTypeLabel, nullptr, at.x, at.y, size, size, 0, i, h.bagGrid, nullptr, &look);
    }
    Show(cx.Ui(), h.bagEquipButtons, false);
    Show(cx.Ui(), h.bagDropZone, false);
    cx.InventoryGrid().Reset();
}

// Makes the three pages at the same place, to be shown one at a time. The mode is taken from the
// handles record and not from the argument, so CreateBag must have run.
void InventoryScreen::CreateSetPages(InGameScreenContext& cx, int) {
    GameScreenHandles& h = H(cx);
    const LabelLook look = CellLook();
    for (int p = 0; p < 3; ++p) {
        h.setPages[p] =
            Picture(cx, UiTypeImage, kPicSetPage1 + p, S(cx, 10), S(cx, 195), 0, 0, SetPageHandler);
        for (int position = 0; position < 9; ++position) {
            const SlotShape& s = kSlots[position];
            const UiSize size = SlotSize(cx, position);
            cx.Ui().CreateWidget(UiTypeLabel, nullptr, S(cx, s.x), S(cx, s.y), size.width, size.height, 0,
                                 s.firstId + p, h.setPages[p], nullptr, &look);
        }
    }
}

// Makes the windows and leaves them hidden. CreateBag comes first because it sets the display mode
// that the other positions and sizes depend on.
void InventoryScreen::Create(InGameScreenContext& cx, int displayMode) {
    GameScreenHandles& h = H(cx);
    CreateBag(cx, displayMode);
    h.equipWindow =
        Picture(cx, UiTypeImage, kPicEquipWindow, S(cx, 10), S(cx, 167), 0, 0, EquipWindowHandler);
    cx.Ui().SendMessage(h.equipWindow, UiMsgSetOpacity, 50, 0);
    // Each page has two buttons at the same place, one for the page being shown and one to choose
    // it; ShowSetPage shows one of each pair. Ids 20002 to 20004 and 20005 to 20007 must follow
    // the page order.
    const struct {
        int picture, id, x;
    } tabs[] = {{kPicTab1, 20002, 0},
                {kPicTab1Selectable, 20005, 0},
                {kPicTab2, 20003, 85},
                {kPicTab2Selectable, 20006, 85},
                {kPicTab3, 20004, 170},
                {kPicTab3Selectable, 20007, 170},
                {kPicEquipClose, kCloseButton, 255}};
    for (const auto& t : tabs)
        Picture(cx, UiTypePushButton, t.picture, S(cx, t.x), 0, t.id, h.equipWindow, nullptr);
    CreateSetPages(cx, displayMode);
    Show(cx.Ui(), h.bagWindow, false);
    Show(cx.Ui(), h.bagGrid, false);
    Show(cx.Ui(), h.equipWindow, false);
    for (UiHandle page : h.setPages) Show(cx.Ui(), page, false);
}

// Opens the bag alone; the equipment window waits for its button. Use mode is ended here, so it
// does not carry over from the last time the bag was open.
void InventoryScreen::Open(InGameScreenContext& cx) {
    GameScreenHandles& h = H(cx);
    Hud::SlidePartyPanels(cx, 1);
    h.bagOpen = 1;
    Show(cx.Ui(), h.bagWindow, true);
    Show(cx.Ui(), h.bagGrid, true);
    Show(cx.Ui(), h.bagEquipButtons, true);
    FocusBagButton(cx);
    EndUseMode(cx);
}

// Hides the bag together with the equipment window, the drop zone and the description, and gives
// the focus back to the menu. A held item is not put back here: PutBackHeldIcon does that.
void InventoryScreen::Close(InGameScreenContext& cx) {
    GameScreenHandles& h = H(cx);
    Hud::SlidePartyPanels(cx, 0);
    Show(cx.Ui(), h.bagWindow, false);
    Show(cx.Ui(), h.bagGrid, false);
    Show(cx.Ui(), h.equipWindow, false);
    for (UiHandle page : h.setPages) Show(cx.Ui(), page, false);
    Show(cx.Ui(), h.bagEquipButtons, false);
    Show(cx.Ui(), h.bagDropZone, false);
    Words(cx).dropZoneShown = 0;
    HideDescription(cx);
    FocusHudMenu(cx, 1);
    h.equipWindowOpen = 0;
    h.bagOpen = 0;
}

// Turns to a page from 1 to 3 and makes its set the active one in the stats; other numbers are
// ignored. equipWindowOpen is left to the caller.
void InventoryScreen::ShowSetPage(InGameScreenContext& cx, int page) {
    GameScreenHandles& h = H(cx);
    if (page < 1 || page > 3) return;
    h.equipmentSetShown = page;
    SelectStatsEquipmentSetIfChanged(cx, page - 1);
    cx.Ui().SendMessage(h.equipWindow, UiMsgMouseLeave, 0, 0);
    Show(cx.Ui(), h.equipWindow, true);
    for (int p = 1; p <= 3; ++p) Show(cx.Ui(), h.setPages[p - 1], p == page);
    HideDescription(cx);
    for (int p = 1; p <= 3; ++p) {
        // With page 2, button 20003 is shown and 20006 hidden, while pages 1 and 3 show 20005 and
        // 20007.
        Show(cx.Ui(), cx.Ui().FindChild(h.equipWindow, 20001 + p), p == page);
        Show(cx.Ui(), cx.Ui().FindChild(h.equipWindow, 20004 + p), p != page);
    }
}

void InventoryScreen::CloseEquipWindow(InGameScreenContext& cx) {
    GameScreenHandles& h = H(cx);
    Show(cx.Ui(), h.equipWindow, false);
    for (UiHandle page : h.setPages) Show(cx.Ui(), page, false);
    HideDescription(cx);
    // The button was hidden when the window opened; it returns only if the bag it belongs to is
    // still open.
    if (h.bagOpen) Show(cx.Ui(), h.bagEquipButtons, true);
    FocusBagButton(cx);
    h.equipWindowOpen = 0;
}

// The widget was hidden while its image rode the pointer, so it must be shown again once it is a
// child of the slot.
void InventoryScreen::DropIntoSlot(UiManager& ui, UiHandle slot, UiHandle widget) {
    ui.AttachChild(slot, widget);
    Show(ui, widget, true);
    FinishDrag(ui);
}

// Puts the held widget into the slot and the slot's old icon on the pointer. The old icon leaves
// first, so the slot holds one child, and the old drag image and queue are cleared before the new
// ones are added, so the next drop finds the old icon's record.
void InventoryScreen::SwapIntoSlot(InGameScreenContext& cx, UiHandle slot, UiHandle widget, UiHandle old) {
    cx.Ui().RemoveChild(slot, old);
    Show(cx.Ui(), old, false);
    cx.Ui().DragRemoveImage(0);
    cx.Ui().AttachChild(slot, widget);
    Show(cx.Ui(), widget, true);
    cx.Ui().SetDragSource(slot);
    AddDragImage(cx.Ui(), old);
    cx.Ui().ClearDropQueue();
    const UiSize size = SizeOf(cx.Ui(), old);
    DragRecord values;
    values.widget = old;
    values.width = CellsFromPixels(size.width, Mode(cx));
    values.height = CellsFromPixels(size.height, Mode(cx));
    cx.Ui().QueueDrop(reinterpret_cast<uintptr_t>(NewDragRecord(cx, values)));
}

// ---------------------------------------------------------------- icons

int InventoryScreen::AddIcon(InGameScreenContext& cx, const char* imageName, int widthPx, int heightPx,
                             int icon, int widthCells, int heightCells, int* column, int* row) {
    GameScreenHandles& h = H(cx);
    int r = 0, c = 0;
    // Without room for the whole footprint nothing is created and the result is 0. The stored
    // inventory is not written here: the caller gets the cell through row and column.
    if (!cx.InventoryGrid().FindFreePlace(widthCells, heightCells, &r, &c)) return 0;
    const UiHandle widget = cx.Ui().CreateWidget(UiTypeImage, imageName, 0, 0, widthPx, heightPx, 0, icon,
                                                 h.bagGrid, nullptr, &GameScreenStyle);
    if (widget == 0) return 0;
    // Mouse input must pass through the icon to the cell below, since the cell's id is what
    // BagHandler works with.
    cx.Ui().SendMessage(widget, UiMsgSetMouseTransparent, 1, 0);
    PlaceNewIcon(cx, h.bagGrid, widget, r, c, widthCells, heightCells, cx.InventoryGrid());
    if (!h.bagOpen) Show(cx.Ui(), widget, false);
    if (column) *column = c;
    if (row) *row = r;
    return 1;
}

// Places an icon at a known cell, such as one read from the stored inventory, where AddIcon
// searches for a place.
void InventoryScreen::AddIconAt(InGameScreenContext& cx, const char* imageName, int widthPx, int heightPx,
                                int icon, int widthCells, int heightCells, int row, int column) {
    GameScreenHandles& h = H(cx);
    const UiHandle widget = cx.Ui().CreateWidget(UiTypeImage, imageName, 0, 0, widthPx, heightPx, 0, icon,
                                                 h.bagGrid, nullptr, &GameScreenStyle);
    if (widget == 0) return;
    cx.Ui().SendMessage(widget, UiMsgSetMouseTransparent, 1, 0);
    if (!PlaceDraggedIcon(cx, h.bagGrid, widget, row, column, widthCells, heightCells, cx.InventoryGrid())) {
        // A stored cell outside the grid: the item still needs a place.
        int r = 0, c = 0;
        if (cx.InventoryGrid().FindFreePlace(widthCells, heightCells, &r, &c))
            PlaceNewIcon(cx, h.bagGrid, widget, r, c, widthCells, heightCells, cx.InventoryGrid());
    }
    if (!h.bagOpen) Show(cx.Ui(), widget, false);
}

// Clears the widget and the grid but not the stored inventory; UseBagIcon takes the item out of
// that itself.
void InventoryScreen::RemoveIcon(InGameScreenContext& cx, int icon) {
    const UiHandle widget = cx.Ui().FindChild(H(cx).bagGrid, icon);
    if (widget) cx.Ui().DestroyWidget(widget);
    cx.InventoryGrid().Clear(icon);
}

// Puts an icon into a slot without equipping it; the stats are not changed. The page and the slot
// id must belong together, because the slot is looked up among that page's children and nothing is
// made if it is not there.
void InventoryScreen::AddEquipIcon(InGameScreenContext& cx, const char* imageName, int widthPx, int heightPx,
                                   int page, int icon, int slotControl) {
    GameScreenHandles& h = H(cx);
    if (!IsSlotId(slotControl) || page < 1 || page > 3) return;
    const int position = SlotPosition(slotControl);
    const UiSize slotSize = SlotSize(cx, position);
    const UiHandle cell = cx.Ui().FindChild(h.setPages[page - 1], slotControl);
    if (cell == 0) return;
    const UiHandle widget = cx.Ui().CreateWidget(UiTypeImage, imageName, (slotSize.width - widthPx) / 2,
                                                 (slotSize.height - heightPx) / 2, widthPx, heightPx, 0, icon,
                                                 cell, nullptr, &GameScreenStyle);
    if (widget == 0) return;
    cx.Ui().SendMessage(widget, UiMsgSetMouseTransparent, 1, 0);
    const ActorStats* stats = Stats(cx);
    // The stats count sets from 0 and pages count from 1, so set 0 belongs to page 1. The icon
    // shows at once only if its page is the one in view.
    const int active = stats != nullptr ? stats->Word(stats_id::kEquipSet) : 0;
    const bool shown = h.equipWindowOpen && active + 1 == page && ShownPage(cx) == page;
    Show(cx.Ui(), widget, shown);
}

void InventoryScreen::RemoveEquipIcon(InGameScreenContext& cx, int icon, int slotControl) {
    const UiHandle cell = SlotCell(cx, slotControl);
    const UiHandle widget = cx.Ui().FindChild(cell, icon);
    if (widget) cx.Ui().DestroyWidget(widget);
}

// Uses up an item and returns 1, or returns 0 and changes nothing while the shop is open. Note
// that column comes before row here, unlike in the grid calls.
int InventoryScreen::UseBagIcon(InGameScreenContext& cx, int icon, int column, int row) {
    if (cx.ItemDrag().shopOpen) return 0;
    ItemIconTable* icons = Icons(cx);
    if (icons != nullptr) {
        RemoveFromInventoryRecord(cx, icon);
        icons->UseIcon(icon);
    }
    // Turns row and column back into the cell id: row 2, column 3 is cell 15.
    cx.Ui().SendMessage(cx.Ui().FindChild(H(cx).bagGrid, row * 6 + column), UiMsgShowFrame0, 0, 0);
    RemoveIcon(cx, icon);
    PlayItemSound(cx.Ui(), 8);
    H(cx).heldIcon = 0;
    return 1;
}

// Decides which hand an item must go to: 0, 1, or -1 for an icon the table does not know. It
// changes nothing itself. Items that are not weapons keep the hand that was passed in.
int InventoryScreen::EquipIconModel(InGameScreenContext& cx, int hand, int icon) {
    const ItemIconTable* icons = Icons(cx);
    int type = 0, id = 0;
    if (icons == nullptr || !icons->GetIconItem(icon, &type, &id)) return -1;
    // The model goes where its class must be held; the equip step that
    // follows shows it on the character.
    const int mask = icons->GetIconEquipMask(icon);
    if (mask == 2) return 1;
    if (mask != 4) return hand;
    // The item's kind from the rows its icon was made from.
    const GameDatabase* db = icons->Database();
    const int row = db != nullptr ? db->FindItem(type, id) : -1;
    // A missing database row gives class 0, which leaves the hand as asked. Classes 5 and 7 can be
    // held in the first hand only.
    const int itemClass = row >= 0 ? db->Items().Row(row).Num(7) : 0;
    if (itemClass == 5 || itemClass == 7) return 0;
    return hand;
}

// ---------------------------------------------------------------- held icon

void InventoryScreen::PutBackHeldIcon(InGameScreenContext& cx) {
    // Ends a drag from outside the handlers and returns the item to the first free place in the
    // bag, which need not be where it came from.
    GameScreenHandles& h = H(cx);
    const int held = h.heldIcon;
    if (held == 0) return;
    // The drop messages hand over the queue as a parameter; here its address is passed directly,
    // so the same lookup works without a message.
    DragRecord* rec = FirstDragRecord(cx, reinterpret_cast<UiParam>(&cx.Ui().dropQueue));
    const UiHandle widget = rec != nullptr ? rec->widget : 0;
    ItemIconTable* icons = Icons(cx);
    if (held == 999 || held == 998 || (icons != nullptr && icons->IsExchangeIcon(held))) {
        // Money: the caller gave the amount back. Shop goods: the shop's
        // undo restores its own list.
        ForgetHeldIcon(cx);
        return;
    }
    const int w = rec != nullptr ? rec->width : 1, hh = rec != nullptr ? rec->height : 1;
    int r = -1, c = -1;
    if (widget != 0 && cx.InventoryGrid().FindFreePlace(w, hh, &r, &c)) {
        PlaceDraggedIcon(cx, h.bagGrid, widget, r, c, w, hh, cx.InventoryGrid());
        if (!h.bagOpen) Show(cx.Ui(), widget, false);
    } else {
        // No room on the grid: the record keeps it and the next load finds
        // it a place or drops it at the player's feet.
        if (widget != 0) cx.Ui().DestroyWidget(widget);
        FinishDrag(cx.Ui());
        // Row -1 marks an item that has no cell.
        r = -1;
        c = 0;
    }
    DeleteDragRecord(cx, rec);
    AddToInventoryRecord(cx, held, r, c);
    // The icon's own record is freed only after the stored inventory was written from it, and only
    // when the item has no place on the grid.
    if (r < 0 && icons != nullptr) icons->FreeRecord(held);
    h.heldIcon = 0;
    NormalLookAll(cx);
}

// Destroys what is on the pointer without giving anything back. The held amount is set to 0 too,
// so a caller that owes the player money must settle it first.
void InventoryScreen::ForgetHeldIcon(InGameScreenContext& cx) {
    DragRecord* rec = FirstDragRecord(cx, reinterpret_cast<UiParam>(&cx.Ui().dropQueue));
    if (rec != nullptr) {
        cx.Ui().DestroyWidget(rec->widget);
        DeleteDragRecord(cx, rec);
    }
    FinishDrag(cx.Ui());
    H(cx).heldIcon = 0;
    cx.ItemDrag().heldMoney = 0;
    NormalLookAll(cx);
}

// ================================================================ handlers

int InventoryScreen::BagHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                                UiParam lparam) {
    // Serves the bag's keys, clicks, drops and hovering. A widget without a context is ignored,
    // which covers messages sent before the roots were adopted.
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    GameScreenHandles& h = H(cx);
    if (message == UiMsgInputPreview) {
        const auto* input = reinterpret_cast<const UiInputRecord*>(wparam);
        if (input == nullptr) return 0;
        if (input->message == UiMsgRButtonDown) {
            // The bag does not close while an item is on the pointer, either by right click or by
            // Esc, so a drag cannot lose the window it started from.
            if (h.heldIcon != 0) return 0;
            Close(cx);
            return 1;
        }
        if (input->message != UiMsgKeyDown) return 0;
        const int key = static_cast<int>(input->wparam & 0xFF);
        if (key == kKeyEsc) {
            if (h.heldIcon != 0) return 0;
            Close(cx);
            return 1;
        }
        if (key == kPadSelect) {
            PressAtPointer(ui);
            return 1;
        }
        return BagKey(cx, key);
    }
    if (message == UiMsgDragCancel) {
        CancelBagDrag(cx, wparam);
        return 0;
    }
    if (message != UiMsgNotify) return 0;
    // A notification packs the event above bit 16 and the control id into the low 16 bits.
    const uint32_t event = static_cast<uint32_t>(wparam >> 16);
    const int id = static_cast<int>(wparam & 0xFFFF);
    // Ids below kCells are cells; the buttons have ids of their own, so one number tells which was
    // hit.
    const bool cell = id >= 0 && id < ItemGrid::kCells;
    switch (event) {
        case UiMsgLButtonDown:
            if (cell) {
                ClickCell(cx, id);
            } else if (id == kUseButton) {
                ui.PlaySound(ingame::kSoundPush, 1);
                ToggleUseMode(cx);
            } else if (id == kTradeButton) {
                ui.PlaySound(ingame::kSoundPush, 1);
                // A row picked in the list asks that player for a trade.
                TradeScreen::ShowPartnerList(cx);
                FocusTradePartners(cx);
            }
            break;
        case UiMsgDragDrop:
            if (cell) DropOnCell(cx, id, lparam);
            break;
        case UiMsgDragEnter:
        case UiMsgDragLeave:
            if (cell) {
                const DragRecord* rec = FirstDragRecord(cx, lparam);
                if (rec != nullptr)
                    ItemGrid::SetFootprintLook(ui, h.bagGrid, id / 6, id % 6, rec->width, rec->height,
                                               event == UiMsgDragEnter ? UiMsgShowFrame1 : UiMsgShowFrame0,
                                               cx.InventoryGrid());
            }
            break;
        case UiMsgMouseEnter: {
            State& st = Words(cx);
            const int32_t icon = cell ? cx.InventoryGrid().OccupantAt(id) : 0;
            if (icon == 0) {
                st.describedIcon = 0;
                HideDescription(cx);
            } else if (icon != st.describedIcon) {
                // Kept so that the description is not built again while the pointer stays on the
                // same icon.
                st.describedIcon = icon;
                ShowItemDescription(cx, icon, h.bagGrid);
            }
            break;
        }
        case UiMsgMouseLeave:
            HideDescription(cx);
            Words(cx).describedIcon = 0;
            break;
        default:
            break;
    }
    return 0;
}

// Serves the strip where a held item is put on the ground. Keys lead back to the bag or to the set
// page, and a click or a drop hands the item to the player record.
int InventoryScreen::DropZoneHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                                     UiParam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    GameScreenHandles& h = H(cx);
    State& st = Words(cx);
    if (message == UiMsgInputPreview) {
        const auto* input = reinterpret_cast<const UiInputRecord*>(wparam);
        if (input == nullptr || input->message != UiMsgKeyDown) return 0;
        const int key = static_cast<int>(input->wparam & 0xFF);
        if (key == kPadSelect) {
            PressAtPointer(ui);
            return 1;
        }
        if (h.heldIcon == 0) return 0;
        if (key == kKeyEsc) {
            FocusBagGrid(cx, 0, 0);
        } else if (key == kPadLeft) {
            // Left goes back the way the focus came: to the set page, or to column 5 of the bag,
            // the edge from which BagKey leaves. The flag is cleared so that it counts for one
            // visit.
            if (st.cameFromEquipWindow) {
                st.cameFromEquipWindow = 0;
                FocusEquipSet(cx, ShownPage(cx) - 1, 1);
                PointAtSlotForMask(cx, 8);
            } else {
                FocusBagGrid(cx, 0, 5);
            }
        } else {
            return 0;
        }
        // Both ways out end here, so the strip is hidden whenever the focus leaves it by key.
        Show(ui, h.bagDropZone, false);
        st.dropZoneShown = 0;
        return 1;
    }
    // A click on the drop zone, or the drag's drop on it, puts the held
    // item on the ground.
    if (message == UiMsgNotify || message == UiMsgLButtonDown || message == UiMsgDragDrop) {
        // The press may come as a notification or as a direct message; both are reduced to one
        // event code before the test.
        const uint32_t event = message == UiMsgNotify ? static_cast<uint32_t>(wparam >> 16) : message;
        if (event != UiMsgLButtonDown && event != UiMsgDragDrop) return 0;
        ui.PlaySound(ingame::kSoundPush, 1);
        if (h.heldIcon != 0 && cx.World().player != nullptr) cx.World().player->DropSelectedItem();
    }
    return 0;
}

// Serves the tabs and the close button of the equipment window; the slots are handled by the
// pages.
int InventoryScreen::EquipWindowHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                                        UiParam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    GameScreenHandles& h = H(cx);
    if (message == UiMsgInputPreview) {
        const auto* input = reinterpret_cast<const UiInputRecord*>(wparam);
        if (input == nullptr || input->message != UiMsgKeyDown) return 0;
        const int key = static_cast<int>(input->wparam & 0xFF);
        switch (key) {
            case kKeyEsc:
                CloseEquipWindow(cx);
                return 0;
            case kPadDown:
                FocusEquipSet(cx, ShownPage(cx) - 1, 1);
                if (h.heldIcon != 0) {
                    const ItemIconTable* icons = Icons(cx);
                    // With an item held the pointer goes straight to a slot its mask fits.
                    PointAtSlotForMask(cx, icons != nullptr ? icons->GetIconEquipMask(h.heldIcon) : 0);
                }
                return 1;
            case kPadLeft:
            case kPadRight: {
                // 0 means that no focus row is installed, so there is no control to point at.
                const int id = key == kPadLeft ? FocusPrevColumn(cx) : FocusNextColumn(cx);
                if (id == 0) return 0;
                PointAtControl(ui, ui.FindChild(h.equipWindow, id));
                return 1;
            }
            case kPadSelect:
                PressAtPointer(ui);
                return 1;
            default:
                return 0;
        }
    }
    if (message == UiMsgRButtonDown) {
        CloseEquipWindow(cx);
        return 0;
    }
    if (message != UiMsgNotify) return 0;
    const uint32_t event = static_cast<uint32_t>(wparam >> 16);
    const int id = static_cast<int>(wparam & 0xFFFF);
    if (event == UiMsgRButtonDown) {
        CloseEquipWindow(cx);
        return 0;
    }
    // A drop counts like a click, so a player carrying an item can turn the page by dropping on a
    // tab.
    if (event != UiMsgLButtonDown && event != UiMsgDragDrop) return 0;
    ui.PlaySound(ingame::kSoundPush, 1);
    if (id >= 20005 && id <= 20007) {
        // The selectable tabs 20005 to 20007 stand for pages 1 to 3: 20006 gives 2. The tab of the
        // page already shown has another id and changes nothing.
        h.equipmentSetShown = id - 20004;
        ShowSetPage(cx, id - 20004);
    } else if (id == kCloseButton) {
        CloseEquipWindow(cx);
    }
    return 0;
}

// Serves all three set pages. The widget is the page that got the message, and the slot is looked
// up in it, since each page has slot ids of its own.
int InventoryScreen::SetPageHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                                    UiParam lparam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (message == UiMsgInputPreview) {
        const auto* input = reinterpret_cast<const UiInputRecord*>(wparam);
        if (input == nullptr || input->message != UiMsgKeyDown) return 0;
        return SetPageKey(cx, widget, static_cast<int>(input->wparam & 0xFF));
    }
    if (message == UiMsgRButtonDown) {
        CloseEquipWindow(cx);
        return 0;
    }
    if (message != UiMsgNotify) return 0;
    const uint32_t event = static_cast<uint32_t>(wparam >> 16);
    const int id = static_cast<int>(wparam & 0xFFFF);
    const bool slot = IsSlotId(id);
    const UiHandle cell = slot ? ui.FindChild(widget, id) : 0;
    State& st = Words(cx);
    switch (event) {
        case UiMsgLButtonDown:
            if (slot) TakeOffSlot(cx, widget, id);
            break;
        case UiMsgDragDrop:
            if (slot) DropOnSlot(cx, widget, id, lparam);
            break;
        case UiMsgDragEnter:
            if (slot) ui.SendMessage(cell, UiMsgShowFrame1, 0, 0);
            break;
        case UiMsgDragLeave:
            if (slot) ui.SendMessage(cell, UiMsgShowFrame0, 0, 0);
            break;
        case UiMsgMouseEnter: {
            if (!slot) {
                st.describedIcon = 0;
                HideDescription(cx);
                break;
            }
            ui.SendMessage(cell, UiMsgShowFrame1, 0, 0);
            const std::vector<UiHandle> children = Children(ui, cell);
            // An empty slot has no child and reads as icon 0, which hides the description.
            const int32_t icon = children.empty() ? 0 : ControlId(ui, children.front());
            if (icon == 0) {
                st.describedIcon = 0;
                HideDescription(cx);
            } else if (icon != st.describedIcon) {
                st.describedIcon = icon;
                ShowItemDescription(cx, icon, cell);
            }
            break;
        }
        case UiMsgMouseLeave:
            HideDescription(cx);
            st.describedIcon = 0;
            if (slot) ui.SendMessage(cell, UiMsgShowFrame0, 0, 0);
            break;
        // A right press on a slot arrives as a notification, one on the page itself as a direct
        // message handled above; both close the window.
        case UiMsgRButtonDown:
            CloseEquipWindow(cx);
            break;
        default:
            break;
    }
    return 0;
}

// Serves the button that opens the equipment window while the bag is shown. From here Down leads
// into the bag's button column, and Esc or a right press closes the bag.
int InventoryScreen::BagButtonHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                                      UiParam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    GameScreenHandles& h = H(cx);
    if (message == UiMsgInputPreview) {
        const auto* input = reinterpret_cast<const UiInputRecord*>(wparam);
        if (input == nullptr || input->message != UiMsgKeyDown) return 0;
        const int key = static_cast<int>(input->wparam & 0xFF);
        if (key == kKeyEsc) {
            // Esc works only once panelSlideDone is set, and clearing it makes a repeated Esc do
            // nothing until it is set again.
            if (!h.panelSlideDone) return 0;
            h.panelSlideDone = 0;
            Close(cx);
            FocusHudMenu(cx, 1);
            return 1;
        }
        if (key == kPadDown) {
            FocusBagButtons(cx, 0);
            return 1;
        }
        if (key == kPadSelect) {
            PressAtPointer(ui);
            return 1;
        }
        return 0;
    }
    if (message == UiMsgRButtonDown) {
        Close(cx);
        FocusHudMenu(cx, 1);
        return 0;
    }
    if (message != UiMsgNotify) return 0;
    const uint32_t event = static_cast<uint32_t>(wparam >> 16);
    const int id = static_cast<int>(wparam & 0xFFFF);
    if (event == UiMsgRButtonDown) {
        Close(cx);
        FocusHudMenu(cx, 1);
    } else if (event == UiMsgLButtonDown) {
        ui.PlaySound(ingame::kSoundPush, 1);
        if (id == kOpenEquipButton) {
            Show(ui, h.bagEquipButtons, false);
            // Reopens the page last shown, or page 1 the first time.
            ShowSetPage(cx, ShownPage(cx));
            FocusEquipWindow(cx);
            h.equipWindowOpen = 1;
        }
    }
    return 0;
}
