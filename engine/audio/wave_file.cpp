/*
 * Turns wave file bytes into 16-bit samples and back. ParseWave walks the chunks and fills a
 * WaveInfo that refers to the caller's bytes by offset, DecodeWave relies on its checks before it
 * divides or indexes, and WriteWave lays out a fixed 44-byte header followed by the samples.
 * Multi-byte fields go through small helpers, low byte first.
 */
#include "engine/audio/wave_file.h"

#include <cstdio>
#include <cstring>

namespace {

// Assembles the value byte by byte, so p may be unaligned and the host's byte order doesn't
// matter: bytes 0x22 0x56 give 0x5622, which is 22050.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

bool Fail(std::string* error, size_t offset, const char* why) {
    if (error) {
        char text[160];
        std::snprintf(text, sizeof text, "wave file at offset %zu: %s", offset, why);
        *error = text;
    }
    return false;
}

constexpr uint16_t kFormatPcm = 1;
// RIFF, WAVE, a 16-byte fmt chunk and the data chunk's header.
constexpr size_t kWaveHeaderSize = 44;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

bool ParseWave(const uint8_t* bytes, size_t size, WaveInfo* info, std::string* error) {
    *info = WaveInfo{};
    if (bytes == nullptr || size < 12) return Fail(error, 0, "shorter than the RIFF header");
    if (std::memcmp(bytes + 8, "WAVE", 4) != 0) return Fail(error, 8, "form type is not WAVE");
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* chunk = bytes + at;
        const uint32_t chunkSize = U32(chunk + 4);
        const size_t body = at + 8;
        // Cannot wrap below zero, since the loop condition guarantees the 8 header bytes.
        const size_t left = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > left) return Fail(error, at, "format chunk too short");
            info->formatTag = U16(bytes + body);
            info->channels = U16(bytes + body + 2);
            info->sampleRate = U32(bytes + body + 4);
            info->bytesPerSecond = U32(bytes + body + 8);
            info->blockAlign = U16(bytes + body + 12);
            info->bitsPerSample = U16(bytes + body + 14);
            // The extensible form names its real format in the first word of its sub-format id.
            if (info->formatTag == kFormatExtensible) {
                if (chunkSize < 40) return Fail(error, at, "extensible format chunk too short");
                info->formatTag = U16(bytes + body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The walk ends at the first data chunk, so a format chunk after it would never be
            // seen.
            if (!haveFormat) return Fail(error, at, "data chunk before the format chunk");
            info->dataOffset = body;
            // A file cut short keeps the sound it has.
            info->dataSize = static_cast<uint32_t>(chunkSize <= left ? chunkSize : left);
            break;
        }
        // Checked before the step, so the position can pass the end by the pad byte at most. A
        // data chunk has left the loop by now, which is how a shortened one gets through.
        if (chunkSize > left) return Fail(error, at, "chunk runs past the end of the file");
        // A 5-byte chunk at 12 has its body at 20 and the next chunk at 26.
        at = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat) return Fail(error, at, "no format chunk");
    // Zero can stand for none here because a chunk's body starts at 20 or later.
    if (info->dataOffset == 0) return Fail(error, at, "no data chunk");
    // The offsets reported from here on are the fields' places in a file whose format chunk comes
    // first, with its body at 20.
    if (info->formatTag != kFormatPcm) return Fail(error, 20, "not PCM");
    if (info->channels < 1 || info->channels > 2) return Fail(error, 22, "not mono or stereo");
    if (info->bitsPerSample != 8 && info->bitsPerSample != 16)
        return Fail(error, 34, "not 8 or 16 bits per sample");
    if (info->sampleRate == 0 || info->sampleRate > 384000) return Fail(error, 24, "bad sample rate");
    return true;
}

double WaveDuration(const WaveInfo& info) {
    // With no byte rate, 22050 Hz mono at 16 bits gives 44100 a second, so 88200 bytes last 2
    // seconds.
    uint32_t perSecond = info.bytesPerSecond;
    // A header without its byte rate still has the rate and the frame size.
    if (perSecond == 0) perSecond = info.sampleRate * info.channels * (info.bitsPerSample / 8u);
    return perSecond == 0 ? 0.0 : static_cast<double>(info.dataSize) / perSecond;
}

bool DecodeWave(const uint8_t* bytes, size_t size, plat::PcmSound* out, std::string* error) {
    WaveInfo info;
    if (!ParseWave(bytes, size, &info, error)) return false;
    out->channels = info.channels;
    out->rate = static_cast<int>(info.sampleRate);
    const uint8_t* data = bytes + info.dataOffset;
    const size_t frameBytes = static_cast<size_t>(info.channels) * (info.bitsPerSample / 8u);
    // Whole frames only: 10 bytes of 16-bit stereo make 10 / 4 = 2 frames, and the last 2 bytes
    // are dropped. ParseWave has limited channels and bits, so the divisor is never zero.
    const size_t frames = info.dataSize / frameBytes;
    out->samples.resize(frames * info.channels);
    // 8-bit wave samples are unsigned around 128: 128 becomes 0, 255 becomes 32512 and 0 becomes
    // -32768.
    if (info.bitsPerSample == 8) {
        for (size_t i = 0; i < out->samples.size(); ++i)
            out->samples[i] = static_cast<int16_t>((static_cast<int>(data[i]) - 128) << 8);
    } else {
        for (size_t i = 0; i < out->samples.size(); ++i)
            out->samples[i] = static_cast<int16_t>(U16(data + 2 * i));
    }
    if (out->samples.empty()) return Fail(error, info.dataOffset, "no samples");
    return true;
}

std::vector<uint8_t> WriteWave(const plat::PcmSound& pcm) {
    std::vector<uint8_t> out;
    const uint32_t dataSize = static_cast<uint32_t>(pcm.samples.size() * 2);
    const uint32_t channels = static_cast<uint32_t>(pcm.channels);
    out.reserve(kWaveHeaderSize + dataSize);
    PutTag(out, "RIFF");
    // Counts all that follows this field: the 44-byte header less its first 8 bytes, plus the
    // data. 100 bytes of data give 136 in a 144-byte file.
    Put32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, kFormatPcm);
    Put16(out, channels);
    Put32(out, static_cast<uint32_t>(pcm.rate));
    Put32(out, static_cast<uint32_t>(pcm.rate) * channels * 2);
    Put16(out, channels * 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataSize);
    for (int16_t s : pcm.samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}
