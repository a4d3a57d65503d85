/*
 * Ties the effect manager to a world by giving it copies of the scene and camera handles, set when
 * a stage opens and compared again by the per-frame sync. Closing only takes the file source away.
 */
#include "game/world/world_effects.h"

#include "effects/effect_context.h"
#include "game/stage/scene.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"

void OpenStageEffects(GameWorld& world, EffectManager* m) {
    if (m == nullptr) return;
    // Set before the load below, so that any file read during it comes from this world.
    m->Context().SetFileSource(&world);
    const Scene* scene = world.CurrentStage() ? world.CurrentStage()->CurrentScene() : nullptr;
    m->World().cameraNode = scene != nullptr ? scene->cameraHandle : 0;
    m->LoadStageEffects(world.ViewState().rootHandle, scene != nullptr ? scene->graphHandle : 0);
}

void SyncEffectWorld(const GameWorld& world) {
    EffectManager* m = world.Programs().MadeEffects();
    if (m == nullptr || !world.IsOpen()) return;
    const Scene* scene = world.CurrentStage() ? world.CurrentStage()->CurrentScene() : nullptr;
    const uint32_t graph = scene != nullptr ? scene->graphHandle : 0;
    m->World().cameraNode = scene != nullptr ? scene->cameraHandle : 0;
    // A region switch brings a new scene: copies go there from now on.
    if (graph != m->World().stageScene && m->OwnScene() != 0)
        m->LoadStageEffects(world.ViewState().rootHandle, graph);
}

void CloseWorldEffects(EffectManager* m) {
    if (m != nullptr) m->Context().SetFileSource(nullptr);
}
