// The program-wide words of the in-game windows: their widget handles, the
// open flags by which they exclude each other, the HUD's own state and the
// shared item description box. The windows and the game reach each other
// through them. Main thread only.
#pragma once

#include <cstdint>

#include "ui/ui_resources.h"
#include "ui/ui_types.h"

// The colour-key record of every in-game control except full-screen roots:
// pure blue is transparent.
extern const StyleRecord GameScreenStyle;

class InGameScreenContext;

// In-game UI sounds.
namespace ingame {
constexpr int kSoundPush = 5000;  // "push_button": any click on a button
constexpr int kSoundMove = 5010;  // "button_move": the pointer enters a button
constexpr int kDescriptionBox = 10001;
constexpr int kDescriptionText = 10002;
}  // namespace ingame

struct GameScreenHandles {
    int32_t displayMode = 1;
    // The screen set that made the windows below (it hands itself to them
    // when it creates them); null while none are made.
    InGameScreenContext* context = nullptr;

    // Head-up display: root, player panel, the four menu buttons, party panels 1..3.
    UiHandle hudRoot = 0, playerPanel = 0, menuButtons[4] = {}, partyPanels[3] = {};
    // Bag: window, open-equipment button panel, grid panel, drop zone panel.
    UiHandle bagWindow = 0, bagEquipButtons = 0, bagGrid = 0, bagDropZone = 0;
    // Equipment window and its set pages 1..3.
    UiHandle equipWindow = 0, setPages[3] = {};
    // Exchange window: background window, window panel, list box.
    UiHandle exchangeBackground = 0, exchangePanel = 0, exchangeList = 0;
    UiHandle stateRoot = 0, stateBasePage = 0, stateWeaponPage = 0;
    UiHandle notesRoot = 0, notesList = 0, notesTextPanel = 0, notesScrollBar = 0;
    UiHandle settingsRoot = 0, settingsPanel = 0, settingsSliders[3] = {};
    UiHandle quizRoot = 0, quizPanel = 0;
    // Trade dialogs: the request dialog set and the money amount dialog.
    UiHandle tradeRequest = 0, amountDialog = 0, amountPanel = 0;
    UiHandle systemMenuRoot = 0;
    UiHandle teamRoot = 0, teamPanel = 0;
    UiHandle descriptionBox = 0;

    // Open flags.
    uint8_t bagOpen = 0, equipWindowOpen = 0, exchangeOpen = 0, stateOpen = 0, notesOpen = 0,
            systemMenuOpen = 0, settingsOpen = 0, quizOpen = 0, quizSaveMode = 0;
    uint8_t equipWindowFocused = 0;
    uint8_t panelSlideDone = 1;

    int32_t equipmentSetShown = 1;  // 1..3

    // HUD state: the icon on the pointer (0 none, 999 money), the status
    // animation frame of each panel, the party panels' side steps and lifts.
    int32_t heldIcon = 0;
    int32_t statusFrames[4] = {};
    int32_t partySideSteps[3] = {};
    int32_t partyLifts[3] = {};
};
extern GameScreenHandles g_gameScreenHandles;

// A 1024-based coordinate for the in-game display mode, truncated toward zero.
int GsScale(int value);
// A control showing a picture's row entry at a 1024-based position, with
// the in-game style record.
UiHandle GsPicture(int type, const NameRowEntry& e, int x, int y, int id, UiHandle parent,
                   ScreenHandler handler = nullptr);
// Shows or hides a control; nothing for 0.
void GsShow(UiHandle w, bool on);
