// The world's answers to what the head-up panels (connection indicator,
// notice boxes, news ticker) ask through their hooks, and to what its
// client-side character records tell it.
#pragma once

#include "characters/actor_stats_events.h"
#include "game/world/world_panels.h"

class FrontEnd;
class GameWorld;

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
    void ReapplyRemoteWeapons(int ownerId, ActorStats* stats) override;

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

  private:
    // The shown front end, or null.
    FrontEnd* Shown() const;

    GameWorld& world_;
};

// Puts the world behind those hooks, in place of any other world's.
void InstallWorldHooks(GameWorld* world);
// Puts the hooks' defaults back when they are this world's.
void RemoveWorldHooks(const GameWorld* world);
