/*
 * Keeps one loaded sound in a slot of a sound device and turns each operation into a device call
 * on that slot, mirroring the play state. The slot is -1 until a load or a clone fills it, and
 * again after an unload. Volume belongs to the emitter, so it outlasts the slot and is applied
 * again after each load.
 */
#include "engine/audio/sound_emitter.h"

#include <cmath>

#include "engine/audio/sound_device.h"
#include "engine/files/file_lookup.h"

SoundEmitter::SoundEmitter(EngineRoot* owner, SoundDevice* device, const char* firstMediaFolder,
                           const char* soundFolder, int positionalFlag)
    : positional(positionalFlag),
      owner_(owner),
      device_(device),
      firstMediaFolder_(firstMediaFolder),
      soundFolder_(soundFolder) {}

SoundEmitter::~SoundEmitter() {
    Unload();
}

int SoundEmitter::Load(const char* name, int flag) {
    if (name == nullptr) return 0;
    char folder[128], base[128], extension[16];
    ParseFileName(name, folder, base, extension);
    char path[512];
    if (!FindFile(path, sizeof path, folder, base, extension, firstMediaFolder_, soundFolder_, "wav", nullptr,
                  nullptr))
        return 0;
    // Past this point the old sound is gone: if the device then refuses the file, the emitter is
    // left with slot -1.
    if (slot >= 0) SoundDevice::Unload(device_, slot);
    slot = SoundDevice::Load(device_, path, flag);
    if (slot < 0) return 0;
    // A new slot starts at full level; the emitter's volume (the player's
    // sound setting, say) must carry over to the sound it now holds.
    SoundDevice::SetVolume(device_, slot, volume);
    return 1;
}

void SoundEmitter::Unload() {
    if (slot >= 0) SoundDevice::Unload(device_, slot);
    slot = -1;
    playing = 0;
}

int SoundEmitter::Play(int mode) {
    const int result = SoundDevice::Play(device_, slot, mode);
    looping = mode == 2 ? 1 : 0;
    playing = result;
    return result;
}

void SoundEmitter::Stop() {
    SoundDevice::Stop(device_, slot);
    playing = 0;
    looping = 0;
}

// Leaves looping as it was, unlike Stop.
void SoundEmitter::Halt() {
    SoundDevice::Halt(device_, slot);
    playing = 0;
}

void SoundEmitter::SetVolume(float v) {
    // Written as a negated test because comparisons with not-a-number are false, so v < 0 would
    // let it through.
    if (!(v >= 0.0f)) v = 0.0f;  // negative and not-a-number
    if (v > 1.0f) v = 1.0f;
    volume = v;
    SoundDevice::SetVolume(device_, slot, v);
}

void SoundEmitter::SetDistanceFactor(float f) {
    if (positional) SoundDevice::SetDistanceFactor(device_, slot, f);
}

void SoundEmitter::SetDistances(float minimum, float maximum) {
    if (positional) SoundDevice::SetDistances(device_, slot, minimum, maximum);
}

void SoundEmitter::CloneInto(SoundEmitter* copy) const {
    if (copy == nullptr || copy == this) return;
    // Frees the copy's own slot first, since overwriting it would leak the sound there. The clone
    // takes the copy's positional flag, not this emitter's.
    copy->Unload();
    copy->slot = slot >= 0 ? SoundDevice::Clone(device_, slot, copy->positional) : -1;
}
