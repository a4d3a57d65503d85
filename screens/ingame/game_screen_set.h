// The in-game windows as the front end drives them before they exist: the
// set is created for a display mode when a level starts and destroyed when
// it is left, and the HUD operations the front end forwards do nothing yet.
#pragma once

#include <cstdint>

class GameScreenSet {
  public:
    // HUD, character state, settings, quiz, system menu, inventory, notes,
    // trade dialogs and team window, in that order.
    void CreateAll(int displayMode) { created = displayMode; }
    // Hides the inventory windows, closes the shop and destroys every window.
    void DestroyAll() { created = 0; }
    // The bag, equipment and exchange window images and the two open flags.
    void ReadWindowState(uint32_t images[3], int32_t* equipmentOpen, int32_t* exchangeOpen) const {
        images[0] = images[1] = images[2] = 0;
        *equipmentOpen = *exchangeOpen = 0;
    }
    // Gamma, music and sound into the in-game settings sliders, applied.
    void SetSettingsSliders(int, int, int) {}
    void SetHealthBar(int /*width*/, int /*panel*/) {}
    void SetManaBar(int /*width*/, int /*panel*/) {}
    void SetEnergyBar(int /*width*/, int /*panel*/) {}
    void ShowPartyPanel(int /*panel*/, int /*on*/) {}
    void FillPartyPanel(int, int, int, const char*, int, float, float, float) {}
    void ClearPartyPanel(int /*panel*/) {}
    void UpdatePanel(int, const char*, int, float, float, float) {}
    void SelectEquipmentSet(int) {}
    // Shows status icon `icon` (0..4, or -1 none) of a panel and hides the others.
    void ShowStatusIcon(int /*panel*/, int /*icon*/) {}
    void SetCharacterText(int /*controlId*/, const char* /*text*/) {}

    int created = 0;
};
