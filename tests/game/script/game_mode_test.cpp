// The versus game modes on a world with a test stage and a recording game
// link: the options, each mode's scoring and end, the phases of a round
// from the race start to the result board and the menu, the texts of the
// result, the score display, the boards and the team window.
#include "game/script/game_mode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/script/game_mode_memory.h"
#include "game/script/game_mode_world.h"
#include "screens/front_end.h"
#include "screens/ingame/game_screen_set.h"
#include "tests/game/script/recording_script_world.h"
#include "tests/game/world/script_world_fixture.h"
#include "ui/ui_manager.h"

namespace {

// Replaces the base fixture's mode with one that each test starts itself. Three players are filled
// in: the local "Hero" in score slot 0, and party records 0 and 1, "Blade" and "Fan", in score
// slots 1 and 2. Score(i + 1) therefore belongs to Rec(i).
class GameModeTest : public ScriptWorldFixture {
  protected:
    void SetUp() override {
        ScriptWorldFixture::SetUp();
        world->SetGameMode(nullptr);
        Stage& s = *world->CurrentStage();
        const char* names[] = {"start01",  "start02",  "reborn01", "reborn02",
                               "reborn03", "reborn04", "countdown"};
        int slot = 1;
        for (const char* n : names) {
            // The x position encodes the slot: start01 in slot 1 stands at 200, reborn01 to
            // reborn04 in slots 3 to 6 at 600 to 1200, countdown in slot 7 at 1400. The respawn
            // test relies on these numbers, so a marker added in front of the reborn ones shifts
            // its range.
            markers_[n] = Marker(s, slot, n, 200.0f * static_cast<float>(slot), 400, 0);
            ++slot;
        }
        // The loop leaves `slot` one past the last marker, here 8, which is the count that takes
        // in slots 0 to 7.
        s.Cast().SetTriggerObjectCount(slot);
        Rec(0).SetName("Blade");
        Rec(1).SetName("Fan");
    }

    // Race variables that act as options have to be set before this call, because the rules are
    // worked out when the mode is created. Team words have to be set after it, because the start
    // resets the local player's to kNoTeam. The messages of the start itself are dropped. The
    // world keeps the mode; the reference is only borrowed.
    GameMode& Start(int mode) {
        world->Session().SetVersus(true);
        world->CreateGameMode(mode);
        link.sent.clear();
        return *world->CurrentGameMode();
    }
    GameMode& Mode() { return *world->CurrentGameMode(); }
    ActorStats& Rec(int i) { return *world->CurrentStage()->Cast().PartyRecords()[i]; }

    // Steps one frame at a time until the phase is reached; the frames taken.
    int StepTo(int phase, int limit = 20000) {
        // One Update(1.0f) is one frame of a thirtieth of a second. The loop also ends when the
        // match stops or the limit is hit, so the caller must check the phase itself where it
        // matters. The default of 20000 frames covers about eleven minutes, enough for a
        // three-minute round to time out. It returns 0 if the phase is already reached.
        int frames = 0;
        while (Mode().Running() && Mode().Phase() != phase && frames < limit) {
            Mode().Update(1.0f);
            ++frames;
        }
        return frames;
    }
    // Applies the race start directly, without the host's part that places flags, and runs the
    // count-in until play begins. Scores should be given after this call.
    void StartRound() {
        world->Actions().ApplyStartRace(-3.0f);
        ASSERT_EQ(Mode().Phase(), GameMode::kReady);
        StepTo(GameMode::kPlaying);
        ASSERT_EQ(Mode().Phase(), GameMode::kPlaying);
    }

    std::map<std::string, uint32_t> markers_;
};

}  // namespace

