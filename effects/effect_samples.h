// The sample effects the builder writes into the effects pack: made in code
// with the effect objects and saved with the ".ef" writer. Names and bytes
// of each file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SampleEffectFile {
    std::string name;  // "fx_ring.ef", ...
    std::vector<uint8_t> bytes;
};

// A ring, a sphere burst, a particle spray, a sound and a ribbon trail.
std::vector<SampleEffectFile> MakeSampleEffects();

// The effect texture and sound the samples name.
constexpr const char* kSampleEffectTexture = "fx_glow.tga";
constexpr const char* kSampleEffectSound = "fx_chime.wav";
