// The rules of one versus match as the level's options set them: the mode,
// whether players form two teams, how many players it needs, its time limit,
// the score that wins and the number of rounds.
#pragma once

#include <cstdint>

struct MatchRules {
    int32_t number = 0;  // the mode: the level number
    int32_t teamGame = 0;
    int32_t minPlayers = 2;
    int32_t timeLimit = 3;  // minutes
    int32_t scoreGoal = 5;
    int32_t roundsLimit = 3;
};

// The rules of mode `number` from the race variables 2 to 6 (players, time,
// goal, teams, rounds), each an option number; an option outside its range
// takes the plain match's default, so a match neither ends at once nor never.
MatchRules MatchRulesFromOptions(int number, const int options[7]);
