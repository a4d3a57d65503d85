/*
 * Runs the exchange window used both for shopping and for trading with a partner; the player
 * record's exchangeState decides which rules apply. The grid shows the other side's goods, while
 * the list holds what the player has sold or offered. Drags tie the two together: the record is
 * asked first, and only when it accepts do the pointer, list and money totals change. heldIcon,
 * itemFromPlayerSide and the drop queue describe what is on the pointer and must change together.
 * Create has to run before the other operations, as they use the handles it stores.
 */
#include "screens/ingame/shop_screen.h"

#include <cstdio>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "gamedata/game_database.h"
#include "screens/ingame/exchange_pictures.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/game_screen_set.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/inventory_screen.h"
#include "screens/ingame/item_grid.h"
#include "screens/ingame/screen_world.h"
#include "screens/item_icons.h"
#include "ui/drag_layer.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

// Cell numbers within an item record: 3 and 5 are read as text, 114 and 115 as numbers giving the
// icon's footprint in grid cells.
constexpr int kCellName = 3, kCellImage = 5, kCellWidth = 114, kCellHeight = 115;
constexpr int kItemSound = 8;

GameScreenHandles& H(InGameScreenContext& cx) {
    return cx.Windows();
}

void Show(UiManager& ui, UiHandle w, bool on) {
    GsShow(ui, w, on);
}

// Reads the display mode from the handles, so Create has to store the mode before it makes its
// first picture.
UiHandle Picture(InGameScreenContext& cx, int type, int picture, int x, int y, int id, UiHandle parent,
                 ScreenHandler handler = nullptr) {
    return GsPicture(cx.Ui(), type, ExchangePick(picture, H(cx).displayMode), x, y, id, parent,
                     H(cx).displayMode, handler);
}

ItemIconTable* Icons(InGameScreenContext& cx) {
    const ScreenFrontEndData* front = cx.FrontData();
    return front != nullptr ? front->Icons() : nullptr;
}

PlayerRecord* Record(InGameScreenContext& cx) {
    return cx.World().player != nullptr ? cx.World().player->Record() : nullptr;
}

// Without a player record both this and InShop are false, so callers can't treat "not in a trade"
// as "in a shop".
bool InTrade(InGameScreenContext& cx) {
    const PlayerRecord* r = Record(cx);
    return r != nullptr && r->exchangeState == PlayerRecord::kTrade;
}

bool InShop(InGameScreenContext& cx) {
    const PlayerRecord* r = Record(cx);
    return r != nullptr && r->exchangeState == PlayerRecord::kShop;
}

const GameDatabase* Db(InGameScreenContext& cx) {
    return cx.World().display != nullptr ? cx.World().display->Database() : nullptr;
}

// Falls back to an empty string when the database or the entry is absent, so the result can go
// straight into a "%s".
const char* GameText(InGameScreenContext& cx, int n) {
    const GameDatabase* db = Db(cx);
    const char* text = db != nullptr ? db->GetString(n) : nullptr;
    return text != nullptr ? text : "";
}

void Notice(InGameScreenContext& cx, int n) {
    if (cx.World().display != nullptr) cx.World().display->ShowNotice(n);
}

// The item row of an icon; an empty record for money and unknown icons.
ItemRecord IconRow(InGameScreenContext& cx, int icon) {
    int type = 0, id = 0;
    const ItemIconTable* icons = Icons(cx);
    if (icons == nullptr || !icons->GetIconItem(icon, &type, &id)) return ItemRecord{};
    return GetItemRecord(Db(cx), type, id);
}

bool IsExchangeIcon(InGameScreenContext& cx, int icon) {
    const ItemIconTable* icons = Icons(cx);
    return icons != nullptr && icons->IsExchangeIcon(icon);
}

// An amount of 250 becomes "250" followed directly by the unit text. A result longer than the
// buffer is cut to fit.
void MoneyRowText(InGameScreenContext& cx, int amount, char* out, size_t size) {
    std::snprintf(out, size, "%d%s", amount, GameText(cx, ShopScreen::kStringUnit));
}

void HideDescription(InGameScreenContext& cx) {
    Show(cx.Ui(), H(cx).descriptionBox, false);
}

