// The choices of the game creation screen as the game link and the lobby read
// them: eight choice codes, then the game name, the password and the level
// name. The screen that fills it is built with the front end.
#pragma once

#include <cstdint>

struct GameCreateOptions {
    int32_t choice[8] = {};
    char name[32] = {};
    char password[32] = {};
    char level[32] = {};
};
