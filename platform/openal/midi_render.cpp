// RenderMidi: checks what it can on its own, then hands the file to the MIDI
// library (midi_module.h), loaded the first time a MIDI file is rendered.
#include <platform/audio.h>
#include <platform/shared_library.h>
#include <platform/sys.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/openal/midi_module.h"

namespace plat {

std::string MidiSoundfontPath() {
    if (const char* forced = std::getenv("VH_SOUNDFONT"); forced && *forced) return forced;
    for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) return path;
    }
    return {};
}

namespace {

void LogMidi(const char* line) {
    DebugPrintf("midi: %s\n", EscapeLogText(line).c_str());
}

// The synthesiser keeps the host it was last handed for its log handler, so
// the host lives as long as the library.
const detail::MidiModuleHost kHost{detail::kMidiModuleVersion, LogMidi};

// Where the library is: VH_MIDI_LIBRARY names it outright; else beside the
// program; else where the build put it (tests and tools run from elsewhere).
#ifdef VH_MIDI_MODULE_PATH
const ModulePlaces kPlaces{"VH_MIDI_LIBRARY", detail::kMidiModuleFile, VH_MIDI_MODULE_PATH};
#else
const ModulePlaces kPlaces{"VH_MIDI_LIBRARY", detail::kMidiModuleFile, nullptr};
#endif

// The synthesiser registers its types with the GLib type system, which
// stays loaded once loaded; so the library, once loaded, stays for the process,
// like the loader's own record of it.
struct LoadedMidi {
    std::mutex mutex;
    std::unique_ptr<SharedLibrary> library;
    detail::RenderMidiModule render = nullptr;
};
LoadedMidi g_midi;

detail::RenderMidiModule LoadModule(std::string* error) {
    std::lock_guard<std::mutex> lock(g_midi.mutex);
    if (g_midi.render != nullptr) return g_midi.render;
    std::string reasons;
    ModuleLibrary module =
        OpenModule(kPlaces, detail::kMidiModuleEntry, "MIDI library", /*staysLoaded=*/true, &reasons);
    if (module.library) {
        g_midi.library = std::move(module.library);
        g_midi.render = reinterpret_cast<detail::RenderMidiModule>(module.entry);
        return g_midi.render;
    }
    *error = "the MIDI library cannot be loaded: " + reasons;
    return nullptr;
}

}  // namespace

bool RenderMidi(const uint8_t* bytes, size_t size, int rate, PcmSound* out, std::string* error) {
    // A standard MIDI file starts with its header chunk.
    if (!bytes || size < 14 || bytes[0] != 'M' || bytes[1] != 'T' || bytes[2] != 'h' || bytes[3] != 'd') {
        *error = "not a standard MIDI file";
        return false;
    }
    const std::string font = MidiSoundfontPath();
    if (font.empty()) {
        *error = "no General MIDI soundfont installed";
        return false;
    }
    const detail::RenderMidiModule render = LoadModule(error);
    if (render == nullptr) return false;
    return render(kHost, font.c_str(), bytes, size, rate, out, error);
}

}  // namespace plat
