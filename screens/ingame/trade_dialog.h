// The trade dialogs: the request set (the party-member list to ask, the
// accept / decline panel a partner's request shows, and the waiting, not
// possible and declined notices) and the money amount dialog with which the
// player takes money out of the purse onto the pointer. Both are built once
// per level, hidden, and moved between their states by the player record's
// trade session and the bag. The trade itself runs in the exchange window.
// Main thread only.
#pragma once

#include <cstdint>

#include "screens/ingame/game_screen_handles.h"
#include "ui/ui_types.h"

class InGameScreenContext;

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

    static void Create(InGameScreenContext& cx, int displayMode);

    static void ShowPartnerList(InGameScreenContext& cx);
    static void ShowRequest(InGameScreenContext& cx);
    // The name of the party member whose owner id is `id`; nothing when none is.
    static void SetRequestName(InGameScreenContext& cx, int id);
    static void SetRequestNameText(InGameScreenContext& cx, const char* name);
    static void ShowWaiting(InGameScreenContext& cx);
    static void ShowUnavailable(InGameScreenContext& cx);
    static void ShowDeclined(InGameScreenContext& cx, const char* partnerName);
    static void Hide(InGameScreenContext& cx);
    static void ShowAmountDialog(InGameScreenContext& cx, int amount);
    // Asks the party member listed under `key` (its owner id) for a trade.
    static void RequestPartner(InGameScreenContext& cx, int key);

    // The party-member list: one row per other player, keyed by owner id.
    static void AddPartnerRow(InGameScreenContext& cx, const char* name, int key);
    static void RemovePartnerRow(InGameScreenContext& cx, int key);

    static int RequestHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                              UiParam lparam);
    static int AmountHandler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                             UiParam lparam);

    static UiHandle FocusParent(InGameScreenContext& cx, int id);
    static void SetRequestHighlight(InGameScreenContext& cx, int id, int on);
    static void SetAmountHighlight(InGameScreenContext& cx, int id, int on);
};
