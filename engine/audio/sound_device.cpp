/*
 * Plays short sounds from numbered slots. Loading reads a whole file, renders or decodes it to
 * PCM, puts that in an output buffer and records it in a free slot. A slot has a voice of its own
 * where one can be made; otherwise it plays on the default path, which such slots share. The
 * buffer sits in a reference-counted Segment, so clones play the same data through separate
 * voices. The static operations accept a null device or an unusable slot and then do nothing, or
 * return -1 or 0.
 */
#include "engine/audio/sound_device.h"

#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/wave_file.h"

namespace {

// Only the last dot counts, and the name must end right after the three letters, so ".midi" does
// not match. Each test runs only if the one before it held, so a short extension is never read
// past its end.
bool IsMidiName(const char* file) {
    const char* dot = std::strrchr(file, '.');
    return dot && (dot[1] == 'm' || dot[1] == 'M') && (dot[2] == 'i' || dot[2] == 'I') &&
           (dot[3] == 'd' || dot[3] == 'D') && dot[4] == '\0';
}

// Turns hundredths of a decibel into a linear factor: 0 gives 1.0, -600 about 0.5 and -9600 about
// 0.000016.
float GainForHundredthsDb(int level) {
    return static_cast<float>(std::pow(10.0, level / 2000.0));
}

}  // namespace

SoundDevice::Segment::~Segment() {
    // Runs when the last slot sharing the segment lets go. The output is held as a plain pointer,
    // so it must outlive all segments.
    if (output && buffer) output->DeleteBuffer(buffer);
}

// ---------------------------------------------------------------- making

std::unique_ptr<SoundDevice> SoundDevice::Create(plat::WindowHandle, int, int, int, int, int, int sampleRate,
                                                 int, int, int volume) {
    return CreateWith(plat::CreateAudioDevice(), sampleRate, volume);
}

std::unique_ptr<SoundDevice> SoundDevice::CreateWith(std::unique_ptr<plat::AudioDevice> output,
                                                     int sampleRate, int volume) {
    if (!output) return nullptr;
    std::unique_ptr<SoundDevice> device(new SoundDevice);
    device->output_ = std::move(output);
    // The rate is used when MIDI files are rendered; zero or a negative value falls back to 22050.
    device->sampleRate_ = sampleRate > 0 ? sampleRate : 22050;
    device->defaultPath_ = device->output_->CreateSource(false);
    // The default path's volume is the device's overall level.
    device->output_->SetListenerGain(GainForHundredthsDb(volume));
    device->slots_.resize(kSlotGrowth);
    return device;
}

SoundDevice::~SoundDevice() {
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
        Slot& s = slots_[static_cast<size_t>(i)];
        if (s.path) {
            output_->Stop(s.path);
            output_->DeleteSource(s.path);
        }
        // Releases the segment while output_ is still alive, and after this slot's voice has been
        // stopped and deleted.
        s = Slot{};
    }
    if (defaultPath_) output_->DeleteSource(defaultPath_);
}

// ---------------------------------------------------------------- slots

const SoundDevice::Slot* SoundDevice::GetSlot(int slot) const {
    return slot >= 0 && slot < static_cast<int>(slots_.size()) ? &slots_[static_cast<size_t>(slot)] : nullptr;
}

SoundDevice::Slot* SoundDevice::UsableSlot(int slot) {
    if (slot < 0 || slot >= static_cast<int>(slots_.size())) return nullptr;
    Slot& s = slots_[static_cast<size_t>(slot)];
    // A slot counts as used when it has a segment; a missing voice does not make it unusable.
    return s.segment ? &s : nullptr;
}

// Finds the first slot without a segment and grows the table when there is none. Growing can move
// the slots, so pointers into the table must not be kept across this call. The slot is not
// reserved: it stays free until the caller sets its segment.
int SoundDevice::TakeFreeSlot() {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i].segment) return static_cast<int>(i);
    const size_t first = slots_.size();
    slots_.resize(slots_.size() + kSlotGrowth);
    return static_cast<int>(first);
}

// Returns 0 when no voice can be had at all; the slot then plays on the default path.
uint32_t SoundDevice::MakeVoice(int positional) {
    uint32_t voice = output_->CreateSource(positional != 0);
    // A positional voice that cannot be had falls back to a plain one.
    if (!voice && positional) voice = output_->CreateSource(false);
    return voice;
}

