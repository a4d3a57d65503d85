// Sound output: buffers of 16-bit samples, sources that play them (plain or
// positioned in 3-D), the listener, gains and looping, and streamed sources
// for movie and music sound. MIDI files are rendered to samples with a
// General MIDI soundfont. Main thread only.
//
// Backends: OpenAL, then the null device, which "plays" a buffer for its
// length on the process clock (platform/sys, which tests can step by hand).
// VH_AUDIO=null forces the null device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Interleaved signed 16-bit samples.
struct PcmSound {
    int channels = 1;
    int rate = 22050;
    std::vector<int16_t> samples;
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double Seconds() const { return rate > 0 ? static_cast<double>(Frames()) / rate : 0.0; }
};

// What a source was last told, for diagnostics and tests.
struct SourceParams {
    bool positional = false;
    float gain = 1.0f;
    float minDistance = 1.0f, maxDistance = 1e10f;
    float position[3] = {};
    bool looping = false;
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    virtual const char* Name() const = 0;

    // A buffer holding the samples; 0 when the device refuses them.
    virtual uint32_t CreateBuffer(const PcmSound& pcm) = 0;
    virtual void DeleteBuffer(uint32_t buffer) = 0;
    // A source; positional ones are placed in the world, plain ones play
    // at the listener. 0 when the device has no more voices.
    virtual uint32_t CreateSource(bool positional) = 0;
    virtual void DeleteSource(uint32_t source) = 0;

    // Starts the buffer on the source `offsetSeconds` into it; false when
    // the device refused (unknown source or buffer, device error).
    virtual bool Play(uint32_t source, uint32_t buffer, bool loop, double offsetSeconds) = 0;
    virtual void Stop(uint32_t source) = 0;
    virtual bool IsPlaying(uint32_t source) = 0;
    // Seconds into the buffer the source has played.
    virtual double Position(uint32_t source) = 0;

    // Linear gain, 0 silent, 1 as recorded.
    virtual void SetGain(uint32_t source, float gain) = 0;
    // Below `minimum` a positional sound is not attenuated; beyond `maximum` it gets no quieter.
    virtual void SetDistances(uint32_t source, float minimum, float maximum) = 0;
    virtual void SetPosition(uint32_t source, float x, float y, float z) = 0;
    virtual bool GetSourceParams(uint32_t source, SourceParams* out) = 0;
    virtual void SetListenerGain(float gain) = 0;
    // World units per metre for the listener (Doppler and speed of sound).
    virtual void SetDistanceFactor(float factor) = 0;
    virtual float DistanceFactor() const = 0;

    // Streaming: samples appended to a source play after what is queued.
    // Buffers that have played are recycled. False when refused.
    virtual bool QueueSamples(uint32_t source, const PcmSound& pcm) = 0;
    // Seconds of queued sound not yet played.
    virtual double QueuedSeconds(uint32_t source) = 0;
    // Starts (or resumes) a streamed source; Stop drops what is queued.
    virtual bool PlayStream(uint32_t source) = 0;
    virtual void PauseStream(uint32_t source) = 0;
};

// OpenAL, else the null device. Never null. A machine without a sound
// device is tried once per process: that attempt's failure is logged in one
// line and every later call gives the null device at once, so music and
// movies started later open no device and print nothing. Any thread.
std::unique_ptr<AudioDevice> CreateAudioDevice();
std::unique_ptr<AudioDevice> CreateNullAudioDevice();

// Tests only: what CreateAudioDevice opens as the real device (null: OpenAL
// again); setting it also forgets an earlier failure.
using RealAudioOpener = std::unique_ptr<AudioDevice> (*)(std::string* reason);
void SetRealAudioOpenerForTests(RealAudioOpener opener);

// Renders a standard MIDI file to samples with the General MIDI soundfont
// (a trailing second lets notes ring out). False with a reason when the
// file or the soundfont cannot be used.
bool RenderMidi(const uint8_t* bytes, size_t size, int rate, PcmSound* out, std::string* error);
// The soundfont RenderMidi uses (VH_SOUNDFONT overrides); empty when none is installed.
std::string MidiSoundfontPath();

}  // namespace plat
