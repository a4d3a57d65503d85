// The effect manager as the game's effect player: delayed hits and
// projectiles make their copies through it and hand them to its lists, with
// the sample effects. A character removed in the middle of its effects
// leaves nothing that reads it (the suite runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effects/character_anchor.h"
#include "effects/delayed_hits.h"
#include "effects/effect_manager.h"
#include "effects/game_effect_samples.h"
#include "effects/magic_effects.h"
#include "effects/projectiles.h"
#include "tests/effects/game_effect_fixture.h"
#include "tests/effects/memory_packs.h"

namespace {

using game_effects::Character;

// A non-player character as the manager sees it.
class ActorView : public EffectActor {
  public:
    explicit ActorView(Actor& a) : actor_(a) {}
    EffectCharacterSource* EffectSource() override { return &actor_.EffectSource(); }
    int32_t EffectId() const override { return 7; }
    int32_t EffectKind() const override { return 3; }
    int32_t EffectNumber() const override { return 101; }
    int32_t EffectWeaponItemType() const override { return -1; }
    int32_t EffectMotionSet() const override { return 0; }
    const char* EffectText(int slot) const override {
        return slot == 0 && !text.empty() ? text.c_str() : nullptr;
    }
    void SetMagicKey(int, int32_t) override {}
    void EffectBodyPoint(int part, float* out3) const override {
        CharacterAnchor(&actor_.Sector(), part, out3, nullptr);
    }
    void EffectFront(float* out3) const override {
        out3[0] = 1.0f;
        out3[1] = out3[2] = 0.0f;
    }
    const Actor* EffectCharacter() const override { return &actor_; }
    std::string text;

