/*
 * Loads effects by name, clones them and plays them frame by frame. Templates go through
 * LoadEffect and remember the scene their nodes were made in; playing copies come from CopyFrom,
 * are bound to a character by AttachTo and then advance through Update until finished is set.
 * Folders, engine root and context come from the shared EffectHome, which must outlive the
 * instance.
 */
#include "effects/effect_instance.h"

#include "effects/effect_actor.h"
#include "effects/effect_context.h"
#include "engine/core/engine_facade.h"

namespace {

// The world of an instance's home, or the defaults without one.
const EffectWorldView& WorldOf(const EffectHome* home) {
    static const EffectWorldView defaults;
    return home != nullptr && home->world != nullptr ? *home->world : defaults;
}

}  // namespace

EffectInstance::~EffectInstance() {
    if (effect) UnloadEffect();
}

bool EffectInstance::SetName(const char* text) {
    name = text != nullptr ? text : "";
    return LoadEffect();
}

// After a failed load the Effect object stays in place, so a non-null effect does not prove that
// the file was read; callers must use the result.
bool EffectInstance::LoadEffect() {
    const EffectWorldView& w = WorldOf(home_);
    const std::string path = w.databaseFolder + name + ".ef";
    EngineRootHandle root;
    root.Set(w.engineRoot);
    root.SetTextureFolder(w.effectTextureFolder.c_str());
    root.SetSoundFolder(w.mediaFolder.c_str());
    if (effect) UnloadEffect();
    if (home_ == nullptr || home_->context == nullptr) return false;
    creationScene = home_->context->Scene();
    effect = std::make_unique<Effect>(*home_->context);
    return effect->Load(path.c_str()) == 1;
}

void EffectInstance::UnloadEffect() {
    if (!effect) return;
    EffectContext& context = effect->Context();
    const uint32_t scene = context.Scene();
    // Copies carry creationScene 0 and skip the switch; a loaded template swaps the context's
    // scene around the reset and then puts it back.
    if (creationScene != 0 && creationScene != scene) {
        // A template's nodes go in the scene they were made in.
        context.SetScene(creationScene, context.GroupA(), context.GroupB());
        effect.reset();
        context.SetScene(scene, context.GroupA(), context.GroupB());
    } else {
        effect.reset();
    }
}

bool EffectInstance::CopyFrom(const EffectInstance& source) {
    source.EffectNode::CopyTo(this);
    // A copy hangs below nothing: the template's links are not its own.
    parent = nullptr;
    children.clear();
    name = source.name;
    playTime = source.playTime;
    looping = source.looping;
    id = source.id;
    finished = source.finished;
    // Unloading reads creationScene, so the old effect has to go before the field is cleared.
    if (effect) UnloadEffect();
    creationScene = 0;
    if (home_ == nullptr || home_->context == nullptr) return false;
    effect = std::make_unique<Effect>(*home_->context);
    if (!source.effect) return false;
    source.effect->CopyTo(effect.get());
    finished = 0;
    return true;
}

void EffectInstance::SetLooping(bool v) {
    looping = v ? 1 : 0;
    if (effect) effect->looping = looping;
}

void EffectInstance::AttachTo(EffectCharacterSource* character) {
    if (!effect) return;
    if (character != nullptr) {
        effect->AttachToCharacter(character, 1);
        effect->Restart();
    } else {
        const float far[3] = {1e10f, 1e10f, 1e10f};
        effect->placement.SetRow(3, far);
    }
}

// A hidden instance returns before its time advances, so it cannot finish. Passing the end either
// restarts exactly at startTime, dropping the overshoot, or sets finished, which the manager's
// next pass uses to delete the copy.
int EffectInstance::Update() {
    if (!effect || !visible) return 0;
    UpdateWorldMatrix();
    effect->placement = worldMatrix;
    playTime += effect->Context().FrameTime();
    finished = 0;
    if (playTime > effect->endTime) {
        if (looping) {
            playTime = effect->startTime;
        } else {
            finished = 1;
            return 0;
        }
    }
    effect->Evaluate(playTime);
    effect->UpdateVisibility();
    return 0;
}

void EffectInstance::AttachTo(Actor* character) {
    EffectActor* view = nullptr;
    if (home_ != nullptr && home_->findCharacter && character != nullptr)
        view = home_->findCharacter(character);
    AttachTo(view != nullptr ? view->EffectSource() : nullptr);
}

EffectCharacterSource* EffectInstance::BoundSource() const {
    return effect && effect->Root() != nullptr ? effect->Root()->GetSource() : nullptr;
}
