// What the local character is to do in one step, turned from the keys, the
// pad and the mouse once by the world's input and acted on in one place by
// the stage's step: movement and attack alike.
#pragma once

#include <cstdint>

struct PlayerCommands {
    uint32_t move = 0;    // Actor::kMove* bits, jump included
    bool action = false;  // the action key is held
    // The action key reaches the attack chain: no window, talk or stage
    // object took it this step.
    bool attack = false;
};
