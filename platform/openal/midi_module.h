// The MIDI synthesiser lives in a shared library of its own, loaded when the
// first MIDI file is rendered: FluidSynth and what it links (sound servers,
// the instrument-patch and threading libraries, eight the program does not load otherwise) stay out
// of the program's start-up, and the menu plays no MIDI. The library keeps no
// state of the program's: it logs through the call handed to it here.
#pragma once

#include <platform/audio.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::detail {

// Changes whenever this interface does; a library built against another is refused.
constexpr int kMidiModuleVersion = 1;

struct MidiModuleHost {
    int version = kMidiModuleVersion;
    // Writes one line to the program's diagnostics.
    void (*log)(const char* line) = nullptr;
};

// Renders a standard MIDI file with the soundfont at `font`; false, with the
// reason, when it cannot. The library keeps `host` for its log handler: it
// must outlive the library.
using RenderMidiModule = bool (*)(const MidiModuleHost& host, const char* font, const uint8_t* bytes,
                                  size_t size, int rate, PcmSound* out, std::string* error);

// The one symbol the library exports, of type RenderMidiModule.
constexpr const char* kMidiModuleEntry = "vh_midi_render";
constexpr const char* kMidiModuleFile = "libvh_midi_fluidsynth.so";

}  // namespace plat::detail
