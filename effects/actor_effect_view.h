// A game character as the effect manager sees it: its ids, weapon and skill
// effect texts, magic keys, body centre and front, all read off the
// character itself. The world makes one per character for as long as the
// manager holds its effects. Main thread only.
#pragma once

#include "effects/effect_actor.h"

class Actor;

class ActorEffectView : public EffectActor {
  public:
    explicit ActorEffectView(Actor& actor) : actor_(actor) {}
    Actor& GetActor() const { return actor_; }

    EffectCharacterSource* EffectSource() override;
    int32_t EffectId() const override;
    int32_t EffectKind() const override;
    int32_t EffectNumber() const override;
    int32_t EffectWeaponItemType() const override;
    int32_t EffectMotionSet() const override;
    const char* EffectText(int slot) const override;
    void SetMagicKey(int slot, int32_t key) override;
    void EffectBodyPoint(int part, float* out3) const override;
    void EffectFront(float* out3) const override;
    const Actor* EffectCharacter() const override { return &actor_; }

  private:
    Actor& actor_;
};