// A drop from the player's side onto the exchange grid: sell or offer it,
// then list it. A refusal leaves the item on the pointer and the list as it was.
void PutIn(InGameScreenContext& cx, DragRecord* record) {
    const UiHandle widget = record->widget;
    uint32_t raw = 0;
    cx.Ui().SendMessage(widget, UiMsgGetId, reinterpret_cast<UiParam>(&raw), 0);
    const int icon = static_cast<int>(raw);
    const bool money = icon == kMoneyIcon;
    PlayerRecord* r = Record(cx);
    if (money && !InTrade(cx)) return;  // money cannot be sold

    const ItemRecord row = money ? ItemRecord{} : IconRow(cx, icon);
    int type = 0, id = 0;
    if (!money && Icons(cx) != nullptr) Icons(cx)->GetIconItem(icon, &type, &id);
    // Sellability is tested before the record is asked to sell, and only in a shop; a trade may
    // offer items a shop would turn down. With no database everything is refused.
    if (InShop(cx)) {
        const GameDatabase* db = Db(cx);
        if (db == nullptr || !db->IsItemSellable(type, id)) {
            Notice(cx, ShopScreen::kStringNotSellable);
            return;
        }
    }
    if (money) {
        // The record is given the new total, not the increase: with 100 already offered and 50 on
        // the pointer it is offered 150. The old money row is then replaced, so the list holds a
        // single money row.
        const int total = cx.Shop().offeredMoney + cx.ItemDrag().heldMoney;
        if (r == nullptr || r->OfferItem(kMoneyIcon, total) == 0) return;
        cx.Shop().offeredMoney = total;
        cx.ItemDrag().heldMoney = 0;
        EndDrag(cx.Ui(), widget);
        DeleteDragRecord(cx, record);
        ShopScreen::RemoveListRow(cx, kMoneyIcon);
        char text[48];
        MoneyRowText(cx, total, text, sizeof text);
        ShopScreen::AddListRow(cx, text, kMoneyIcon);
    } else {
        // Exchange icons skip ShopSell but still get a list row. For the others a 0 from the
        // record ends the drop here, before the drag is touched, which is what keeps a refused
        // item on the pointer.
        if (!IsExchangeIcon(cx, icon) && InShop(cx) && (r == nullptr || r->ShopSell(icon) == 0)) return;
        if (InTrade(cx) && (r == nullptr || r->OfferItem(icon, 1) == 0)) return;
        EndDrag(cx.Ui(), widget);
        DeleteDragRecord(cx, record);
        ShopScreen::AddListRow(cx, row ? row.Text(kCellName) : "NULL", icon);
    }
    // Reached only by accepted drops. Clearing heldIcon allows the next pick-up, as both TakeBack
    // and the grid's button press require it to be 0.
    H(cx).heldIcon = 0;
}

