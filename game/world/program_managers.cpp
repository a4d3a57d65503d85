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
    : markerEffects_(new (std::nothrow) MarkerEffects),
      characterEffects_(new (std::nothrow) CharacterEffectList),
      projectiles_(new (std::nothrow) ProjectileList),
      charDefStore_(new (std::nothrow) CharDefStore),
      comboTimer_(new (std::nothrow) ComboTimer),
      actorTemplates_(new (std::nothrow) ActorTemplateCache) {}

ProgramManagers::ProgramManagers(Empty) {}

ProgramManagers::~ProgramManagers() {
    // The shared effect manager and number pool are left to whoever made
    // this set: only Destroy takes them down.
    ReleaseOwn(nullptr);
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

void ProgramManagers::Destroy(void (*onDeleted)(const char* name)) {
    ReleaseOwn(onDeleted);
    DestroyEffectManager();
    Tell(onDeleted, "EffectManager");
    FloatingNumbers::Destroy();
    Tell(onDeleted, "FloatingNumbers");
}

void ProgramManagers::Reset() {
    if (markerEffects_) markerEffects_->Clear();
    if (characterEffects_) characterEffects_->Clear();
    if (projectiles_) projectiles_->Clear();
    if (actorTemplates_) actorTemplates_->Clear();
    StopAllEffects();
    FloatingNumbers::Clear();
}
