// The program-wide managers: the effect lists, the character definition
// store, the combo timer and the template cache. The game application makes
// one set before the world, hands it to the world (which hands it on to its
// stages and services) and takes it down after the world; a world without
// one (tests, tools) runs with none.
#pragma once

#include <memory>

#include "game/world/effect_manager_calls.h"

class ActorTemplateCache;
class CharDefStore;
class CharacterEffectList;
class FloatingNumbers;
class ComboTimer;
class MarkerEffects;
class ProjectileList;

class ProgramManagers {
  public:
    enum Empty { kNone };
    // Creates each in order; a failed allocation leaves that one null.
    ProgramManagers();
    // A set with none of them, for a world that was handed none.
    explicit ProgramManagers(Empty);
    ~ProgramManagers();
    ProgramManagers(const ProgramManagers&) = delete;
    ProgramManagers& operator=(const ProgramManagers&) = delete;

    // Deletes the template cache, the marker effects, the character effects,
    // the projectiles, the definition store and the combo timer, then the
    // effect manager and the floating-number pool. `onDeleted`, when given,
    // is told the name of each as it goes (the start-up and shutdown log).
    void Destroy(void (*onDeleted)(const char* name) = nullptr);
    // Empties them when a stage is left.
    void Reset();

    MarkerEffects* Markers() const { return markerEffects_.get(); }
    CharacterEffectList* CharacterEffects() const { return characterEffects_.get(); }
    ProjectileList* Projectiles() const { return projectiles_.get(); }
    // Shared with the server thread, which reads the same definitions.
    CharDefStore* CharDefs() const { return charDefStore_.get(); }
    ComboTimer* Combo() const { return comboTimer_.get(); }
    ActorTemplateCache* Templates() const { return actorTemplates_.get(); }
    // The damage and reward numbers shown over the characters.
    FloatingNumbers* Numbers() const { return numbers_.get(); }
    // The effect manager, made on the first call (reading the effect index
    // costs a file read, and many worlds never play an effect); null in a
    // set with no managers.
    EffectManager* Effects();
    // The manager once it was made, else null: asking never makes it.
    EffectManager* MadeEffects() const { return effects_.get(); }

  private:
    // Deletes the six in Destroy's order, telling `onDeleted` of each.
    void ReleaseOwn(void (*onDeleted)(const char* name));

    // Only a full set makes the effect manager.
    bool makesEffects_ = false;
    std::unique_ptr<FloatingNumbers> numbers_;
    std::unique_ptr<EffectManager, EffectManagerDelete> effects_;
    std::unique_ptr<MarkerEffects> markerEffects_;
    std::unique_ptr<CharacterEffectList> characterEffects_;
    std::unique_ptr<ProjectileList> projectiles_;
    std::unique_ptr<CharDefStore> charDefStore_;
    std::unique_ptr<ComboTimer> comboTimer_;
    std::unique_ptr<ActorTemplateCache> actorTemplates_;
};
