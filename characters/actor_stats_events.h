// What a client-side statistics record tells the rest of the client when it
// changes: the item icons and equipment slots of the front end, the head-up
// display's panels and equipment-set buttons, the mission notes, the notice
// and drop of items that find no room and the game link's equipment-set
// message. The world implements this and hands it to each record it makes
// client-side (ActorStats::SetClientSide); the game server's records have
// none. A remote player's record shows its weapons through its owner
// (StatsOwner). Main thread only.
#pragma once

class ActorStats;

class ActorStatsEvents {
  public:
    virtual ~ActorStatsEvents() = default;

    // Icon id, or -1 when the icon cannot be made; fills the grid cell.
    virtual int CreateItemIcon(int type, int id, int* ix, int* iy) = 0;
    virtual void RemoveItemIcon(int icon) = 0;
    virtual void ClearEquipmentSlot(int set, int slot) = 0;
    // The local player's status window.
    virtual void RefreshPlayerStatus() = 0;
    // Party panel 0 (the local player) or 1..3 with vital fractions.
    virtual void UpdatePartyMember(int panel, const char* name, int level, float health, float mana,
                                   float energy) = 0;
    // The head-up display's equipment-set buttons.
    virtual void SelectEquipmentSet(int set) = 0;
    virtual void RefreshMissionNotes() = 0;

    // An item found no room in the bag: the notice, then one drop of it at
    // the local player's feet through the game link.
    virtual void ShowNotice(const char* text) = 0;
    virtual void DropItemAtPlayer(int type, int id) = 0;

    // The local player switched equipment set.
    virtual void SendChangeEquipSet(int set) = 0;
};
