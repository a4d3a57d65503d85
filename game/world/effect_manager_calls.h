// The effect manager's part of the program-wide managers' life cycle, in a
// unit of its own: the manager's header and the game effects' headers are
// not included together.
#pragma once

class EffectManager;
class EffectPlayer;

// Makes the manager and reads the effect index into it.
EffectManager* NewEffectManager();
// Deletes a manager NewEffectManager made.
struct EffectManagerDelete {
    void operator()(EffectManager* manager) const;
};
// Stops every effect the manager plays.
void StopAllEffects(EffectManager& manager);
// The player that makes copies through the manager.
EffectPlayer& EffectPlayerOf(EffectManager& manager);