// A row taken back out of the list onto the pointer: bought back or withdrawn.
void TakeBack(InGameScreenContext& cx, UiHandle panel, int listRow) {
    // The pointer carries one thing at a time; taking a second row would overwrite heldIcon and
    // lose track of the first.
    if (H(cx).heldIcon != 0) return;
    uint32_t value = 0;
    // A row's data value is the icon id AddListRow stored with it. The value starts at 0, so a row
    // without data ends the operation below.
    cx.Ui().SendMessage(H(cx).exchangeList, UiMsgListGetData, static_cast<UiParam>(listRow),
                        reinterpret_cast<UiParam>(&value));
    const int icon = static_cast<int>(value);
    if (icon == 0) return;
    const bool money = icon == kMoneyIcon;
    PlayerRecord* r = Record(cx);
    const ItemIconTable* icons = Icons(cx);
    const ActorStats* local = cx.World().player != nullptr ? cx.World().player->LocalStats() : nullptr;
    // Paying for a buy-back is a shop matter; a trade withdrawal costs nothing.
    if (InShop(cx) && !money && !IsExchangeIcon(cx, icon) && icons != nullptr && local != nullptr &&
        !icons->CanAffordIcon(icon, *local)) {
        Notice(cx, ShopScreen::kStringNoMoney);
        return;
    }
    const ItemRecord row = money ? ItemRecord{} : IconRow(cx, icon);
    int amount = 0;
    if (money) {
        // Money comes back as a whole: an offer of 150 puts 150 on the pointer and leaves 0
        // offered. Both totals change only after the record agrees.
        amount = cx.Shop().offeredMoney;
        if (r == nullptr || r->WithdrawItem(kMoneyIcon, amount) == 0) return;
        cx.Shop().offeredMoney = 0;
        cx.ItemDrag().heldMoney = amount;
    } else if (row && !IsExchangeIcon(cx, icon)) {
        if (InShop(cx) && (r == nullptr || r->ShopBuyBack(icon) == 0)) return;
        if (InTrade(cx) && (r == nullptr || r->WithdrawItem(icon, 1) == 0)) return;
    }

    const ScreenFrontEndData* front = cx.FrontData();
    const char* prefix = front != nullptr ? front->IconPrefix() : "";
    const int cell = GridCellSize(H(cx).displayMode);
    char name[40];
    int wCells = 1, hCells = 1;
    // The footprint is at least one cell each way, so a missing or zero size still gives a visible
    // picture. A 2 by 3 item with 20-pixel cells would be 40 by 60 pixels.
    if (row) {
        std::snprintf(name, sizeof name, "%s%s", prefix, row.Text(kCellImage));
        wCells = row.Num(kCellWidth) > 0 ? row.Num(kCellWidth) : 1;
        hCells = row.Num(kCellHeight) > 0 ? row.Num(kCellHeight) : 1;
    } else {
        // Money and icons without an item row share this one picture, in a single cell.
        std::snprintf(name, sizeof name, "%sii260002", prefix);
    }
    H(cx).heldIcon = icon;
    // Marks the item as the player's own, so that DropOnCell sends it to PutIn and DragCancel
    // leaves it on the pointer.
    cx.ItemDrag().itemFromPlayerSide = 1;
    // The widget is made under the HUD root, then detached and hidden, and from there on is shown
    // as a drag image. Its id is the icon, which PutIn reads back with UiMsgGetId when the item is
    // dropped.
    const UiHandle widget = cx.Ui().CreateWidget(UiTypeImage, name, 0, 0, wCells * cell, hCells * cell, 0,
                                                 icon, H(cx).hudRoot, nullptr, &GameScreenStyle);
    cx.Ui().SendMessage(widget, UiMsgSetMouseTransparent, 1, 0);
    cx.Ui().RemoveChild(H(cx).hudRoot, widget);
    Show(cx.Ui(), widget, false);
    cx.Ui().SetDragSource(panel);
    cx.Ui().QueueDrop(
        reinterpret_cast<uintptr_t>(NewDragRecord(cx, DragRecord{widget, 0, 0, wCells, hCells})));
    AddDragImage(cx.Ui(), widget);
    PlayItemSound(cx.Ui(), kItemSound);
    // The row goes last, after the returns for refusals, so a failed take-back leaves the list
    // complete.
    ShopScreen::RemoveListRow(cx, icon);
}

void DropOnCell(InGameScreenContext& cx, UiHandle panel, int cellId, UiParam queue) {
    DragRecord* record = FirstDragRecord(cx, queue);
    if (record == nullptr) return;
    // Cells are numbered row by row, six to a row: cell 20 is row 3, column 2.
    const int row = cellId / 6, column = cellId % 6;
    // Takes the drag-over look off the footprint before any outcome is decided, so that a refused
    // drop doesn't leave cells marked.
    ItemGrid::SetFootprintLook(cx.Ui(), panel, row, column, record->width, record->height, UiMsgShowFrame0,
                               cx.ExchangeGrid());
    if (cellId > 47) return;
    // With itemFromPlayerSide at 0 the item was picked up from this grid, so the drop only
    // rearranges goods. In the other cases it falls through to PutIn, which sells or offers it.
    if (cx.ItemDrag().itemFromPlayerSide == 0 && cx.Shop().exchangeActive) {
        if (InTrade(cx)) return;
        // Probe gives 0 for a free footprint, a negative value when the drop can't be made, and
        // otherwise the icon lying there, which is swapped with the dragged one.
        const int32_t under = cx.ExchangeGrid().Probe(row, column, record->width, record->height);
        if (under < 0) return;
        if (under == 0) {
            const UiHandle widget = record->widget;
            uint32_t icon = 0;
            cx.Ui().SendMessage(widget, UiMsgGetId, reinterpret_cast<UiParam>(&icon), 0);
            PlaceDraggedIcon(cx, panel, widget, row, column, record->width, record->height,
                             cx.ExchangeGrid());
            DeleteDragRecord(cx, record);
            ItemGrid::SetFootprintLook(cx.Ui(), panel, row, column, 1, 1, UiMsgShowFrame0, cx.ExchangeGrid());
            cx.Ui().SendMessage(widget, UiMsgBringToFront, 0, 0);
            ShowItemDescription(cx, static_cast<int>(icon), panel);
            cx.Shop().describedIcon = static_cast<int>(icon);
            // Nothing of the grid's is on the pointer any more, so the side marker returns to the
            // player's and heldIcon to 0.
            cx.ItemDrag().itemFromPlayerSide = 1;
            H(cx).heldIcon = 0;
        } else {
            SwapGridIcon(cx, panel, record->widget, under, row, column, record->width, record->height,
                         cx.ExchangeGrid());
            const DropQueue& queued = cx.Ui().dropQueue;
            // The swap queued the good taken up; the record of the one put down goes.
            if (queued.empty() || queued.front() == reinterpret_cast<uintptr_t>(record)) return;
            DeleteDragRecord(cx, record);
            // The icon that lay underneath is now on the pointer and came from this grid, so it is
            // marked as such and the next drop may rearrange it too.
            cx.ItemDrag().itemFromPlayerSide = 0;
            H(cx).heldIcon = under;
        }
        PlayItemSound(cx.Ui(), kItemSound);
        return;
    }
    PutIn(cx, record);
}

