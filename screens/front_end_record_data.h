// The front end's item icons and mission notes as the character records and
// the world reach them through the front end: icons made and taken away,
// equipment slots emptied and the notes refreshed against the player's
// record. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

class ActorStats;
class ItemIconTable;
class MissionNotes;

class FrontEndRecordData {
  public:
    // The local player's stats record (null when there is none) and the
    // script globals, read when the notes refresh.
    using StatsSource = std::function<const ActorStats*()>;
    using GlobalSource = std::function<int32_t(int32_t)>;

    FrontEndRecordData(ItemIconTable* icons, MissionNotes* notes, StatsSource stats, GlobalSource globals)
        : icons_(icons), notes_(notes), stats_(std::move(stats)), globals_(std::move(globals)) {}

    // A new item in the inventory: its icon at the grid's first free place;
    // the icon id, or -1 when there is no icon table or no such item.
    int CreateItemIcon(int type, int id, int* ix, int* iy);
    void RemoveItemIcon(int icon);
    void ClearEquipmentSlot(int set, int slot);
    void RefreshMissionNotes();

    void SetNotes(MissionNotes* notes) { notes_ = notes; }

  private:
    ItemIconTable* icons_;
    MissionNotes* notes_;
    StatsSource stats_;
    GlobalSource globals_;
};
