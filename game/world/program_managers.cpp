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

ProgramManagers::ProgramManagers()
    : markerEffects_(new (std::nothrow) MarkerEffects),
      characterEffects_(new (std::nothrow) CharacterEffectList),
      projectiles_(new (std::nothrow) ProjectileList),
      charDefStore_(new (std::nothrow) CharDefStore),
      comboTimer_(new (std::nothrow) ComboTimer),
      actorTemplates_(new (std::nothrow) ActorTemplateCache) {}

ProgramManagers::ProgramManagers(Empty) {}

ProgramManagers::~ProgramManagers() {
    // In the order Destroy keeps; the shared effect manager and number pool
    // are left to whoever made this set.
    actorTemplates_.reset();
    markerEffects_.reset();
    characterEffects_.reset();
    projectiles_.reset();
    charDefStore_.reset();
    comboTimer_.reset();
}

void ProgramManagers::Destroy(void (*onDeleted)(const char* name)) {
    auto done = [onDeleted](const char* name) {
        if (onDeleted != nullptr) onDeleted(name);
    };
    actorTemplates_.reset();
    done("ActorTemplateCache");
    markerEffects_.reset();
    done("MarkerEffects");
    characterEffects_.reset();
    done("CharacterEffectList");
    projectiles_.reset();
    done("ProjectileList");
    charDefStore_.reset();
    done("CharDefStore");
    comboTimer_.reset();
    done("ComboTimer");
    DestroyEffectManager();
    done("EffectManager");
    FloatingNumbers::Destroy();
    done("FloatingNumbers");
}

void ProgramManagers::Reset() {
    if (markerEffects_) markerEffects_->Clear();
    if (characterEffects_) characterEffects_->Clear();
    if (projectiles_) projectiles_->Clear();
    if (actorTemplates_) actorTemplates_->Clear();
    StopAllEffects();
    FloatingNumbers::Clear();
}
