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

StageEffects::~StageEffects() = default;

Actor* StageEffects::LocalPlayer() {
    return stage_.Player();
}

Actor* StageEffects::Npc(int slot) {
    return slot >= 0 && slot < Stage::kMaxNpcs ? stage_.Cast().Npcs()[slot].get() : nullptr;
}

Actor* StageEffects::OtherPlayer(int slot) {
    return slot >= 0 && slot < Stage::kRemotePlayers ? stage_.Cast().RemotePlayers()[slot].get() : nullptr;
}

uint32_t StageEffects::Camera() {
    return stage_.CurrentScene() != nullptr ? stage_.CurrentScene()->cameraHandle : 0;
}

// While the player carries, the carry view drives the camera: the aiming
// camera (2); otherwise the follow camera (1).
int StageEffects::CameraMode() {
    return stage_.Control().Carrying() ? 2 : 1;
}

// The first attack stage's flags of the local player: bit 0 targets
// non-player characters, bit 4 several at once, bit 8 shows the aim sprite.
int StageEffects::PlayerFlags() {
    return stage_.Player() ? static_cast<int>(stage_.Player()->Combat().AttackFlag(0)) : 1;
}

bool StageEffects::SameTeam(const Actor& a, const Actor& b) {
    if (services_ == nullptr || services_->TeamGame() == 0) return false;
    if (a.Stats() == nullptr || b.Stats() == nullptr) return false;
    return a.Stats()->Word(versus::kTeamWord) == b.Stats()->Word(versus::kTeamWord);
}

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

void StageEffects::Bind(StageServices& services) {
    services_ = &services;
    if (bound_) return;
    finder.Bind(this, services.Markers());
    bound_ = true;
}

void StageEffects::SetAiming(bool on, StageServices& services) {
    Bind(services);
    finder.SetMode(on ? TargetFinder::kAim : TargetFinder::kSector);
}

void StageEffects::Update(float dt, StageServices& services) {
    Bind(services);
    finder.Update(dt);
    if (ProjectileList* p = services.Projectiles()) p->Update(dt);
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
