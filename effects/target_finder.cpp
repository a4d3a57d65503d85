/*
 * Finds the characters under the local player's attack and keeps them in one list that each search
 * rebuilds. Bind has to come first, since Search leaves the list empty without it. Search reads
 * the player's flags, runs the sector or aim search its state asks for, and turns on the name
 * plates of what was found. Update adds the markers' step to that; FillCharacterTargets instead
 * copies the head of the list into a character's combat data. SetMode moves between the states,
 * and aiming is reached only through a waiting state.
 */
#include "effects/target_finder.h"

#include <algorithm>

#include "characters/actor.h"
#include "scene/scene_facade.h"

namespace {

// The starting `best` of a search, so large that the first hit is not turned down for its
// distance.
constexpr float kLargest = 3.4028235e38f;
constexpr float kAimDistance = 1.2f;

}  // namespace

TargetFinder::TargetFinder() = default;
TargetFinder::~TargetFinder() = default;

// Starts over in the sector state with a new, inactive aim marker. With null markers the aim
// marker is still made, from the finder's own empty handles, so aiming works without rings.
void TargetFinder::Bind(MarkerEffects* markers) {
    bound_ = true;
    markers_ = markers;
    state = kSector;
    mask = 1;
    aim_ = std::make_unique<AimMarker>(markers != nullptr ? markers->Views() : noViews_);
    aim_->SetActive(0);
}

bool TargetFinder::Candidate(const Actor* a, bool npc, bool needShown, const Actor& player) {
    if (a == nullptr || a == &player || !a->Combat().Targetable()) return false;
    if (npc && needShown && !a->Presentation().Visible()) return false;
    return true;
}

// Search sets `mask` to either 1 or 2, so non-player characters and other players are
// alternatives; `alsoPlayers` is what adds players to a search with mask 1. `needShown` affects
// non-player characters only.
template <class F>
void TargetFinder::ForEachCandidate(const TargetScene& scene, Actor& player, bool needShown, F&& f) {
    if (mask & 1) {
        for (Actor* a : scene.npcs) {
            if (Candidate(a, true, needShown, player)) f(a);
        }
    }
    if ((mask & 2) || alsoPlayers) {
        for (int i = 0; i < TargetScene::kPlayerSlots; ++i) {
            Actor* a = scene.otherPlayers[i];
            if (!scene.teamMates[i] && Candidate(a, false, needShown, player)) f(a);
        }
    }
}

void TargetFinder::SingleSearch(const TargetScene& scene, Actor& player) {
    TargetEntry result;
    bool found = false;
    Actor* held = player.Combat().HeldTarget();
    // A held target replaces the walk over the candidates. It counts only while the sector test,
    // with its extra reach, hits the same part that the player's target 0 records, and the entry
    // is then copied from target 0.
    if (held != nullptr) {
        float best = kLargest;
        const int part = player.Sector().TestActor(held->Sector(), &best, kHeldReachBonus);
        if (part >= 0 && player.Combat().TargetCount() > 0 && part == player.Combat().TargetAt(0).hitPoint &&
            player.Combat().TargetAt(0).actor != nullptr) {
            result = {player.Combat().TargetAt(0).actor, player.Combat().TargetAt(0).hitPoint};
            found = true;
        }
    } else {
        // One `best` runs through all the candidates and each accepted hit overwrites `result`, so
        // a single entry is left at the end.
        float best = kLargest;
        ForEachCandidate(scene, player, true, [&](Actor* a) {
            const int part = player.Sector().TestActor(a->Sector(), &best);
            if (part >= 0) {
                result = {a, part};
                found = true;
            }
        });
    }
    if (found) targets_.push_back(result);
    if (markers_ != nullptr) markers_->ShowTargetRing(0, found ? result.character : nullptr, result.part);
}

void TargetFinder::MultiSearch(const TargetScene& scene, Actor& player) {
    ForEachCandidate(scene, player, false, [&](Actor* a) {
        // A fresh `best` for each candidate: a near character must not shut out one behind it.
        float best = kLargest;
        const int part = player.Sector().TestActor(a->Sector(), &best);
        if (part >= 0) targets_.push_back({a, part});
    });
    if (markers_ == nullptr) return;
    // Only the rings are capped at four; the list keeps every hit, and Search shows a name plate
    // for each.
    const int n = std::min(static_cast<int>(targets_.size()), kMaxAttackTargets);
    markers_->ShowTargetRings(0, n > 0 ? targets_.data() : nullptr, n);
}

