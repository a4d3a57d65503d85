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

// What the finder searches, handed in by the stage at each search: the
// local player, the candidates by slot (null: an empty slot), and what the
// stage knows of teams, the camera and the player's weapon.
struct TargetScene {
    static constexpr int kNpcSlots = 64, kPlayerSlots = 3;
    Actor* player = nullptr;
    Actor* npcs[kNpcSlots] = {};
    Actor* otherPlayers[kPlayerSlots] = {};
    // In a team game other player i shares the local player's team: it is
    // never a target.
    bool teamMates[kPlayerSlots] = {};
    // The camera node and the camera controller's mode (2 aiming).
    uint32_t camera = 0;
    int cameraMode = 1;
    // The local player's flags: bit 0 target non-player characters, bit 4
    // several targets, bit 8 show the aim sprite.
    int playerFlags = 1;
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

    // `markers` receives the rings; may be null. Until bound the finder
    // searches nothing.
    void Bind(MarkerEffects* markers);
    // The frame's search, then the markers' update.
    void Update(const TargetScene& scene, float step);
    // The search alone: the markers keep their frame's update.
    void Search(const TargetScene& scene, float step);
    // Searches and gives the character up to four of the entries.
    void FillCharacterTargets(const TargetScene& scene, Actor& character);
    const TargetEntry* GetTargets(int* count) const;
    void SetMode(const TargetScene& scene, int mode);
    // The stage is about to remove the character.
    void ForgetCharacter(const Actor* character);

    int32_t state = kNone;
    int32_t mask = 0;
    uint8_t alsoPlayers = 0;
    uint8_t showAim = 0;
    AimMarker* Aim() const { return aim_.get(); }

  private:
    static bool Candidate(const Actor* a, bool npc, bool needShown, const Actor& player);
    void SingleSearch(const TargetScene& scene, Actor& player);
    void MultiSearch(const TargetScene& scene, Actor& player);
    void AimSearch(const TargetScene& scene, Actor& player);
    template <class F>
    void ForEachCandidate(const TargetScene& scene, Actor& player, bool needShown, F&& f);

    bool bound_ = false;
    MarkerEffects* markers_ = nullptr;
    // The aim sprite's handles when there are no markers: none.
    ViewHandles noViews_;
    std::vector<TargetEntry> targets_;
    std::unique_ptr<AimMarker> aim_;
};
