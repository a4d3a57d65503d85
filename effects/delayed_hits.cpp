/*
 * Runs the delayed reaction effect and flash of each hit. An entry creates both effects up front
 * and keeps them hidden while its delay counts down, then hands them over to the EffectPlayer and
 * is erased on the following tick. The list owns the entries, while the characters, the player and
 * the views are only pointed to. Entries of a character must therefore be removed before that
 * character is destroyed.
 */
#include "effects/delayed_hits.h"

#include <algorithm>
#include <cmath>

#include "characters/actor.h"
#include "effects/character_anchor.h"
#include "effects/effect_player.h"
#include "scene/scene_facade.h"

CharacterEffect::CharacterEffect(const ViewHandles& views, EffectPlayer* player, int action, Actor* c,
                                 float d, bool knockAway)
    : character(c), views_(&views), player_(player) {
    // A delay that is no number would never run out: it starts at once.
    delay = std::isnan(d) ? 0.0f : d;
    if (EffectPlayer* p = player_) {
        flashEffect = p->CreateEffect(knockAway ? kKnockAwayFlash : kHitFlash);
        if (character != nullptr) actionEffect = p->CreateActionEffect(*character, action);
    }
    // Only a delay of exactly 0 starts inside the constructor. A negative one is hidden like a
    // positive one and starts at the next Update with a step of 0 or more.
    if (delay == 0.0f) {
        StartFlash();
        StartAction();
        done = 1;
        return;
    }
    if (actionEffect) actionEffect->SetVisible(false);
    if (flashEffect) flashEffect->SetVisible(false);
}

CharacterEffect::~CharacterEffect() = default;

// Runs after the constructor, so an entry without delay has already started with the constructor's
// character by then.
void CharacterEffect::Bind(Actor* c, int i) {
    character = c;
    index = i;
}

void CharacterEffect::StartAction() {
    EffectPlayer* p = player_;
    // With no player or character the effect is dropped. Playing moves it out of the entry, so a
    // second call finds a null pointer and ends here as well.
    if (!actionEffect || p == nullptr || character == nullptr) {
        actionEffect.reset();
        return;
    }
    actionEffect->SetVisible(true);
    actionEffect->SetLooping(false);
    actionEffect->AttachTo(character);
    p->Play(std::move(actionEffect), character);
}

void CharacterEffect::StartFlash() {
    EffectPlayer* p = player_;
    if (!flashEffect || p == nullptr || character == nullptr) {
        flashEffect.reset();
        return;
    }
    float centre[3];
    CharacterAnchor(character != nullptr ? &character->Sector() : nullptr, 0, centre, nullptr);
    // Starting the camera at the body centre means that a pose call which writes nothing gives
    // length 0, and the flash stays unpulled instead of dividing by zero.
    float camera[3] = {centre[0], centre[1], centre[2]};
    SceneNodeHandle(views_->sceneCamera).GetWorldPose(camera, nullptr, nullptr);
    const float d[3] = {camera[0] - centre[0], camera[1] - centre[1], camera[2] - centre[2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Moves the centre 20 units along the line to the camera: with the camera 100 units away along
    // x, x grows by 100 * 20 / 100 = 20.
    if (len > 0.0f) {
        for (int i = 0; i < 3; ++i) centre[i] += d[i] * kFlashPull / len;
    }
    EffectMatrix m;
    if (const float* w =
            SceneNodeHandle(CharacterModelHandle(character->Equipment().ModelHandle()).GetRootNode())
                .GetWorldMatrix())
        m.Set(w);
    // The model root supplies the orientation and row 3 the position. This has to follow Set,
    // which would otherwise overwrite the row.
    m.SetRow(3, centre);
    flashEffect->SetLocalMatrix(m);
    flashEffect->SetVisible(true);
    flashEffect->SetLooping(false);
    p->Play(std::move(flashEffect), nullptr);
}

// The tick that starts the effects still returns false, and the next one returns true. With delay
// 2 and step 1, the first call leaves 1, the second starts both effects and the third lets the
// list erase the entry.
bool CharacterEffect::Update(float step) {
    if (done) return true;
    delay -= step;
    if (delay > 0.0f) return false;
    StartAction();
    StartFlash();
    done = 1;
    return false;
}

CharacterEffectList::~CharacterEffectList() = default;

void CharacterEffectList::Add(int action, float delay, int knockAway, Actor* character, int index) {
    // The entry keeps the address of views_ but a copy of the player pointer. SetViews therefore
    // reaches entries already waiting, while SetPlayer affects only those added later, and the
    // list's views_ must not move while entries exist.
    auto e = std::make_unique<CharacterEffect>(views_, player_, action, character, delay, knockAway != 0);
    e->Bind(character, index);
    effects_.push_back(std::move(e));
}

void CharacterEffectList::Update(float step) {
    // After an erase the next entry slides into position i, so i advances only when nothing was
    // removed.
    for (size_t i = 0; i < effects_.size();) {
        if (effects_[i]->Update(step))
            effects_.erase(effects_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void CharacterEffectList::Clear() {
    effects_.clear();
}

void CharacterEffectList::RemoveForCharacter(const Actor* character) {
    // Compares addresses only and does not look into the character. Effects still waiting go with
    // their entries; those already handed to the player are no longer owned here.
    effects_.erase(std::remove_if(effects_.begin(), effects_.end(),
                                  [character](const auto& e) { return e->character == character; }),
                   effects_.end());
}
