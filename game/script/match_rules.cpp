/*
 * Turns option numbers into concrete match limits by table lookup, with a fixed default for a
 * number outside the accepted range.
 */
#include "game/script/match_rules.h"

MatchRules MatchRulesFromOptions(int number, const int options[7]) {
    MatchRules rules;
    rules.number = number;
    static constexpr int kPlayers[4] = {2, 3, 4, 2};
    const int v2 = options[2];
    rules.minPlayers = v2 >= 1 && v2 <= 3 ? kPlayers[v2 - 1] : 2;
    static constexpr int kMinutes[4] = {5, 10, 20, 99999};
    const int v3 = options[3];
    // The table starts at option 2, so option 4 gives 20 minutes, while options 1 and 6 give 3.
    rules.timeLimit = v3 >= 2 && v3 <= 5 ? kMinutes[v3 - 2] : 3;
    static constexpr int kGoals[5] = {5, 9, 13, 21, 9999999};
    const int v4 = options[4];
    rules.scoreGoal = v4 >= 1 && v4 <= 5 ? kGoals[v4 - 1] : 5;
    rules.teamGame = options[5] == 1;
    static constexpr int kRounds[5] = {3, 5, 7, 99999, 1};
    const int v6 = options[6];
    rules.roundsLimit = v6 >= 1 && v6 <= 5 ? kRounds[v6 - 1] : 3;
    return rules;
}
