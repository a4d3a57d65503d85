// The character state window: the local player's figures on a base page
// (name, level, experience, the three bars, damage, defence, money) and a
// weapon page (the twelve weapon and skill figures). The front end writes the
// texts whenever the statistics change; the window only holds them. Opened
// and closed with the HUD's state button.
#pragma once

#include "ui/ui_types.h"

class InGameScreenContext;

class CharacterStateScreen {
  public:
    enum Control : int {
        kWeaponPageBaseTab = 30001,  // on the weapon page: back to the base page
        kBasePageWeaponTab = 30002,  // on the base page: to the weapon page
        kBaseTab = 30003,
        kWeaponTab = 30004,
        kFirstBaseText = 30005,
        kLastBaseText = 30015,
        kFirstWeaponText = 30016,
        kLastWeaponText = 30028,
    };
    // The HUD button whose focus the window hands back when it closes.
    static constexpr int kHudButton = 2;

    // Builds the window hidden, on its base page.
    static void Create(InGameScreenContext& cx, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    // Clears text `itemId` of the page that holds it and writes `text` there;
    // ids outside both pages are ignored.
    static void SetText(InGameScreenContext& cx, const char* text, int itemId);
    // The widget that holds control `controlId` for pointer moves.
    static UiHandle FocusParent(InGameScreenContext& cx, int controlId);
    // What the HUD's state button does: shows the window on its base page and
    // installs its focus set.
    static void Open(InGameScreenContext& cx);
    // Hides the window and hands the focus back to the HUD's state button.
    static void Close(InGameScreenContext& cx);
};
