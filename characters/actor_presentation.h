// How one character shows: whether it is shown and drawn, its name and bar
// plate, its chat balloon and the line of its dialogue balloon, its weapon
// trails and which of its action, magic and stance effects play. Owned by
// its Actor, which drives it; no other part reads these fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "characters/overhead_plate.h"
#include "characters/weapon_trails.h"

class ActorPresentation {
  private:
    // The owner's bodies (actor.cpp, actor_actions.cpp) step this state.
    friend class Actor;

    int32_t visible_ = 1;
    int32_t drawn_ = 1;
    int32_t talkFlag_ = 0;
    std::string talkText_;  // the line action 17 puts in the dialogue balloon
    int32_t balloon_ = -1;
    int32_t balloonRow_ = 0;  // a remote player's: its seat
    BarPlate plate_;
    std::unique_ptr<TrailSet> trails_;
    int32_t actionEffect_ = 0;  // the playing action effect's number, 0 none
    int32_t magicEffectOn_ = 0;
    int32_t stanceEffectOn_[2] = {};
};
