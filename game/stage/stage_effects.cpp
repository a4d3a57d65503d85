/*
 * Drives the stage's effects from a snapshot of its characters that SearchScene builds afresh for
 * each finder call. Update and SetAiming bind the services first, because the finder needs its
 * markers and the team check reads the stored services. Rain and snow share one path,
 * ReadyWeather, which makes, shows, hides or drops the object before it is moved.
 */
#include "game/stage/stage_effects.h"

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/floating_numbers.h"
#include "effects/delayed_hits.h"
#include "effects/projectiles.h"
#include "effects/weather.h"
#include "game/stage/scene.h"
#include "game/stage/stage.h"
#include "game/stage/stage_services.h"
#include "gamedata/versus_rules.h"
#include "scene/scene_facade.h"

StageEffects::StageEffects(Stage& stage) : stage_(stage) {}

// Defined here because the unique_ptr members need Weather complete to delete it, and the header
// only declares it.
StageEffects::~StageEffects() = default;

// The camera is the aiming one (2) while the player carries: the carry view
// drives it; otherwise the follow camera (1). The flags are the first attack
// stage's of the local player (1 without one).
TargetScene StageEffects::SearchScene() const {
    TargetScene scene;
    Actor* player = stage_.Player();
    scene.player = player;
    const auto npcs = stage_.Cast().Npcs();
    // Characters past the fixed slots are left out of the search, in cast order and not by
    // distance.
    for (int i = 0; i < TargetScene::kNpcSlots && i < static_cast<int>(npcs.size()); ++i)
        scene.npcs[i] = npcs[static_cast<size_t>(i)].get();
    const auto others = stage_.Cast().RemotePlayers();
    for (int i = 0; i < TargetScene::kPlayerSlots && i < static_cast<int>(others.size()); ++i) {
        Actor* other = others[static_cast<size_t>(i)].get();
        scene.otherPlayers[i] = other;
        // Stays false for an empty entry or without a local player, so SameTeam can take
        // references.
        scene.teamMates[i] = other != nullptr && player != nullptr && SameTeam(*other, *player);
    }
    scene.camera = stage_.CurrentScene() != nullptr ? stage_.CurrentScene()->cameraHandle : 0;
    scene.cameraMode = stage_.Control().Carrying() ? 2 : 1;
    scene.playerFlags = player != nullptr ? static_cast<int>(player->Combat().AttackFlag(0)) : 1;
    return scene;
}

void StageEffects::FillTargets(Actor& character) {
    finder.FillCharacterTargets(SearchScene(), character);
}

// Until Bind has run there are no services, and players then count as being on different teams.
bool StageEffects::SameTeam(const Actor& a, const Actor& b) const {
    if (services_ == nullptr || services_->TeamGame() == 0) return false;
    if (a.Stats() == nullptr || b.Stats() == nullptr) return false;
    return a.Stats()->Word(versus::kTeamWord) == b.Stats()->Word(versus::kTeamWord);
}

// The stale-scene check comes first, so the visibility calls below work on weather of the current
// graph. Weather switched off is hidden and kept, and switching it on again in the same scene
// reuses it.
Weather* StageEffects::ReadyWeather(std::unique_ptr<Weather>& weather, int on, bool isRain) {
    const Scene* scene = stage_.CurrentScene();
    const uint32_t graph = scene != nullptr ? scene->graphHandle : 0;
    // Weather nodes live in one region's scene: another scene makes its own.
    if (weather && weather->scene != graph) weather.reset();
    if (!on || graph == 0) {
        if (weather) SceneNodeHandle(weather->GetNode()).SetVisible(0);
        return nullptr;
    }
    if (!weather) {
        if (isRain)
            weather = std::make_unique<Rain>(graph, scene->cameraHandle);
        else
            weather = std::make_unique<Snow>(graph, scene->cameraHandle, "snow", scene->rootHandle);
        // Runs once per object made, not each time the weather is shown again.
        weather->Activate();
    }
    SceneNodeHandle(weather->GetNode()).SetVisible(1);
    return weather.get();
}

void StageEffects::ReadyWeather() {
    ReadyWeather(rain, stage_.Look().RainOn(), true);
    ReadyWeather(snow, stage_.Look().SnowOn(), false);
}

void StageEffects::UpdateWeather(std::unique_ptr<Weather>& weather, int on, bool isRain, float dt) {
    if (Weather* w = ReadyWeather(weather, on, isRain)) w->Update(dt);
}

// The services pointer is refreshed on each call, but the finder gets its markers just once. The
// pointer is kept for SameTeam, so the services must outlive later searches.
void StageEffects::Bind(StageServices& services) {
    services_ = &services;
    if (bound_) return;
    finder.Bind(services.Markers());
    bound_ = true;
}

// The snapshot's camera mode comes from Carrying() and not from `on`, so the carry state must
// change before this call for the two to agree.
void StageEffects::SetAiming(bool on, StageServices& services) {
    Bind(services);
    finder.SetMode(SearchScene(), on ? TargetFinder::kAim : TargetFinder::kSector);
}

void StageEffects::Update(float dt, StageServices& services) {
    Bind(services);
    finder.Update(SearchScene(), dt);
    if (ProjectileList* p = services.Projectiles()) p->Update(dt);
    // Without a character effect list the numbers do not advance either, even if the services have
    // a pool.
    if (CharacterEffectList* c = services.CharacterEffects()) {
        c->Update(dt);
        // The numbers rise on the clock of the hits that show them.
        if (FloatingNumbers* n = services.Numbers()) n->Update(dt);
    }
    UpdateWeather(rain, stage_.Look().RainOn(), true, dt);
    UpdateWeather(snow, stage_.Look().SnowOn(), false, dt);
}

void StageEffects::ForgetCharacter(const Actor* character) {
    finder.ForgetCharacter(character);
}
