/*
 * Tests the delayed hit effects of a character and the search for targets. CharacterEffectList is
 * driven by Add and then Update, and the tests read its entry count and the journal of the
 * fixture's player to see what was played and when. TargetFinder reads a TargetScene that each
 * test fills with characters, keeps the found ones as its target list and passes them on to the
 * rings of MarkerEffects. Time moves in steps of 1.0 per Update, so a delay can be counted in
 * calls.
 */
#include "effects/delayed_hits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "effects/target_finder.h"
#include "tests/effects/game_effect_fixture.h"

namespace {

using game_effects::Character;

class DelayedHitTest : public game_effects::GameEffectFixture {};

// With delay 0 both effects are played inside Add, before any Update. The entry itself still
// counts until the next Update deletes it.
TEST_F(DelayedHitTest, NoDelayPlaysBothAtOnceAndGoesNextUpdate) {
    Character c(0, 0);
    CharacterEffectList list(&player_, views_);
    list.Add(29, 0.0f, 0, &c.actor, 3);
    const std::vector<std::string> expected = {"play id37 in world", "play action29 on character"};
    EXPECT_EQ(player_.journal.lines, expected);
    // The journal order is also the index order: 0 is the effect in the world, 1 the one attached
    // to the character.
    EXPECT_EQ(player_.Played(1)->attached, &c.actor);
    EXPECT_FALSE(player_.Played(0)->looping);
    EXPECT_EQ(list.Count(), 1u);
    list.Update(1.0f);
    EXPECT_EQ(list.Count(), 0u);
}

// A delay of 2 takes two updates: 2 to 1 stays silent, 1 to 0 plays both effects. The entry
// outlives that update and goes with the third.
TEST_F(DelayedHitTest, DelayRunsDownThenStartsThenIsDeleted) {
    Character c(0, 0);
    CharacterEffectList list(&player_, views_);
    list.Add(44, 2.0f, 1, &c.actor, 0);
    EXPECT_TRUE(player_.journal.lines.empty());
    list.Update(1.0f);
    EXPECT_TRUE(player_.journal.lines.empty());
    list.Update(1.0f);
    const std::vector<std::string> expected = {"play action44 on character", "play id25 in world"};
    EXPECT_EQ(player_.journal.lines, expected);
    EXPECT_EQ(list.Count(), 1u);
    list.Update(1.0f);
    EXPECT_EQ(list.Count(), 0u);
}

// The camera is straight along negative y and at height 20, so the expected shift is 20 units in y
// alone. Row 3 of the matrix holds the position.
TEST_F(DelayedHitTest, FlashSitsInFrontOfTheBodyTowardsTheCamera) {
    float camera[3] = {0, -100, 20};
    SceneNodeHandle(camera_).SetWorldPose(camera, nullptr, nullptr);
    Character c(0, 0);
    CharacterEffectList list(&player_, views_);
    list.Add(29, 0.0f, 0, &c.actor, 0);
    const EffectMatrix& m = player_.Played(0)->matrix;
    EXPECT_NEAR(m.Get(3, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(m.Get(3, 1), -20.0f, 1e-3f);
    EXPECT_NEAR(m.Get(3, 2), 20.0f, 1e-3f);
}

// Every comparison with NaN is false, so a countdown that waits for such a value to reach zero
// might never end. The entry must behave as with delay 0.
TEST_F(DelayedHitTest, DelayThatIsNoNumberStartsAtOnce) {
    Character c(0, 0);
    CharacterEffectList list(&player_, views_);
    list.Add(29, std::numeric_limits<float>::quiet_NaN(), 0, &c.actor, 0);
    EXPECT_EQ(player_.journal.lines.size(), 2u);
    list.Update(1.0f);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(DelayedHitTest, RemovedCharacterTakesItsWaitingEffectsAlong) {
    auto a = std::make_unique<Character>(0, 0);
    Character b(10, 0);
    CharacterEffectList list(&player_, views_);
    list.Add(29, 5.0f, 0, &a->actor, 0);
    list.Add(29, 5.0f, 0, &b.actor, 0);
    list.Add(30, 6.0f, 0, &a->actor, 1);
    // Must come before the character is destroyed, because waiting entries hold a pointer to its
    // actor. Both of its entries go, whatever their delay.
    list.RemoveForCharacter(&a->actor);
    a.reset();
    EXPECT_EQ(list.Count(), 1u);
    // Seven updates go past both delays: b's hit starts on the fifth, and an entry of the removed
    // character with delay 6 would start on the sixth and show in the live count.
    for (int i = 0; i < 7; ++i) list.Update(1.0f);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(player_.journal.live, 2) << "the two copies of b's hit, nothing else left over";
}

// The delay runs out on the first update and the entry goes on the second, just as with a player.
TEST_F(DelayedHitTest, WithoutAPlayerNothingIsMadeAndTheEntryStillEnds) {
    Character c(0, 0);
    CharacterEffectList list(nullptr, views_);
    list.Add(29, 1.0f, 0, &c.actor, 0);
    list.Update(1.0f);
    list.Update(1.0f);
    EXPECT_EQ(list.Count(), 0u);
}

// ---------------------------------------------------------------- target finder

class TargetFinderTest : public game_effects::GameEffectFixture {
  protected:
    void SetUp() override {
        GameEffectFixture::SetUp();
        scene_.player = &me_.actor;
        scene_.camera = camera_;
        markers_.SetViews(views_);
        finder_.Bind(&markers_);
    }
    Character me_{0, 0, 5.0f, 100.0f, 90.0f};
    TargetScene scene_;
    MarkerEffects markers_;
    // Declared after markers_, to which it is bound, so it is destroyed first.
    TargetFinder finder_;
};

TEST_F(TargetFinderTest, SingleTargetIsTheNearestAndSeveralAreListedInSlotOrder) {
    Character far(50, 0), near(30, 0);
    // The farther character has the lower slot, so slot order and order by distance give different
    // answers in both halves of the test.
    scene_.npcs[2] = &far.actor;
    scene_.npcs[5] = &near.actor;
    finder_.Update(scene_, 1.0f);
    int n = 0;
    const TargetEntry* e = finder_.GetTargets(&n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(e[0].character, &near.actor);
    ASSERT_EQ(markers_.Rings(0).size(), 1u);
    EXPECT_EQ(markers_.Rings(0)[0]->character, &near.actor);

    // With 0x10 set the finder lists several targets, and slot 2 comes before slot 5 although its
    // character is farther away.
    scene_.playerFlags = 1 | 0x10;
    finder_.Update(scene_, 1.0f);
    e = finder_.GetTargets(&n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(e[0].character, &far.actor);
    EXPECT_EQ(e[1].character, &near.actor);
}

// Other players are candidates when the weapon aims at players, or always
// while the world has set the also-players flag; a team mate never is.
TEST_F(TargetFinderTest, OtherPlayersAreTargetsButTeamMatesNever) {
    // The team mate stands nearest, at 30 against 40 and 50, so a search for one target that did
    // not leave him out would return him.
    Character mate(30, 0), rival(50, 0), bandit(40, 0);
    scene_.otherPlayers[0] = &mate.actor;
    scene_.otherPlayers[2] = &rival.actor;
    scene_.npcs[0] = &bandit.actor;
    scene_.teamMates[0] = true;
    auto listed = [this] {
        int n = 0;
        const TargetEntry* e = finder_.GetTargets(&n);
        std::vector<const Actor*> out;
        for (int i = 0; i < n; ++i) out.push_back(e[i].character);
        return out;
    };
    using List = std::vector<const Actor*>;
    struct Case {
        int flags;
        uint8_t alsoPlayers;
        List expected;
    } cases[] = {
        {1 | 0x10, 0, List{&bandit.actor}},                // the weapon aims at non-player characters
        {0x10, 0, List{&rival.actor}},                     // at players: the team mate is left out
        {1 | 0x10, 1, List{&bandit.actor, &rival.actor}},  // players admitted too, the mate still not
        {1, 1, List{&bandit.actor}},                       // one target: the nearest that is not the mate
        {0, 0, List{&rival.actor}},
    };
    // One finder serves all cases in turn, so each Update must also drop what the case before had
    // listed.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " also players " << int(c.alsoPlayers));
        scene_.playerFlags = c.flags;
        finder_.alsoPlayers = c.alsoPlayers;
        finder_.Update(scene_, 1.0f);
        EXPECT_EQ(listed(), c.expected);
    }
}

TEST_F(TargetFinderTest, AttackGetsFourOfFiveAndAllFiveShowTheirPlates) {
    std::vector<std::unique_ptr<Character>> five;
    for (int i = 0; i < 5; ++i) {
        // The five stand at 20, 30, 40, 50 and 60, all within the reach of 100, so distance
        // excludes none of them.
        five.push_back(std::make_unique<Character>(20.0f + 10.0f * i, 0.0f, 3.0f));
        scene_.npcs[i] = &five.back()->actor;
    }
    scene_.playerFlags = 1 | 0x10;
    finder_.FillCharacterTargets(scene_, me_.actor);
    EXPECT_EQ(me_.actor.Combat().TargetCount(), 4);
    // The attack takes the first four, and its last target is the one in slot 3, at 50. The
    // finder's own list below keeps all five.
    EXPECT_EQ(me_.actor.Combat().TargetAt(3).actor, &five[3]->actor);
    int n = 0;
    finder_.GetTargets(&n);
    EXPECT_EQ(n, 5);
}

TEST_F(TargetFinderTest, HeldTargetJustOutsideTheReachStaysSelected) {
    Character held(110, 0);  // its body's edge at 105: 5 past the reach of 100
    scene_.npcs[0] = &held.actor;
    finder_.Update(scene_, 1.0f);
    int n = 0;
    finder_.GetTargets(&n);
    EXPECT_EQ(n, 0);
    // The same position gave no target above. What changes is that the player now has the
    // character locked on and as the single entry in the target list.
    me_.actor.Combat().LockOn(&held.actor);
    me_.actor.Combat().ClearTargets();
    me_.actor.Combat().AddTarget(Actor::Target{&held.actor, 0});
    finder_.Update(scene_, 1.0f);
    const TargetEntry* e = finder_.GetTargets(&n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(e[0].character, &held.actor);
}

TEST_F(TargetFinderTest, HiddenOrInactiveCharactersAreNoCandidates) {
    // Both stand well inside the reach, so nothing but the hidden state and the knock-down can
    // keep them off the list.
    Character hidden(30, 0), inactive(40, 0);
    hidden.actor.SetVisible(0);
    inactive.actor.StartAction(kActKnockDown, 0);
    scene_.npcs[0] = &hidden.actor;
    scene_.npcs[1] = &inactive.actor;
    finder_.Update(scene_, 1.0f);
    int n = 0;
    finder_.GetTargets(&n);
    EXPECT_EQ(n, 0);
}

// Aim mode shows no rings, so the sector's rings must let go of their
// characters when it starts; a character removed afterwards is never read.
TEST_F(TargetFinderTest, AimModeFadesTheRingsAndWaitsForTheCamera) {
    // Held by pointer so that it can be destroyed in the middle of the test, while the ring may
    // still refer to it.
    auto target = std::make_unique<Character>(30, 0);
    scene_.npcs[0] = &target->actor;
    finder_.Update(scene_, 1.0f);
    ASSERT_EQ(markers_.Rings(0)[0]->character, &target->actor);
    scene_.playerFlags = 1 | 0x100;
    // The scene's camera mode is not 2 yet, so aim mode has to wait, and an Update alone does not
    // end the wait.
    finder_.SetMode(scene_, 2);
    EXPECT_EQ(finder_.state, TargetFinder::kAimWaiting);
    EXPECT_EQ(finder_.Aim()->state, AimMarker::kFadingIn);
    finder_.Update(scene_, 1.0f);
    EXPECT_EQ(finder_.state, TargetFinder::kAimWaiting);
    // The slot is emptied before the character dies, as the finder reads the scene on each Update.
    scene_.npcs[0] = nullptr;
    target.reset();
    scene_.cameraMode = 2;
    // Twelve updates leave time for the ring to fade out and become free.
    for (int i = 0; i < 12; ++i) finder_.Update(scene_, 1.0f);
    EXPECT_EQ(finder_.state, TargetFinder::kAim);
    EXPECT_EQ(markers_.Rings(0)[0]->state, TargetRing::kFree);
    finder_.SetMode(scene_, 1);
    EXPECT_EQ(finder_.Aim()->state, AimMarker::kOff);
}

TEST_F(TargetFinderTest, AimSearchTakesTheFirstBodyAlongTheCameraRay) {
    SceneNodeHandle cam(camera_);
    // The ray starts at the origin at height 20 and runs along x. Two bodies lie on it, at 80 and
    // 40, and the third is 50 to the side. The nearer one has the higher slot, so taking the first
    // slot would fail.
    float p[3] = {0, 0, 20}, f[3] = {1, 0, 0}, u[3] = {0, 0, 1};
    cam.SetWorldPose(p, f, u);
    Character a(80, 0), b(40, 0), off(40, 50);
    scene_.npcs[0] = &a.actor;
    scene_.npcs[1] = &b.actor;
    scene_.npcs[2] = &off.actor;
    scene_.cameraMode = 2;
    finder_.SetMode(scene_, 2);
    finder_.Update(scene_, 1.0f);
    finder_.Update(scene_, 1.0f);
    int n = 0;
    const TargetEntry* e = finder_.GetTargets(&n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(e[0].character, &b.actor);
}

}  // namespace
