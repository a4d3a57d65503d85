// Picks, every frame, the characters the local player's attack would hit:
// the nearest one in its attack sector, every one in it, or the one under the
// aiming sprite; marks them with target rings, shows their name plates and
// hands up to four of them to the attack. Time steps are in game frames of
// 1/30 second. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/marker_effects.h"

class Actor;
class AimMarker;

// What the finder reads of the stage.
class TargetHost {
  public:
    static constexpr int kNpcSlots = 64, kPlayerSlots = 3;
    virtual ~TargetHost() = default;
    virtual Actor* LocalPlayer() = 0;
    virtual Actor* Npc(int slot) = 0;
    virtual Actor* OtherPlayer(int slot) = 0;
    // The camera node and the camera controller's mode (2 aiming).
    virtual uint32_t Camera() = 0;
    virtual int CameraMode() = 0;
    // The local player's flags: bit 0 target non-player characters, bit 4
    // several targets, bit 8 show the aim sprite.
    virtual int PlayerFlags() = 0;
    // True when the game mode has teams and the two share one.
    virtual bool SameTeam(const Actor& a, const Actor& b) = 0;
};

class TargetFinder {
  public:
    enum State : int32_t { kNone = 0, kSector = 1, kAim = 2, kAimWaiting = 3 };
    static constexpr float kHeldReachBonus = 20.0f;
    static constexpr int kMaxAttackTargets = 4;

    TargetFinder();
    virtual ~TargetFinder();
    TargetFinder(const TargetFinder&) = delete;
    TargetFinder& operator=(const TargetFinder&) = delete;

    // `markers` receives the rings; either may be null.
    void Bind(TargetHost* host, MarkerEffects* markers);
    // The frame's search, then the markers' update.
    void Update(float step);
    // The search alone: the markers keep their frame's update.
    void Search(float step);
    // Searches and gives the character up to four of the entries.
    void FillCharacterTargets(Actor& character);
    const TargetEntry* GetTargets(int* count) const;
    void SetMode(int mode);
    // The stage is about to remove the character.
    void ForgetCharacter(const Actor* character);

    int32_t state = kNone;
    int32_t mask = 0;
    uint8_t alsoPlayers = 0;
    uint8_t showAim = 0;
    AimMarker* Aim() const { return aim_.get(); }

  private:
    bool Candidate(Actor* a, bool npc, bool needShown, const Actor& player) const;
    void SingleSearch(Actor& player);
    void MultiSearch(Actor& player);
    void AimSearch(Actor& player);
    template <class F>
    void ForEachCandidate(Actor& player, bool needShown, F&& f);

    TargetHost* host_ = nullptr;
    MarkerEffects* markers_ = nullptr;
    // The aim sprite's handles when there are no markers: none.
    ViewHandles noViews_;
    std::vector<TargetEntry> targets_;
    std::unique_ptr<AimMarker> aim_;
};
