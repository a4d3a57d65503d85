// The joins between the running game world and the effect manager: where
// effect files are read and which scenes effects are made and played in.
#pragma once

#include "effects/effect_manager.h"

class GameWorld;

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