// Returns a good picked up from this grid to the cells it came from. The record holds that origin,
// so it is deleted only after the placing has used it.
void DragCancel(InGameScreenContext& cx, UiHandle panel, UiParam queue) {
    DragRecord* record = FirstDragRecord(cx, queue);
    if (record == nullptr) return;
    // An item of the player's own (taken back out of the list) has no place
    // on this grid: it stays on the pointer until it is put down somewhere.
    if (cx.ItemDrag().itemFromPlayerSide != 0) return;
    // If the origin is no longer free, the item stays on the pointer with its record intact.
    if (cx.ExchangeGrid().Probe(record->originRow, record->originColumn, record->width, record->height) != 0)
        return;
    PlaceDraggedIcon(cx, panel, record->widget, record->originRow, record->originColumn, record->width,
                     record->height, cx.ExchangeGrid());
    PlayItemSound(cx.Ui(), kItemSound);
    H(cx).heldIcon = 0;
    cx.ItemDrag().itemFromPlayerSide = 1;
    DeleteDragRecord(cx, record);
    // The cancel doesn't say which cells were last marked as the footprint, so all 48 are reset.
    for (int cell = 0; cell < 48; ++cell)
        cx.Ui().SendMessage(cx.Ui().FindChild(panel, cell), UiMsgShowFrame0, 0, 0);
}

// A trade is only cancelled in the record here, and the window stays as it is. A shop visit is
// closed at once and then undone in the record.
void Cancel(InGameScreenContext& cx) {
    if (InTrade(cx)) {
        if (PlayerRecord* r = Record(cx)) r->CancelTrade();
        return;
    }
    ShopScreen::Close(cx);
    if (PlayerRecord* r = Record(cx)) r->UndoShop();
}

// Follows the same split as Cancel: agreeing to a trade leaves the window open, while confirming
// in a shop closes it and then finishes the purchase in the record.
void Confirm(InGameScreenContext& cx) {
    if (InTrade(cx)) {
        if (PlayerRecord* r = Record(cx)) r->AgreeTrade();
        return;
    }
    ShopScreen::Close(cx);
    if (PlayerRecord* r = Record(cx)) r->FinishShop();
}