  private:
    Actor& actor_;
};

class EffectPlayerTest : public game_effects::GameEffectFixture {
  protected:
    void SetUp() override {
        GameEffectFixture::SetUp();
        for (const SampleEffectFile& f : MakeSampleGameEffects()) packs_.files[f.name] = f.bytes;
        // The lists play through the manager, as the program's managers hand
        // them its player.
        manager_ = std::make_unique<EffectManager>();
        manager_->Context().SetFileSource(&packs_);
        hits_.SetPlayer(&manager_->Player());
        projectiles_.SetPlayer(&manager_->Player());
        hits_.SetViews(views_);
        projectiles_.SetViews(views_);
        const std::vector<uint8_t> index = MakeSampleEffectIndex();
        manager_->LoadIndexFromMemory(index.data(), index.size(), "effect.idx");
        manager_->LoadStageEffects(rootHandle_, scene_);
    }
    void TearDown() override {
        manager_.reset();
        GameEffectFixture::TearDown();
    }
    // One stage frame in the order the stage runs them, 33 ms apart.
    void Frame() {
        projectiles_.Update(1.0f);
        hits_.Update(1.0f);
        now_ += 33;
        manager_->UpdateAt(1.0f, now_);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    test_support::MemoryPacks packs_;
    std::unique_ptr<EffectManager> manager_;
    CharacterEffectList hits_;
    ProjectileList projectiles_;
    uint32_t now_ = 1000;
};

TEST_F(EffectPlayerTest, DelayedHitPlaysSparkOnTheCharacterAndFlashInTheWorld) {
    Character c(0, 0);
    ActorView view(c.actor);
    manager_->AddCharacter(view);
    hits_.Add(29, 2.0f, 0, &c.actor, 0);
    Frame();
    EXPECT_EQ(manager_->PlayingCount(), 0u) << "nothing shows before the hit frame";
    Frame();
    EXPECT_EQ(manager_->WorldListCount(), 1u) << "the flash";
    EXPECT_EQ(manager_->PlayGroupCount(), 1u) << "the spark, in the character's group";
    EXPECT_EQ(manager_->PlayingOn(&c.actor, "fx_spark"), 1u);
    EXPECT_EQ(manager_->PlayingOn(&c.actor, "fx_swing"), 0u);
    EXPECT_EQ(manager_->PlayingCount(), 2u);
    // The sample spark lasts 0.3 s, the flash 1 s: both end and are deleted.
    Frames(40);
    EXPECT_EQ(hits_.Count(), 0u);
    EXPECT_EQ(manager_->PlayingCount(), 0u);
    manager_->RemoveCharacter(view);
}

TEST_F(EffectPlayerTest, KnockAwayFlashAndUnknownCharacters) {
    Character held(0, 0), stranger(50, 0);
    ActorView view(held.actor);
    manager_->AddCharacter(view);
    hits_.Add(44, 0.0f, 1, &held.actor, 0);
    ASSERT_EQ(manager_->WorldListCount(), 1u);
    EXPECT_EQ(manager_->PlayGroupCount(), 0u) << "no effect is indexed for action 44";
    // A character the manager does not hold gets no copy bound to it; its
    // flash still shows where it stands.
    hits_.Add(29, 0.0f, 0, &stranger.actor, 0);
    EXPECT_EQ(manager_->WorldListCount(), 2u);
    EXPECT_EQ(manager_->PlayGroupCount(), 0u);
    // Released between the hit and its frame: the made copy is dropped.
    hits_.Add(29, 3.0f, 0, &held.actor, 0);
    manager_->ReleaseCharacterEffects(view);
    Frames(3);
    EXPECT_EQ(manager_->PlayGroupCount(), 0u);
    EXPECT_EQ(manager_->WorldListCount(), 3u);
    manager_->RemoveCharacter(view);
}

TEST_F(EffectPlayerTest, ProjectileEffectFliesAndIsLetGoAtTheTarget) {
    Character thrower(0, 0), target(200, 0);
    ActorView view(thrower.actor);
    view.text = "fx_swing";  // the weapon's effect text makes the named template
    manager_->AddCharacter(view);
    const float start[3] = {0, 0, 20}, ahead[3] = {1, 0, 0};
    projectiles_.Spawn(1, nullptr, "fx_swing", start, ahead, TargetEntry{&target.actor, 0}, 0.0f);
    projectiles_.Spawn(1, nullptr, "no_such_effect", start, ahead, TargetEntry{&target.actor, 0}, 0.0f);
    Frame();
    ASSERT_EQ(manager_->WorldListCount(), 1u) << "only the named effect that exists plays";
    // 200 units at 20 a frame, then the fade of about 33 frames.
    Frames(12);
    EXPECT_EQ(projectiles_.At(0)->state, Projectile::kFading);
    Frames(40);
    EXPECT_EQ(projectiles_.Count(), 0u);
    EXPECT_EQ(manager_->PlayingCount(), 0u) << "the looping effect was let go and finished";
    manager_->RemoveCharacter(view);
}

TEST_F(EffectPlayerTest, SampleStaffMagicFliesAndHits) {
    int32_t magic = 0, level = 0;
    ASSERT_TRUE(ParseMagicText(kSampleStaffMagic, &magic, &level));
    Character caster(0, 0), target(100, 0);
    ActorView casterView(caster.actor), targetView(target.actor);
    casterView.text = kSampleStaffMagic;
    manager_->AddCharacter(casterView);
    manager_->AddCharacter(targetView);
    ASSERT_EQ(manager_->MagicSets().size(), 1u);
    ASSERT_TRUE(manager_->MagicSets()[0]->projectileEffect) << "the sample set has its flying part";
    MagicTarget aim{&targetView, 0};
    ASSERT_TRUE(manager_->LaunchMagicProjectile(magic, level, casterView, &aim, 0.0f));
    // 100 units at 8 a frame.
    Frames(6);
    ASSERT_EQ(manager_->MagicSets()[0]->projectiles.size(), 1u);
    const float travelled = manager_->MagicSets()[0]->projectiles[0].position[0];
    EXPECT_GT(travelled, 30.0f);
    EXPECT_LT(travelled, 70.0f);
    Frames(10);
    EXPECT_TRUE(manager_->MagicSets()[0]->projectiles.empty()) << "arrived at the target";
    manager_->RemoveCharacter(casterView);
    manager_->RemoveCharacter(targetView);
}

// The game's removal path: the character's hits and the projectiles aimed
// at it go first, then the manager drops what it plays on it.
TEST_F(EffectPlayerTest, CharacterRemovedMidEffectLeavesNothingBehind) {
    Character thrower(0, 0);
    auto bandit = std::make_unique<Character>(300, 0);
    ActorView throwerView(thrower.actor);
    throwerView.text = "fx_swing";
    auto banditView = std::make_unique<ActorView>(bandit->actor);
    manager_->AddCharacter(throwerView);
    manager_->AddCharacter(*banditView);
    hits_.Add(29, 0.0f, 0, &bandit->actor, 0);  // spark playing on it
    hits_.Add(30, 4.0f, 0, &bandit->actor, 0);  // one still waiting
    const float start[3] = {0, 0, 20}, ahead[3] = {1, 0, 0};
    projectiles_.Spawn(1, nullptr, "fx_swing", start, ahead, TargetEntry{&bandit->actor, 0}, 0.0f);
    Frames(2);
    ASSERT_EQ(manager_->PlayGroupCount(), 1u);
    ASSERT_EQ(projectiles_.Count(), 1u);

    hits_.RemoveForCharacter(&bandit->actor);
    projectiles_.RemoveByTarget(&bandit->actor);
    manager_->RemoveCharacter(*banditView);
    banditView.reset();
    bandit.reset();

    EXPECT_EQ(hits_.Count(), 0u);
    EXPECT_EQ(projectiles_.Count(), 0u);
    EXPECT_EQ(manager_->PlayGroupCount(), 0u);
    Frames(40);
    EXPECT_EQ(manager_->PlayingCount(), 0u) << "the flash ended; the projectile's effect was let go";
    manager_->RemoveCharacter(throwerView);
}

}  // namespace
