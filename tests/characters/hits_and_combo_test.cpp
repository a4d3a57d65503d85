/*
 * Checks how incoming hits wait in a queue and how button presses drive a three-stage attack
 * chain. A reaction becomes a PendingHit, AddUnique files it unless it repeats a known one, Tick
 * runs its delay down and TakeDue hands it out, after which the record stays a while to block
 * repeats. The timer needs its stages laid out or set first; then Update reads the button and
 * Advance lets frames pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/combo_timer.h"
#include "characters/pending_hit_queue.h"
#include "gamedata/actor_action.h"

namespace {

// Distinct addresses for comparison alone: no Actor stands behind them, so they must not be read
// through. Attacker(0) would be null, which is the source of a hit from Make.
Actor* Attacker(int n) {
    return reinterpret_cast<Actor*>(static_cast<uintptr_t>(0x1000 * n));
}

TEST(PendingHit, KindFollowsTheReaction) {
    struct Case {
        ActorAction action;
        uint32_t kind;
        int damage;
    };
    // Every action is given 12 damage, yet a guard stores 0. Knock-down, vanish and defeat share
    // kind 4, and the last two actions land on 5.
    const Case cases[] = {{kActHit1, 0, 12},     {kActHeavyHit3, 0, 12},     {kActBlownAway, 0, 12},
                          {kActGuard, 1, 0},     {kActKnockDown, 4, 12},     {kActVanish, 4, 12},
                          {kActDefeated, 4, 12}, {kActTargetAttack3, 5, 12}, {kActIdle, 5, 12}};
    for (const Case& c : cases) {
        PendingHit h = PendingHit::FromReaction(c.action, 1, Attacker(1), 3.0f, 9, 12, 80, 2);
        EXPECT_EQ(h.kind, c.kind) << c.action;
        EXPECT_EQ(h.damage, c.damage) << c.action;
        EXPECT_EQ(h.consumed, 0);
    }
    PendingHit f = PendingHit::Make(6, 2.0f, 15, 0);
    EXPECT_EQ(f.play, 0) << "a hit made here plays no action";
    EXPECT_EQ(f.source, nullptr);
}

TEST(PendingHitQueue, RepeatsAreRecognisedPerAttacker) {
    PendingHitQueue q;
    PendingHit a = PendingHit::FromReaction(kActHit2, 1, Attacker(1), 0, 7, 5, 90, 0);
    EXPECT_TRUE(q.AddUnique(a, true));
    EXPECT_FALSE(q.AddUnique(a, true));  // the same report again
    // Another attacker whose sequence byte happens to be equal is a new hit.
    EXPECT_TRUE(q.AddUnique(PendingHit::FromReaction(kActHit2, 1, Attacker(2), 0, 7, 5, 90, 0), true));
    // Same attacker and same sequence 7; the second argument, 0 instead of 1, is enough to make it
    // a new hit.
    EXPECT_TRUE(q.AddUnique(PendingHit::FromReaction(kActHit2, 0, Attacker(1), 0, 7, 5, 90, 0), true));
    EXPECT_TRUE(q.AddUnique(PendingHit::Make(6, 0, 1, 0), false));
    EXPECT_TRUE(q.AddUnique(PendingHit::Make(6, 0, 1, 0), false));  // follow-ups skip the check
    EXPECT_EQ(q.Size(), 5u);

    // Taken and kept for 200 units, the first report still blocks repeats.
    PendingHit out;
    ASSERT_TRUE(q.TakeDue(out));
    q.Tick(199);
    EXPECT_FALSE(q.AddUnique(a, true));
    q.Tick(1);
    // Only the taken record has aged out; the four never taken stay, however long they have been
    // due.
    EXPECT_EQ(q.Size(), 4u);
    EXPECT_TRUE(q.AddUnique(a, true));

    q.DropSource(Attacker(1));
    for (size_t i = 0; i < q.Size(); ++i) EXPECT_NE(q.At(i).source, Attacker(1));
}

TEST(PendingHitQueue, OneDueRecordPerCallInQueueOrder) {
    PendingHitQueue q;
    EXPECT_TRUE(q.AllConsumed());
    // Sequences 0 to 2 fall due after 2 units and the other 17 after 10, hence the later Tick of 8
    // and the 17 takes.
    for (uint32_t seq = 0; seq < 20; ++seq) {  // beyond the 16 reserved
        q.AddUnique(PendingHit::FromReaction(kActHit2, 1, Attacker(1), seq < 3 ? 2.0f : 10.0f, seq, 1, 0, 0),
                    true);
    }
    PendingHit out;
    EXPECT_FALSE(q.TakeDue(out));
    q.Tick(2.0f);
    std::vector<uint32_t> taken;
    while (q.TakeDue(out)) taken.push_back(out.seq);
    EXPECT_EQ(taken, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(q.AllConsumed());
    q.Tick(8.0f);
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(q.TakeDue(out));
    EXPECT_TRUE(q.AllConsumed());
}

// Runs a trace: each step is a button state followed by the frames that pass
// after the update. Returns the states joined by spaces.
std::string Trace(ComboTimer& t, const std::vector<std::pair<int, float>>& steps) {
    std::string s;
    for (auto [button, frames] : steps) {
        // Update runs before Advance, so the frames of a step show their effect in the next step's
        // state.
        s += std::to_string(t.Update(static_cast<uint8_t>(button))) + " ";
        t.Advance(frames);
    }
    // Drops the trailing space; the string must not be empty, so a trace needs at least one step.
    s.pop_back();
    return s;
}

TEST(ComboTimer, LayoutFromClipsAndHitFrames) {
    ComboTimer t;
    // Without hit frames the clip length 20.7 is cut to 20, and the window and the stage end 15
    // and 25 later, at 35 and 45. The third stage differs: its window ends at 30, the clip length
    // itself.
    t.LayOut(20.7f, 18.0f, 30.0f, HitFrameRecord());
    EXPECT_EQ(t.StageAt(0).windowStart, 20);
    EXPECT_EQ(t.StageAt(0).windowEnd, 35);
    EXPECT_EQ(t.StageAt(0).stageEnd, 45);
    EXPECT_EQ(t.StageAt(1).stageEnd, 43);
    EXPECT_EQ(t.StageAt(2).windowEnd, 30);

    // Cells 6 and 7 serve the first stage, 14 and 15 the second, as offsets from the clip length:
    // 20 + 4 = 24 and 20 + 9 = 29, then 18 + 5 = 23 and 18 + 11 = 29.
    DatabaseCell cells[26] = {};
    cells[6].number = 4;
    cells[7].number = 9;
    cells[14].number = 5;
    cells[15].number = 11;
    t.LayOut(20.0f, 18.0f, 30.0f, HitFrameRecord(cells, 26));
    EXPECT_EQ(t.StageAt(0).windowEnd, 24);
    EXPECT_EQ(t.StageAt(0).stageEnd, 29);
    EXPECT_EQ(t.StageAt(1).windowEnd, 23);
    EXPECT_EQ(t.StageAt(1).stageEnd, 29);

    t.Configure(0, 0, 24);
    EXPECT_EQ(t.Variant(), 2);
    EXPECT_EQ(t.StageAt(2).windowStart, 15);
    EXPECT_EQ(t.StageAt(2).stageEnd, 15);
}

TEST(ComboTimer, ChainTraces) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> steps;
        int advanceStep;
        const char* states;
    };
    // Stages: (10, 25, 35) each; charge mode off.
    const Case cases[] = {
        {"press, press in the window: next stage",
         {{1, 0}, {0, 12}, {1, 0}, {0, 12}, {1, 0}},
         1,
         "0 -1 1 -1 2"},
        {"advance step 0 repeats the stage", {{1, 0}, {0, 12}, {1, 0}}, 0, "0 -1 0"},
        {"a stage that runs out ends the chain", {{1, 0}, {0, 40}, {0, 0}, {1, 0}}, 1, "0 -1 3 0"},
        {"early press misses; only a press after the window restarts",
         {{1, 0}, {0, 5}, {1, 0}, {0, 10}, {1, 0}, {0, 12}, {1, 0}},
         1,
         "0 -1 -1 -1 -1 -1 0"},
        {"the wrap after stage 2",
         {{1, 0}, {0, 12}, {1, 0}, {0, 12}, {1, 0}, {0, 12}, {1, 0}},
         1,
         "0 -1 1 -1 2 -1 0"},
    };
    // In the early-press case the press at frame 5 comes before the window opens at 10 and also
    // spoils the one at 15. The press at 27, past the window but before the stage ends at 35,
    // starts again at stage 0.
    for (const Case& c : cases) {
        ComboTimer t;
        t.Configure(1, 0, 22);
        for (int i = 0; i < 3; ++i) t.SetStage(i, 10, 25, 35);
        t.Reset();
        t.SetAdvanceStep(c.advanceStep);
        EXPECT_EQ(Trace(t, c.steps), c.states) << c.name;
    }
}

TEST(ComboTimer, ChargeTraces) {
    struct Case {
        const char* name;
        int code;
        std::vector<std::pair<int, float>> steps;
        const char* states;
        int chargeLevel;
    };
    // State 4 lasts while the button is held. Holding for 5 frames reaches no level, 20 reach
    // level 0 and 50 reach level 2.
    const Case cases[] = {
        {"short press starts the chain on release", 22, {{1, 5}, {0, 0}}, "4 0", -1},
        {"charging levels", 22, {{1, 20}, {1, 0}}, "4 4", 0},
        {"full charge released is a charged attack", 22, {{1, 50}, {0, 0}}, "4 3", 2},
        {"full charge with variant 2 starts the chain", 24, {{1, 50}, {0, 0}}, "4 2", 2},
    };
    for (const Case& c : cases) {
        ComboTimer t;
        t.Configure(1, 1, c.code);
        for (int i = 0; i < 3; ++i) t.SetStage(i, 10, 25, 35);
        EXPECT_EQ(Trace(t, c.steps), c.states) << c.name;
        EXPECT_EQ(t.ChargeLevel(), c.chargeLevel) << c.name;
    }
    ComboTimer t;
    t.Configure(1, 1, 22);
    t.SetAdvanceStep(1);
    // Cancel also clears the advance step set just above and leaves chain mode.
    t.Cancel(0);
    EXPECT_EQ(t.StateValue(), ComboTimer::kEnded);
    EXPECT_EQ(t.AdvanceStep(), 0);
    EXPECT_FALSE(t.ChainMode());
}

}  // namespace