// Takes virtual key codes: 27 is Escape, and 98, 100, 101, 102 and 104 are numpad 2, 4, 5, 6 and
// 8, used as down, left, press, right and up. The result becomes Handler's own return value.
int PadKey(InGameScreenContext& cx, int key) {
    GameScreenHandles& h = H(cx);
    FocusGrid& f = cx.Focus();
    // The active focus set is recognised by its first entry: the list's set begins with kList.
    // Both emptiness tests must come before the indexing.
    const bool onList = !f.rows.empty() && !f.rows[0].empty() && f.rows[0][0] == ShopScreen::kList;
    const int current = f.Current();
    const bool onButton = current == ShopScreen::kOk || current == ShopScreen::kCancel;
    switch (key) {
        case 27:
            if (onList) {
                FocusExchangeButtons(cx);
            } else {
                // Escape ends the exchange as cancel does, so no sale is left
                // neither confirmed nor restored.
                Cancel(cx);
            }
            return 1;
        case 98:
            // While the list has the focus, down and left leave it only when an item is on the
            // pointer, so that it can be carried to the buttons or the grid.
            if (onList) {
                if (h.heldIcon != 0) FocusExchangeButtons(cx);
                return 0;
            }
            if (f.HasRow() && f.row < static_cast<int>(f.rows.size()) - 1) {
                PointAtStep(cx.Ui(), h.exchangePanel, f.NextRow());
            }
            return 0;
        case 100:
            if (onList) {
                if (h.heldIcon != 0) FocusExchangeGrid(cx);
                return 0;
            }
            if (onButton) {
                FocusExchangeGrid(cx);
            } else if (f.column == 0) {
                // The grid's left edge leads on to the bag, so the two grids act as one wide field
                // for the keys.
                FocusBagGrid(cx, 0, 5);
            } else {
                PointAtStep(cx.Ui(), h.exchangePanel, f.PrevColumn());
                return 1;
            }
            return 0;
        case 102:
            if (onList || !f.HasRow()) return 0;
            // Column 5 is the grid's right edge. An empty list is passed over in favour of the
            // buttons, since it has no row to point at.
            if (f.column == 5) {
                if (ShopScreen::ListCount(cx) == 0) {
                    FocusExchangeButtons(cx);
                } else {
                    FocusExchangeList(cx);
                }
            } else if (f.column < f.RowLength() - 1) {
                PointAtStep(cx.Ui(), h.exchangePanel, f.NextColumn());
                return 1;
            }
            return 0;
        case 104:
            if (onList) return 0;
            // Up from OK reaches the list only if it has rows; with an empty list the focus tries
            // the previous row of its own set.
            if (current == ShopScreen::kOk && ShopScreen::ListCount(cx) > 0) {
                FocusExchangeList(cx);
            } else if (f.HasRow() && f.row > 0) {
                PointAtStep(cx.Ui(), h.exchangePanel, f.PrevRow());
            }
            return 0;
        case 101:
            if (onList) return 0;
            PressAtPointer(cx.Ui());
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- creation

void ShopScreen::Create(InGameScreenContext& cx, int displayMode) {
    GameScreenHandles& h = H(cx);
    // A mode outside 1 to 3 is ignored and the one already stored stays in force. All scaling
    // below uses the stored value.
    if (displayMode >= 1 && displayMode <= 3) h.displayMode = displayMode;
    const int mode = h.displayMode;
    const UiHandle background = Picture(cx, UiTypeImage, kPicShopBackground, 300, 437, 0, 0);
    h.exchangeBackground = background;
    cx.Ui().SendMessage(background, UiMsgSetOpacity, 50, 0);
    const UiHandle panel = Picture(cx, UiTypeImage, kPicShopPanel, 0, 0, 0, background, Handler);
    h.exchangePanel = panel;

    LabelLook look;
    look.flags = 5;
    look.colours[0] = 0;
    look.colours[1] = 0x7F7F7F;
    look.colours[2] = 0x7F7F00;
    look.colours[3] = 0x7FFFFF;
    look.key = 0;
    const int cell = GridCellSize(mode);
    // Makes 48 cells whose ids run from 0 to 47, row times 6 plus column. Handler tells cells from
    // buttons by this range and splits the id again with / 6 and % 6, so numbering and grid width
    // must change together.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 6; ++c) {
            const UiPoint at = ExchangeCellOrigin(r, c, mode);
            cx.Ui().CreateWidget(UiTypeLabel, nullptr, at.x, at.y, cell, cell, 0, r * 6 + c, panel, nullptr,
                                 &look);
        }
    }
    // Clears the occupancy to match the cells just made, which hold no icons yet.
    cx.ExchangeGrid().Reset();

    // The hover pictures share their buttons' positions, and SetHighlight finds each one at the
    // button's id plus 2.
    cx.Ui().SendMessage(Picture(cx, UiTypeImage, kPicShopHover, 255, 228, kOkHover, panel), UiMsgSetOpacity,
                        65, 0);
    Picture(cx, UiTypePushButton, kPicShopOk, 255, 228, kOk, panel);
    cx.Ui().SendMessage(Picture(cx, UiTypeImage, kPicShopHover, 255, 275, kCancelHover, panel),
                        UiMsgSetOpacity, 65, 0);
    Picture(cx, UiTypePushButton, kPicShopCancel, 255, 275, kCancel, panel);
    const UiHandle listPanel = Picture(cx, UiTypeImage, kPicShopListPanel, 252, 0, kListPanel, panel);

    const NameRowEntry& thumb = ExchangePick(kPicShopThumb, mode);
    ListBoxShape shape;
    shape.headerHeight = 0;
    shape.rowHeight = 23;
    const uint32_t rowLook[6] = {5, 0, 0x7F7F7F, 0x7F7F00, 0x7FFFFF, 0};
    for (int i = 0; i < 6; ++i) shape.rowLook[i] = rowLook[i];
    shape.scrollStyle = 2;
    shape.scrollImage = nullptr;
    shape.scrollX = GsScale(98, cx.Windows().displayMode);
    shape.scrollY = 0;
    shape.scrollWidth = GsScale(32, cx.Windows().displayMode);
    shape.scrollHeight = GsScale(207, cx.Windows().displayMode);
    shape.scroll.flags = 2;
    shape.scroll.thumbWidth = thumb.width;
    shape.scroll.thumbHeight = thumb.height;
    shape.scroll.thumb = thumb.name;
    shape.scroll.style = &GameScreenStyle;
    shape.further = reinterpret_cast<uintptr_t>(&GameScreenStyle);
    shape.style = &GameScreenStyle;
    h.exchangeList = cx.Ui().CreateWidget(
        UiTypeListBox, nullptr, GsScale(4, cx.Windows().displayMode), GsScale(10, cx.Windows().displayMode),
        ExchangePick(kPicShopListPanel, mode).width, GsScale(210, cx.Windows().displayMode), 0, kList,
        listPanel, nullptr, &shape);
    // One column is enough: a row shows a single text, and its icon id travels as the row's data.
    ListColumnShape column;
    column.width = GsScale(60, cx.Windows().displayMode);
    column.flags = 0x20002;
    cx.Ui().SendMessage(h.exchangeList, UiMsgListAddColumn, reinterpret_cast<UiParam>(&column), 0);
    // Starts with no money offered and no icon described, so nothing carries over from an earlier
    // window.
    cx.Shop() = ShopScreenState{};
    Show(cx.Ui(), background, false);
}

