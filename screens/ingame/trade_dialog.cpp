/*
 * Runs two hidden full-screen widget sets: the trade request with its partner list and notices,
 * and the dialog that takes an amount of money out of the bag. Picking a partner or answering a
 * request goes through the player record, while ShowState decides which parts of the request set
 * are visible. The amount dialog keeps its flags and value in cx.Trade(), and taking money ends
 * with the sum in cx.ItemDrag() for the drag to carry. Create has to run first, since the other
 * methods find their widgets through the handles it stores.
 */
#include "screens/ingame/trade_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "screens/ingame/exchange_pictures.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/hud.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/inventory_pictures.h"
#include "screens/ingame/inventory_screen.h"
#include "screens/ingame/item_grid.h"
#include "screens/ingame/screen_world.h"
#include "ui/drag_layer.h"
#include "ui/list_box.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

GameScreenHandles& H(InGameScreenContext& cx) {
    return cx.Windows();
}

void Show(UiManager& ui, UiHandle w, bool on) {
    GsShow(ui, w, on);
}

void Opacity(UiManager& ui, UiHandle w, int percent) {
    ui.SendMessage(w, UiMsgSetOpacity, static_cast<UiParam>(percent), 0);
}

UiHandle Picture(InGameScreenContext& cx, int type, int picture, int x, int y, int id, UiHandle parent,
                 ScreenHandler handler = nullptr) {
    return GsPicture(cx.Ui(), type, ExchangePick(picture, H(cx).displayMode), x, y, id, parent,
                     H(cx).displayMode, handler);
}

// A missing display, database or string gives an empty text, so callers can pass the result on
// without a null check.
const char* GameText(InGameScreenContext& cx, int n) {
    const GameDatabase* db = cx.World().display != nullptr ? cx.World().display->Database() : nullptr;
    const char* text = db != nullptr ? db->GetString(n) : nullptr;
    return text != nullptr ? text : "";
}

void MakeTextItem(InGameScreenContext& cx, UiHandle parent, int id, int x, int y) {
    cx.Ui().AddTextItem(parent, id, 128, 20, 0, 0, 0);
    cx.Ui().MoveItem(parent, id, GsScale(x, cx.Windows().displayMode), GsScale(y, cx.Windows().displayMode));
    // The title string fills the item at first; SetRequestNameText and ShowDeclined clear it
    // before they write a name.
    cx.Ui().SetItemText(parent, id, GameText(cx, TradeScreen::kStringTitle), 0, cx.Ui().GetFontHeight());
}

// A control of the request set: a part of the root or a control in one of its panels.
UiHandle Find(InGameScreenContext& cx, int id) {
    const UiHandle root = H(cx).tradeRequest;
    // Panels are found directly under the root. The controls inside them need the second search:
    // kDeclined, for example, is a child of the notice panel. The result is 0 when neither search
    // finds the id.
    if (const UiHandle w = cx.Ui().FindChild(root, id)) return w;
    for (int panel : {TradeScreen::kRequestPanel, TradeScreen::kListPanel, TradeScreen::kNoticePanel}) {
        if (const UiHandle w = cx.Ui().FindChild(cx.Ui().FindChild(root, panel), id)) return w;
    }
    return 0;
}

// Shows the request root with exactly the parts of one state.
void ShowState(InGameScreenContext& cx, std::initializer_list<int> shown) {
    // Showing the root shows every part; the state then hides the others.
    Show(cx.Ui(), H(cx).tradeRequest, true);
    // A part inside a panel shows only if its panel is listed too, hence {kNoticePanel, kWaiting}.
    // The notice panel comes before its three pictures in this order, so their own states are set
    // after the panel's.
    for (int id : {TradeScreen::kListPanel, TradeScreen::kRequestPanel, TradeScreen::kNoticePanel,
                   TradeScreen::kDeclined, TradeScreen::kUnavailable, TradeScreen::kWaiting}) {
        bool on = false;
        for (int s : shown) on = on || s == id;
        Show(cx.Ui(), Find(cx, id), on);
    }
}

// Null while there is no player view, so callers test the result before using it.
PlayerRecord* Record(InGameScreenContext& cx) {
    return cx.World().player != nullptr ? cx.World().player->Record() : nullptr;
}