void TargetFinder::AimSearch(const TargetScene& scene, Actor& player) {
    float c[3] = {0, 0, 0}, f[3] = {0, 1, 0};
    SceneNodeHandle camera(scene.camera);
    camera.GetWorldPose(c, f, nullptr);
    float nearPlane = camera.GetNearPlane();
    if (nearPlane < 0.0f) nearPlane = 0.0f;
    // The ray starts a little beyond the near plane: with a near plane of 10 it begins 12 units in
    // front of the camera. The aim sprite sits at the same point.
    const float at[3] = {c[0] + f[0] * nearPlane * kAimDistance, c[1] + f[1] * nearPlane * kAimDistance,
                         c[2] + f[2] * nearPlane * kAimDistance};
    if (aim_) aim_->Place(at);
    const Vec3 origin{at[0], at[1], at[2]}, direction{f[0], f[1], f[2]};
    float best = kLargest;
    TargetEntry result;
    bool found = false;
    ForEachCandidate(scene, player, false, [&](Actor* a) {
        const int part = a->Sector().TestSegment(origin, direction, &best);
        if (part >= 0) {
            result = {a, part};
            found = true;
        }
    });
    if (found) targets_.push_back(result);
    if (!aim_) return;
    if (found)
        aim_->Play();
    else
        aim_->Stop();
}

void TargetFinder::Search(const TargetScene& scene, float step) {
    // Cleared before the early returns, so a search without a binding or a player leaves no
    // entries from an earlier frame.
    targets_.clear();
    if (!bound_) return;
    Actor* player = scene.player;
    if (player == nullptr) return;
    const int flags = scene.playerFlags;
    mask = (flags & 1) ? 1 : 2;
    switch (state) {
        case kSector:
            if (flags & 0x10)
                MultiSearch(scene, *player);
            else
                SingleSearch(scene, *player);
            break;
        case kAim:
            AimSearch(scene, *player);
            if (aim_) aim_->Update(step);
            break;
        case kAimWaiting:
            // Nothing is searched while waiting. The call that sees camera mode 2 only changes the
            // state; the first aim search comes with the next call.
            if (scene.cameraMode == 2) {
                if (showAim && aim_) aim_->SetActive(1);
                state = kAim;
            }
            break;
        default:
            break;
    }
    for (const TargetEntry& e : targets_) e.character->Presentation().ShowPlate(true, true);
}

void TargetFinder::Update(const TargetScene& scene, float step) {
    Search(scene, step);
    if (markers_ != nullptr) markers_->Update(step);
}

void TargetFinder::FillCharacterTargets(const TargetScene& scene, Actor& character) {
    // The frame's Update already ran the markers: search only.
    Search(scene, 1.0f);
    const int n = std::min(static_cast<int>(targets_.size()), kMaxAttackTargets);
    // Cleared only after the search: if the character is the local player, SingleSearch still
    // needs its old target 0 to keep a held target.
    character.Combat().ClearTargets();
    for (int i = 0; i < n; ++i) {
        character.Combat().AddTarget(
            Actor::Target{targets_[static_cast<size_t>(i)].character, targets_[static_cast<size_t>(i)].part});
    }
}

// The pointer goes into the finder's own vector: it holds until the next search or
// ForgetCharacter. Go by the count, which is 0 for an empty list.
const TargetEntry* TargetFinder::GetTargets(int* count) const {
    if (count != nullptr) *count = static_cast<int>(targets_.size());
    return targets_.data();
}

void TargetFinder::SetMode(const TargetScene& scene, int mode) {
    if (mode == state) return;
    if (mode == kAim) {
        state = kAimWaiting;
        // Decided once, on entering the wait; a later change of flag bit 8 has no effect until the
        // mode is set again.
        showAim = bound_ && scene.player != nullptr && (scene.playerFlags & 0x100) ? 1 : 0;
        if (showAim && aim_) aim_->SetActive(1);
        // The aim search shows no rings: the sector's rings fade and let go
        // of their characters.
        if (markers_ != nullptr) markers_->FadeRings();
        return;
    }
    if (aim_) aim_->SetActive(0);
    state = mode;
}

// The entries are bare pointers, so this must run before the character is destroyed. The order of
// the others is kept.
void TargetFinder::ForgetCharacter(const Actor* character) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [character](const TargetEntry& e) { return e.character == character; }),
                   targets_.end());
}