// ---------------------------------------------------------------- open and close

void ShopScreen::Open(InGameScreenContext& cx) {
    GameScreenHandles& h = H(cx);
    SetShopOpen(cx, 1);
    h.exchangeOpen = 1;
    h.stateOpen = 1;
    // Clears the flags of the windows that are hidden below, so that flags and visibility agree.
    h.notesOpen = h.settingsOpen = h.quizOpen = h.systemMenuOpen = 0;
    Show(cx.Ui(), h.exchangeBackground, true);
    Show(cx.Ui(), cx.Ui().FindChild(h.exchangePanel, kOkHover), false);
    Show(cx.Ui(), cx.Ui().FindChild(h.exchangePanel, kCancelHover), false);
    for (UiHandle w : {h.settingsRoot, h.quizRoot, h.notesRoot, h.systemMenuRoot}) Show(cx.Ui(), w, false);
    // The exchange is worked by dragging to and from the bag, so the bag is opened with it unless
    // it is open already. The focus is set afterwards, so it lands on the bag in both cases.
    if (!h.bagOpen) InventoryScreen::Open(cx);
    FocusBagGrid(cx, 0, 0);
}

void ShopScreen::Close(InGameScreenContext& cx) {
    GameScreenHandles& h = H(cx);
    if (ItemIconTable* icons = Icons(cx)) icons->RemoveExchangeIcons();
    if (h.stateOpen) {
        h.stateOpen = 0;
        Show(cx.Ui(), h.stateRoot, false);
    }
    SetShopOpen(cx, 0);
    h.exchangeOpen = 0;
    // Row data refers to icons of this exchange, so the rows are dropped with it. Zeroing the
    // offered money matters too: PutIn adds to that total, and a leftover 100 would make a later
    // offer of 50 count as 150.
    ClearList(cx);
    cx.Shop().offeredMoney = 0;
    cx.Shop().describedIcon = 0;
    Show(cx.Ui(), h.exchangeBackground, false);
    // The bag isn't closed here and takes over the focus, which would otherwise stay on hidden
    // controls.
    FocusBagGrid(cx, 0, 0);
}

// The flag lives in the drag state rather than in the window handles, and any nonzero argument is
// stored as 1. IsOpen reads this flag, not exchangeOpen, so Open and Close set both.
void ShopScreen::SetShopOpen(InGameScreenContext& cx, int on) {
    cx.ItemDrag().shopOpen = on ? 1 : 0;
}

