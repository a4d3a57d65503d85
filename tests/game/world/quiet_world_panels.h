// World panels for tests that record only some of what the world shows:
// every other call is taken and dropped, and an item's icon is 0 (no icon).
#pragma once

#include "game/world/world_panels.h"

struct QuietWorldPanels : WorldPanels {
    int CreateItemIcon(int, int, int*, int*) override { return 0; }
    void RemoveItemIcon(int) override {}
    void ClearEquipmentSlot(int, int) override {}
    void RefreshPlayerStatus() override {}
    void UpdatePartyMember(int, const char*, int, float, float, float) override {}
    void SelectEquipmentSet(int) override {}
    void RefreshMissionNotes() override {}
    void ShowPartyMember(int, const char*, int, int, const char*, int, float, float, float) override {}
    void HidePartyMember(int) override {}
    void AddPlayerEntry(const char*, int) override {}
    void RemovePlayerEntry(int) override {}
    void ShowPanelMark(int, int) override {}
    void ShowStatusIcon(int, int) override {}
};
