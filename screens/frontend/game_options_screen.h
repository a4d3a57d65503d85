// The game options screen: the host of a LAN or online game names it, may
// protect it with a password, picks the level and the game's options, and
// OK hosts the game. Reached from the lobby's host button; cancel goes back
// to the lobby.
#pragma once

#include <cstdint>

#include "link/game_create_options.h"
#include "ui/ui_types.h"

class FrontEndScreenContext;

class GameOptionsScreen {
  public:
    enum Control : int {
        kNameBox = 61003,
        kLevelText = 61004,  // text item of the option panel
        kPasswordOn = 61005,
        kPasswordOff = 61006,
        kPasswordCaption = 61007,
        kPasswordBox = 61008,
        kSwitchOn = 61009,
        kSwitchOff = 61010,
        kPlayers2 = 61011,
        kPlayers4 = 61013,
        kOption4First = 61014,
        kOption4Last = 61018,
        kOption8Last = 61032,
        kLevelButton = 61033,
        kLevelList = 61034,
        kLevelListBackdrop = 61035,
        kCancel = 61036,
        kOk = 61037,
        kCancelHighlight = 61038,
        kOkHighlight = 61039,
    };
    // Slots of FrontEndWords::gameOptions.
    enum Handle : int { kRoot = 0, kList = 1, kName = 2, kPassword = 3, kPanel = 4, kBackdrop = 5 };

    // The whole screen, hidden.
    static void Create(FrontEndScreenContext* fe, int displayMode);
    // Only the screen's root, hidden, in its place among the menu's screens:
    // the menu's first frame does not show the controls, which Show builds
    // when the screen is first opened (BuildControls), as Create would have.
    static void CreateRoot(FrontEndScreenContext* fe, int displayMode);
    static void BuildControls(FrontEndScreenContext* fe, int displayMode);
    static int Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam lparam);
    static void Show(FrontEndScreenContext* fe);
    static void Hide(FrontEndScreenContext* fe);
    static void SetHighlight(FrontEndScreenContext* fe, int controlId, int on);
    // Copies the boxes into the record, sets the race variables and hosts.
    // A failed host is reported and leaves the entered texts in the boxes.
    static void Confirm(FrontEndScreenContext* fe);
    static void ApplyGameCreateOptions(FrontEndScreenContext* fe);

    // Appends a level row (its key as the row's value) and records it.
    static void AddLevelRow(FrontEndScreenContext* fe, const char* text, int key, int flag);
    // Offers the option groups of level `key`, or withdraws them when the
    // level has none.
    static void SelectLevel(FrontEndScreenContext* fe, int key);
    // One group's operation: 0 disables the group and keeps its remembered
    // choice; any other value enables it, checks the button with that id
    // (none for a value that is no id) and remembers the value.
    static void SelectOption(FrontEndScreenContext* fe, int group, int value);
    // Option 4 offered without its last step: 61014..61017 enabled with `value`
    // checked, 61018 disabled; `value` is remembered.
    static void SelectOption4WithoutLast(FrontEndScreenContext* fe, int value);
};

// The screen's own record, kept in its context: the game to host (its
// choices survive leaving the screen), the key of the level chosen in the
// list (-1 none) and the level the option rules were last applied for.
struct GameOptionsState {
    GameOptionsState();
    GameCreateOptions record;
    int32_t levelKey = -1;
    int32_t rulesLevel = -1;
};
