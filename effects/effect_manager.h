// The game-wide effect manager and the program-wide effect lists, as the
// game application uses them before the effect system exists: they are made,
// emptied and deleted, and hold no effects.
#pragma once

#include <memory>
#include <vector>

class EffectManager {
  public:
    static EffectManager* Instance() {
        if (!instance_) instance_ = std::make_unique<EffectManager>();
        return instance_.get();
    }
    static void DestroyInstance() { instance_.reset(); }
    static bool Exists() { return instance_ != nullptr; }
    void StopAll() { played.clear(); }
    void Update(float /*dt*/) {}
    // Plays effect `effect` at a world position under the caller's key; kept
    // as a record until effects play.
    struct Played {
        int key, effect;
        float x, y, z;
    };
    void PlayEffectAt(int key, int effect, const float* position3, int /*flag*/) {
        played.push_back({key, effect, position3 ? position3[0] : 0.0f, position3 ? position3[1] : 0.0f,
                          position3 ? position3[2] : 0.0f});
    }
    std::vector<Played> played;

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
