// The way the test drivers walk the player round what blocks it.
#include "game/app/level_test_hook.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WayPast, HeadsForTheGoalOrTheCornerThatMakesTheShorterWayRound) {
    // A block across the x axis reaching further up than down; the walker
    // keeps 10 from it and goes round its corners 40 out.
    const WalkBox block{80, -20, 120, 30};
    const WalkBox farther{300, -20, 340, 30};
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
        {"from just inside the margin: the nearest corner, not one across", {block}, {75, 25}, {200, 0}, {40, 70}},
    };
    for (const auto& c : cases) {
        float out[2] = {};
        WayPast(c.boxes, c.from, c.to, 10.0f, 40.0f, out);
        EXPECT_FLOAT_EQ(out[0], c.expect[0]) << c.what;
        EXPECT_FLOAT_EQ(out[1], c.expect[1]) << c.what;
    }
}

}  // namespace
