/*
 * Drives one scene sound node from the effect time. Build makes the node from the sound name,
 * SetTime moves, starts and stops it, and ReleaseResources destroys it. `node` stays 0 when there
 * is no sound to play. `playing` lasts from one SetTime call to the next, so the sound starts once
 * per pass and not on every update.
 */
#include "effects/effect_audio.h"

#include <cstring>

#include "effects/effect_context.h"
#include "effects/effect_io.h"
#include "scene/scene_facade.h"

EffectAudio::EffectAudio(Effect* o, bool createData) : EffectObject(o, createData) {
    kind = kEffectAudio;
    CopyBounded(kindName, sizeof kindName, EffectKindName(kEffectAudio));
    SetUniqueName("Audio");
}

EffectAudio::~EffectAudio() {
    EffectAudio::ReleaseResources();
}

void EffectAudio::SetSoundName(const char* text) {
    CopyBounded(soundName, sizeof soundName, text);
}

void EffectAudio::Save(EffectWriter& w) {
    EffectObject::Save(w);
    w.String(soundName);
    w.U32(playMode);
}

bool EffectAudio::Load(EffectReader& r) {
    return EffectObject::Load(r) && r.String(soundName, sizeof soundName) && r.U32(&playMode);
}

int EffectAudio::Build() {
    EffectObject::Build();
    if (soundName[0] == '\0') return 0;
    SceneGraphHandle scene(Context().Scene());
    node = scene.CreateSoundNode(0);
    if (node == 0) return 0;
    const int loaded = SceneNodeHandle(node).SetSound(soundName);
    // Destroying the node here means a failed load leaves no silent node behind.
    if (loaded == 0) {
        scene.DestroyNode(node);
        node = 0;
    }
    return loaded;
}

void EffectAudio::ReleaseResources() {
    if (node != 0) {
        SceneGraphHandle(Context().Scene()).DestroyNode(node);
        node = 0;
    }
    EffectObject::ReleaseResources();
}

int EffectAudio::SetTime(float t) {
    SceneNodeHandle n(node);
    // With a window from 1 to 2, t = 1 is silent, 1.5 starts the sound, 2 changes nothing and 2.5
    // stops it. Going back to the start clears `playing`, so the next pass plays again.
    if (t <= StartTime()) {
        time = t;
        if (node != 0) n.StopSound();
        playing = 0;
        return 0;
    }
    EffectObject::SetTime(t);
    if (node != 0) {
        float m12[12];
        matrix.Get4x3(m12);
        n.SetMatrix(m12, 0);
    }
    if (t < EndTime() && playing == 0) {
        if (node != 0) n.PlaySound(static_cast<int>(playMode));
        playing = 1;
    }
    if (t > EndTime()) {
        if (node != 0) n.StopSound();
        playing = 0;
        return 0;
    }
    return 1;
}

int EffectAudio::CopyTo(EffectObject* target) {
    if (!EffectObject::CopyTo(target)) return 0;
    auto* a = static_cast<EffectAudio*>(target);
    std::memcpy(a->soundName, soundName, sizeof soundName);
    // The target's old node must go before its handle is overwritten below, or nothing could
    // destroy it.
    if (a->node != 0) SceneGraphHandle(a->Context().Scene()).DestroyNode(a->node);
    a->node = node != 0 ? SceneNodeHandle(node).Clone() : 0;
    a->playing = 0;
    a->playMode = playMode;
    return 1;
}
