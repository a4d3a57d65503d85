// The world's answers to what the head-up panels (connection indicator,
// notice boxes, news ticker, screen label) ask through their hooks, and to
// what its client-side character records tell it.
#pragma once

#include <cstdint>

#include "characters/actor_stats_events.h"
#include "game/world/media_player.h"
#include "game/world/world_input.h"
#include "game/world/world_panels.h"
#include "ui/hud/hud_hooks.h"

class FrontEnd;
class GameWorld;
class ImeTextInput;

// The head-up panels' hooks of one world, made with it and living as long as
// it; the world hands them to whoever makes a panel over it. While the world
// is not open (`GameWorld::IsOpen`: before Open, from the start of Close)
// every call answers as if there were no world, so a panel that outlives the
// open world reaches none of it. What Open has not made yet (the database,
// the console, the front end) they answer as missing.
class WorldHudHooks : public HudHooks {
  public:
    explicit WorldHudHooks(GameWorld& world) : world_(world) {}

    uint32_t Root() override;
    const char* GameString(int id) override;
    void PollInput() override;
    const uint8_t* KeyboardState() override;
    uint32_t InputDevices() override;
    void MoveCursor(int dx, int dy) override;
    uint32_t SceneCamera() override;
    uint32_t UiLayer() override;
    UiManager* Ui() override;

  private:
    ImeTextInput* Input() const;
    // The pointer stays on the screen however far the mouse moves.
    static int32_t Clamp(int64_t v, int size);

    GameWorld& world_;
    // The keys a wait box polls while the world's step is held up: apart
    // from the world's own, whose step compares against what it polled.
    WorldInput waitInput_;
};

// The world's side of its client-side records: the front end's icons and
// panels, the notice and drop of items without room, the game link's
// equipment-set message and the remote players' weapons on its stage.
class WorldStatsEvents : public ActorStatsEvents {
  public:
    explicit WorldStatsEvents(GameWorld& world) : world_(world) {}

    int CreateItemIcon(int type, int id, int* ix, int* iy) override;
    void RemoveItemIcon(int icon) override;
    void ClearEquipmentSlot(int set, int slot) override;
    void RefreshPlayerStatus() override;
    void UpdatePartyMember(int panel, const char* name, int level, float health, float mana,
                           float energy) override;
    void SelectEquipmentSet(int set) override;
    void RefreshMissionNotes() override;
    void ShowNotice(const char* text) override;
    void DropItemAtPlayer(int type, int id) override;
    void SendChangeEquipSet(int set) override;

  private:
    GameWorld& world_;
};

// The world's panels over the front end it creates, while that front end is
// shown (from its Init to its Release). Without one (a headless world, the
// menu not yet up, the world closed) nothing is shown, and an item's icon is
// 0: the record takes the item, no icon stands for it.
class WorldFrontEndPanels : public WorldPanels {
  public:
    explicit WorldFrontEndPanels(GameWorld& world) : world_(world) {}

    int CreateItemIcon(int type, int id, int* ix, int* iy) override;
    void RemoveItemIcon(int icon) override;
    void ClearEquipmentSlot(int set, int slot) override;
    void RefreshPlayerStatus() override;
    void UpdatePartyMember(int panel, const char* name, int level, float health, float mana,
                           float energy) override;
    void SelectEquipmentSet(int set) override;
    void RefreshMissionNotes() override;
    void ShowPartyMember(int panel, const char* portrait, int width, int height, const char* name, int level,
                         float health, float mana, float energy) override;
    void HidePartyMember(int panel) override;
    void AddPlayerEntry(const char* text, int value) override;
    void RemovePlayerEntry(int value) override;
    void ShowPanelMark(int panel, int mark) override;
    void ShowStatusIcon(int panel, int status) override;

  private:
    // The shown front end, or null.
    FrontEnd* Shown() const;

    GameWorld& world_;
};

// What the world's media player reads of it: the music and movie folders,
// the display size, the music volume and the Sound table; a started movie
// puts the world into its movie state.
class WorldMediaHost : public MediaHost {
  public:
    explicit WorldMediaHost(GameWorld& world) : world_(world) {}

    const char* MusicFolder() const override;
    const char* MovieFolder() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    float MusicVolume() const override;
    const char* SoundName(int n) const override;
    void EnterMovieState() override;

  private:
    GameWorld& world_;
};
