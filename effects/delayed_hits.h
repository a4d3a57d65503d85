// The delayed effects of a hit on a character: after the hit frame's delay,
// the character's reaction action effect and a hit flash at its body centre
// ("ro_ef01" for an ordinary hit, "ro_ef02" for a knock-away). The list owns
// and ticks them. Delays and steps are in game frames of 1/30 second. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "characters/view_handles.h"

class Actor;
class EffectPlayer;
class GameEffect;

class CharacterEffect {
  public:
    // Stage effect ids of the two flashes.
    static constexpr int kHitFlash = 37, kKnockAwayFlash = 25;
    // How far the flash sits in front of the body centre, towards the camera.
    static constexpr float kFlashPull = 20.0f;

    // `player` makes and plays the copies; none: nothing shows. The flash
    // faces the camera of `views` (not owned; it must outlive the entry).
    CharacterEffect(const ViewHandles& views, EffectPlayer* player, int action, Actor* character, float delay,
                    bool knockAway);
    virtual ~CharacterEffect();
    CharacterEffect(const CharacterEffect&) = delete;
    CharacterEffect& operator=(const CharacterEffect&) = delete;

    // True when the list may delete the entry.
    virtual bool Update(float step);
    virtual void Bind(Actor* c, int i);

    Actor* character = nullptr;
    int32_t index = -1;
    float delay = 0.0f;
    uint8_t done = 0;
    std::unique_ptr<GameEffect> actionEffect;
    std::unique_ptr<GameEffect> flashEffect;

  private:
    void StartAction();
    void StartFlash();
    const ViewHandles* views_;
    EffectPlayer* player_;
};

class CharacterEffectList {
  public:
    // Without a player the entries still run their delays, showing nothing.
    explicit CharacterEffectList(EffectPlayer* player = nullptr, const ViewHandles& views = ViewHandles{})
        : views_(views), player_(player) {
        effects_.reserve(32);
    }
    ~CharacterEffectList();
    CharacterEffectList(const CharacterEffectList&) = delete;
    CharacterEffectList& operator=(const CharacterEffectList&) = delete;

    void Add(int action, float delay, int knockAway, Actor* character, int index);
    // Ticks every entry, deletes the finished ones, then the floating numbers.
    void Update(float step);
    void Clear();
    void RemoveForCharacter(const Actor* character);
    size_t Count() const { return effects_.size(); }
    // The player the next entries make their copies through (the effect
    // manager's, once its owner made it).
    void SetPlayer(EffectPlayer* player) { player_ = player; }
    // The camera the flashes face; the world sets it when it opens, closes
    // and changes scene.
    void SetViews(const ViewHandles& views) { views_ = views; }
    const ViewHandles& Views() const { return views_; }

  private:
    ViewHandles views_;
    EffectPlayer* player_;
    std::vector<std::unique_ptr<CharacterEffect>> effects_;
};
