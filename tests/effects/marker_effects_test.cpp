/*
 * Steps sprites, target rings, stage markers and the aim marker by hand with Update(1.0f) and
 * checks their state, frame and alpha after chosen steps. No clock is involved, so each count of
 * updates follows from the durations and fade rates. A ring runs from playing through finishing
 * and fading to free, and a free ring is used again instead of a new one being added. The tests
 * hold a ring's raw pointer across updates and read its fields directly.
 */
#include "effects/marker_effects.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/effects/game_effect_fixture.h"

namespace {

using game_effects::Character;

class MarkerTest : public game_effects::GameEffectFixture {};

TEST_F(MarkerTest, OneShotSpriteStopsOnItsLastFrame) {
    ModelEffect s(views_, 18.0f, 18.0f, "fx_01_", 8);
    // 0.5 at a rate of 30 makes a duration of 15 updates. At t = 2 the frame is 2 / 15 * 8 = 1.07,
    // cut to 1.
    s.SetDuration(0.5f, 30.0f);
    s.Play(0);
    // Frame = truncate(time / 15 * 8): the frame count itself at time 15.
    const int expected[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8};
    for (int t = 1; t <= 15; ++t) {
        EXPECT_FALSE(s.Update(1.0f)) << t;
        EXPECT_EQ(s.currentFrame, expected[t - 1]) << t;
    }
    // At 16 the count comes back to the last frame; the end is reported from 17.
    EXPECT_FALSE(s.Update(1.0f));
    EXPECT_EQ(s.currentFrame, 7);
    EXPECT_TRUE(s.Update(1.0f));
    EXPECT_EQ(s.currentFrame, 7);
    EXPECT_TRUE(s.Update(1.0f));
    EXPECT_EQ(s.currentFrame, 7);
}

TEST_F(MarkerTest, LoopingSpriteStartsOverAndKeepsCycling) {
    ModelEffect s(views_, 0.5f, 0.5f, "target", 7);
    s.SetDuration(0.5f, 30.0f);
    s.Play(1);
    // After 14 updates the frame is 14 / 15 * 7 = 6.53, cut to 6.
    for (int i = 0; i < 14; ++i) s.Update(1.0f);
    EXPECT_EQ(s.currentFrame, 6);
    s.Update(1.0f);
    EXPECT_EQ(s.currentFrame, 7) << "the frame count at exactly the duration";
    EXPECT_FALSE(s.Update(1.0f));
    EXPECT_EQ(s.currentFrame, 0);
    // The sixteenth update wraps by subtracting the duration, 16 - 15 = 1, instead of setting the
    // time to zero.
    EXPECT_FLOAT_EQ(s.time, 1.0f);
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(s.Update(1.0f));
    EXPECT_LE(s.currentFrame, 7);
}

TEST_F(MarkerTest, ARingShownAgainKeepsPlayingAndAGoneTargetFades) {
    Character target(30, 0);
    MarkerEffects m(views_);
    m.ShowTargetRing(0, &target.actor, 0);
    m.Update(1.0f);
    m.Update(1.0f);
    ASSERT_EQ(m.Rings(0).size(), 1u);
    TargetRing* ring = m.Rings(0)[0].get();
    EXPECT_EQ(ring->state, TargetRing::kPlaying);
    EXPECT_FLOAT_EQ(ring->sprite.time, 2.0f);
    m.ShowTargetRing(0, &target.actor, 0);
    m.Update(1.0f);
    EXPECT_EQ(m.Rings(0).size(), 1u);
    EXPECT_EQ(ring->state, TargetRing::kPlaying);
    EXPECT_FLOAT_EQ(ring->sprite.time, 3.0f) << "not restarted";

    // No longer shown: finishing, then 0.9 of alpha at 0.1 a frame.
    m.ShowTargetRing(0, nullptr, 0);
    // Showing null changes the state at once, but the character is let go only in the next update,
    // which also starts the fade.
    EXPECT_EQ(ring->state, TargetRing::kFinishing);
    m.Update(1.0f);
    EXPECT_EQ(ring->state, TargetRing::kFading);
    EXPECT_EQ(ring->character, nullptr);
    int frames = 0;
    // The limit of 20 ends the loop if the ring never gets free. Nine steps of 0.1 cover 0.9, and
    // float rounding may ask for a tenth.
    while (ring->state != TargetRing::kFree && frames < 20) {
        m.Update(1.0f);
        ++frames;
    }
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 10);
}

