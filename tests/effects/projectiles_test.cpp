/*
 * Flies projectiles through a ProjectileList, one frame per Update(1.0f), and checks where they
 * end and who owns their effects. A projectile waits out its delay, flies straight or towards a
 * target, and then is done or fades. Its effect is made at Spawn and handed to the fixture's
 * player when the flight starts; from then on the list only lets go of it, by ending its looping.
 * A done projectile stays in the list until the next update, so pointers from At() are good only
 * until then.
 */
#include "effects/projectiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/effects/game_effect_fixture.h"

namespace {

using game_effects::Character;

class ProjectileTest : public game_effects::GameEffectFixture {
  protected:
    const float origin_[3] = {0, 0, 20};
    const float ahead_[3] = {1, 0, 0};
};

TEST_F(ProjectileTest, KindNineIsFastEveryOtherKindSlow) {
    ProjectileList list(&player_, views_);
    for (int kind : {0, 3, 9, 10}) list.Spawn(kind, nullptr, nullptr, origin_, ahead_, {}, 0.0f);
    const float speeds[] = {20.0f, 20.0f, 500.0f, 20.0f};
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(list.At(i)->speed, speeds[i]) << i;
    // This update only ends the wait and moves nothing, so after the next one the positions equal
    // one frame of speed.
    list.Update(1.0f);  // the delay of 0 runs out: flying
    list.Update(1.0f);
    EXPECT_FLOAT_EQ(list.At(0)->position[0], 20.0f);
    EXPECT_FLOAT_EQ(list.At(2)->position[0], 500.0f);
}

TEST_F(ProjectileTest, StraightFlightEndsAfterSixtyFramesAndFreesItsEffect) {
    ProjectileList list(&player_, views_);
    list.Spawn(0, nullptr, "fx_dart", origin_, ahead_, {}, -1.0f);
    // The effect is already alive while the projectile waits, though nothing has been played yet.
    EXPECT_EQ(player_.journal.live, 1);
    list.Update(1.0f);
    ASSERT_EQ(player_.played.size(), 1u);
    EXPECT_TRUE(player_.Played(0)->looping);
    EXPECT_TRUE(player_.Played(0)->visible);
    Projectile* p = list.At(0);
    for (int i = 0; i < 60; ++i) list.Update(1.0f);
    EXPECT_EQ(p->state, Projectile::kFlying);
    list.Update(1.0f);  // the timer passes 60 here, after a last step
    EXPECT_EQ(p->state, Projectile::kDone);
    EXPECT_FLOAT_EQ(p->position[0], 61.0f * 20.0f);
    EXPECT_FALSE(player_.Played(0)->looping) << "let go to the manager";
    // The last step takes the projectile to 61 * 20 = 1220, but the effect is left at 1200, one
    // step behind.
    EXPECT_EQ(player_.Played(0)->matrix.Get(3, 0), 60.0f * 20.0f);
    list.Update(1.0f);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(ProjectileTest, HomingArrivesThenFollowsAndFades) {
    Character target(100, 0, 10.0f);
    ProjectileList list(&player_, views_);
    list.Spawn(0, nullptr, "fx_dart", origin_, ahead_, {&target.actor, 0}, 0.0f);
    Projectile* p = list.At(0);
    int frames = 0;
    // Waiting counts as well, because the projectile has not started to fly before the first
    // update.
    while (p->state == Projectile::kFlying || p->state == Projectile::kWaiting) {
        list.Update(1.0f);
        ASSERT_LT(++frames, 20);
    }
    EXPECT_EQ(p->state, Projectile::kFading);
    // The same field that times the flight holds the alpha during the fade, starting from 1.
    EXPECT_FLOAT_EQ(p->timer, 1.0f);
    EXPECT_FALSE(player_.Played(0)->looping);
    // The fade follows the target and takes 1 / 0.03 frames.
    target.MoveTo(150, 0);
    int fade = 0;
    float lastAlpha = 1.0f;
    while (p->state == Projectile::kFading) {
        lastAlpha = p->timer;
        list.Update(1.0f);
        ASSERT_LT(++fade, 40);
    }
    // 1 / 0.03 is 33.3, so the alpha is still above zero after 33 updates and the 34th ends the
    // fade.
    EXPECT_EQ(fade, 34);
    EXPECT_GT(lastAlpha, 0.0f);
    // The node can still be read here, since the update that ended the fade leaves the projectile
    // in the list.
    const float* w = SceneNodeHandle(p->node).GetWorldMatrix();
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w[12], 150.0f);
}

TEST_F(ProjectileTest, ArrivalCases) {
    struct Case {
        const char* what;
        float tx, ty, tz;  // where the target stands
        float px, py, pz;  // where the projectile starts
        int state;         // after one flying update
    };
    const Case cases[] = {
        {"behind it: arrives at once wherever it is", -300, 0, 0, 0, 0, 20, Projectile::kFading},
        {"within its radius on the ground plane, far above", 3, 0, 0, 0, 0, 900, Projectile::kFading},
        {"exactly on the aim", 0, 0, 0, 0, 0, 20, Projectile::kFading},
        {"ahead and away: flies on", 300, 0, 0, 0, 0, 20, Projectile::kFlying},
    };
    for (const Case& c : cases) {
        Character target(c.tx, c.ty, 5.0f);
        target.MoveTo(c.tx, c.ty, c.tz);
        ProjectileList list(&player_, views_);
        const float start[3] = {c.px, c.py, c.pz};
        list.Spawn(0, nullptr, nullptr, start, ahead_, {&target.actor, 0}, 0.0f);
        list.Update(1.0f);
        // The first update ended the wait; this one is the single flying update the table speaks
        // of.
        list.Update(1.0f);
        Projectile* p = list.At(0);
        EXPECT_EQ(p->state, c.state) << c.what;
        // On the aim itself the way to the target has length zero, and dividing by that length
        // would put NaN in the direction.
        for (float v : p->direction) EXPECT_FALSE(std::isnan(v)) << c.what;
    }
}

// A target faster than the projectile cannot keep it flying for ever.
TEST_F(ProjectileTest, HomingFlightHasALimit) {
    Character target(1000, 0);
    ProjectileList list(&player_, views_);
    list.Spawn(0, nullptr, nullptr, origin_, ahead_, {&target.actor, 0}, 0.0f);
    list.Update(1.0f);
    int frames = 0;
    while (list.Count() > 0 && frames < 1000) {
        // The target gains 30 a frame against the projectile's 20, so the gap grows by 10 each
        // frame and only the limit can end the flight.
        target.MoveTo(1000.0f + 30.0f * static_cast<float>(frames), 0);
        list.Update(1.0f);
        ++frames;
    }
    EXPECT_EQ(list.Count(), 0u);
    // The two extra frames leave room for the update that passes the limit and the one that takes
    // the projectile out of the list.
    EXPECT_LE(frames, static_cast<int>(Projectile::kHomingLimit) + 2);
}

TEST_F(ProjectileTest, RemoveByTargetTakesOnlyThatTargetsProjectiles) {
    auto gone = std::make_unique<Character>(300, 0);
    Character other(0, 300);
    ProjectileList list(&player_, views_);
    list.Spawn(0, nullptr, "fx_a", origin_, ahead_, {&gone->actor, 0}, 0.0f);
    list.Spawn(0, nullptr, "fx_b", origin_, ahead_, {&other.actor, 0}, 0.0f);
    // With a delay of 5 it is still waiting after the four updates of this test.
    list.Spawn(0, nullptr, "fx_c", origin_, ahead_, {}, 5.0f);
    list.Update(1.0f);
    Character stranger(5, 5);
    list.RemoveByTarget(&stranger.actor);
    // The third projectile has no target, yet null must not match it: the count stays at 3.
    list.RemoveByTarget(nullptr);
    EXPECT_EQ(list.Count(), 3u);
    // Has to run before the character is deleted, because the updates below would otherwise follow
    // a target that no longer exists.
    list.RemoveByTarget(&gone->actor);
    gone.reset();
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_FALSE(player_.Played(0)->looping) << "the removed flight's effect is let go";
    for (int i = 0; i < 3; ++i) list.Update(1.0f);
    // The waiting one never handed its effect over: it goes with it.
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    // Three effects were made. The two that were played still live with the player, and only the
    // waiting one's is gone.
    EXPECT_EQ(player_.journal.live, 2);
}

TEST_F(ProjectileTest, UnknownEffectNameGivesNoEffect) {
    ProjectileList list(&player_, views_);
    list.Spawn(0, nullptr, "missing", origin_, ahead_, {}, 0.0f);
    list.Update(1.0f);
    // An unknown name still gives a projectile in the list; only its effect is null.
    EXPECT_EQ(list.At(0)->Effect(), nullptr);
    EXPECT_TRUE(player_.played.empty());
}

}  // namespace
