/*
 * Plays frame-by-frame sprites that face the stage camera and runs the small state machines that
 * show and fade them. A Show call makes or reuses a marker or ring and starts it; Update then
 * moves it, advances its frames and, once it is finishing, lowers its alpha until it is hidden and
 * can be used again. Sprites keep a pointer to the view handles, so the camera may change under
 * them. ForgetCharacter has to run before a character is removed, because playing rings read its
 * sector on each update.
 */
#include "effects/marker_effects.h"

#include <algorithm>
#include <cmath>

#include "characters/actor.h"
#include "effects/character_anchor.h"
#include "effects/effect_player.h"
#include "engine/core/engine_facade.h"
#include "scene/scene_facade.h"

namespace {

// The folder the sprites' textures are looked up in.
constexpr const char* kTextureFolder = "../Data/Textures/";

constexpr const char* kRingTexture = "fx_01_";
constexpr int kRingFrames = 8;
constexpr float kMarkerSize = 18.0f;
constexpr float kAimSize = 0.5f;
// Alpha change per game frame: with a step of 1, fading out from 0.9 takes about nine updates.
constexpr float kFade = 0.1f;
constexpr float kShownAlpha = 0.9f;

}  // namespace

// ---------------------------------------------------------------- ModelEffect

ModelEffect::ModelEffect(const ViewHandles& views, float width, float height, const char* texture, int frames)
    : views_(&views) {
    EngineRootHandle root;
    root.Set(views_->engineRoot);
    root.SetTextureFolder(kTextureFolder);
    // Kept apart from the view handles, which may name another scene by the time the destructor
    // removes the node.
    scene = views_->sceneGraph;
    frameCount = frames;
    SceneGraphHandle g(scene);
    g.SelectGroup(2);
    node = g.CreateGroupNode(0);
    SceneNodeHandle n(node);
    const float centre[3] = {0, 0, 0};
    n.AddSpritePart(centre, width, height, texture, frames, 1, 0, 0, 0, 0);
    if (n.CountPartMaterials() > 0) {
        int m = -1;
        if (n.GetPartMaterial(&m, 1) > 0) material = m;
    }
    // Additive: source alpha onto the frame as it is.
    n.SetRenderOption(11, 5);
    n.SetRenderOption(12, 2);
    n.SetAlpha(kShownAlpha);
    n.SetRenderOption(5, 0);
    g.SelectGroup(0);
}

ModelEffect::~ModelEffect() {
    Rewind();
    if (node != 0) SceneGraphHandle(scene).DestroyNode(node);
}

// A step of 0 means back to the first frame, as Rewind and a loop's restart use it; other callers
// pass the difference between two frames and make sure it is not 0.
void ModelEffect::StepMaterial(int step) const {
    MaterialHandle m;
    m.Set(static_cast<uint32_t>(material));
    if (material >= 0) m.StepFrame(step, 1);
}

// Puts alpha back to the shown value each time, so a caller that wants another alpha must set it
// after this call. Hiding also stops the animation; showing does not start it.
void ModelEffect::SetVisible(int flag) {
    visible = flag;
    SceneNodeHandle n(node);
    n.SetAlpha(kShownAlpha);
    n.SetVisible(flag);
    if (!flag) playing = 0;
}

void ModelEffect::SetAlpha(float a) const {
    SceneNodeHandle(node).SetAlpha(a);
}

