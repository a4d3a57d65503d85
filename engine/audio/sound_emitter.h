// The engine's handle-addressed sound: one loaded sound in a slot of the
// root's sound device, with its play state, loop flag and volume. Plain
// emitters serve the game's sound players and the UI; a sound node owns one
// positional emitter. Created and destroyed only by the engine root, which
// lists and registers them (kind 0x0C). Main thread only.
#pragma once

#include <cstdint>

class EngineRoot;
class SoundDevice;

class SoundEmitter {
  public:
    // `firstMediaFolder` and `soundFolder` are the root's folder fields: they
    // outlive the emitter and are read at each load.
    SoundEmitter(EngineRoot* owner, SoundDevice* device, const char* firstMediaFolder,
                 const char* soundFolder, int positional);
    ~SoundEmitter();
    SoundEmitter(const SoundEmitter&) = delete;
    SoundEmitter& operator=(const SoundEmitter&) = delete;

    // Finds the file (wav when the name has no extension) in the first media
    // folder, then the sound folder, and loads it in place of the current
    // sound. 1 when loaded; a name that is not found keeps the current sound.
    int Load(const char* name, int flag);
    void Unload();
    // The device's result: 1 when the sound started.
    int Play(int mode);
    void Stop();
    void Halt();
    void SetVolume(float v);
    void SetDistanceFactor(float f);
    void SetDistances(float minimum, float maximum);
    // Gives `copy` (a fresh emitter of the same root) a duplicate of this sound.
    void CloneInto(SoundEmitter* copy) const;

    EngineRoot* Owner() const { return owner_; }
    SoundDevice* Device() const { return device_; }

    int playing = 0;
    int looping = 0;
    int slot = -1;
    int positional = 0;
    float volume = 1.0f;

  private:
    EngineRoot* owner_;
    SoundDevice* device_;
    const char* firstMediaFolder_;
    const char* soundFolder_;
};
