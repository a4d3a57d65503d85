// The game world as the stage sees it: the game state, the slow-motion flag,
// the two settings the stage reads, the fog switch, the movement scale, the
// folder of the level files, the local player's attribute changes, the main
// view's fog, the region's music and the level's talk. The world installs one on every stage
// it creates. Main thread only.
#pragma once

#include "game/stage/stage_services.h"

class GameWorld;

class WorldStageServices : public StageServices {
  public:
    explicit WorldStageServices(GameWorld& world) : world_(world) {}

    int GameState() override;
    int SlowMotion() override;
    int CharacterQuality() override;
    int FarPlane() override;
    int FogOn() override;
    float MovementScale() override;
    float TurnRate() override;
    const char* LevelFolder() override;
    // Changes the local player's record and reports the change to the game
    // link, as every other change of the local record does.
    void ChangeAttribute(int id, int mode, int value) override;
    void OnAttributeChanged(int id, int change) override;
    // The main view's fog: on or off, range, density and colour (0..1).
    void SetFog(int on, float start, float end, float density, const float* rgb) override;
    // Music entry `number` of the Sound table, looping.
    void PlayMusic(int number) override;
    // Through the script actions' timed-item request to the game server.
    void RequestTimedItem(const char* text) override;
    // Through the world's sound player, mode 2 (looping); the channel is the
    // player's slot.
    int StartSound(int soundId) override;
    void SetSoundVolume(int channel, float volume) override;
    void StopSound(int channel) override;
    // The world's, so remote players' records reach its front end and stage.
    ActorStatsEvents* StatsEvents() override;
    // The program-wide holders.
    MarkerEffects* Markers() override;
    void ResetProgramManagers() override;
    ProjectileList* Projectiles() override;
    CharacterEffectList* CharacterEffects() override;
    FloatingNumbers* Numbers() override;
    EffectManager* MadeEffects() override;
    ActorTemplateCache* ActorTemplates() override;

    // The world's loading bar, drawn as it advances.
    void ShowLoadingBar() override;
    void LoadingBarStep(int percent) override;
    void CloseLoadingBar() override;

    // The level's talk through the world's talk session.
    void StartTalk(const char* talkFile) override;
    int RunTriggerTalk(const char* name) override;
    int AdvanceTalkBalloon(int steps) override;
    void EndTriggerTalk(bool clearTrigger) override;
    int TalkBusy() override;

    // The local player's attack chain: the world's combo timer and records.
    void StepAttackChain(Actor& player, bool actionHeld) override;
    int QueryStageObject(int slot) override;
    void BeginTalkWith(Actor& partner) override;
    void ClearTalkPartner() override;
    void InitBalloons(uint32_t sceneGraph, uint32_t camera) override;
    void ShutdownBalloons() override;
    void PlaySound(int soundId) override;
    // The held icon and the pick-up request go to the world's item handling.
    int HeldIcon() override;
    void RequestPickUp(DroppedItem* item) override;
    int ShadowSetting() override;
    uint32_t MainLayer() override;
    int DisplayWidth() override;
    int DisplayHeight() override;
    HudHooks* Hud() override;
    // The world's running game mode.
    int GameModeNumber() override;
    bool MatchOver() override;
    int TeamGame() override;
    void RefreshTeams() override;
    void HideNpc(const char* name) override;

  private:
    void ReleaseBalloonTail();

    GameWorld& world_;
};
