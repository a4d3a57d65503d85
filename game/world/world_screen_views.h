// The world as the screens see it: the display, player and play views of
// screens/ingame/screen_world.h over one GameWorld. The world makes one and
// hands it to the front end it creates.
#pragma once

#include "screens/ingame/screen_world.h"

class GameWorld;

class WorldScreenViews final : public ScreenDisplayView, public ScreenPlayerView, public ScreenPlayView {
  public:
    explicit WorldScreenViews(GameWorld& world) : world_(world) {}
    // These views with the world's head-up panels' hooks and its front-end link.
    ScreenWorld Views();

    // ---- ScreenDisplayView
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    int Resolution() const override;
    uint32_t RootHandle() const override;
    const GameDatabase* Database() const override;
    void GammaAndVolumes(int* gamma, int* music, int* sound) const override;
    void SetGammaAndVolumes(int gamma, int music, int sound) override;
    float SoundVolume() const override;
    void ShowNotice(int stringId) override;
    void ShowNoticeText(const char* text) override;
    void SetMenuChatLine(int on) override;

    // ---- ScreenPlayerView
    ActorStats* LocalStats() const override;
    PlayerRecord* Record() const override;
    Actor* PlayerActor() const override;
    const ActorStats* PartyRecord(int index) const override;
    void ChangeAttribute(int id, int op, int value, int scope) override;
    void ChangeLocalAttribute(int id, int op, int value) override;
    void EquipItem(int type, int id, int count, int slot) override;
    void DropSelectedItem() override;
    void DropItemAtPlayer(int type, int id) override;
    void QueueItemUse(int type, int id) override;
    void SaveProgress(int showNotice) override;

    // ---- ScreenPlayView
    bool EnterLevel(int n) override;
    bool HasLevel(int n) override;
    void RequestQuit() override;
    int PlayMode() const override;
    void SetPlayMode(int mode) override;
    int Limit(int n) const override;
    void SetLimit(int n, int value) override;
    void SetRaceVariable(int n, int value) override;
    int ScriptGlobal(int n) override;
    void ReturnToMenu() override;
    void ChooseFirstOption() override;
    void ChooseSecondOption() override;
    void RepeatLastOption() override;

  private:
    GameWorld& world_;
};
