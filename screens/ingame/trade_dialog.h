// The trade dialogs: the request set (the party-member list to ask, the
// accept / decline panel a partner's request shows, and the waiting, not
// possible and declined notices) and the money amount dialog with which the
// player takes money out of the purse onto the pointer. Both are built once
// per level, hidden, and moved between their states by the player record's
// trade session and the bag. The trade itself runs in the exchange window.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/ui_types.h"

// What the dialogs keep between calls; the bag, the exchange window and the
// world read it.
struct TradeDialogState {
    int32_t amount = 0;           // the amount being entered
    uint8_t moneyDialogOpen = 0;  // while set, clicks outside the windows keep the held item
    uint8_t editMode = 0;         // the pad's OK key types into the amount
    uint8_t tradeAccepted = 0;
    int32_t bagRow = 0, bagColumn = 0;  // the bag cell the money dialog was opened from
};
extern TradeDialogState g_tradeDialog;

class TradeScreen {
  public:
    // Request set.
    static constexpr int kRequestRoot = 45000, kRequestName = 45002, kRequestPanel = 45003, kDeclined = 45004,
                         kUnavailable = 45005, kWaiting = 45006, kDeclinedName = 45007, kNoticePanel = 45008,
                         kDecline = 45009, kAccept = 45010, kPartnerList = 45013, kListTitle = 45014,
                         kListPanel = 45015;
    // Money amount dialog.
    static constexpr int kAmountRoot = 46000, kAmountPanel = 46001, kAmountEdit = 46003, kSpinner = 46004,
                         kCancel = 46005, kTake = 46006;
    // Game strings.
    static constexpr int kStringTitle = 120, kStringTooMuch = 125;

    static void Create(int displayMode);

    static void ShowPartnerList();
    static void ShowRequest();
    // The name of the party member whose owner id is `id`; nothing when none is.
    static void SetRequestName(int id);
    static void SetRequestNameText(const char* name);
    static void ShowWaiting();
    static void ShowUnavailable();
    static void ShowDeclined(const char* partnerName);
    static void Hide();
    static void ShowAmountDialog(int amount);
    // Asks the party member listed under `key` (its owner id) for a trade.
    static void RequestPartner(int key);

    // The party-member list: one row per other player, keyed by owner id.
    static void AddPartnerRow(const char* name, int key);
    static void RemovePartnerRow(int key);

    static int RequestHandler(UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static int AmountHandler(UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);

    static UiHandle FocusParent(int id);
    static void SetRequestHighlight(int id, int on);
    static void SetAmountHighlight(int id, int on);
};