bool ShopScreen::IsOpen(InGameScreenContext& cx) {
    return cx.ItemDrag().shopOpen != 0;
}

// ---------------------------------------------------------------- icons and list

int ShopScreen::AddItemIconAuto(InGameScreenContext& cx, const char* image, int widthPx, int heightPx,
                                int icon, int widthCells, int heightCells, int* column, int* row) {
    int r = 0, c = 0;
    // With no free place large enough it returns 0 before making a widget, and leaves the caller's
    // column and row untouched.
    if (!cx.ExchangeGrid().FindFreePlace(widthCells, heightCells, &r, &c)) return 0;
    const UiHandle panel = H(cx).exchangePanel;
    const UiHandle widget = cx.Ui().CreateWidget(UiTypeImage, image, 0, 0, widthPx, heightPx, 0, icon, panel,
                                                 nullptr, &GameScreenStyle);
    // The icon lets the mouse through to the cell label beneath it, so Handler receives a cell id
    // and finds the icon through the grid's occupancy.
    cx.Ui().SendMessage(widget, UiMsgSetMouseTransparent, 1, 0);
    PlaceNewIcon(cx, panel, widget, r, c, widthCells, heightCells, cx.ExchangeGrid());
    // Goods may be added while the window is closed; their widgets then start hidden.
    if (!H(cx).exchangeOpen) Show(cx.Ui(), widget, false);
    if (column != nullptr) *column = c;
    if (row != nullptr) *row = r;
    return 1;
}

// Places the icon at the row and column given, without looking for free space first; the caller
// must pick a place that is free. AddItemIconAuto does the search itself.
void ShopScreen::AddItemIcon(InGameScreenContext& cx, const char* image, int widthPx, int heightPx, int icon,
                             int widthCells, int heightCells, int row, int column) {
    const UiHandle panel = H(cx).exchangePanel;
    const UiHandle widget = cx.Ui().CreateWidget(UiTypeImage, image, 0, 0, widthPx, heightPx, 0, icon, panel,
                                                 nullptr, &GameScreenStyle);
    cx.Ui().SendMessage(widget, UiMsgSetMouseTransparent, 1, 0);
    PlaceDraggedIcon(cx, panel, widget, row, column, widthCells, heightCells, cx.ExchangeGrid());
    if (!H(cx).exchangeOpen) Show(cx.Ui(), widget, false);
}

// The occupancy is cleared even when no widget is found, so the cells can't stay blocked by an
// icon that is gone.
void ShopScreen::RemoveItemIcon(InGameScreenContext& cx, int icon) {
    const UiHandle w = cx.Ui().FindChild(H(cx).exchangePanel, icon);
    if (w) cx.Ui().DestroyWidget(w);
    cx.ExchangeGrid().Clear(icon);
}

// Index -1 appends, so the new row is the last one and the count gives its index: with three rows
// before, the count is now 4 and the value goes to row 3. A null text is stored as an empty one.
void ShopScreen::AddListRow(InGameScreenContext& cx, const char* text, int value) {
    const UiHandle list = H(cx).exchangeList;
    cx.Ui().SendMessage(list, UiMsgListInsertText, static_cast<UiParam>(-1),
                        reinterpret_cast<UiParam>(text ? text : ""));
    const int count = ListCount(cx);
    if (count > 0)
        cx.Ui().SendMessage(list, UiMsgListSetData, static_cast<UiParam>(count - 1),
                            static_cast<UiParam>(value));
}

// Deletes the first row with this value and stops. Equal icons listed twice therefore lose one row
// per call, and going on would use indexes that have shifted.
void ShopScreen::RemoveListRow(InGameScreenContext& cx, int value) {
    const UiHandle list = H(cx).exchangeList;
    const int count = ListCount(cx);
    for (int i = 0; i < count; ++i) {
        uint32_t v = 0;
        cx.Ui().SendMessage(list, UiMsgListGetData, static_cast<UiParam>(i), reinterpret_cast<UiParam>(&v));
        if (static_cast<int>(v) == value) {
            cx.Ui().SendMessage(list, UiMsgListDeleteRow, static_cast<UiParam>(i), 0);
            return;
        }
    }
}

void ShopScreen::ClearList(InGameScreenContext& cx) {
    // Works from the last row to the first, because deleting a row moves those after it down by
    // one.
    for (int i = ListCount(cx) - 1; i >= 0; --i)
        cx.Ui().SendMessage(H(cx).exchangeList, UiMsgListDeleteRow, static_cast<UiParam>(i), 0);
}