int LocalMoney(InGameScreenContext& cx) {
    const ActorStats* local = cx.World().player != nullptr ? cx.World().player->LocalStats() : nullptr;
    return local != nullptr ? local->GetMoney() : 0;
}

// The party member record whose owner id is `id`; null when none is.
const ActorStats* PartyMember(InGameScreenContext& cx, int id) {
    // Negative owner ids mark no player, as in ShowPartnerList, so asking for one must not match
    // such a record.
    if (cx.World().player == nullptr || id < 0) return nullptr;
    for (int i = 0; i < ScreenPlayerView::kPartyMembers; ++i) {
        const ActorStats* r = cx.World().player->PartyRecord(i);
        if (r != nullptr && r->Word(stats_id::kOwnerId) == id) return r;
    }
    return nullptr;
}

void WriteAmount(InGameScreenContext& cx, int amount) {
    char text[16];
    // The number is padded to seven places, so 42 becomes five blanks and "42". ReadAmount copes
    // with that because strtol skips leading blanks.
    std::snprintf(text, sizeof text, "%7d", amount);
    cx.Ui().SendMessage(cx.Ui().FindChild(H(cx).amountPanel, TradeScreen::kAmountEdit), UiMsgSetText,
                        reinterpret_cast<UiParam>(text), 0);
}

// The typed amount; text that is no number counts as 0.
int ReadAmount(InGameScreenContext& cx) {
    char text[16] = {};
    cx.Ui().SendMessage(cx.Ui().FindChild(H(cx).amountPanel, TradeScreen::kAmountEdit), UiMsgGetText,
                        sizeof text, reinterpret_cast<UiParam>(text));
    // Ends the text whatever the edit box wrote into the buffer, so strtol cannot run past it.
    text[sizeof text - 1] = '\0';
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // end == text means no digits were found, as with an empty box. "12ab" still reads as 12. The
    // upper limit is the largest nine-digit number, which matches the edit box's maximum length
    // and fits an int.
    if (end == text || v < 0 || v > 999999999) return 0;
    return static_cast<int>(v);
}

// Used for cancelling; TakeMoney goes through the same steps itself because it has to pick up the
// money between them. The focus returns to the bag cell kept in bagRow and bagColumn.
void CloseAmountDialog(InGameScreenContext& cx) {
    TradeDialogState& t = cx.Trade();
    cx.Ui().DetachCaret(cx.Ui().FindChild(H(cx).amountPanel, TradeScreen::kAmountEdit));
    Show(cx.Ui(), H(cx).amountDialog, false);
    t.moneyDialogOpen = 0;
    FocusBagGrid(cx, t.bagRow, t.bagColumn);
}

void TakeMoney(InGameScreenContext& cx) {
    TradeDialogState& t = cx.Trade();
    cx.Ui().DetachCaret(cx.Ui().FindChild(H(cx).amountPanel, TradeScreen::kAmountEdit));
    const int amount = ReadAmount(cx);
    const int money = LocalMoney(cx);
    // Too large an amount shows a notice and changes nothing else in the money: the dialog stays
    // open and another amount can be entered.
    if (amount > money) {
        if (cx.World().display != nullptr) cx.World().display->ShowNotice(TradeScreen::kStringTooMuch);
        return;
    }
    if (ScreenPlayerView* player = cx.World().player) {
        // With 500 in hand, typing 200 sends operation 2 with the value 200, while typing 500
        // takes the other branch and sends operation 0 with the value 0.
        if (amount < money) {
            player->ChangeAttribute(stats_id::kMoney, 2, amount, 0);
        } else {
            player->ChangeAttribute(stats_id::kMoney, 0, 0, 0);
        }
    }
    PickUpMoney(cx, H(cx).bagGrid);
    Show(cx.Ui(), H(cx).amountDialog, false);
    t.moneyDialogOpen = 0;
    FocusBagGrid(cx, t.bagRow, t.bagColumn);
    // The drag carries the amount from here on. It is written after PickUpMoney has started the
    // drag, and t.amount is reset because the dialog is done with it.
    cx.ItemDrag().heldMoney = amount;
    t.amount = 0;
}

}  // namespace

// ---------------------------------------------------------------- creation

