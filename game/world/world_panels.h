// What the world and the character records it serves show on the front end:
// the inventory's item icons, the equipment slots and sets, the player's
// status and party panel, the mission notes, and what the stage shows of the
// other players. `WorldFrontEndPanels` (world_hooks.h) is the world's own,
// over the front end it creates; tests hand the world a recording one.
// Main thread only.
#pragma once

#include "game/stage/stage_party_panels.h"

class WorldPanels : public StagePartyPanels {
  public:
    // A new item's icon at the inventory grid's first free place (filled into
    // the cell): the icon id, or -1 when the icon cannot be made.
    virtual int CreateItemIcon(int type, int id, int* ix, int* iy) = 0;
    virtual void RemoveItemIcon(int icon) = 0;
    virtual void ClearEquipmentSlot(int set, int slot) = 0;
    virtual void RefreshPlayerStatus() = 0;
    virtual void UpdatePartyMember(int panel, const char* name, int level, float health, float mana,
                                   float energy) = 0;
    // The head-up display's equipment-set buttons.
    virtual void SelectEquipmentSet(int set) = 0;
    virtual void RefreshMissionNotes() = 0;
    // One status icon (status 0..4) of a head-up panel, the panel's others
    // hidden; -1 hides them all.
    virtual void ShowStatusIcon(int panel, int status) = 0;
};