// The columns can be read off the first rows. Variable 2 gives the players needed (1 is 2, 3 is
// 4), 3 the minutes (0 is 3, 5 is 99999), 4 the goal (1 is 5, 3 is 13) and 6 the rounds (1 is 3, 2
// is 5). A 9 for the players falls back to 2. Mode 17 shows an override: option 1 would mean a
// goal of 5, but the rule says 9999999.
TEST_F(GameModeTest, OptionsFromTheRaceVariablesWithDefinedDefaults) {
    struct Case {
        int mode, v2, v3, v4, v6;
        int minPlayers, minutes, goal, rounds, team;
    } cases[] = {
        {11, 1, 0, 1, 1, 2, 3, 5, 3, 0},
        {11, 3, 5, 3, 2, 4, 99999, 13, 5, 0},
        {15, 9, 2, 5, 5, 2, 5, 9999999, 1, 0},
        // Outside 1..5 the goal and the rounds get the plain defaults.
        {15, 2, 4, 0, 0, 3, 20, 5, 3, 0},
        {15, 2, 3, 7, -1, 3, 10, 5, 3, 0},
        // The mode's own defaults override the options.
        {16, 0, 0, 5, 4, 2, 3, 9, 99999, 0},
        {17, 0, 0, 1, 3, 2, 3, 9999999, 7, 0},
        {12, 0, 0, 2, 1, 2, 3, 9, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        world->Session().SetRaceVar(2, c.v2);
        world->Session().SetRaceVar(3, c.v3);
        world->Session().SetRaceVar(4, c.v4);
        world->Session().SetRaceVar(6, c.v6);
        world->Session().SetRaceVar(5, 0);
        GameMode& m = Start(c.mode);
        const MatchRules& rules = m.Rules();
        EXPECT_EQ(rules.number, c.mode);
        EXPECT_EQ(rules.minPlayers, c.minPlayers);
        EXPECT_EQ(rules.timeLimit, c.minutes);
        EXPECT_EQ(rules.scoreGoal, c.goal);
        EXPECT_EQ(rules.roundsLimit, c.rounds);
        EXPECT_EQ(rules.teamGame, c.team);
        m.End();
    }
}

// Each mode is brought to one point short of its goal, where play must go on, and then exactly to
// the goal. Mode 16 is the exception: its item count reaches the goal and the round still
// continues.
TEST_F(GameModeTest, EachModeCountsItsScoreAndEndsAtTheGoal) {
    // Record 0 plays for the first team: in a team game the local player
    // and record 0 both join it.
    struct Case {
        int mode;
        const char* what;
        bool ends;
    } cases[] = {
        {11, "scoreB", true}, {12, "scoreB", true}, {17, "scoreA", true}, {18, "scoreA", true},
        {19, "money", true},  {13, "points", true}, {16, "item", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        world->Session().SetRaceVar(7, 1);
        world->Session().SetRaceVar(4, 1);  // goal 5 where the mode leaves it to the options
        GameMode& m = Start(c.mode);
        // Modes 17 to 19 set their own goal: one short of it, then at it.
        const int goal = m.Rules().scoreGoal;
        // After Start, which leaves the local player without a team.
        stats.Set(GameMode::kTeamWord, 0);
        Rec(0).Set(GameMode::kTeamWord, 0);
        StartRound();
        ActorStats& r = Rec(0);
        const std::string what = c.what;
        // Puts the score where the mode under test looks for it, so that the loop can treat all
        // modes alike.
        auto give = [&](int n) {
            if (what == "scoreB") r.SetScoreB(n);
            if (what == "scoreA") r.Set(stats_id::kScoreA, n);
            if (what == "money") r.Set(stats_id::kMoney, n);
            if (what == "points") r.Set(stats_id::kPoints, n);
            if (what == "item") r.ChangeItemCountQuiet(19, 2, 0, n);
        };
        give(goal - 1);
        m.Update(1.0f);
        // In mode 13 a change of the points first shows the goal picture, so play has to resume
        // before the phase is compared.
        if (c.mode == 13) StepTo(GameMode::kPlaying);  // the goal picture of a team score
        EXPECT_EQ(m.Phase(), GameMode::kPlaying);
        EXPECT_EQ(m.Score(1), goal - 1);
        give(goal);
        m.Update(1.0f);
        if (c.ends) {
            EXPECT_EQ(m.Phase() == GameMode::kGameSet || m.Phase() == GameMode::kGoalScored, true);
            // Mode 13 gets here by way of the goal picture. The end of the round is only decided
            // by the first frame after play resumes, hence the extra Update.
            if (m.Phase() == GameMode::kGoalScored) {
                StepTo(GameMode::kPlaying, 200);
                m.Update(1.0f);
            }
            EXPECT_EQ(m.Phase(), GameMode::kGameSet);
            EXPECT_EQ(m.GoalReached(), 1);
        } else {
            EXPECT_EQ(m.Phase(), GameMode::kPlaying);
        }
        m.End();
        // Ending the mode is followed by clearing the running flag, so that the next case begins
        // as a fresh race.
        world->Session().SetRaceRunning(false);
    }
}

// Follows one match from waiting through the count-in, play and the result text to the board and
// the menu. With a single round, the board leads to the menu instead of another round. Frame
// counts are compared with a small tolerance, at 30 frames to the second.
TEST_F(GameModeTest, AFreeForAllRunsThroughEveryPhaseToTheMenu) {
    world->Session().SetRaceVar(6, 5);  // one round
    world->Session().SetRaceVar(7, 1);
    stats.Set(GameMode::kRoundKeeperWord, 1);
    GameMode& m = Start(11);
    EXPECT_EQ(m.Phase(), GameMode::kWaiting);
    EXPECT_EQ(stats.Word(GameMode::kTeamWord), GameMode::kNoTeam);
    // The local player and party records 0 and 1; a record whose owner id is -1 is not counted.
    EXPECT_EQ(m.FilledSlots(), 3);
    m.Update(1.0f);
    EXPECT_EQ(m.Phase(), GameMode::kWaiting);  // only a race start leaves phase 0

    world->Actions().StartRace();  // the host starts the race
    EXPECT_EQ(m.Phase(), GameMode::kReady);
    const int ready = StepTo(GameMode::kGo);
    // Three seconds are 90 frames, and one more carries the change of phase.
    EXPECT_NEAR(ready, 91, 1);  // three seconds of count-in
    const int go = StepTo(GameMode::kPlaying);
    EXPECT_NEAR(go, 34, 1);

    Rec(0).SetScoreB(3);
    // Fan's 5 reaches the goal, while Blade's 3 alone would not. The winner's name in the message
    // comes from the party record.
    Rec(1).SetScoreB(5);
    m.Update(1.0f);
    EXPECT_EQ(m.Phase(), GameMode::kGameSet);
    EXPECT_EQ(m.Message(), "GAMESET - Fan WIN !");
    EXPECT_NE(Sent().find("endrace 0"), std::string::npos) << Sent();

    EXPECT_NEAR(StepTo(GameMode::kResultBoard), 91, 1);
    // The players' rows begin at index 2 in slot order: Hero at 2, Blade at 3, Fan at 4. Fan's row
    // carries the 5 scored above.
    const std::vector<std::string> board = m.FreeForAllBoardLines();
    ASSERT_EQ(board.size(), 6u);
    EXPECT_EQ(board[2], "      Hero            0                   0   ");
    EXPECT_EQ(board[4], "       Fan            0                   5   ");

    world->SetEngineHandles(world->ViewState().rootHandle, 0, world->ViewState().overlayLayer);
    int frames = 0;
    while (m.Running() && frames < 200) {
        // Step is used here because it reports, by a non-zero result, that the match has gone back
        // to the menu. From then on the test asks the world and no longer uses `m`.
        if (m.Step(1.0f)) break;
        ++frames;
    }
    // The board stands for about five seconds, 5 * 30 = 150 frames.
    EXPECT_NEAR(frames, 150, 2);
    EXPECT_EQ(link.globals[1], 1);
    EXPECT_FALSE(world->CurrentGameMode() && world->CurrentGameMode()->Running());
    EXPECT_EQ(world->CurrentStage(), nullptr);  // back in the menu
}

TEST_F(GameModeTest, TheNextRoundStartsAfterTheBoardUntilTheRoundsAreOut) {
    world->Session().SetRaceVar(6, 1);  // three rounds
    world->Session().SetRaceVar(7, 1);
    stats.Set(GameMode::kRoundKeeperWord, 1);
    GameMode& m = Start(17);
    StartRound();
    // Two points are nowhere near this mode's goal of 9999999, so it is the time limit that ends
    // the round. The score also has to be non-zero for the reset at the end to prove anything.
    Rec(0).Set(stats_id::kScoreA, 2);
    m.Update(1.0f);
    StepTo(GameMode::kResultBoard);
    StepTo(GameMode::kWaiting);
    EXPECT_EQ(m.Phase(), GameMode::kWaiting);
    // One of three rounds is done, so the mode waits for the next start instead of leaving to the
    // menu.
    EXPECT_EQ(m.RoundsPlayed(), 1);
    EXPECT_EQ(link.globals[1], 1);
    EXPECT_EQ(Rec(0).Word(stats_id::kScoreA), 0);  // the points start again
    EXPECT_EQ(m.Score(1), 0);
}

// Hero and Blade play red, Fan plays blue. In mode 12 the sums decide: 2 + 1 against 3 is even, 2
// + 2 against 1 is red's win and 0 against 1 is blue's. With no points at all the team game says
// "TIMEOUT", while a free-for-all of three says "EVEN". In mode 11 two players sharing the top
// score of 10 are also even.
TEST_F(GameModeTest, ATimeOutEndsTheRoundWithItsText) {
    struct Case {
        int mode;
        int s0, s1, s2;
        const char* text;
    } cases[] = {
        {11, 0, 0, 0, "EVEN"},       {11, 5, 5, 10, "Fan WIN !"}, {11, 10, 10, 5, "EVEN"},
        {12, 0, 0, 0, "TIMEOUT"},    {12, 2, 1, 3, "EVEN"},       {12, 2, 2, 1, "RED WIN !"},
        {12, 0, 0, 1, "BLUE WIN !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        world->Session().SetRaceVar(7, 1);
        world->Session().SetRaceVar(3, 0);
        // Option 5 puts the goal out of reach, so that only the clock can end the round.
        world->Session().SetRaceVar(4, 5);
        GameMode& m = Start(c.mode);
        stats.Set(GameMode::kTeamWord, 0);
        Rec(0).Set(GameMode::kTeamWord, 0);
        Rec(1).Set(GameMode::kTeamWord, 1);
        StartRound();
        stats.SetScoreB(c.s0);
        Rec(0).SetScoreB(c.s1);
        Rec(1).SetScoreB(c.s2);
        const int frames = StepTo(GameMode::kGameSet);
        EXPECT_NEAR(frames, 3 * 60 * 30, 2);  // the three-minute default
        EXPECT_EQ(m.GoalReached(), 0);
        EXPECT_EQ(m.Message(), c.text);
        m.End();
        world->Session().SetRaceRunning(false);
    }
}

// An owner id of -1 empties both party slots and leaves Hero alone. A lone player without points
// gets "TIMEOUT", where three of them would be "EVEN". The text is asked for directly, without
// playing a round.
TEST_F(GameModeTest, ASingleScorelessPlayerTimesOut) {
    world->CurrentStage()->Cast().PartyRecords()[0]->Set(stats_id::kOwnerId, -1);
    world->CurrentStage()->Cast().PartyRecords()[1]->Set(stats_id::kOwnerId, -1);
    GameMode& m = Start(11);
    EXPECT_EQ(m.FilledSlots(), 1);
    EXPECT_EQ(m.ResultMessage(), "TIMEOUT");
}

TEST_F(GameModeTest, ATieAtTheGoalIsADrawNotAWinForBlueOrTheFirstSlot) {
    // The local player and record 0 reach the goal of 5 in the same frame;
    // in the team game they play on opposite sides.
    struct Case {
        int mode, local, other;
        const char* text;
    } cases[] = {
        {12, 5, 5, "GAMESET - EVEN"},
        {12, 5, 6, "GAMESET - BLUE WIN !"},
        {11, 5, 5, "GAMESET - EVEN"},
        {11, 6, 5, "GAMESET - Hero WIN !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        world->Session().SetRaceVar(4, 1);
        world->Session().SetRaceVar(7, 1);
        GameMode& m = Start(c.mode);
        // Unlike in the time-out test, Blade is on blue here, so each side has exactly one scorer
        // and Fan adds nothing to blue's sum.
        stats.Set(GameMode::kTeamWord, 0);
        Rec(0).Set(GameMode::kTeamWord, 1);
        Rec(1).Set(GameMode::kTeamWord, 1);
        StartRound();
        stats.SetScoreB(c.local);
        Rec(0).SetScoreB(c.other);
        // Both scores are in place before this single frame, so neither side can be seen reaching
        // the goal first. 5 against 6 goes to blue although red has reached the goal as well.
        m.Update(1.0f);
        EXPECT_EQ(m.Phase(), GameMode::kGameSet);
        EXPECT_EQ(m.GoalReached(), 1);
        EXPECT_EQ(m.Message(), c.text);
        m.End();
        world->Session().SetRaceRunning(false);
    }
}

TEST_F(GameModeTest, AnEmptySlotCountsForNothing) {
    world->Session().SetRaceVar(2, 3);  // four players needed
    GameMode& m = Start(11);
    // The 50 is far beyond any goal this round could use by default. If the empty slot counted,
    // the match would end at once; instead its score stays 0 and play goes on.
    Rec(2).SetScoreB(50);  // player id -1
    m.Update(1.0f);
    EXPECT_EQ(m.FilledSlots(), 3);
    EXPECT_TRUE(world->Notice().Shown());  // too few players: string 152
    // Too few players bring up the notice but do not stop a race start that is applied directly.
    StartRound();
    m.Update(1.0f);
    EXPECT_EQ(m.Score(3), 0);
    EXPECT_EQ(m.Phase(), GameMode::kPlaying);
}

// The same score of 7 is laid out for three screen widths. The rows are compared to the last
// space, because the columns are made of padding. The free-for-all rows are asked for in the team
// game too, so one match checks both layouts.
TEST_F(GameModeTest, BoardRowsFollowTheDisplaySize) {
    struct Case {
        int width, height;
        const char* row;
        const char* teamRow;
        int colours[6];
    } cases[] = {
        {640,
         480,
         "      Hero              0               7   ",
         "      Hero             0               7   ",
         {1, 2, 3, 4, 5, 6}},
        {800,
         600,
         "      Hero            0                   7   ",
         "      Hero                0               7   ",
         {1, 2, 4, 5, 6, 7}},
        {1024,
         768,
         "      Hero             0                 7   ",
         "      Hero                       0               7   ",
         {1, 3, 5, 6, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        world->SetScreenSize(c.width, c.height);
        world->Session().SetRaceVar(4, 5);  // a goal the round does not reach
        world->Session().SetRaceVar(7, 1);
        GameMode& m = Start(12);
        stats.Set(GameMode::kTeamWord, 0);
        StartRound();
        stats.SetScoreB(7);
        m.Update(1.0f);
        ASSERT_EQ(m.Score(0), 7);
        EXPECT_EQ(m.FreeForAllBoardLines()[2], c.row);
        // Argument 0 selects the red team, the one Hero joined above; its first player stands at
        // index 2.
        const std::vector<std::string> red = m.TeamBoardLines(0);
        ASSERT_GE(red.size(), 4u);
        EXPECT_EQ(red[2], c.teamRow);
        EXPECT_EQ(stats.Word(stats_id::kPoints), 7);  // mode 12 lists the kills as points
        const auto lines = m.TeamWindowLines();
        ASSERT_EQ(lines.size(), 6u);
        // The colours belong to the six lines of the team window and change with the display width
        // as well.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i].colour, c.colours[i]);
        m.End();
        world->Session().SetRaceRunning(false);
    }
}

// Hero and Blade play red and Fan plays blue. The team's line shows the sum, 3 + 1 = 4, with its
// players below it. The second half ends this match and checks the same display for a
// free-for-all.
TEST_F(GameModeTest, ScoreDisplayAndTeamWindowLines) {
    world->SetScreenSize(640, world->ViewState().height);
    world->Session().SetRaceVar(7, 1);
    GameMode& m = Start(12);
    stats.Set(GameMode::kTeamWord, 0);
    Rec(0).Set(GameMode::kTeamWord, 0);
    Rec(1).Set(GameMode::kTeamWord, 1);
    StartRound();
    stats.SetScoreB(3);
    Rec(0).SetScoreB(1);
    m.Update(1.0f);
    const auto lines = m.ScoreLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "RED               4");
    EXPECT_EQ(lines[1].text, "  Hero            3");
    EXPECT_EQ(lines[3].text, "BLUE              0");
    EXPECT_EQ(lines[3].b, 255);

    // An owner id turns the empty third record into a player, and red then has three names, one
    // more than fits on a row.
    Rec(2).Set(stats_id::kOwnerId, 9);
    Rec(2).SetName("Whip");
    Rec(2).Set(GameMode::kTeamWord, 0);
    const auto window = m.TeamWindowLines();
    // No database: the header strings are empty, the names still listed,
    // centred in the 40 columns of a 640-wide screen.
    EXPECT_EQ(window[2].text, std::string(14, ' ') + " Hero Blade");
    // The padding is half of what the 40 columns leave, rounded down: " Hero Blade" has 11
    // characters and gets 14 spaces, this row has 10 and gets 15, and " Fan" has 4 and gets 18.
    EXPECT_EQ(window[3].text, std::string(15, ' ') + "      Whip");
    EXPECT_EQ(window[4].text, std::string(18, ' ') + " Fan");

    m.End();
    world->Session().SetRaceRunning(false);

    GameMode& f = Start(11);
    StartRound();
    stats.SetScoreB(3);
    f.Update(1.0f);
    const auto ffa = f.ScoreLines();
    ASSERT_EQ(ffa.size(), 5u);
    EXPECT_EQ(ffa[0].text, "Name     Score");
    EXPECT_EQ(ffa[1].text, "Hero        3    ");
    // The time line counts the round's seconds: 75 more in one long step.
    f.Update(75.0f * 30.0f);
    // The one frame run before the long step is too short to show, so 75 seconds read as 01:15.
    // That is still well inside a three-minute round.
    EXPECT_EQ(f.TimeLine(), "Time 01:15");
}

// A choice does four things at once: it sends the option, counts it in a race variable, sets the
// local team word and closes the window. The counts go to variable 9 for the first option and 10
// for the second, and they outlast a match.
TEST_F(GameModeTest, TeamChoicesAndTheRepeatButton) {
    world->Session().SetRaceVar(7, 1);
    GameMode& m = Start(12);
    EXPECT_EQ(m.ChoiceWindowOpen(), 1);
    EXPECT_EQ(stats.Word(GameMode::kTeamWord), GameMode::kNoTeam);
    // Nothing chosen yet in this program: the repeat button does nothing.
    m.RepeatLastOption();
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(m.ChoiceWindowOpen(), 1);

    m.ChooseSecondOption();
    EXPECT_EQ(Sent(), "modechoice 1");
    EXPECT_EQ(world->Session().RaceVar(10), 1);
    EXPECT_EQ(stats.Word(GameMode::kTeamWord), 1);
    EXPECT_EQ(m.ChoiceWindowOpen(), 0);
    m.End();

    // The choice is remembered across matches.
    GameMode& next = Start(12);
    next.RepeatLastOption();
    EXPECT_EQ(Sent(), "modechoice 1");
    // 2, not 1: the repeat counts as a second choice of the same option, on top of the one from
    // the match before.
    EXPECT_EQ(world->Session().RaceVar(10), 2);
    next.End();

    // The board's buttons reach the world's match through the screen set
    // that made the board.
    GameMode& third = Start(12);
    GameScreenSet screens(world->Ui());
    ASSERT_NE(world->Front(), nullptr);
    // The screen set works on the front end's world, so its button must end up at `third` without
    // the test passing the mode in.
    screens.SetWorld(world->Front()->World(), world->Front());
    screens.ChooseFirstOption();
    EXPECT_EQ(stats.Word(GameMode::kTeamWord), 0);
    EXPECT_EQ(world->Session().RaceVar(9), 1);
    third.End();
}

// The choice and the race start both send messages, so the list is emptied once play has begun. 21
// * 30 = 630 frames: the first 629 must stay silent and the next one sends option 0, the one
// chosen at the start.
TEST_F(GameModeTest, ATeamGameResendsTheChoiceAfterTwentyOneSeconds) {
    GameMode& m = Start(12);
    m.ChooseFirstOption();
    StartRound();
    link.sent.clear();
    for (int i = 0; i < 21 * 30 - 1; ++i) m.Update(1.0f);
    EXPECT_EQ(Sent().find("modechoice"), std::string::npos);
    m.Update(1.0f);
    EXPECT_EQ(Sent(), "modechoice 0");
}

TEST_F(GameModeTest, AGoalShowsForThreeSecondsThenThePlayerRespawns) {
    world->Session().SetRaceVar(7, 1);
    GameMode& m = Start(13);
    stats.Set(GameMode::kTeamWord, 0);
    Rec(0).Set(GameMode::kTeamWord, 0);
    StartRound();
    // One point is below the goal, so the picture leads back to play and not to the end of the
    // round.
    Rec(0).Set(stats_id::kPoints, 1);
    m.Update(1.0f);
    EXPECT_EQ(m.Phase(), GameMode::kGoalScored);
    EXPECT_EQ(m.Message(), "GOAL!!!");
    const int frames = StepTo(GameMode::kPlaying);
    EXPECT_NEAR(frames, 91, 1);
    // At one of the reborn markers (x = 200 * slot; slots 3..6), lifted and dropped on the ground.
    const Vec3 p = Pos(Player()->Node());
    // The range runs from reborn01 at x = 600 to reborn04 at x = 1200. The test does not care
    // which of the four is picked; y is 400 at each of them.
    EXPECT_GE(p.x, 600.0f);
    EXPECT_LE(p.x, 1200.0f);
    EXPECT_FLOAT_EQ(p.y, 400.0f);
}

TEST_F(GameModeTest, TheMoneyModeClearsMoneyOnceNotEveryFrame) {
    GameMode& m = Start(19);
    stats.Set(stats_id::kMoney, 40);
    world->Actions().ApplyStartRace(-3.0f);
    // Emptied after the race start, so what is counted below was sent by the frames. The 30 frames
    // all fall in the count-in of about 91.
    link.sent.clear();
    for (int i = 0; i < 30; ++i) m.Update(1.0f);
    EXPECT_EQ(stats.GetMoney(), 0);
    int sends = 0;
    // The message of a money change is recognised by its attribute number. Each matching message
    // adds one, however often the number occurs in it.
    for (const std::string& s : link.sent) sends += s.find("327") != std::string::npos;
    EXPECT_EQ(sends, 1) << Sent();
}

TEST_F(GameModeTest, TheRaceStartPlacesTheFlagsOnce) {
    GameMode& m = Start(13);
    link.sent.clear();
    world->Actions().StartRace();
    EXPECT_EQ(m.Phase(), GameMode::kReady);
    const std::string sent = Sent();
    EXPECT_NE(sent.find("startrace -3"), std::string::npos) << sent;
    EXPECT_NE(sent.find("timeitem 0 24 2 RED"), std::string::npos) << sent;
    EXPECT_NE(sent.find("timeitem 0 25 2 BLUE"), std::string::npos) << sent;
    // A second start while the race runs places nothing again.
    link.sent.clear();
    // With the flag cleared the second start goes through again, so it must be the mode itself
    // that knows its flags are already placed.
    world->Session().SetRaceRunning(false);
    world->Actions().StartRace();
    EXPECT_EQ(Sent().find("timeitem"), std::string::npos) << Sent();
}

TEST_F(GameModeTest, LeavingToTheMenuEndsTheMatch) {
    GameMode& m = Start(11);
    m.LeaveToMenu();
    // Leaving stops the mode without destroying it, so it can still be asked here. The world has
    // meanwhile dropped both its versus setting and its stage.
    EXPECT_EQ(m.Running(), 0);
    EXPECT_EQ(world->Session().Versus(), 0);
    EXPECT_EQ(world->CurrentStage(), nullptr);
}

namespace {

// The least a mode needs of a world: one local record, the race variables
// and the script globals; no stage, layer or markers.
class FakeModeWorld final : public GameModeWorld {
  public:
    ActorStats local;
    // All zero, so the mode started on this world takes its default options.
    int raceVars[16] = {};
    int globals[4] = {};
    int menuReturns = 0;
    RecordingScriptWorld script;

    int ScreenWidth() const override { return 1024; }
    int ScreenHeight() const override { return 768; }
    uint32_t MainLayer() const override { return 0; }
    std::string MediaFolder() const override { return ""; }
    const GameDatabase* Database() const override { return nullptr; }
    int DrawShadowedText(uint32_t, const char*, int, int, int, int, int, int, int, int, int) override {
        return 0;
    }
    void ShowPointer() override {}
    InGameScreenContext* InGameScreens() override { return nullptr; }
    bool HasNotice() const override { return false; }
    void ShowNoticeString(int) override {}
    // The method is const but has to hand out a writable record, because the mode stores the
    // chosen team in it.
    ActorStats* LocalStats() const override { return const_cast<ActorStats*>(&local); }
    ActorStats* PartyRecord(int) const override { return nullptr; }
    bool HasStage() const override { return false; }
    Actor* PlayerActor() const override { return nullptr; }
    Actor* ActorOf(const ActorStats*) const override { return nullptr; }
    // Numbers outside the array read as 0, and the setter ignores them, so the mode can ask for
    // any variable without running past the end.
    int RaceVar(int n) const override { return n >= 0 && n < 16 ? raceVars[n] : 0; }
    void SetRaceVar(int n, int value) override {
        if (n >= 0 && n < 16) raceVars[n] = value;
    }
    int ScriptGlobal(int n) const override { return n >= 0 && n < 4 ? globals[n] : 0; }
    void SetScriptGlobal(int n, int value) override {
        if (n >= 0 && n < 4) globals[n] = value;
    }
    void EndRace(int) override {}
    void ReturnToMenu() override { ++menuReturns; }
    void ChangeAttribute(int, int, int, int) override {}
    void ChangeItem(const char*, int, int, int) override {}
    ScriptHandlers& Script() override { return script; }
    void SendModeChoice(int) override {}
    bool FindMarker(const char*, uint32_t*) override { return false; }
    int GetMarkerBlock(const char*) const override { return 0; }
    void SetBlock(const char*, int) override {}
    void SetMarkerEnable(const char*, int) override {}
    void PlacePlayerAt(const char*) override {}
    uint32_t StageObjectNode(const char*) const override { return 0; }
    void RestartStageObject(const char*) override {}
    void TurnCamera(float) override {}
    void SetCameraResetSpeed(float) override {}
    void PlayEffectAt(int, int, const float*) override {}
    void StopEffectAt(int) override {}
    // Each fake has its own memory, so a choice made in another test cannot be repeated here.
    GameModeMemory& Memory() override { return memory; }
    GameModeMemory memory;
};

}  // namespace

// The mode needs nothing of the world but its view: a team choice and the
// way back to the menu go through it.
TEST(GameModeOverAView, AChoiceAndTheWayToTheMenuGoThroughTheView) {
    // Declared before the mode, which holds a pointer to it, so that it is destroyed after the
    // mode.
    FakeModeWorld world;
    GameMode mode(&world);
    mode.Start(12);  // a team game: the window opens for the choice
    ASSERT_EQ(mode.Rules().teamGame, 1);
    ASSERT_EQ(mode.ChoiceWindowOpen(), 1);
    EXPECT_EQ(world.local.Word(GameMode::kTeamWord), GameMode::kNoTeam);

    mode.ChooseSecondOption();
    // The team word and the count in variable 10 are read from the fake itself, which shows that
    // the choice was written through the view and needed neither stage nor database.
    EXPECT_EQ(world.local.Word(GameMode::kTeamWord), 1);
    EXPECT_EQ(world.raceVars[10], 1);
    EXPECT_EQ(mode.ChoiceWindowOpen(), 0);
    mode.LeaveToMenu();
    // Counted rather than flagged, so a second return to the menu would be noticed.
    EXPECT_EQ(world.menuReturns, 1);
    // Without a stage the world's frame must not touch the level again.
    EXPECT_EQ(mode.Step(1.0f), 1);
    mode.End();
}
