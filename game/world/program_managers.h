// The program-wide managers: single heap objects created and deleted by the
// game application, in its order, on the main thread. The game world and the
// stage read them through these pointers; each may be null.
#pragma once

#include <memory>

class ActorTemplateCache;
class CharDefStore;
class CharacterEffectList;
class ComboTimer;
class MarkerEffects;
class ProjectileList;

extern std::unique_ptr<MarkerEffects> g_markerEffects;
extern std::unique_ptr<CharacterEffectList> g_characterEffects;
extern std::unique_ptr<ProjectileList> g_projectiles;
extern std::unique_ptr<CharDefStore> g_charDefStore;  // shared with the server thread
extern std::unique_ptr<ComboTimer> g_comboTimer;
extern std::unique_ptr<ActorTemplateCache> g_actorTemplates;

// Create in the order above; a failed allocation leaves that pointer null.
void CreateProgramManagers();
// Delete the template cache, the marker effects, the character effects, the
// projectiles, the definition store and the combo timer, then the effect
// manager and the floating-number pool. `onDeleted`, when given, is told the
// name of each as it goes (the start-up and shutdown log).
void DestroyProgramManagers(void (*onDeleted)(const char* name) = nullptr);
// Empties them when a stage is left.
void ResetProgramManagers();
