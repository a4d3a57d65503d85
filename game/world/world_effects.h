// The joins between the running game world and the effect manager: where
// effect files are read, which scenes effects are made and played in, and
// the effect view of each character.
#pragma once

#include <memory>

#include "effects/effect_manager.h"

class Actor;
class GameWorld;

// A character as the effect manager sees it; one per character for as long
// as the manager holds its effects.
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

// Effect files come from the world's packs; the effect manager learns the
// stage's scene, camera and engine root and registers the stage table.
// Called each time a stage opens, with the world's effect manager (null: none).
void OpenStageEffects(GameWorld& world, EffectManager* effects);
// Keeps the manager's scene and camera on the current stage scene (a region
// switch changes it); cheap, called every frame. Nothing without a manager.
void SyncEffectWorld(const GameWorld& world);
// The world closes: the manager (null: none) no longer reads effect files
// from its packs.
void CloseWorldEffects(EffectManager* effects);
