// The sound device: one output per engine root and a table of sound slots,
// each holding one loaded sound (a wave file, or a MIDI file rendered to
// samples) with its own voice, positioned in 3-D or plain. Emitters and sound
// nodes load, play, halt, stop and place their sounds through it by slot.
//
// The engine root owns its device. Every call takes the device, does nothing
// without one and checks the slot. Main thread only.
//
// Time is kept in music-time units, 1536 a second, as the game's sound
// positions are counted.
#pragma once

#include <platform/audio.h>
#include <platform/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoundDevice {
  public:
    static constexpr int kUnitsPerSecond = 1536;
    static constexpr int kSlotGrowth = 128;

    // A loaded sound, shared by the slots cloned from one another.
    struct Segment {
        plat::AudioDevice* output = nullptr;
        uint32_t buffer = 0;
        int64_t length = 0;  // music time
        ~Segment();
    };

    struct Slot {
        int midi = 0;
        std::shared_ptr<Segment> segment;
        uint32_t path = 0;       // the slot's own voice; 0 plays on the default voice
        int positional = 0;      // the voice is placed in 3-D
        int64_t startedAt = 0;   // music time of the last play
        int64_t startPoint = 0;  // where the next play starts
        int volume = 0;          // hundredths of a decibel, as last set
        int running = 0;         // started and not halted or stopped since
    };

    // The root passes (window, 1, 1, 1, 1, 64, 22050, 2, 16, 200); the flags,
    // voices and channels describe the wanted output and are advisory here.
    // Null when no device can be made.
    static std::unique_ptr<SoundDevice> Create(plat::WindowHandle window, int threeD, int eax, int effects,
                                               int streaming, int voices, int sampleRate, int pathMode,
                                               int channels, int volume);
    // Tests: a device over a given output.
    static std::unique_ptr<SoundDevice> CreateWith(std::unique_ptr<plat::AudioDevice> output, int sampleRate,
                                                   int volume);

    static void SetSearchFolder(SoundDevice* device, const char* path);
    // The slot of the loaded sound; -1 without a device or for a file that cannot be read or played.
    static int Load(SoundDevice* device, const char* file, int positional);
    static int Clone(SoundDevice* device, int slot, int positional);
    static void Unload(SoundDevice* device, int slot);
    // 1 when the output started the sound, 0 otherwise.
    static int Play(SoundDevice* device, int slot, int mode);
    static void Stop(SoundDevice* device, int slot);
    static void Halt(SoundDevice* device, int slot);
    static void SetVolume(SoundDevice* device, int slot, float level);
    static void SetDistances(SoundDevice* device, int slot, float minimum, float maximum);
    static void SetDistanceFactor(SoundDevice* device, int slot, float factor);

    // ---- state, for the engine's own parts and tests
    int SlotCapacity() const { return static_cast<int>(slots_.size()); }
    int SlotCount() const { return slotCount_; }
    const Slot* GetSlot(int slot) const;
    bool IsPlaying(int slot);
    plat::AudioDevice* Output() const { return output_.get(); }
    const std::string& SearchFolder() const { return searchFolder_; }
    int64_t MusicTime() const;

    ~SoundDevice();

  private:
    SoundDevice() = default;
    Slot* UsableSlot(int slot);
    int TakeFreeSlot();
    uint32_t MakeVoice(int positional);
    int LoadFile(const char* file, int positional);
    bool ReadSound(const char* file, std::vector<uint8_t>* bytes, std::string* where);

    std::unique_ptr<plat::AudioDevice> output_;
    uint32_t defaultPath_ = 0;
    int sampleRate_ = 22050;
    std::string searchFolder_;
    std::vector<Slot> slots_;
    int slotCount_ = 0;  // slots in use
};
