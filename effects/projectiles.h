// Client-side flying objects that characters throw or shoot: an optional
// model in the stage scene and an optional effect, flying from a start point
// straight ahead or homing in on a target character, then fading out at the
// target. Speeds and times are per game frame of 1/30 second. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/marker_effects.h"

class Actor;
class EffectPlayer;
class GameEffect;

class Projectile {
  public:
    enum State : int32_t { kWaiting = 0, kFlying = 1, kFading = 2, kDone = 3 };
    static constexpr int kFastKind = 9;
    static constexpr float kFastSpeed = 500.0f, kSpeed = 20.0f;
    // Flight without a target ends after this many game frames.
    static constexpr float kStraightLimit = 60.0f;
    // A homing flight that has not arrived after this long gives up, so a
    // target faster than the projectile cannot keep it alive for ever.
    static constexpr float kHomingLimit = 300.0f;
    static constexpr float kFadeRate = 0.03f;

    // `player` makes and plays the effect; none: the projectile flies without.
    // `views`: the engine root and scene the model is made in.
    Projectile(const ViewHandles& views, EffectPlayer* player, const char* model, const char* effect,
               float speed);
    virtual ~Projectile();
    Projectile(const Projectile&) = delete;
    Projectile& operator=(const Projectile&) = delete;

    void Launch(const float start[3], const float direction[3], const TargetEntry& target, float delay);
    // True when the list is to delete the projectile.
    bool Update(float dt);

    uint32_t scene = 0;
    uint32_t node = 0;
    int32_t state = kWaiting;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float speed = 0.0f;
    float timer = 0.0f;
    float delay = 0.0f;
    float flightTime = 0.0f;
    Actor* target = nullptr;
    int32_t targetPart = 0;
    // Who threw it: compared when that character goes, never read through.
    const Actor* owner = nullptr;
    GameEffect* Effect() const { return owned_ ? owned_.get() : played_; }

  private:
    void LetEffectGo();
    void FlightStep(float dt);
    EffectPlayer* player_;
    std::unique_ptr<GameEffect> owned_;  // before launch
    GameEffect* played_ = nullptr;       // the manager's, while it loops
};

class ProjectileList {
  public:
    explicit ProjectileList(EffectPlayer* player = nullptr, const ViewHandles& views = ViewHandles{})
        : views_(views), player_(player) {
        list_.reserve(20);
    }
    ~ProjectileList();
    ProjectileList(const ProjectileList&) = delete;
    ProjectileList& operator=(const ProjectileList&) = delete;

    void Spawn(int kind, const char* model, const char* effect, const float start[3],
               const float direction[3], const TargetEntry& target, float delay,
               const Actor* owner = nullptr);
    void Update(float dt);
    void RemoveByTarget(const Actor* character);
    // What a character threw goes with it (a player leaving, a monster removed).
    void RemoveByOwner(const Actor* character);
    void Clear();
    size_t Count() const { return list_.size(); }
    Projectile* At(size_t i) const { return list_[i].get(); }
    // The player the next projectiles make their effects through.
    void SetPlayer(EffectPlayer* player) { player_ = player; }
    // Where the next projectiles are made; the world sets it when it opens,
    // closes and changes scene.
    void SetViews(const ViewHandles& views) { views_ = views; }
    const ViewHandles& Views() const { return views_; }

  private:
    ViewHandles views_;
    EffectPlayer* player_;
    std::vector<std::unique_ptr<Projectile>> list_;
};
