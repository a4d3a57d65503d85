// What the versus rules share between the stage, the game modes and the
// world: the level numbers of the versus modes (the level list's 11 to 19),
// the flags' item types and the record word of a player's team.
#pragma once

namespace versus {

enum Level : int {
    kDeathMatch = 11,
    kTeamDeathMatch = 12,
    kCaptureTheFlag = 13,
    kGoalMatch = 14,
    kBombMatch = 15,
    kFindItem = 16,
    kBerserk = 17,
    kNoOneCanDie = 18,
    kGoldMatch = 19,
};

// The capture-the-flag flags as items: the red team's and the blue team's.
inline constexpr int kRedFlagItem = 24;
inline constexpr int kBlueFlagItem = 25;
// The goal match's ball, the one flag no team owns, as an item.
inline constexpr int kNeutralFlagItem = 23;
// The item the find-item mode counts.
inline constexpr int kHuntedItem = 19;

// The record word of a player's team: 0 red, 1 blue, kNoTeam before a choice.
inline constexpr int kTeamWord = 110;
inline constexpr int kNoTeam = 2;

}  // namespace versus