void TradeScreen::Create(InGameScreenContext& cx, int displayMode) {
    GameScreenHandles& h = H(cx);
    // The stored mode is replaced only by a valid one. Everything built below reads it for picture
    // choice and scaling, so it has to be settled first.
    if (displayMode >= 1 && displayMode <= 3) h.displayMode = displayMode;

    // Request set.
    const UiHandle root =
        cx.Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 1024, 768, 0, 0, 0, RequestHandler, nullptr);
    h.tradeRequest = root;
    const UiHandle panel = Picture(cx, UiTypeImage, kPicTradeRequestBackground, 32, 568, kRequestPanel, root);
    Picture(cx, UiTypeImage, kPicTradeRequest, 0, 0, 45001, panel);
    MakeTextItem(cx, panel, kRequestName, 10, 42);
    // The grey picture is the highlight of the button made next at the same place.
    // SetRequestHighlight finds it as the button's id plus 2, and ShowRequest hides both greys by
    // their numbers.
    Opacity(cx.Ui(), Picture(cx, UiTypeImage, kPicTradeGrey, 150, 140, 45011, panel), 65);
    Picture(cx, UiTypePushButton, kPicTradeDecline, 150, 140, kDecline, panel);
    Opacity(cx.Ui(), Picture(cx, UiTypeImage, kPicTradeGrey, 40, 140, 45012, panel), 65);
    Picture(cx, UiTypePushButton, kPicTradeAccept, 40, 140, kAccept, panel);
    const UiHandle listPanel = Picture(cx, UiTypeImage, kPicTradeListBackground, 56, 445, kListPanel, root);
    MakeTextItem(cx, listPanel, kListTitle, 0, 0);

    ListBoxShape shape;
    shape.headerHeight = 0;
    shape.rowHeight = 20;
    const uint32_t look[6] = {5, 0, 0x7F7F7F, 0x7F7F00, 0x7FFFFF, 0};
    for (int i = 0; i < 6; ++i) shape.rowLook[i] = look[i];
    shape.scrollStyle = 2;
    // The scroll bar's place and size follow the display mode, while the row height above stays at
    // 20 in all modes.
    shape.scrollX = GsScale(94, cx.Windows().displayMode);
    shape.scrollWidth = GsScale(20, cx.Windows().displayMode);
    shape.scrollHeight = GsScale(90, cx.Windows().displayMode);
    shape.scroll.flags = 2;
    // The thumb takes its size from the arrow picture of the current display mode, so it changes
    // with the mode without a scale of its own.
    shape.scroll.thumbWidth = ExchangePick(kPicAmountArrowUp, h.displayMode).width;
    shape.scroll.thumbHeight = ExchangePick(kPicAmountArrowUp, h.displayMode).height;
    shape.scroll.thumb = "open0102";
    shape.scroll.style = &GameScreenStyle;
    shape.further = reinterpret_cast<uintptr_t>(&GameScreenStyle);
    shape.style = &GameScreenStyle;
    const NameRowEntry& bg = ExchangePick(kPicTradeListBackground, h.displayMode);
    // The list starts 20 scaled units down, which leaves room for the title item at the top of the
    // panel.
    cx.Ui().CreateWidget(UiTypeListBox, nullptr, 0, GsScale(20, cx.Windows().displayMode), bg.width,
                         bg.height, 0, kPartnerList, listPanel, nullptr, &shape);
    ListColumnShape column;
    column.width = GsScale(60, cx.Windows().displayMode);
    column.flags = 0x20002;
    cx.Ui().SendMessage(cx.Ui().FindChild(listPanel, kPartnerList), UiMsgListAddColumn,
                        reinterpret_cast<UiParam>(&column), 0);

    const UiHandle notice = Picture(cx, UiTypeImage, kPicTradeNoticeBackground, 360, 300, kNoticePanel, root);
    // The three notices lie on top of each other at 0, 0 in one panel, so no more than one may
    // show at a time. ShowState sees to that by hiding those a state does not name.
    const UiHandle declined = Picture(cx, UiTypeImage, kPicTradeDeclined, 0, 0, kDeclined, notice);
    MakeTextItem(cx, declined, kDeclinedName, 10, 18);
    Picture(cx, UiTypeImage, kPicTradeUnavailable, 0, 0, kUnavailable, notice);
    Picture(cx, UiTypeImage, kPicTradeWaiting, 0, 0, kWaiting, notice);
    Opacity(cx.Ui(), listPanel, 65);
    Opacity(cx.Ui(), notice, 65);
    Opacity(cx.Ui(), panel, 50);
    Show(cx.Ui(), root, false);

    // Money amount dialog.
    const UiHandle amountRoot =
        cx.Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 1024, 768, 0, 0, 0, AmountHandler, nullptr);
    h.amountDialog = amountRoot;
    const UiHandle amountPanel =
        Picture(cx, UiTypeImage, kPicAmountBackground, 128, 512, kAmountPanel, amountRoot);
    h.amountPanel = amountPanel;
    Opacity(cx.Ui(), amountPanel, 50);
    Picture(cx, UiTypeImage, kPicAmount, 0, 0, 46002, amountPanel);
    const UiHandle edit = cx.Ui().CreateWidget(
        UiTypeEditBox, nullptr, GsScale(100, cx.Windows().displayMode), GsScale(26, cx.Windows().displayMode),
        GsScale(84, cx.Windows().displayMode), GsScale(30, cx.Windows().displayMode), 0, kAmountEdit,
        amountPanel, nullptr, &GameScreenStyle);
    const NameRowEntry& up = ExchangePick(kPicAmountArrowUp, h.displayMode);
    const NameRowEntry& down = ExchangePick(kPicAmountArrowDown, h.displayMode);
    // The spinner is a slider as wide as its arrow picture; its steps reach AmountHandler as
    // UiMsgSliderStep.
    SliderShape spinner;
    spinner.flags = 1;
    spinner.arrowWidth = up.width;
    spinner.arrowHeight = up.height;
    spinner.firstArrow = up.name;
    spinner.secondArrow = down.name;
    spinner.style = &GameScreenStyle;
    cx.Ui().CreateWidget(UiTypeSlider, nullptr, GsScale(182, cx.Windows().displayMode),
                         GsScale(17, cx.Windows().displayMode), up.width,
                         GsScale(40, cx.Windows().displayMode), 2, kSpinner, amountPanel, nullptr, &spinner);
    Opacity(cx.Ui(), Picture(cx, UiTypeImage, kPicAmountGrey, 166, 82, 46007, amountPanel), 65);
    Picture(cx, UiTypePushButton, kPicAmountCancel, 166, 82, kCancel, amountPanel);
    Opacity(cx.Ui(), Picture(cx, UiTypeImage, kPicAmountGrey, 36, 82, 46008, amountPanel), 65);
    Picture(cx, UiTypePushButton, kPicAmountTake, 36, 82, kTake, amountPanel);
    cx.Ui().SendMessage(edit, UiMsgSetText, reinterpret_cast<UiParam>("0"), 0);
    // Nine digits are the most that ReadAmount accepts, so a longer entry cannot be typed and then
    // read as 0.
    cx.Ui().SendMessage(edit, UiMsgSetMaxLength, 9, 0);
    Show(cx.Ui(), amountRoot, false);
    // Starts from default values, so no open flag or amount is left from an earlier game screen.
    cx.Trade() = TradeDialogState{};

    // The purse: the money icon on the bag's last cell (the bag is built first).
    const NameRowEntry& money = InventoryPick(kPicMoneyIcon, h.displayMode);
    char purse[40];
    // The prefix depends on the display mode and goes in front of the picture name, so the icon's
    // name and the size taken from InventoryPick belong to the same mode.
    std::snprintf(purse, sizeof purse, "%sii260002", ItemIconPrefix(h.displayMode));
    InventoryScreen::AddIconAt(cx, purse, money.width, money.height, 999, 1, 1, 7, 5);
    for (int p = 1; p <= 3; ++p) Hud::CreatePartyPanel(cx, p, h.displayMode);
}

