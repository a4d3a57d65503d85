// MIDI files rendered to samples offline with FluidSynth and the General MIDI
// soundfont; no synthesiser thread or audio driver is started. Built as the
// library of midi_module.h, loaded by RenderMidi on first use.
#include <fluidsynth.h>
#include <platform/audio.h>

#include "platform/openal/midi_module.h"

namespace plat {

namespace {

// FluidSynth logs through its own handler; ours keeps it quiet but for errors.
void QuietLog(int level, const char* message, void* data) {
    const auto* host = static_cast<const detail::MidiModuleHost*>(data);
    if (level > FLUID_ERR || host->log == nullptr) return;
    host->log(message ? message : "");
}

struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    ~Synth() {
        if (player) delete_fluid_player(player);
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

bool Render(const detail::MidiModuleHost& host, const char* font, const uint8_t* bytes, size_t size, int rate,
            PcmSound* out, std::string* error) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, QuietLog, const_cast<detail::MidiModuleHost*>(&host));
    Synth s;
    s.settings = new_fluid_settings();
    if (!s.settings) {
        *error = "cannot make synthesiser settings";
        return false;
    }
    fluid_settings_setnum(s.settings, "synth.sample-rate", rate);
    fluid_settings_setint(s.settings, "synth.threadsafe-api", 0);
    fluid_settings_setstr(s.settings, "player.timing-source", "sample");
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth || fluid_synth_sfload(s.synth, font, 1) == FLUID_FAILED) {
        *error = std::string("cannot load the soundfont ") + font;
        return false;
    }
    s.player = new_fluid_player(s.synth);
    if (!s.player || fluid_player_add_mem(s.player, bytes, size) != FLUID_OK ||
        fluid_player_play(s.player) != FLUID_OK) {
        *error = "the MIDI file cannot be played";
        return false;
    }
    out->channels = 2;
    out->rate = rate;
    out->samples.clear();
    // Music longer than ten minutes is cut: a broken tempo must not fill memory.
    const size_t limit = static_cast<size_t>(rate) * 600;
    const int block = 1024;
    int16_t buffer[block * 2];
    size_t frames = 0;
    while (fluid_player_get_status(s.player) == FLUID_PLAYER_PLAYING && frames < limit) {
        if (fluid_synth_write_s16(s.synth, block, buffer, 0, 2, buffer, 1, 2) != FLUID_OK) break;
        out->samples.insert(out->samples.end(), buffer, buffer + block * 2);
        frames += block;
    }
    for (int tail = 0; tail < rate / block; ++tail) {
        if (fluid_synth_write_s16(s.synth, block, buffer, 0, 2, buffer, 1, 2) != FLUID_OK) break;
        out->samples.insert(out->samples.end(), buffer, buffer + block * 2);
    }
    if (out->samples.empty()) {
        *error = "the MIDI file holds no sound";
        return false;
    }
    return true;
}

}  // namespace
}  // namespace plat

extern "C" __attribute__((visibility("default"))) bool vh_midi_render(
    const plat::detail::MidiModuleHost& host, const char* font, const uint8_t* bytes, size_t size, int rate,
    plat::PcmSound* out, std::string* error) {
    if (host.version != plat::detail::kMidiModuleVersion) {
        *error = "the MIDI library was built for another program";
        return false;
    }
    return plat::Render(host, font, bytes, size, rate, out, error);
}
