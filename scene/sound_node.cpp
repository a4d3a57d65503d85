/*
 * Passes playback commands and sound settings on to an emitter that the root creates and the node
 * knows only by handle. The setters and playback calls look the emitter up anew and skip it when
 * the lookup fails. Distances and volume also stay in the node, so that they can be applied again
 * after a load or on a clone's new emitter.
 */
#include "scene/sound_node.h"

#include <cstdio>

#include "engine/audio/sound_emitter.h"
#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "scene/scene_graph.h"

SoundNode::SoundNode(SceneGraph* owner) : SceneNode(owner) {
    kind = kNodeSound;
    if (owner != nullptr && owner->Root() != nullptr) emitter_ = owner->Root()->CreateSoundEmitter(1);
}

SoundNode::~SoundNode() {
    if (scene != nullptr && scene->Root() != nullptr) scene->Root()->DestroySoundEmitter(emitter_);
}

SoundEmitter* SoundNode::Emitter() const {
    return LookupSoundEmitter(emitter_);
}

void SoundNode::ApplySettings() {
    SoundEmitter* e = Emitter();
    if (e == nullptr) return;
    e->SetDistances(minDistance, maxDistance);
    e->SetDistanceFactor(scene != nullptr ? scene->distanceFactor : 1.0f);
    e->SetVolume(volume);
}

int SoundNode::SetSound(const char* name) {
    std::snprintf(soundName, sizeof soundName, "%s", name ? name : "");
    SoundEmitter* e = Emitter();
    const int loaded = e != nullptr ? e->Load(name, 1) : 0;
    if (loaded) ApplySettings();
    return loaded;
}

int SoundNode::Play(int mode) {
    SoundEmitter* e = Emitter();
    const int started = e != nullptr ? e->Play(mode) : 0;
    playing = started;
    // Follows the requested mode alone: mode 2 sets it even when the emitter did not start.
    looping = mode == 2 ? 1 : 0;
    return started;
}

void SoundNode::Stop() {
    if (SoundEmitter* e = Emitter()) e->Stop();
    playing = looping = 0;
}

// The factor goes to the emitter and is not kept in the node, so the next successful SetSound puts
// the scene's factor back.
void SoundNode::SetDistanceFactor(float f) {
    if (SoundEmitter* e = Emitter()) e->SetDistanceFactor(f);
}

void SoundNode::SetDistances(float minimum, float maximum) {
    minDistance = minimum;
    maxDistance = maximum;
    if (SoundEmitter* e = Emitter()) e->SetDistances(minimum, maximum);
}

void SoundNode::SetVolume(float v) {
    volume = v;
    if (SoundEmitter* e = Emitter()) e->SetVolume(v);
}

uint32_t SoundNode::Clone() {
    if (scene == nullptr) return 0;
    const uint32_t handle = scene->CreateSoundNode(0);
    auto* copy = static_cast<SoundNode*>(LookupSceneNode(handle));
    if (copy == nullptr) return 0;
    copy->CopyContent(*this);
    // The copy plays a duplicate of this sound on its own emitter.
    if (EngineRoot* root = scene->Root()) {
        // The constructor already gave the copy an emitter. It is destroyed before its handle is
        // overwritten, because afterwards nothing here could reach it.
        root->DestroySoundEmitter(copy->emitter_);
        copy->emitter_ = root->CloneSoundEmitter(emitter_);
    }
    copy->minDistance = minDistance;
    copy->maxDistance = maxDistance;
    copy->volume = volume;
    // The lines above set only the fields; this call brings the new emitter in line with them.
    copy->ApplySettings();
    return handle;
}
