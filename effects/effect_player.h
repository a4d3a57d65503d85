// What the game's effect classes (delayed hits, projectiles) need of the
// effect manager: playing copies of effects made by id, by a character's
// action or by name, handed to the manager to play and to delete one frame
// after they finish. The manager implements EffectPlayer and whoever owns the
// manager hands its player to the lists that make copies; a list handed none
// makes nothing, as for an id without a registered effect. Main thread only.
#pragma once

#include <memory>

#include "effects/effect_math.h"

class Actor;

// One playing copy of an effect.
class GameEffect {
  public:
    virtual ~GameEffect() = default;
    virtual void SetLooping(bool on) = 0;
    virtual void SetVisible(bool on) = 0;
    // Binds the copy's root to the character so it follows its bones.
    virtual void AttachTo(Actor* character) = 0;
    virtual void SetLocalMatrix(const EffectMatrix& m) = 0;
};

class EffectPlayer {
  public:
    virtual ~EffectPlayer() = default;
    // Null when no effect is registered under the id, action or name.
    virtual std::unique_ptr<GameEffect> CreateEffect(int id) = 0;
    virtual std::unique_ptr<GameEffect> CreateActionEffect(Actor& character, int action) = 0;
    virtual std::unique_ptr<GameEffect> CreateNamedEffect(const char* name) = 0;
    // Takes the copy: into the character's group, or the world list when
    // `character` is null. The returned pointer stays valid while the copy
    // loops; a caller that keeps it turns looping off to let it go.
    virtual GameEffect* Play(std::unique_ptr<GameEffect> effect, Actor* character) = 0;
};
