// What the player record's shop and trade sessions ask of the rest of the
// client: the local player's record and its attribute changes, notices, the
// exchange window and the trade dialogs of the front end, the stage's remote
// players and the trade messages of the game link. The game world installs
// its own implementation; the defaults do nothing, find nothing and refuse
// every blocking trade query. Main thread only.
#pragma once

#include <string>

class ActorStats;

class ExchangeServices {
  public:
    virtual ~ExchangeServices() = default;

    // ---- game world
    // The local player's statistics record, or null before there is one.
    virtual ActorStats* LocalStats() { return nullptr; }
    // An attribute change of the local player (operator 0 set, 1 add,
    // 2 subtract), told to the server as the world's own changes are.
    virtual void ChangeLocalAttribute(int /*id*/, int /*op*/, int /*value*/) {}
    // Game string `n` as an on-screen notice.
    virtual void ShowNotice(int /*stringIndex*/) {}
    virtual void SetShopOpenFlag(int /*on*/) {}
    virtual void SaveProgress() {}
    // Puts an icon held on the cursor back where it came from.
    virtual void DropSelectedItem() {}
    // The icon held on the cursor, 0 when none.
    virtual int HeldIcon() { return 0; }
    // The local player's position; false when there is no local player.
    virtual bool LocalPosition(float* /*xyz*/) { return false; }
    // One of the stage's remote players: its position and name; false when
    // `id` names none of them.
    virtual bool RemotePlayer(int /*id*/, float* /*xyz*/, std::string* /*name*/) { return false; }

    // ---- front end: items, icons and the exchange window
    // The item of an icon; false when the icon shows none.
    virtual bool IconItem(int /*icon*/, int* /*type*/, int* /*id*/) { return false; }
    // Makes an icon for an item in the exchange window; -1 when it cannot.
    virtual int CreateItemIcon(int /*type*/, int /*id*/) { return -1; }
    virtual bool HasRoomForItem(int /*type*/, int /*id*/) { return true; }
    // Rebuilds the inventory icons from the local player's record.
    virtual void CreateInventoryIcons() {}
    virtual void OpenExchangeWindow() {}
    virtual void CloseExchangeWindow() {}
    virtual void AddWindowIcon(int /*icon*/, const char* /*image*/) {}
    virtual void RemoveWindowIcon(int /*icon*/) {}
    // The partner's item (type, id) shown in the trade window loses its icon;
    // false when none is shown.
    virtual bool RemovePartnerItem(int /*type*/, int /*id*/) { return false; }
    // Unmarks every item record shown in the trade window.
    virtual void ClearTradeWindowMarks() {}

    // ---- trade dialogs
    virtual void ShowTradeWaiting() {}
    virtual void ShowTradeUnavailable() {}
    virtual void ShowTradeRequest(const std::string& /*partnerName*/) {}
    virtual void ShowTradeDeclined(const std::string& /*partnerName*/) {}
    virtual void HideTradeDialog() {}

    // ---- game link
    virtual void SendTradeRequest(int /*partner*/) {}
    virtual void SendTradeAccept(int /*partner*/) {}
    virtual void SendTradeDecline(int /*partner*/) {}
    virtual void SendTradeClose(int /*partner*/) {}
    virtual void SendTradeCancel(int /*partner*/) {}
    virtual void SendTradeReady(int /*partner*/) {}
    // Blocking: 1 when the server took the offer or withdrawal, else 0.
    virtual int SendTradeAddItem(int /*partner*/, int /*type*/, int /*id*/, int /*count*/) { return 0; }
    virtual int SendTradeRemoveItem(int /*partner*/, int /*type*/, int /*id*/, int /*count*/) { return 0; }
    // An item change of the local player (operator 1 add, 2 remove).
    virtual void SendSetItem(int /*type*/, int /*id*/, int /*op*/, int /*count*/) {}
};
