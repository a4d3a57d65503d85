// The AUDIO kind: plays a sound from a sound node while the effect's time
// lies inside the object's key window.
#pragma once

#include "effects/effect_object.h"

class EffectAudio : public EffectObject {
  public:
    EffectAudio(Effect* owner, bool createData);
    ~EffectAudio() override;
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    int SetTime(float t) override;
    int Build() override;
    void ReleaseResources() override;
    int CopyTo(EffectObject* target) override;
    // Cut to 15 characters.
    void SetSoundName(const char* text);

    char soundName[kEffectNameSize] = {};
    uint32_t playing = 0;
    uint32_t playMode = 0;
};
