// The game world's side of the player record's exchanges: the local player's
// record and attribute changes, notices, saving and the item reports to the
// server. The exchange window, the trade dialogs, the remote players and the
// trade messages keep the do-nothing defaults until the screens, the stage's
// remote players and the protocol client provide them.
#pragma once

#include "characters/exchange_services.h"

class GameWorld;

class WorldExchangeServices : public ExchangeServices {
  public:
    explicit WorldExchangeServices(GameWorld& world) : world_(world) {}
    ActorStats* LocalStats() override;
    void ChangeLocalAttribute(int id, int op, int value) override;
    void ShowNotice(int stringIndex) override;
    void SaveProgress() override;
    void SendSetItem(int type, int id, int op, int count) override;

  private:
    GameWorld& world_;
};
