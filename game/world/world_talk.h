// The world's side of the talk system: the game state, the UI text size, the
// local player the dialogue balloon is placed over, the talk partner, the
// world's script commands as the talk's "sys" sink and the packs its include
// files come from. The world owns one and hands it to each talk session it makes.
#pragma once

#include "talk/talk_world.h"

class GameWorld;

class WorldTalk : public TalkWorld {
  public:
    explicit WorldTalk(GameWorld& world) : world_(world) {}

    bool LocalPlayerPosition(float out[3]) override;
    bool HoldsAnchorObject() override;
    int GameState() override;
    void SetGameState(int state) override;
    bool HasTalkPartner() override;
    void ClearTalkPartner() override;
    void MarkPartnerTalking() override;
    void SetLocalPlayerStanding() override;
    void ShowPointerIfHidden() override;
    void SetTalkTextSize(int size) override;
    TalkSys* ScriptSys() override;
    PackEntrySource* Packs() override;
    const char* TalkFont() override;
    TextBalloonManager& Balloons() override;

  private:
    GameWorld& world_;
};
