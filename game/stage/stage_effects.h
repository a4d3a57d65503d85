// What the stage drives of the game's effects each frame, after its
// characters: the target finder, the projectiles, the delayed hit effects
// and the current region's rain and snow. The stage owns one; the holders of
// markers, projectiles and hit effects are the world's (StageServices).
#pragma once

#include <memory>

#include "effects/target_finder.h"

class Actor;
class Stage;
class StageServices;
class Weather;

class StageEffects : public TargetHost {
  public:
    explicit StageEffects(Stage& stage);
    ~StageEffects() override;

    void Update(float dt, StageServices& services);
    // The carry view took the camera (aiming) or the follow camera took it
    // back: the target finder aims through it or searches the sector again.
    void SetAiming(bool on, StageServices& services);
    // The character is about to go: nothing of the stage's keeps it.
    void ForgetCharacter(const Actor* character);

    // ---- TargetHost
    Actor* LocalPlayer() override;
    Actor* Npc(int slot) override;
    Actor* OtherPlayer(int slot) override;
    uint32_t Camera() override;
    int CameraMode() override;
    int PlayerFlags() override;

    TargetFinder finder;
    std::unique_ptr<Weather> rain, snow;

  private:
    void Bind(StageServices& services);
    // "fx_npc" over the character the action key would talk to, "fx_act"
    // over the trigger object it would use.
    void ShowStageMarkers(MarkerEffects& markers);
    void UpdateWeather(std::unique_ptr<Weather>& weather, int on, bool isRain, float dt);
    Stage& stage_;
    bool bound_ = false;
};