// ---------------------------------------------------------------- request set

void TradeScreen::ShowPartnerList(InGameScreenContext& cx) {
    // The list holds the players now in the game.
    const UiHandle list = Find(cx, kPartnerList);
    // Stays 0 if the list does not answer, and the loop below then deletes nothing.
    int32_t count = 0;
    cx.Ui().SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    // Rows go from the last to the first, so a deletion does not shift the ones still to come:
    // with three rows the indices are 2, 1, 0.
    for (int i = count - 1; i >= 0; --i)
        cx.Ui().SendMessage(list, UiMsgListDeleteRow, static_cast<UiParam>(i), 0);
    if (cx.World().player != nullptr) {
        for (int i = 0; i < ScreenPlayerView::kPartyMembers; ++i) {
            const ActorStats* r = cx.World().player->PartyRecord(i);
            // A record with a negative owner id stands for no player and gets no row. The owner id
            // becomes the row's value, by which RequestPartner finds the member again.
            if (r != nullptr && r->Word(stats_id::kOwnerId) >= 0) {
                AddPartnerRow(cx, std::string(r->Name()).c_str(), r->Word(stats_id::kOwnerId));
            }
        }
    }
    ShowState(cx, {kListPanel});
}

void TradeScreen::ShowRequest(InGameScreenContext& cx) {
    // This has to come first: it shows the root with all its parts, the grey highlights among
    // them. They are not in ShowState's list and are therefore hidden one by one at the end.
    ShowState(cx, {kRequestPanel});
    FocusTradeRequest(cx);
    cx.Ui().SendMessage(H(cx).tradeRequest, UiMsgSetFocus, 1, 0);
    Show(cx.Ui(), Find(cx, 45011), false);
    Show(cx.Ui(), Find(cx, 45012), false);
}

