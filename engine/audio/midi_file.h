// A writer of small standard MIDI files (format 0, one track) for the sample
// content and tests: a melody of notes on one channel and program.
#pragma once

#include <cstdint>
#include <vector>

struct MidiNote {
    uint8_t key = 60;     // 60 is middle C
    uint16_t ticks = 96;  // length at 96 ticks per quarter note
    uint8_t velocity = 100;
};

std::vector<uint8_t> WriteMidi(const std::vector<MidiNote>& notes, uint8_t program,
                               uint32_t microsPerQuarter = 500000);