// Converts the performance counter to the units used for segment lengths and start points. Returns
// 0 when the counter or its frequency cannot be read.
int64_t SoundDevice::MusicTime() const {
    int64_t ticks = 0, frequency = 0;
    if (!plat::QueryCounter(&ticks) || !plat::QueryFrequency(&frequency) || frequency <= 0) return 0;
    return static_cast<int64_t>(static_cast<double>(ticks) / static_cast<double>(frequency) *
                                kUnitsPerSecond);
}

bool SoundDevice::IsPlaying(int slot) {
    const Slot* s = UsableSlot(slot);
    // A slot without its own voice gets the state of the default path, whichever slot started the
    // sound there.
    return s && output_->IsPlaying(s->path ? s->path : defaultPath_);
}

bool SoundDevice::ReadSound(const char* file, std::vector<uint8_t>* bytes, std::string* where) {
    // The name as given, then in the search folder.
    std::string candidates[2] = {file, searchFolder_.empty() ? std::string() : searchFolder_ + "/" + file};
    for (const std::string& path : candidates) {
        if (path.empty()) continue;
        plat::File f;
        if (!f.Open(path, plat::File::kRead)) continue;
        // The first name that opens settles the search: an empty, oversized or unreadable file
        // fails the load, and the second name is not tried.
        const int64_t size = f.Size();
        // Sounds are short; a file this large is not one of ours.
        if (size <= 0 || size > (int64_t{256} << 20)) return false;
        bytes->resize(static_cast<size_t>(size));
        if (!f.ReadAt(0, bytes->data(), bytes->size())) return false;
        *where = path;
        return true;
    }
    return false;
}

// Returns the new slot, or -1 on failure. The slot is taken last, after reading, decoding and
// making the buffer have all succeeded, so a failed load leaves the table as it was.
int SoundDevice::LoadFile(const char* file, int positional) {
    std::vector<uint8_t> bytes;
    std::string path, error;
    if (!file || !ReadSound(file, &bytes, &path)) {
        plat::DebugPrintf("Error: SoundDevice::Load(): cannot read %s\n",
                          plat::EscapeLogText(file ? file : "(null)").c_str());
        return -1;
    }
    // The name alone decides: whatever does not end in ".mid" is parsed as a wave file.
    const bool midi = IsMidiName(file);
    plat::PcmSound pcm;
    int64_t length = 0;
    if (midi) {
        if (!plat::RenderMidi(bytes.data(), bytes.size(), sampleRate_, &pcm, &error)) {
            plat::DebugPrintf("Error: SoundDevice::Load(): %s: %s\n", plat::EscapeLogText(path).c_str(),
                              plat::EscapeLogText(error).c_str());
            return -1;
        }
        length = static_cast<int64_t>(pcm.Seconds() * kUnitsPerSecond);
    } else {
        WaveInfo info;
        if (!ParseWave(bytes.data(), bytes.size(), &info, &error) ||
            !DecodeWave(bytes.data(), bytes.size(), &pcm, &error)) {
            plat::DebugPrintf("Error: SoundDevice::Load(): %s: %s\n", plat::EscapeLogText(path).c_str(),
                              plat::EscapeLogText(error).c_str());
            return -1;
        }
        // The length comes from the parsed wave header, whereas a MIDI file's comes from the
        // rendered sound. Play uses it to wrap start points.
        length = static_cast<int64_t>(WaveDuration(info) * kUnitsPerSecond);
    }
    const uint32_t buffer = output_->CreateBuffer(pcm);
    if (!buffer) {
        plat::DebugPrintf("Error: SoundDevice::Load(): the output refused %s\n",
                          plat::EscapeLogText(path).c_str());
        return -1;
    }
    const int slot = TakeFreeSlot();
    Slot& s = slots_[static_cast<size_t>(slot)];
    s = Slot{};
    s.midi = midi ? 1 : 0;
    s.segment = std::make_shared<Segment>();
    s.segment->output = output_.get();
    s.segment->buffer = buffer;
    s.segment->length = length;
    s.positional = positional;
    s.path = MakeVoice(positional);
    ++slotCount_;
    return slot;
}

// ---------------------------------------------------------------- operations

void SoundDevice::SetSearchFolder(SoundDevice* d, const char* path) {
    if (d) d->searchFolder_ = plat::ResolvePath(path ? path : "");
}

int SoundDevice::Load(SoundDevice* d, const char* file, int positional) {
    return d ? d->LoadFile(file, positional) : -1;
}