int ShopScreen::ListCount(InGameScreenContext& cx) {
    // The count is returned through the pointer and starts at 0, so it reads as an empty list if
    // the message writes nothing.
    int32_t count = 0;
    cx.Ui().SendMessage(H(cx).exchangeList, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    return count;
}

void ShopScreen::SetHighlight(InGameScreenContext& cx, int id, int on) {
    if (id == kOk || id == kCancel) Show(cx.Ui(), cx.Ui().FindChild(H(cx).exchangePanel, id + 2), on != 0);
}

// ---------------------------------------------------------------- handler

int ShopScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (message == UiMsgDragCancel) {
        DragCancel(cx, widget, wparam);
        return 0;
    }
    if (message == UiMsgInputPreview) {
        const auto* rec = reinterpret_cast<const UiInputRecord*>(wparam);
        if (rec == nullptr) return 0;
        if (rec->message == UiMsgRButtonDown) {
            Cancel(cx);
            return 0;
        }
        if (rec->message != UiMsgKeyDown) return 0;
        // Only the low byte of the input's wparam is used as the key code.
        return PadKey(cx, static_cast<int>(rec->wparam & 0xFF));
    }
    if (message != UiMsgNotify) return 0;
    // A notification packs the event in the bits above 16 and the control id in the low 16.
    const uint32_t event = static_cast<uint32_t>(wparam >> 16);
    const int id = static_cast<int>(wparam & 0xFFFF);
    GameScreenHandles& h = H(cx);
    switch (event) {
        case UiMsgLButtonDown:
            if (id == kOk || id == kCancel) {
                ui.PlaySound(ingame::kSoundPush, 1);
                if (id == kOk) {
                    Confirm(cx);
                } else {
                    Cancel(cx);
                }
                return 0;
            }
            // A good can be picked up only with an empty pointer and an active exchange; otherwise
            // the press on the cell does nothing.
            if (id >= 0 && id < 48 && h.heldIcon == 0 && cx.Shop().exchangeActive) {
                const int32_t icon = cx.ExchangeGrid().OccupantAt(id);
                if (icon == 0) return 0;
                cx.ItemDrag().itemFromPlayerSide = 0;
                // The partner's offered items stay where they are.
                if (InTrade(cx)) return 0;
                PickUpGridIcon(cx, widget, id / 6, id % 6, cx.ExchangeGrid());
                PlayItemSound(ui, kItemSound);
                h.heldIcon = icon;
                HideDescription(cx);
            }
            return 0;
        case UiMsgMouseEnter:
            if (id == kOk || id == kCancel) {
                SetHighlight(cx, id, 1);
                return 0;
            }
            {
                // Ids outside the grid count as empty cells, so entering another control also
                // hides the description.
                const int32_t icon = id >= 0 && id < 48 ? cx.ExchangeGrid().OccupantAt(id) : 0;
                if (icon == 0) {
                    cx.Shop().describedIcon = 0;
                    HideDescription(cx);
                } else if (icon != cx.Shop().describedIcon) {
                    cx.Shop().describedIcon = icon;
                    ShowItemDescription(cx, icon, widget);
                }
            }
            return 0;
        case UiMsgMouseLeave:
            if (id == kOk || id == kCancel) SetHighlight(cx, id, 0);
            HideDescription(cx);
            return 0;
        case UiMsgDragEnter:
        case UiMsgDragLeave:
            // The marked area is the whole footprint of the first queued item, not just the cell
            // under the pointer. Entering shows frame 1 and leaving shows frame 0 again.
            if (id >= 0 && id < 48) {
                if (const DragRecord* r = FirstDragRecord(cx, lparam)) {
                    ItemGrid::SetFootprintLook(ui, widget, id / 6, id % 6, r->width, r->height,
                                               event == UiMsgDragEnter ? UiMsgShowFrame1 : UiMsgShowFrame0,
                                               cx.ExchangeGrid());
                }
            }
            return 0;
        case UiMsgDragDrop:
            if (id >= 0 && id < 48) DropOnCell(cx, widget, id, lparam);
            return 0;
        case UiMsgListGetSelection:
            // The list reports the chosen row in lparam, and choosing it is itself the request to
            // take the item back.
            if (id == kList) TakeBack(cx, widget, static_cast<int>(lparam));
            return 0;
        default:
            return 0;
    }
}
