// The RIFF wave format: a reader over bytes that walks the chunks to the
// format and data chunks (skipping LIST, fact and any other chunk, and
// format chunks of 16, 18 or 40 bytes), and the writer the sample content
// uses. PCM with 8 or 16 bits per sample, one or two channels.
#pragma once

#include <platform/audio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WaveInfo {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    size_t dataOffset = 0;
    uint32_t dataSize = 0;  // bytes of sound present (a chunk cut short by the file end is cut here too)
};

// Reads the header; false with the reason and the offset when the bytes are
// not a wave file this reader can play.
bool ParseWave(const uint8_t* bytes, size_t size, WaveInfo* info, std::string* error);
// Length of the sound in seconds; 0 when the header gives no usable rate.
double WaveDuration(const WaveInfo& info);
// Header and samples as 16-bit PCM.
bool DecodeWave(const uint8_t* bytes, size_t size, plat::PcmSound* out, std::string* error);
// A plain 16-bit PCM wave file: "RIFF", "fmt " (16 bytes), "data".
std::vector<uint8_t> WriteWave(const plat::PcmSound& pcm);
