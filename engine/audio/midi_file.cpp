/*
 * Builds the track in memory first, as tempo, program and then the notes one after another, and
 * puts the headers in front once its length is known.
 */
#include "engine/audio/midi_file.h"

namespace {

// Seven bits go into each byte, lowest group first, and are then written in reverse; all but the
// last byte carry the high bit. 200 becomes 0x81 0x48. Five bytes hold any 32-bit value.
void PutVarLength(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    bytes[n++] = v & 0x7F;
    while ((v >>= 7) != 0) bytes[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (n > 0) out.push_back(bytes[--n]);
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

std::vector<uint8_t> WriteMidi(const std::vector<MidiNote>& notes, uint8_t program,
                               uint32_t microsPerQuarter) {
    std::vector<uint8_t> track;
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
    // The tempo has three bytes, so bits above 24 are dropped; 500000 is written as 07 A1 20.
    track.push_back(static_cast<uint8_t>(microsPerQuarter >> 16));
    track.push_back(static_cast<uint8_t>(microsPerQuarter >> 8));
    track.push_back(static_cast<uint8_t>(microsPerQuarter));
    track.insert(track.end(), {0x00, 0xC0, static_cast<uint8_t>(program & 0x7F)});
    for (const MidiNote& n : notes) {
        track.insert(track.end(), {0x00, 0x90, static_cast<uint8_t>(n.key & 0x7F),
                                   static_cast<uint8_t>(n.velocity & 0x7F)});
        // The note's length is the delay before its note-off. The next note-on has delay 0, so
        // notes follow without gaps.
        PutVarLength(track, n.ticks);
        track.insert(track.end(), {0x80, static_cast<uint8_t>(n.key & 0x7F), 0x40});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBig32(out, static_cast<uint32_t>(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}
