#include "game/world/effect_manager_calls.h"

#include "effects/effect_manager.h"

void StopAllEffects() {
    if (EffectManager::Exists()) EffectManager::Instance()->StopAll();
}

void DestroyEffectManager() {
    EffectManager::DestroyInstance();
}
