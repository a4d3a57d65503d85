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

// The two marker effects over what the action key would use: the NPC marker
// and the action marker. Until the effects play, each keeps where it was last
// shown and whether it is showing.
class MarkerEffects {
  public:
    struct Marker {
        int showing = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f, size = 0.0f;
    };
    void ShowNpcMarker(const float* position3, float size) { Show(&npc, position3, size); }
    void StopNpcMarker() { npc.showing = 0; }
    void ShowActionMarker(const float* position3, float size) { Show(&action, position3, size); }
    void StopActionMarker() { action.showing = 0; }
    void Clear() { npc = action = Marker{}; }
    Marker npc, action;

  private:
    static void Show(Marker* m, const float* p, float size) {
        m->showing = 1;
        if (p != nullptr) {
            m->x = p[0];
            m->y = p[1];
            m->z = p[2];
        }
        m->size = size;
    }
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
