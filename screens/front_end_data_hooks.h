// The character records' calls into the front end that the item icons and
// the mission notes answer: the front end installs this (or hooks of its own
// that derive from it) with SetFrontEndHooks while its icon table and notes
// book exist. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "screens/front_end_hooks.h"

class ActorStats;
class ItemIconTable;
class MissionNotes;

class FrontEndDataHooks : public FrontEndHooks {
  public:
    // The local player's stats record (null when there is none) and the
    // script globals, read when the notes refresh.
    using StatsSource = std::function<const ActorStats*()>;
    using GlobalSource = std::function<int32_t(int32_t)>;

    FrontEndDataHooks(ItemIconTable* icons, MissionNotes* notes, StatsSource stats, GlobalSource globals)
        : icons_(icons), notes_(notes), stats_(std::move(stats)), globals_(std::move(globals)) {}

    // A new item in the inventory: its icon at the grid's first free place.
    int CreateItemIcon(int type, int id, int* ix, int* iy) override;
    void RemoveItemIcon(int icon) override;
    void ClearEquipmentSlot(int set, int slot) override;
    void RefreshMissionNotes() override;

    void SetNotes(MissionNotes* notes) { notes_ = notes; }

  private:
    ItemIconTable* icons_;
    MissionNotes* notes_;
    StatsSource stats_;
    GlobalSource globals_;
};