TEST_F(MarkerTest, SeveralRingsReuseFreeOnes) {
    Character a(30, 0), b(40, 0);
    MarkerEffects m(views_);
    const TargetEntry two[] = {{&a.actor, 0}, {&b.actor, 0}};
    m.ShowTargetRings(1, two, 2);
    EXPECT_EQ(m.Rings(1).size(), 2u);
    m.ShowTargetRings(1, nullptr, 0);
    // One update takes the rings from finishing to fading and up to ten more fade them out, so 12
    // leave both free.
    for (int i = 0; i < 12; ++i) m.Update(1.0f);
    m.ShowTargetRings(1, two, 1);
    EXPECT_EQ(m.Rings(1).size(), 2u) << "a free ring is taken again";
    EXPECT_EQ(m.Rings(1)[0]->character, &a.actor);
}

// A character removed while its ring plays: the ring lets go and never
// reads it again (ASan sees any later read of the deleted character).
TEST_F(MarkerTest, ForgottenCharacterIsNeverReadAgain) {
    MarkerEffects m(views_);
    auto gone = std::make_unique<Character>(30, 0);
    m.ShowTargetRing(0, &gone->actor, 0);
    m.Update(1.0f);
    // This must come before the character is deleted, since the ring holds a plain pointer to it.
    // The ring goes straight to fading, without an update in between.
    m.ForgetCharacter(&gone->actor);
    gone.reset();
    const TargetRing* ring = m.Rings(0)[0].get();
    EXPECT_EQ(ring->character, nullptr);
    EXPECT_EQ(ring->state, TargetRing::kFading);
    for (int i = 0; i < 12; ++i) m.Update(1.0f);
    EXPECT_EQ(ring->state, TargetRing::kFree);
}

TEST_F(MarkerTest, StageMarkersFinishAndFadeOnce) {
    MarkerEffects m(views_);
    const float at[3] = {10, 20, 30};
    m.ShowNpcMarker(at, 5.0f);
    ASSERT_NE(m.NpcMarker(), nullptr);
    EXPECT_EQ(m.NpcMarker()->state, MarkerEffect::kPlaying);
    m.StopNpcMarker();
    m.Update(1.0f);
    EXPECT_EQ(m.NpcMarker()->state, MarkerEffect::kFading);
    // Taken after the fade has begun, so a second stop that restarted the fade would show as a
    // changed alpha.
    const float alpha = m.NpcMarker()->alpha;
    m.StopNpcMarker();  // already fading: nothing
    EXPECT_EQ(m.NpcMarker()->state, MarkerEffect::kFading);
    EXPECT_FLOAT_EQ(m.NpcMarker()->alpha, alpha);
    m.Clear();
    EXPECT_EQ(m.NpcMarker(), nullptr);
}

TEST_F(MarkerTest, AimSpriteFadesInThenPlays) {
    AimMarker aim(views_);
    aim.Play();
    EXPECT_EQ(aim.state, AimMarker::kOff) << "plays only once shown";
    aim.SetActive(1);
    EXPECT_EQ(aim.state, AimMarker::kFadingIn);
    for (int i = 0; i < 8; ++i) aim.Update(1.0f);
    EXPECT_EQ(aim.state, AimMarker::kShown);
    aim.Play();
    EXPECT_EQ(aim.state, AimMarker::kPlaying);
    aim.Stop();
    // Stopping ends only the sprite's playing; the marker stays shown and does not fall back to
    // off.
    EXPECT_EQ(aim.state, AimMarker::kShown);
    EXPECT_EQ(aim.sprite.playing, 0);
}

}  // namespace
