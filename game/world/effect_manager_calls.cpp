/*
 * Forwards to EffectManager where its type is complete, which the deleter needs: deleting through
 * a forward declaration alone could not run the destructor.
 */
#include "game/world/effect_manager_calls.h"

#include "effects/effect_manager.h"

EffectManager* NewEffectManager() {
    auto* manager = new EffectManager();
    manager->LoadIndex(EffectManager::kIndexPath);
    return manager;
}

void EffectManagerDelete::operator()(EffectManager* manager) const {
    delete manager;
}

void StopAllEffects(EffectManager& manager) {
    manager.StopAll();
}

EffectPlayer& EffectPlayerOf(EffectManager& manager) {
    return manager.Player();
}
