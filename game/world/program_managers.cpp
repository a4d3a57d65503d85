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

std::unique_ptr<MarkerEffects> g_markerEffects;
std::unique_ptr<CharacterEffectList> g_characterEffects;
std::unique_ptr<ProjectileList> g_projectiles;
std::unique_ptr<CharDefStore> g_charDefStore;
std::unique_ptr<ComboTimer> g_comboTimer;
std::unique_ptr<ActorTemplateCache> g_actorTemplates;

void CreateProgramManagers() {
    g_markerEffects.reset(new (std::nothrow) MarkerEffects);
    g_characterEffects.reset(new (std::nothrow) CharacterEffectList);
    g_projectiles.reset(new (std::nothrow) ProjectileList);
    g_charDefStore.reset(new (std::nothrow) CharDefStore);
    g_comboTimer.reset(new (std::nothrow) ComboTimer);
    g_actorTemplates.reset(new (std::nothrow) ActorTemplateCache);
}

void DestroyProgramManagers(void (*onDeleted)(const char* name)) {
    auto done = [onDeleted](const char* name) {
        if (onDeleted != nullptr) onDeleted(name);
    };
    g_actorTemplates.reset();
    done("ActorTemplateCache");
    g_markerEffects.reset();
    done("MarkerEffects");
    g_characterEffects.reset();
    done("CharacterEffectList");
    g_projectiles.reset();
    done("ProjectileList");
    g_charDefStore.reset();
    done("CharDefStore");
    g_comboTimer.reset();
    done("ComboTimer");
    DestroyEffectManager();
    done("EffectManager");
    FloatingNumbers::Destroy();
    done("FloatingNumbers");
}

void ResetProgramManagers() {
    if (g_markerEffects) g_markerEffects->Clear();
    if (g_characterEffects) g_characterEffects->Clear();
    if (g_projectiles) g_projectiles->Clear();
    if (g_actorTemplates) g_actorTemplates->Clear();
    StopAllEffects();
    FloatingNumbers::Clear();
}