void TradeScreen::SetRequestName(InGameScreenContext& cx, int id) {
    // An id that belongs to no party member leaves the name as it was.
    if (const ActorStats* member = PartyMember(cx, id))
        SetRequestNameText(cx, std::string(member->Name()).c_str());
}

void TradeScreen::SetRequestNameText(InGameScreenContext& cx, const char* name) {
    const UiHandle panel = Find(cx, kRequestPanel);
    // SetItemText adds to what the item holds, so without this the new name would be drawn over
    // the old one.
    cx.Ui().ClearItem(panel, kRequestName);
    cx.Ui().SetItemText(panel, kRequestName, name != nullptr ? name : "", 0, cx.Ui().GetFontHeight());
}

void TradeScreen::ShowWaiting(InGameScreenContext& cx) {
    ShowState(cx, {kNoticePanel, kWaiting});
}

void TradeScreen::ShowUnavailable(InGameScreenContext& cx) {
    ShowState(cx, {kNoticePanel, kUnavailable});
}

void TradeScreen::ShowDeclined(InGameScreenContext& cx, const char* partnerName) {
    // The name is replaced while the notice is still in its former state, and the notice is
    // switched on last.
    const UiHandle declined = Find(cx, kDeclined);
    cx.Ui().ClearItem(declined, kDeclinedName);
    cx.Ui().SetItemText(declined, kDeclinedName, partnerName != nullptr ? partnerName : "", 0,
                        cx.Ui().GetFontHeight());
    ShowState(cx, {kNoticePanel, kDeclined});
}

void TradeScreen::Hide(InGameScreenContext& cx) {
    Show(cx.Ui(), H(cx).tradeRequest, false);
}

void TradeScreen::RequestPartner(InGameScreenContext& cx, int key) {
    // The list closes even when the key matches no member and nothing is requested.
    Hide(cx);
    const ActorStats* member = PartyMember(cx, key);
    if (member == nullptr) return;
    // The name is copied before the request goes out, so the text set below does not depend on the
    // member record staying unchanged through that call.
    const std::string name(member->Name());
    if (PlayerRecord* r = Record(cx)) r->RequestTrade(key);
    SetRequestNameText(cx, name.c_str());
    const UiHandle list = Find(cx, kPartnerList);
    // Row -1 means none: selection and highlight are both taken off, so the list does not come
    // back with the last pick still marked.
    cx.Ui().SendMessage(list, UiMsgListSelect, static_cast<UiParam>(-1), 0);
    cx.Ui().SendMessage(list, UiMsgListSetHighlight, static_cast<UiParam>(-1), 0);
}

void TradeScreen::AddPartnerRow(InGameScreenContext& cx, const char* name, int key) {
    const UiHandle list = Find(cx, kPartnerList);
    // Position -1 appends, which is why the new row is the last one when its value is set: with a
    // count of 3 after the insertion, the key goes to row 2. The count is asked for again because
    // the insertion itself is not relied on to report the row.
    cx.Ui().SendMessage(list, UiMsgListInsertText, static_cast<UiParam>(-1),
                        reinterpret_cast<UiParam>(name ? name : ""));
    int32_t count = 0;
    cx.Ui().SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    if (count > 0)
        cx.Ui().SendMessage(list, UiMsgListSetData, static_cast<UiParam>(count - 1),
                            static_cast<UiParam>(key));
}

