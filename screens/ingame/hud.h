// The head-up display: the local player's panel (portrait, health, mana and
// energy bars, name, level, five status icons, seat marks), three party
// panels of the same kind, and the four menu buttons that open the bag, the
// character state window, the notes and the system menu. It also registers
// the in-game UI sounds and keeps the icon carried on the pointer. Its state
// lives in the in-game context it is handed. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screens/ingame/game_screen_handles.h"
#include "ui/ui_types.h"

class InGameScreenContext;

class Hud {
  public:
    // Panels: 0 the local player, 1..3 the party members.
    static constexpr int kPanels = 4;
    static constexpr int kMenuBag = 10058, kMenuState = 10059, kMenuNotes = 10060, kMenuSystem = 10061;

    static void Create(InGameScreenContext& cx, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    // Builds party panel 1..3 (left shown; the front end hides it).
    static void CreatePartyPanel(InGameScreenContext& cx, int panel, int displayMode);
    // The portrait image (scaled to the display mode) and the five status
    // icons of a panel; any earlier ones are replaced.
    static void CreatePortrait(InGameScreenContext& cx, int panel, const char* imageName, int width,
                               int height);
    static void FillPanel(InGameScreenContext& cx, int panel, const char* portrait, int width, int height,
                          const char* name, int level, float health, float mana, float energy);
    // Name, "Lv.%d" and the three bars from fractions (value / maximum).
    static void UpdatePanel(InGameScreenContext& cx, int panel, const char* name, int level, float health,
                            float mana, float energy);
    // Crop a bar to `width` x 8 pixels.
    static void SetHealthBar(InGameScreenContext& cx, int width, int panel);
    static void SetManaBar(InGameScreenContext& cx, int width, int panel);
    static void SetEnergyBar(InGameScreenContext& cx, int width, int panel);
    static void SetPanelName(InGameScreenContext& cx, int panel, const char* text);
    // Outlined in black on the player's panel.
    static void SetPanelLevel(InGameScreenContext& cx, int panel, const char* text);
    // Shows status icon 0..4 animated and hides the others; any other value hides all five.
    static void ShowStatusIcon(InGameScreenContext& cx, int panel, int icon);
    // 0 the plain frame, 1 blue, 2 red, 3 green, 4 yellow; other marks hide all five.
    static void ShowPanelMark(InGameScreenContext& cx, int panel, int mark);
    static void ShowPartyPanel(InGameScreenContext& cx, int panel, int show);
    static void ClearPanelIcons(InGameScreenContext& cx, int panel);
    static void ClearPanel(InGameScreenContext& cx, int panel);
    static int32_t GetHeldIcon(InGameScreenContext& cx);
    // Ends the toolkit's drag and forgets the held icon.
    static void DropHeldIcon(InGameScreenContext& cx);
    static UiHandle FocusParent(InGameScreenContext& cx, int id);
    // The bag, equipment and exchange window images, and whether the
    // equipment and the exchange windows are open.
    static void GetWindowImages(InGameScreenContext& cx, uint32_t images[3], int32_t* equipmentOpen,
                                int32_t* exchangeOpen);
    // The width of a panel's bars in pixels at a display mode.
    static int BarLength(int panel, int displayMode);
    // The bag moves the party panels out of its way (away) and back: each
    // shown party panel slides in four ticks.
    static void SlidePartyPanels(InGameScreenContext& cx, int away);
    // The panel widget (0 for a number outside 0..3).
    static UiHandle Panel(InGameScreenContext& cx, int panel);

    // The list of the players in the game: each entry a text (the player's
    // name) and a value (its party panel). Emptied when the HUD is made.
    using PlayerEntry = HudPlayerEntry;
    static void AddPlayerEntry(InGameScreenContext& cx, const char* text, int32_t value);
    // Takes out the first entry of `value`; nothing when there is none.
    static void RemovePlayerEntry(InGameScreenContext& cx, int32_t value);
    static const std::vector<PlayerEntry>& PlayerEntries(InGameScreenContext& cx);
};

// How far a party panel moves up per step so that two steps bring it level
// with the player's portrait frame.
int32_t PartyPanelLift(InGameScreenContext& cx, UiHandle partyPanel);
