// The game-wide effect manager and the program-wide effect lists, as the
// game application uses them before the effect system exists: they are made,
// emptied and deleted, and hold no effects.
#pragma once

#include <memory>

class EffectManager {
  public:
    static EffectManager* Instance() {
        if (!instance_) instance_ = std::make_unique<EffectManager>();
        return instance_.get();
    }
    static void DestroyInstance() { instance_.reset(); }
    static bool Exists() { return instance_ != nullptr; }
    void StopAll() {}
    void Update(float /*dt*/) {}

  private:
    static inline std::unique_ptr<EffectManager> instance_;
};

class MarkerEffects {
  public:
    void Clear() {}
};

class CharacterEffectList {
  public:
    void Update(float /*dt*/) {}
    void Clear() {}
};

class ProjectileList {
  public:
    void Update(float /*dt*/) {}
    void Clear() {}
};