void TradeScreen::RemovePartnerRow(InGameScreenContext& cx, int key) {
    const UiHandle list = Find(cx, kPartnerList);
    int32_t count = 0;
    cx.Ui().SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    for (int i = 0; i < count; ++i) {
        uint32_t value = 0;
        cx.Ui().SendMessage(list, UiMsgListGetData, static_cast<UiParam>(i),
                            reinterpret_cast<UiParam>(&value));
        if (static_cast<int>(value) == key) {
            cx.Ui().SendMessage(list, UiMsgListDeleteRow, static_cast<UiParam>(i), 0);
            // Stops at the first match. After the deletion the later rows have moved up and count
            // is out of date, so the loop must not go on.
            return;
        }
    }
}

void TradeScreen::SetRequestHighlight(InGameScreenContext& cx, int id, int on) {
    // Other ids are ignored, since leave events arrive here for any control of the set.
    if (id == kDecline || id == kAccept) Show(cx.Ui(), Find(cx, id + 2), on != 0);
}

void TradeScreen::SetAmountHighlight(InGameScreenContext& cx, int id, int on) {
    if (id == kCancel || id == kTake) Show(cx.Ui(), cx.Ui().FindChild(H(cx).amountPanel, id + 2), on != 0);
}

// Gives the panel in which a focus id has to be looked up before the pointer can be moved to it.
// Ids that are not one of the four amount controls count as part of the request panel.
UiHandle TradeScreen::FocusParent(InGameScreenContext& cx, int id) {
    if (id == kAmountEdit || id == kSpinner || id == kCancel || id == kTake) return H(cx).amountPanel;
    return Find(cx, kRequestPanel);
}

