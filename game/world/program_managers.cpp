/*
 * Owns the shared managers and controls when they are made, emptied and deleted. A full set
 * creates all but the effect manager at once; that one is built on the first Effects call, which
 * also connects its player to the character effects and projectiles. Because those lists are
 * handed that player, they are deleted before the effect manager.
 */
#include "game/world/program_managers.h"

#include <new>

#include "characters/actor_template_cache.h"
#include "characters/char_def_store.h"
#include "characters/combo_timer.h"
#include "characters/floating_numbers.h"
#include "effects/delayed_hits.h"
#include "effects/marker_effects.h"
#include "effects/projectiles.h"
#include "game/world/effect_manager_calls.h"

namespace {

void Tell(void (*onDeleted)(const char* name), const char* name) {
    if (onDeleted != nullptr) onDeleted(name);
}

}  // namespace

ProgramManagers::ProgramManagers()
    : makesEffects_(true),
      numbers_(new (std::nothrow) FloatingNumbers),
      markerEffects_(new (std::nothrow) MarkerEffects),
      characterEffects_(new (std::nothrow) CharacterEffectList),
      projectiles_(new (std::nothrow) ProjectileList),
      charDefStore_(new (std::nothrow) CharDefStore),
      comboTimer_(new (std::nothrow) ComboTimer),
      actorTemplates_(new (std::nothrow) ActorTemplateCache) {}

// Leaves makesEffects_ false, so Effects returns null here instead of building a manager.
ProgramManagers::ProgramManagers(Empty) {}

ProgramManagers::~ProgramManagers() {
    // After Destroy the pointers are already null and this does nothing; otherwise it deletes in
    // the same order without reporting.
    ReleaseOwn(nullptr);
    effects_.reset();
    numbers_.reset();
}

void ProgramManagers::ReleaseOwn(void (*onDeleted)(const char* name)) {
    actorTemplates_.reset();
    Tell(onDeleted, "ActorTemplateCache");
    markerEffects_.reset();
    Tell(onDeleted, "MarkerEffects");
    characterEffects_.reset();
    Tell(onDeleted, "CharacterEffectList");
    projectiles_.reset();
    Tell(onDeleted, "ProjectileList");
    charDefStore_.reset();
    Tell(onDeleted, "CharDefStore");
    comboTimer_.reset();
    Tell(onDeleted, "ComboTimer");
}

// Must be the last use of a full set: makesEffects_ stays true, so a later Effects call would
// build a new manager.
void ProgramManagers::Destroy(void (*onDeleted)(const char* name)) {
    ReleaseOwn(onDeleted);
    effects_.reset();
    Tell(onDeleted, "EffectManager");
    numbers_.reset();
    Tell(onDeleted, "FloatingNumbers");
}

EffectManager* ProgramManagers::Effects() {
    if (!effects_ && makesEffects_) {
        effects_.reset(NewEffectManager());
        // The delayed hits and projectiles make their copies through it.
        EffectPlayer* player = effects_ ? &EffectPlayerOf(*effects_) : nullptr;
        // The lists were made before any player existed, so they receive it now; if no manager was
        // made they are given null.
        if (characterEffects_) characterEffects_->SetPlayer(player);
        if (projectiles_) projectiles_->SetPlayer(player);
    }
    return effects_.get();
}

// Empties the managers but keeps them for the next stage. The definition store and the combo timer
// are left as they are.
void ProgramManagers::Reset() {
    if (markerEffects_) markerEffects_->Clear();
    if (characterEffects_) characterEffects_->Clear();
    if (projectiles_) projectiles_->Clear();
    if (actorTemplates_) actorTemplates_->Clear();
    // Tests the pointer directly, because calling Effects here would build a manager merely to
    // stop it.
    if (effects_) StopAllEffects(*effects_);
    if (numbers_) numbers_->Clear();
}
