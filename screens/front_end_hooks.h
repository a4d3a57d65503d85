// What the character records ask of the front end and the head-up display
// before the screens exist: item icons, equipment slots, the character state
// screen, the party panels, the shown equipment set and the mission notes.
// The front end installs its own implementation; until then every call does
// nothing and icon creation succeeds without an icon.
#pragma once

#include <atomic>

class FrontEndHooks {
  public:
    virtual ~FrontEndHooks() = default;
    // Icon id, or -1 when the icon cannot be made; fills the grid cell.
    virtual int CreateItemIcon(int /*type*/, int /*id*/, int* /*ix*/, int* /*iy*/) { return 0; }
    virtual void RemoveItemIcon(int /*icon*/) {}
    virtual void ClearEquipmentSlot(int /*set*/, int /*slot*/) {}
    virtual void RefreshPlayerStatus() {}
    virtual void UpdatePartyMember(int /*panel*/, const char* /*name*/, int /*level*/, float /*health*/,
                                   float /*mana*/, float /*energy*/) {}
    // Party panel 1..3 shown with a player's portrait picture (and its size),
    // name, level and vital fractions; hidden and emptied again.
    virtual void ShowPartyMember(int /*panel*/, const char* /*portrait*/, int /*width*/, int /*height*/,
                                 const char* /*name*/, int /*level*/, float /*health*/, float /*mana*/,
                                 float /*energy*/) {}
    virtual void HidePartyMember(int /*panel*/) {}
    // The HUD's list of the players in the game: an entry with its text and
    // value (a remote player's party panel), and the first entry of a value
    // taken out again.
    virtual void AddPlayerEntry(const char* /*text*/, int /*value*/) {}
    virtual void RemovePlayerEntry(int /*value*/) {}
    // Seat mark `mark` (0 plain, 1 blue, 2 red, 3 green, 4 yellow) of HUD panel 0..3.
    virtual void ShowPanelMark(int /*panel*/, int /*mark*/) {}
    // The head-up display's equipment-set buttons.
    virtual void SelectEquipmentSet(int /*set*/) {}
    virtual void RefreshMissionNotes() {}
};

namespace front_end_detail {
inline FrontEndHooks g_defaultFrontEndHooks;
inline std::atomic<FrontEndHooks*> g_frontEndHooks{nullptr};
}  // namespace front_end_detail

inline void SetFrontEndHooks(FrontEndHooks* hooks) {
    front_end_detail::g_frontEndHooks.store(hooks);
}
inline FrontEndHooks& GetFrontEndHooks() {
    FrontEndHooks* h = front_end_detail::g_frontEndHooks.load();
    return h ? *h : front_end_detail::g_defaultFrontEndHooks;
}