// Makes a second slot for the same sound with its own voice, start point and volume. No file is
// read and no buffer is made.
int SoundDevice::Clone(SoundDevice* d, int slot, int positional) {
    if (!d) return -1;
    const Slot* source = d->UsableSlot(slot);
    if (!source) return -1;
    const int midi = source->midi;
    // This reference also keeps the buffer alive by itself, independent of the source slot.
    std::shared_ptr<Segment> segment = source->segment;
    const int copy = d->TakeFreeSlot();  // may grow the table: `source` is not used after this
    Slot& s = d->slots_[static_cast<size_t>(copy)];
    s = Slot{};
    s.midi = midi;
    s.segment = std::move(segment);
    s.positional = positional;
    s.path = d->MakeVoice(positional);
    ++d->slotCount_;
    return copy;
}

void SoundDevice::Unload(SoundDevice* d, int slot) {
    Slot* s = d ? d->UsableSlot(slot) : nullptr;
    if (!s) return;
    const uint32_t voice = s->path ? s->path : d->defaultPath_;
    // The voice is stopped before the slot drops its segment, since that may delete the buffer
    // being played. With clones left, the buffer stays until the last of them is unloaded.
    d->output_->Stop(voice);
    if (s->path) d->output_->DeleteSource(s->path);
    *s = Slot{};
    --d->slotCount_;
}

// Starts at the slot's start point, which is 0 after loading or Stop and the halted position after
// Halt. Mode 2 loops; any other mode plays once. Returns 1 if the output started the sound, else
// 0.
int SoundDevice::Play(SoundDevice* d, int slot, int mode) {
    Slot* s = d ? d->UsableSlot(slot) : nullptr;
    if (!s) return 0;
    // With a length of 1000, a start point of 2300 becomes 300. A length of 0 skips the wrap,
    // which would otherwise divide by zero.
    const int64_t length = s->segment->length;
    // A start point past the end (a looping sound halted late) wraps into the sound.
    if (length > 0 && s->startPoint >= length) s->startPoint %= length;
    // Halt subtracts this from its own time to learn how long the sound has run.
    s->startedAt = d->MusicTime();
    const uint32_t voice = s->path ? s->path : d->defaultPath_;
    const bool started = d->output_->Play(voice, s->segment->buffer, mode == 2,
                                          static_cast<double>(s->startPoint) / kUnitsPerSecond);
    s->running = started ? 1 : 0;
    return s->running;
}

void SoundDevice::Stop(SoundDevice* d, int slot) {
    Slot* s = d ? d->UsableSlot(slot) : nullptr;
    if (!s) return;
    d->output_->Stop(s->path ? s->path : d->defaultPath_);
    // Rewinds, so the next Play begins at the start; Halt keeps the position instead.
    s->startPoint = 0;
    s->running = 0;
}

void SoundDevice::Halt(SoundDevice* d, int slot) {
    Slot* s = d ? d->UsableSlot(slot) : nullptr;
    if (!s) return;
    // A sound started at 5000 and halted at 5400 adds 400 to its start point, and the next Play
    // resumes there. Repeated halts add up, and Play wraps the sum.
    const int64_t now = d->MusicTime();
    d->output_->Stop(s->path ? s->path : d->defaultPath_);
    // Halting a sound that is not running again would count the pause as played time.
    if (s->running) s->startPoint += now - s->startedAt;
    s->running = 0;
}

void SoundDevice::SetVolume(SoundDevice* d, int slot, float level) {
    Slot* s = d ? d->UsableSlot(slot) : nullptr;
    // The default path is shared, so a slot without its own voice cannot set a volume.
    if (!s || !s->path) return;
    // 0 is silence at -96 dB, 1 full level; a level outside 0..1 would boost or go below silence.
    if (!(level >= 0.0f)) level = 0.0f;
    // NaN fails the comparison above and has already become 0, so the conversion to int below gets
    // a number in range.
    if (level > 1.0f) level = 1.0f;
    // Linear in decibels, not in amplitude: 0.5 gives -4800, which is -48 dB or a gain of about
    // 0.004.
    s->volume = static_cast<int>(level * 9600.0f - 9600.0f);
    d->output_->SetGain(s->path, GainForHundredthsDb(s->volume));
}

void SoundDevice::SetDistances(SoundDevice* d, int slot, float minimum, float maximum) {
    Slot* s = d ? d->UsableSlot(slot) : nullptr;
    // Distances apply only to a slot loaded or cloned as positional that has its own voice.
    if (!s || !s->path || !s->positional) return;
    d->output_->SetDistances(s->path, minimum, maximum);
}

void SoundDevice::SetDistanceFactor(SoundDevice* d, int slot, float factor) {
    Slot* s = d ? d->UsableSlot(slot) : nullptr;
    if (!s || !s->path || !s->positional) return;
    // The call names no voice: the factor goes to the output as a whole, and the slot only decides
    // whether it is sent.
    d->output_->SetDistanceFactor(factor);
}
