// The game options the tests host with: the first choice of each row (no
// password unless one is given), the shortest time limit, a game name and
// the player limit the test needs.
#pragma once

#include <cstdio>

#include "link/game_create_options.h"
#include "link/game_info.h"

inline GameCreateOptions TestGameOptions(const char* name,
                                         int maxPlayersCode = gamelink::kChoiceMaxPlayers2 + 2,
                                         const char* password = nullptr) {
    GameCreateOptions o;
    o.choice[0] = password ? gamelink::kChoicePassword : gamelink::kChoiceNoPassword;
    o.choice[1] = gamelink::kChoiceFirstOptionOff;
    o.choice[2] = maxPlayersCode;
    o.choice[3] = gamelink::kChoiceTimeLimit1;
    o.choice[4] = gamelink::kChoiceOptionA1;
    o.choice[5] = gamelink::kChoiceFlagBOff;
    o.choice[6] = gamelink::kChoiceOptionC1;
    o.choice[7] = gamelink::kChoiceFlagDOff;
    std::snprintf(o.name, sizeof o.name, "%s", name);
    if (password) std::snprintf(o.password, sizeof o.password, "%s", password);
    return o;
}
