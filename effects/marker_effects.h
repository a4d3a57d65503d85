// Animated camera-facing sprites and the markers built on them: the stage's
// "fx_npc" and "fx_act" markers, the target rings that mark the characters
// the local player's attack would hit, and the aiming sprite. MarkerEffects
// is the program-wide holder of the stage markers and the rings.
//
// Sprites are made in the current stage scene and face its camera (the view
// handles they are made with; MarkerEffects keeps the set the world sets). Every time step is the stage's, in
// game frames of 1/30 second. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "characters/view_handles.h"

class Actor;

// A square sprite with a frame-by-frame animation.
class ModelEffect {
  public:
    // `views` (not owned) must outlive the sprite.
    ModelEffect(const ViewHandles& views, float width, float height, const char* texture, int frameCount);
    virtual ~ModelEffect();
    ModelEffect(const ModelEffect&) = delete;
    ModelEffect& operator=(const ModelEffect&) = delete;

    void SetVisible(int flag);
    // Moves the sprite to `position` pulled `pull` units towards the camera.
    void PlaceFacingCamera(const float position[3], float pull);
    void SetDuration(float a, float b) { duration = a * b; }
    void Play(int loop);
    void Rewind();
    // True once a non-looping animation has shown its last frame and its
    // time has passed the duration.
    virtual bool Update(float step);
    void SetAlpha(float a) const;

    uint32_t node = 0;
    int32_t material = -1;
    uint32_t scene = 0;
    int32_t frameCount = 0;
    float duration = 0.0f;
    int32_t currentFrame = 0;
    float time = 0.0f;
    int32_t looping = 0, visible = 1, playing = 0;

  private:
    void StepMaterial(int step) const;

    const ViewHandles* views_;
};

class MarkerEffect {
  public:
    enum State : int32_t { kPlaying = 0, kFinishing = 1, kFading = 2, kIdle = 3 };
    MarkerEffect(const ViewHandles& views, const char* texture, int frames);
    virtual ~MarkerEffect() = default;
    void Start();
    void Finish();
    void Update(float step);

    float position[3] = {0, 0, 0};
    float pull = 0.0f;
    int32_t state = kIdle;
    ModelEffect sprite;
    float alpha = 0.9f;
};

class TargetRing {
  public:
    enum State : int32_t { kPlaying = 0, kFinishing = 1, kFading = 2, kFree = 3 };
    TargetRing(const ViewHandles& views, int kind);
    virtual ~TargetRing() = default;
    virtual bool Update(float step);
    virtual void Bind(Actor* character, int part);
    void Start();
    // Lets go of the character at once and fades out.
    void Forget();

    Actor* character = nullptr;
    int32_t part = -1;
    int32_t state = kFree;
    float alpha = 0.9f;
    ModelEffect sprite;
};

class AimMarker {
  public:
    enum State : int32_t { kOff = 0, kFadingIn = 1, kShown = 2, kPlaying = 3 };
    explicit AimMarker(const ViewHandles& views);
    void SetActive(int flag);
    void Play();
    void Stop();
    void Update(float step);
    void Place(const float position[3]) { sprite.PlaceFacingCamera(position, 0.0f); }

    int32_t state = kOff;
    ModelEffect sprite;
    float alpha = 0.1f;
};

struct TargetEntry {
    Actor* character = nullptr;
    int32_t part = 0;
};

class MarkerEffects {
  public:
    static constexpr int kRingKinds = 2;
    explicit MarkerEffects(const ViewHandles& views = ViewHandles{});
    ~MarkerEffects();
    MarkerEffects(const MarkerEffects&) = delete;
    MarkerEffects& operator=(const MarkerEffects&) = delete;

    void ShowNpcMarker(const float position[3], float pull);
    void ShowActionMarker(const float position[3], float pull);
    void StopNpcMarker();
    void StopActionMarker();
    // Marks one character (null: fades every ring out).
    void ShowTargetRing(int kind, Actor* character, int part);
    void ShowTargetRings(int kind, const TargetEntry* entries, int count);
    // Fades every playing ring out.
    void FadeRings();
    void Update(float step);
    void Clear();
    // The handles the sprites are made and turned with; the world sets them
    // when it opens, closes and changes scene.
    void SetViews(const ViewHandles& views) { views_ = views; }
    const ViewHandles& Views() const { return views_; }
    // Every ring bound to the character lets go of it and fades; called
    // before a character is removed.
    void ForgetCharacter(const Actor* character);

    const std::vector<std::unique_ptr<TargetRing>>& Rings(int kind) const { return rings_[kind]; }
    MarkerEffect* NpcMarker() const { return npc_.get(); }
    MarkerEffect* ActionMarker() const { return action_.get(); }

  private:
    void Place(int kind, Actor* character, int part);
    ViewHandles views_;
    std::unique_ptr<TargetRing> spare_;
    std::vector<std::unique_ptr<TargetRing>> rings_[kRingKinds];
    std::unique_ptr<MarkerEffect> npc_, action_;
};