// Shifts the point along the line to the camera: with the point at the origin, the camera at (0,
// 0, 10) and a pull of 2, the sprite lands at (0, 0, 2). A camera exactly on the point gives no
// direction, so the length check avoids a division by zero.
void ModelEffect::PlaceFacingCamera(const float p[3], float pull) {
    float c[3] = {0, 0, 0};
    SceneNodeHandle(views_->sceneCamera).GetWorldPose(c, nullptr, nullptr);
    const float d[3] = {c[0] - p[0], c[1] - p[1], c[2] - p[2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float at[3] = {p[0], p[1], p[2]};
    if (len != 0.0f) {
        for (int i = 0; i < 3; ++i) at[i] += d[i] * pull / len;
    }
    SceneNodeHandle(node).SetWorldPose(at, nullptr, nullptr);
}

void ModelEffect::Play(int loop) {
    playing = 1;
    looping = loop;
    Rewind();
}

void ModelEffect::Rewind() {
    currentFrame = 0;
    time = 0.0f;
    StepMaterial(0);
}

// Picks the frame from the elapsed time: 8 frames over a duration of 15 give frame 4 at time 7.5.
// A one-shot animation past its duration is first put on its last frame and returns true from the
// update after; playing stays set, so it goes on returning true until it is stopped or rewound.
bool ModelEffect::Update(float step) {
    if (!playing) return false;
    time += step;
    const int last = frameCount > 0 ? frameCount - 1 : 0;
    int target = last;
    if (duration > 0.0f) {
        // At exactly the duration this is the frame count itself: the
        // material stops on its last frame (steps past it do nothing) and the
        // count is put back to the last frame on the next update, so a
        // one-shot sprite holds its last frame one update longer.
        const float f = time / duration * static_cast<float>(frameCount);
        target = f > 0.0f ? static_cast<int>(std::min(f, static_cast<float>(frameCount))) : 0;
    }
    if (time > duration) {
        if (looping) {
            currentFrame = 0;
            StepMaterial(0);
            // Carries the overshoot into the next round: time 16 with a duration of 15 goes on
            // from 1.
            time -= duration;
            return false;
        }
        if (currentFrame != last) {
            StepMaterial(last - currentFrame);
            currentFrame = last;
            return false;
        }
        return true;
    }
    if (target != currentFrame) {
        StepMaterial(target - currentFrame);
        currentFrame = target;
    }
    return false;
}

// ---------------------------------------------------------------- MarkerEffect

MarkerEffect::MarkerEffect(const ViewHandles& views, const char* texture, int frames)
    : sprite(views, kMarkerSize, kMarkerSize, texture, frames) {
    sprite.SetDuration(0.5f, 30.0f);
}

void MarkerEffect::Start() {
    if (state == kIdle) {
        sprite.Play(0);
        sprite.SetVisible(1);
    }
    state = kPlaying;
}

void MarkerEffect::Finish() {
    if (state == kPlaying) state = kFinishing;
}

// The sprite's result is not used: when its animation is over the marker stays on the last frame
// until Finish. Finishing lasts one update, which sets the alpha, and the fade begins on the next.
void MarkerEffect::Update(float step) {
    switch (state) {
        case kPlaying:
            sprite.PlaceFacingCamera(position, pull);
            sprite.Update(step);
            break;
        case kFinishing:
            sprite.PlaceFacingCamera(position, pull);
            state = kFading;
            alpha = kShownAlpha;
            break;
        case kFading:
            alpha -= step * kFade;
            if (alpha <= 0.0f) {
                sprite.SetVisible(0);
                state = kIdle;
            } else {
                sprite.SetAlpha(alpha);
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- TargetRing

TargetRing::TargetRing(const ViewHandles& views, int /*kind*/)
    : sprite(views, kMarkerSize, kMarkerSize, kRingTexture, kRingFrames) {
    sprite.SetDuration(0.5f, 30.0f);
}

void TargetRing::Bind(Actor* c, int p) {
    character = c;
    part = p;
}

// A ring that FadeRings has just set to finishing goes back to playing here without a rewind, so a
// character marked again keeps a steady ring.
void TargetRing::Start() {
    if (state == kFree) {
        sprite.Play(0);
        sprite.SetVisible(1);
    }
    state = kPlaying;
}

// Clears the pointer in every state, so the character is not read through this ring again. A ring
// already fading keeps the alpha it has reached.
void TargetRing::Forget() {
    character = nullptr;
    if (state == kPlaying || state == kFinishing) {
        state = kFading;
        alpha = kShownAlpha;
    }
}

bool TargetRing::Update(float step) {
    switch (state) {
        case kPlaying: {
            float anchor[3], size = 0.0f;
            if (!CharacterAnchor(character != nullptr ? &character->Sector() : nullptr, part, anchor,
                                 &size)) {
                // Nothing to follow: fade where it is.
                Forget();
                return false;
            }
            sprite.PlaceFacingCamera(anchor, size * 1.2f);
            return sprite.Update(step);
        }
        case kFinishing:
            state = kFading;
            alpha = kShownAlpha;
            character = nullptr;
            return false;
        case kFading:
            alpha -= step * kFade;
            if (alpha <= 0.0f) {
                sprite.SetVisible(0);
                state = kFree;
                character = nullptr;
            } else {
                sprite.SetAlpha(alpha);
            }
            return false;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- AimMarker

AimMarker::AimMarker(const ViewHandles& views) : sprite(views, kAimSize, kAimSize, "target", 7) {
    sprite.SetDuration(0.5f, 30.0f);
}

void AimMarker::SetActive(int flag) {
    sprite.SetVisible(flag);
    if (!flag) {
        state = kOff;
        return;
    }
    state = kFadingIn;
    alpha = 0.1f;
    // Has to follow SetVisible, which sets the shown alpha.
    sprite.SetAlpha(alpha);
}

// Works only once the fade-in is over; an earlier call is dropped, not kept for later.
void AimMarker::Play() {
    if (state != kShown) return;
    sprite.Play(0);
    state = kPlaying;
}

void AimMarker::Stop() {
    if (state != kPlaying) return;
    sprite.playing = 0;
    sprite.Rewind();
    state = kShown;
}

void AimMarker::Update(float step) {
    sprite.Update(step);
    if (state != kFadingIn) return;
    alpha += step * kFade;
    if (alpha >= kShownAlpha) {
        sprite.SetAlpha(kShownAlpha);
        state = kShown;
    } else {
        sprite.SetAlpha(alpha);
    }
}

// ---------------------------------------------------------------- MarkerEffects

MarkerEffects::MarkerEffects(const ViewHandles& views) : views_(views) {
    for (auto& list : rings_) list.reserve(8);
}

MarkerEffects::~MarkerEffects() = default;

void MarkerEffects::ShowNpcMarker(const float position[3], float pull) {
    if (!npc_) npc_ = std::make_unique<MarkerEffect>(views_, "fx_npc", 10);
    for (int i = 0; i < 3; ++i) npc_->position[i] = position[i];
    npc_->pull = pull;
    npc_->Start();
}

void MarkerEffects::ShowActionMarker(const float position[3], float pull) {
    if (!action_) action_ = std::make_unique<MarkerEffect>(views_, "fx_act", 10);
    for (int i = 0; i < 3; ++i) action_->position[i] = position[i];
    action_->pull = pull;
    action_->Start();
}

void MarkerEffects::StopNpcMarker() {
    if (npc_) npc_->Finish();
}

void MarkerEffects::StopActionMarker() {
    if (action_) action_->Finish();
}

void MarkerEffects::FadeRings() {
    if (!spare_) {
        spare_ = std::make_unique<TargetRing>(views_, 0);
        spare_->sprite.SetVisible(0);
    }
    // The character stays bound until the next update, which lets Place find the ring and revive
    // it.
    for (auto& list : rings_)
        for (auto& r : list)
            if (r->state == TargetRing::kPlaying) r->state = TargetRing::kFinishing;
}

// Tries three sources in order: a finishing ring on the same character and part, a free ring, then
// a new one. Faded rings stay in the list for reuse. The kind indexes rings_ unchecked, so callers
// must check it first.
void MarkerEffects::Place(int kind, Actor* character, int part) {
    auto& list = rings_[kind];
    for (auto& r : list) {
        if (r->state == TargetRing::kFinishing && r->character == character && r->part == part) {
            r->Start();
            return;
        }
    }
    TargetRing* ring = nullptr;
    for (auto& r : list) {
        if (r->state == TargetRing::kFree) {
            ring = r.get();
            break;
        }
    }
    if (ring == nullptr) {
        list.push_back(std::make_unique<TargetRing>(views_, kind));
        ring = list.back().get();
    }
    ring->Bind(character, part);
    ring->Start();
}

// Fades before it checks, so a null character or a kind other than 0 and 1 still takes the old
// marks away.
void MarkerEffects::ShowTargetRing(int kind, Actor* character, int part) {
    FadeRings();
    if (character == nullptr || kind < 0 || kind >= kRingKinds) return;
    Place(kind, character, part);
}

void MarkerEffects::ShowTargetRings(int kind, const TargetEntry* entries, int count) {
    // Once for the whole list; fading per entry would take down the rings placed for the entries
    // before it.
    FadeRings();
    if (entries == nullptr || kind < 0 || kind >= kRingKinds) return;
    for (int i = 0; i < count; ++i) {
        if (entries[i].character != nullptr) Place(kind, entries[i].character, entries[i].part);
    }
}

void MarkerEffects::Update(float step) {
    for (auto& list : rings_)
        for (auto& r : list) r->Update(step);
    if (npc_) npc_->Update(step);
    if (action_) action_->Update(step);
}

void MarkerEffects::Clear() {
    for (auto& list : rings_) list.clear();
    npc_.reset();
    action_.reset();
}

void MarkerEffects::ForgetCharacter(const Actor* character) {
    if (character == nullptr) return;
    for (auto& list : rings_)
        for (auto& r : list)
            if (r->character == character) r->Forget();
    if (spare_ && spare_->character == character) spare_->Forget();
}
