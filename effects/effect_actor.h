// The effect manager's view of a game character, apart from the manager so
// that the magic sets and the game's own view (ActorEffectView, in
// effects/actor_effect_view.h) need only this. Main thread only.
#pragma once

#include <cstdint>

class Actor;
class EffectCharacterSource;
class EffectInstance;

// What the manager reads and writes on a game character. The character's
// own object is its EffectCharacterSource; an EffectActor stays the same
// object for the character's life.
class EffectActor {
  public:
    virtual ~EffectActor() = default;
    virtual EffectCharacterSource* EffectSource() = 0;
    // -1 only for the local player.
    virtual int32_t EffectId() const = 0;
    // 0 local player, 1 remote player, 3 non-player character.
    virtual int32_t EffectKind() const = 0;
    virtual int32_t EffectNumber() const = 0;
    // -1 without a weapon item.
    virtual int32_t EffectWeaponItemType() const = 0;
    virtual int32_t EffectMotionSet() const = 0;
    // The effect text of a weapon item (players: slot 0) or a skill (kind 3:
    // slots 0..2); null when the record is missing.
    virtual const char* EffectText(int slot) const = 0;
    virtual void SetMagicKey(int slot, int32_t key) = 0;
    // Body part 0 is the body centre; part n > 0 that body part's centre.
    virtual void EffectBodyPoint(int part, float* out3) const = 0;
    // Front direction of the character's root node.
    virtual void EffectFront(float* out3) const = 0;
    // The game character this view stands for, if any: what the effect
    // player's callers name.
    virtual const Actor* EffectCharacter() const { return nullptr; }

    // The current action effect: kept while looping, cleared by the manager
    // when it deletes the character's effects.
    EffectInstance* actionEffect = nullptr;
};
