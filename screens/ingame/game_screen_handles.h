// The records of the in-game windows: their widget handles, the open flags
// by which they exclude each other, the HUD's own state and the shared item
// description box, and the plain state the bag, the exchange window and the
// trade dialogs keep between calls. One in-game screen context holds one of
// each. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ui_resources.h"
#include "ui/ui_types.h"

// The colour-key record of every in-game control except full-screen roots:
// pure blue is transparent.
extern const StyleRecord GameScreenStyle;

// In-game UI sounds.
namespace ingame {
constexpr int kSoundPush = 5000;  // "push_button": any click on a button
constexpr int kSoundMove = 5010;  // "button_move": the pointer enters a button
constexpr int kDescriptionBox = 10001;
constexpr int kDescriptionText = 10002;
}  // namespace ingame

struct GameScreenHandles {
    int32_t displayMode = 1;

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

// The bag and equipment window state beyond the handle table.
struct InventoryWindowState {
    uint8_t useMode = 0;
    uint8_t dropZoneShown = 0;
    uint8_t cameFromEquipWindow = 0;
    int32_t describedIcon = 0;
};

struct ShopScreenState {
    // Set when a shop opens or a trade is accepted, cleared when the
    // exchange ends; while clear, shop goods cannot be picked up or moved.
    uint8_t exchangeActive = 0;
    // The money the player offers in the trade, as offered to the partner.
    int32_t offeredMoney = 0;
    // The icon whose description is shown, 0 none.
    int32_t describedIcon = 0;
};

// What the trade dialogs keep between calls; the bag, the exchange window
// and the world read it.
struct TradeDialogState {
    int32_t amount = 0;           // the amount being entered
    uint8_t moneyDialogOpen = 0;  // while set, clicks outside the windows keep the held item
    uint8_t editMode = 0;         // the pad's OK key types into the amount
    uint8_t tradeAccepted = 0;
    int32_t bagRow = 0, bagColumn = 0;  // the bag cell the money dialog was opened from
};

// An entry of the HUD's list of the players in the game: a text (the
// player's name) and a value (its party panel).
struct HudPlayerEntry {
    std::string text;
    int32_t value = 0;
};

// A 1024-based coordinate for a display mode (1..3), truncated toward zero.
int GsScale(int value, int displayMode);
// A control showing a picture's row entry at a 1024-based position for a
// display mode, with the in-game style record.
UiHandle GsPicture(UiManager& ui, int type, const NameRowEntry& e, int x, int y, int id, UiHandle parent,
                   int displayMode, ScreenHandler handler = nullptr);
// Shows or hides a control; nothing for 0.
void GsShow(UiManager& ui, UiHandle w, bool on);
