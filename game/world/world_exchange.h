// The game world's side of the player record's exchanges: the local player's
// record and attribute changes, notices, saving, the held icon, the stage's
// remote players, the front end's item icons, the exchange window and trade
// dialogs, and the trade messages and item reports to the server. Main
// thread only.
#pragma once

#include "characters/exchange_services.h"

class GameWorld;
class ItemIconTable;
class WorldLink;

class WorldExchangeServices : public ExchangeServices {
  public:
    // `link` is not owned. Null trades alone: nothing is sent and the
    // blocking offers count as refused, as when the server does not answer.
    WorldExchangeServices(GameWorld& world, WorldLink* link) : world_(world), link_(link) {}

    ActorStats* LocalStats() override;
    void ChangeLocalAttribute(int id, int op, int value) override;
    void ShowNotice(int stringIndex) override;
    void SetShopOpenFlag(int on) override;
    void SaveProgress() override;
    void DropSelectedItem() override;
    int HeldIcon() override;
    bool LocalPosition(float* xyz) override;
    bool RemotePlayer(int id, float* xyz, std::string* name) override;

    bool IconItem(int icon, int* type, int* id) override;
    int CreateItemIcon(int type, int id) override;
    bool HasRoomForItem(int type, int id) override;
    void CreateInventoryIcons() override;
    void OpenExchangeWindow() override;
    void CloseExchangeWindow() override;
    void AddWindowIcon(int icon, const char* image) override;
    void RemoveWindowIcon(int icon) override;
    bool RemovePartnerItem(int type, int id) override;
    void ClearTradeWindowMarks() override;

    void ShowTradeWaiting() override;
    void ShowTradeUnavailable() override;
    void ShowTradeRequest(const std::string& partnerName) override;
    void ShowTradeDeclined(const std::string& partnerName) override;
    void HideTradeDialog() override;

    void SendTradeRequest(int partner) override;
    void SendTradeAccept(int partner) override;
    void SendTradeDecline(int partner) override;
    void SendTradeClose(int partner) override;
    void SendTradeCancel(int partner) override;
    void SendTradeReady(int partner) override;
    int SendTradeAddItem(int partner, int type, int id, int count) override;
    int SendTradeRemoveItem(int partner, int type, int id, int count) override;
    void SendSetItem(int type, int id, int op, int count) override;

  protected:
    // The front end's item icons; null without a front end.
    virtual ItemIconTable* Icons();

    GameWorld& world_;
    WorldLink* link_;
};
