// Which option groups of the game options screen a level offers, and what
// each chosen button means to the world's race variables and to the server.
#pragma once

#include <cstdint>

class FrontEndScreenContext;

// The option groups in the order of the GameCreateOptions choices; a group's
// remembered choice is the record's choice word of the same index.
enum GameOptionGroup : int {
    kOptionPassword = 0,  // 61005 on, 61006 off
    kOptionSwitch = 1,    // 61009 on, 61010 off
    kOptionPlayers = 2,   // 61011..61013: 2, 3, 4 players
    kOption4 = 3,         // 61014..61018
    kOption5 = 4,         // 61019..61023
    kOption6 = 5,         // 61024 on, 61025 off
    kOption7 = 6,         // 61026..61030
    kOption8 = 7,         // 61031 on, 61032 off
    kOptionGroupCount = 8,
};

struct GameOptionGroupRange {
    int first, last;
};
// The control ids of group g (0..7).
GameOptionGroupRange GameOptionGroupIds(int group);
// The group whose buttons include control `id`, or -1.
int GameOptionGroupOf(int id);

// Race variable `group`'s value for the chosen control id: its place in the
// group counted from 1; 0 when the id is not one of the group's (the variable
// then keeps its value).
int GameOptionRaceValue(int group, int32_t choice);

// Offers, withdraws and preselects the option groups for the chosen level
// (by its key), then checks button 61014. Keys outside 11..19 change only
// that check.
void UpdateGameOptionRules(FrontEndScreenContext* fe, int levelKey);