int TradeScreen::RequestHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                                UiParam lparam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (message == UiMsgNotify) {
        const uint32_t event = static_cast<uint32_t>(wparam >> 16);
        const int id = static_cast<int>(wparam & 0xFFFF);
        if (event == UiMsgMouseEnter && (id == kDecline || id == kAccept)) {
            ui.PlaySound(ingame::kSoundMove, 1);
            SetRequestHighlight(cx, id, 1);
        } else if (event == UiMsgMouseLeave) {
            SetRequestHighlight(cx, id, 0);
        } else if (event == UiMsgLButtonDown && (id == kDecline || id == kAccept)) {
            ui.PlaySound(ingame::kSoundPush, 1);
            // The request disappears before the answer goes to the player record, for both
            // buttons. Declining then puts the focus on the HUD menu, while accepting sets
            // tradeAccepted.
            Hide(cx);
            if (id == kDecline) {
                if (PlayerRecord* r = Record(cx)) r->DeclineTrade();
                FocusHudMenu(cx, 1);
            } else {
                if (PlayerRecord* r = Record(cx)) r->AcceptTrade();
                cx.Trade().tradeAccepted = 1;
            }
        } else if (event == UiMsgListGetSelection && id == kPartnerList) {
            uint32_t key = 0;
            // lparam is the row that was picked; the owner id stored with it by AddPartnerRow is
            // what identifies the partner.
            ui.SendMessage(Find(cx, kPartnerList), UiMsgListGetData, lparam, reinterpret_cast<UiParam>(&key));
            RequestPartner(cx, static_cast<int>(key));
        }
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    const auto* rec = reinterpret_cast<const UiInputRecord*>(wparam);
    if (rec == nullptr) return 0;
    // A right click answers with a decline as well as hiding the set; key 27 below hides it and
    // tells the player record nothing.
    if (rec->message == UiMsgRButtonDown) {
        if (PlayerRecord* r = Record(cx)) r->DeclineTrade();
        Hide(cx);
        return 0;
    }
    if (rec->message != UiMsgKeyDown) return 0;
    switch (static_cast<int>(rec->wparam & 0xFF)) {
        case 27:
            Hide(cx);
            return 1;
        case 100:
        case 102: {
            const int id = (rec->wparam & 0xFF) == 100 ? FocusPrevColumn(cx) : FocusNextColumn(cx);
            // The partner list is not in the request panel, so there is nothing to point at when
            // the focus lands on it.
            if (id != kPartnerList) PointAtStep(ui, Find(cx, kRequestPanel), id);
            return 0;
        }
        case 101:
            // With the focus on the list, 0 is returned and no press is made.
            if (cx.Focus().Current() != kPartnerList) {
                PressAtPointer(ui);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- money amount

void TradeScreen::ShowAmountDialog(InGameScreenContext& cx, int amount) {
    TradeDialogState& t = cx.Trade();
    t.editMode = 0;
    Show(cx.Ui(), H(cx).amountDialog, true);
    t.moneyDialogOpen = 1;
    // Both highlights go off after the root is shown, because showing it brings them up with the
    // other parts.
    SetAmountHighlight(cx, kCancel, 0);
    SetAmountHighlight(cx, kTake, 0);
    // A negative start counts as 0, and the same value goes into the state and the edit box so the
    // two agree.
    t.amount = amount < 0 ? 0 : amount;
    WriteAmount(cx, t.amount);
    FocusAmountDialog(cx);
}

int TradeScreen::AmountHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                               UiParam lparam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    TradeDialogState& t = cx.Trade();
    // Shared by the cancel button, the right click and key 27. Besides closing the dialog it
    // clears the held icon, so nothing is left in hand.
    auto cancel = [&cx] {
        CloseAmountDialog(cx);
        cx.Trade().amount = 0;
        H(cx).heldIcon = 0;
    };
    if (message == UiMsgNotify) {
        const uint32_t event = static_cast<uint32_t>(wparam >> 16);
        const int id = static_cast<int>(wparam & 0xFFFF);
        if (event == UiMsgMouseEnter && (id == kCancel || id == kTake)) {
            ui.PlaySound(ingame::kSoundMove, 1);
            SetAmountHighlight(cx, id, 1);
        } else if (event == UiMsgMouseLeave) {
            SetAmountHighlight(cx, id, 0);
        } else if (event == UiMsgSliderStep && id == kSpinner) {
            // The step starts from the typed text, not from t.amount, so digits entered by hand
            // count. With 50 in hand, 49 goes up to 50 and stays there; going down stops at 0.
            int v = ReadAmount(cx);
            if (lparam == 0) {
                if (v < LocalMoney(cx)) ++v;
            } else if (v > 0) {
                --v;
            }
            WriteAmount(cx, v);
            t.amount = v;
        } else if (event == UiMsgLButtonDown && (id == kCancel || id == kTake)) {
            ui.PlaySound(ingame::kSoundPush, 1);
            if (id == kCancel) {
                cancel();
            } else {
                TakeMoney(cx);
            }
        }
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    const auto* rec = reinterpret_cast<const UiInputRecord*>(wparam);
    if (rec == nullptr) return 0;
    if (rec->message == UiMsgRButtonDown) {
        cancel();
        return 0;
    }
    if (rec->message != UiMsgKeyDown) return 0;
    const int key = static_cast<int>(rec->wparam & 0xFF);
    switch (key) {
        case 27:
            cancel();
            return 1;
        case 98:
        case 104: {
            int id = 0;
            // From the edit box both keys jump straight to row 2, column 0 of the focus set; from
            // elsewhere they step one row on or back.
            if (cx.Focus().Current() == kAmountEdit) {
                cx.Focus().row = 2;
                cx.Focus().column = 0;
                id = cx.Focus().Current();
            } else {
                id = key == 98 ? FocusNextRow(cx) : FocusPrevRow(cx);
            }
            PointAtStep(ui, FocusParent(cx, id), id);
            return 0;
        }
        case 100:
        case 102: {
            const int id = key == 100 ? FocusPrevColumn(cx) : FocusNextColumn(cx);
            PointAtStep(ui, FocusParent(cx, id), id);
            return 0;
        }
        case 101:
            // Key 101 switches editing on and off. The first press on the edit box sets editMode
            // and clicks the box; the next one clears it and takes focus and caret away without a
            // click. On the other controls the key just presses what is under the pointer.
            if (cx.Focus().Current() == kAmountEdit && t.editMode) {
                t.editMode = 0;
                const UiHandle edit = ui.FindChild(H(cx).amountPanel, kAmountEdit);
                ui.SendMessage(edit, UiMsgKillFocus, 0, 0);
                ui.DetachCaret(edit);
                return 1;
            }
            if (cx.Focus().Current() == kAmountEdit) t.editMode = 1;
            PressAtPointer(ui);
            return 1;
        default:
            return 0;
    }
}
