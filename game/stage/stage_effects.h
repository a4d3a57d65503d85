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

class StageEffects {
  public:
    explicit StageEffects(Stage& stage);
    ~StageEffects();

    void Update(float dt, StageServices& services);
    // The carry view took the camera (aiming) or the follow camera took it
    // back: the target finder aims through it or searches the sector again.
    void SetAiming(bool on, StageServices& services);
    // The character is about to go: nothing of the stage's keeps it.
    void ForgetCharacter(const Actor* character);
    // The current region's rain and snow made and shown as the first update
    // would make them, without moving them: a load draws their node once.
    void ReadyWeather();

    // The finder's search for the character's attack: up to four targets.
    void FillTargets(Actor& character);
    // What the target finder searches, as the stage stands now.
    TargetScene SearchScene() const;

    TargetFinder finder;
    std::unique_ptr<Weather> rain, snow;

  private:
    void Bind(StageServices& services);
    // The weather made for the current scene when it is on (null when off).
    Weather* ReadyWeather(std::unique_ptr<Weather>& weather, int on, bool isRain);
    void UpdateWeather(std::unique_ptr<Weather>& weather, int on, bool isRain, float dt);
    // In a team game two players of one team are no targets for each other.
    bool SameTeam(const Actor& a, const Actor& b) const;
    Stage& stage_;
    StageServices* services_ = nullptr;  // the stage's world, from the first update
    bool bound_ = false;
};
