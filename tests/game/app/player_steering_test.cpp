// The test drivers' own logic: the way they walk the player round what
// blocks it, and the driven client's reading of its arguments.
#include "tests/support/player_steering.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/support/level_visit.h"

namespace {

// Checks two helpers of the test drivers with tables of cases. WayPast is given the boxes, a
// position and a goal, and returns only the next point to walk to, so a whole way round comes from
// calling it again at each corner reached, as three of the cases do in turn.
// ParseLevelVisitArguments is checked for the options it fills in, the defaults it falls back to
// and the exact error text of a refusal.
TEST(WayPast, HeadsForTheGoalOrTheCornerThatMakesTheShorterWayRound) {
    // A block across the x axis reaching further up than down; the walker
    // keeps 10 from it and goes round its corners 40 out.
    const WalkBox block{80, -20, 120, 30};
    const WalkBox farther{300, -20, 340, 30};
    // The first block's corners 40 out have x 40 or 160 and y -60 or 70. From (0, 0) to (200, 0)
    // the lower way is about 264 long (72 + 120 + 72) and the upper about 281, hence (40, -60).
    const struct {
        const char* what;
        std::vector<WalkBox> boxes;
        float from[2], to[2], expect[2];
    } cases[] = {
        {"nothing in the way", {block}, {0, 100}, {200, 100}, {200, 100}},
        {"the block in the way: its near corner on the short side", {block}, {0, 0}, {200, 0}, {40, -60}},
        {"that corner reached: along the side to the next", {block}, {40, -60}, {200, 0}, {160, -60}},
        {"past the far corner: the goal in plain view", {block}, {160, -60}, {200, 0}, {200, 0}},
        {"the goal inside a block: straight to its side", {block}, {0, 0}, {100, 0}, {100, 0}},
        {"two blocks in the way: the first one first", {farther, block}, {0, 0}, {400, 0}, {40, -60}},
        {"from just inside the margin: the nearest corner, not one across",
         {block},
         {75, 25},
         {200, 0},
         {40, 70}},
    };
    for (const auto& c : cases) {
        float out[2] = {};
        WayPast(c.boxes, c.from, c.to, 10.0f, 40.0f, out);
        EXPECT_FLOAT_EQ(out[0], c.expect[0]) << c.what;
        EXPECT_FLOAT_EQ(out[1], c.expect[1]) << c.what;
    }
}

TEST(LevelVisitArguments, ReadsEveryOptionAndRefusesWhatItDoesNotKnow) {
    const char* full[] = {"level_client", "--level",         "11",    "--walk-frames",
                          "300",          "--change-region", "c1_02", "--host-chapter",
                          "--fight",      "--fight-frames",  "4500"};
    LevelVisitOptions o;
    std::string error;
    ASSERT_TRUE(ParseLevelVisitArguments(static_cast<int>(std::size(full)), full, &o, &error)) << error;
    EXPECT_EQ(o.level, 11);
    EXPECT_EQ(o.walkFrames, 300);
    EXPECT_EQ(o.region, "c1_02");
    EXPECT_TRUE(o.hostChapter);
    EXPECT_TRUE(o.fight);
    EXPECT_EQ(o.fightFrames, 4500);

    const char* none[] = {"level_client"};
    // The options still hold the values of the first parse, so this also shows that a parse starts
    // from the defaults.
    ASSERT_TRUE(ParseLevelVisitArguments(1, none, &o, &error));
    EXPECT_EQ(o.level, 1) << "chapter 1 by default";
    EXPECT_FALSE(o.hostChapter);
    EXPECT_TRUE(o.region.empty());

    const struct {
        std::vector<const char*> args;
        const char* error;
    } bad[] = {
        {{"level_client", "--level"}, "--level needs a value"},
        {{"level_client", "--level", "x1"}, "--level needs a value"},
        {{"level_client", "--walk-frames", "-5"}, "--walk-frames needs a value"},
        {{"level_client", "--change-region", ""}, "--change-region needs a value"},
        {{"level_client", "--enter", "1"}, "unknown argument --enter"},
    };
    for (const auto& c : bad) {
        LevelVisitOptions kept;
        // 7 is neither the default 1 nor a value in the arguments, so a write to the level would
        // show.
        kept.level = 7;
        error.clear();
        EXPECT_FALSE(ParseLevelVisitArguments(static_cast<int>(c.args.size()), c.args.data(), &kept, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(kept.level, 7) << "nothing written on a refusal";
    }
}

}  // namespace
