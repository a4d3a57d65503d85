// Wave headers are walked chunk by chunk; broken ones are refused by offset.
#include "engine/audio/wave_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Low byte first, as RIFF files store numbers; anything above 16 bits is dropped.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
// The size field holds the body's true length, while an odd body is followed by a pad byte that is
// not counted. A 27-byte body is written as size 27 but takes up 28 bytes, and a reader has to
// skip the extra one to find the next chunk.
void Chunk(std::vector<uint8_t>& v, const char* tag, const std::vector<uint8_t>& body) {
    v.insert(v.end(), tag, tag + 4);
    Put32(v, static_cast<uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    if (body.size() & 1) v.push_back(0);
}
// The fields fill 16 bytes, and size then cuts or zero-pads the result: 12 makes a format that is
// too short, 18 and 40 make the longer forms. The block size is derived from channels and bits, so
// 2 channels of 16 bits give 4.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avg, uint16_t bits,
                         size_t size) {
    std::vector<uint8_t> f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, avg);
    Put16(f, static_cast<uint16_t>(channels * bits / 8));
    Put16(f, bits);
    f.resize(size);
    return f;
}
// The RIFF size covers the WAVE tag and the chunks but not the first eight bytes. The first chunk
// therefore starts at offset 12, which is the offset the error cases look for.
std::vector<uint8_t> Wave(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const auto& [tag, bytes] : chunks) Chunk(body, tag, bytes);
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
    Put32(v, static_cast<uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

}  // namespace

TEST(WaveFile, ExtraChunksAndLongFormatChunksAreWalkedPast) {
    const std::vector<uint8_t> data(22050 * 2, 0x10);  // one second, mono, 16 bits
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"plain", Wave({{"fmt ", Fmt(1, 1, 22050, 44100, 16, 16)}, {"data", data}})},
        {"18-byte format", Wave({{"fmt ", Fmt(1, 1, 22050, 44100, 16, 18)}, {"data", data}})},
        {"LIST and fact first", Wave({{"LIST", std::vector<uint8_t>(27, 'x')},
                                      {"fmt ", Fmt(1, 1, 22050, 44100, 16, 16)},
                                      {"fact", {1, 0, 0, 0}},
                                      {"data", data}})},
        {"byte rate missing", Wave({{"fmt ", Fmt(1, 1, 22050, 0, 16, 16)}, {"data", data}})},
    };
    // Each case describes the same second of sound: 22050 frames, 44100 bytes. With the byte rate
    // missing, the duration has to come from the sample rate and frame size instead.
    for (const Case& c : cases) {
        WaveInfo info;
        std::string error;
        ASSERT_TRUE(ParseWave(c.bytes.data(), c.bytes.size(), &info, &error)) << c.what << ": " << error;
        EXPECT_DOUBLE_EQ(WaveDuration(info), 1.0) << c.what;
        plat::PcmSound pcm;
        ASSERT_TRUE(DecodeWave(c.bytes.data(), c.bytes.size(), &pcm, &error)) << c.what;
        EXPECT_EQ(pcm.Frames(), 22050u) << c.what;
    }
    // The extensible form carries PCM in its sub-format.
    std::vector<uint8_t> ext = Fmt(0xFFFE, 2, 8000, 32000, 16, 40);
    // In the extensible form the sub-format starts at byte 24 of the chunk, and its first two
    // bytes hold the plain format tag; 1 is PCM.
    ext[24] = 1;
    // 3200 bytes at 32000 a second give the 0.1 seconds expected below.
    const auto bytes = Wave({{"fmt ", ext}, {"data", std::vector<uint8_t>(3200, 0)}});
    WaveInfo info;
    std::string error;
    ASSERT_TRUE(ParseWave(bytes.data(), bytes.size(), &info, &error)) << error;
    EXPECT_DOUBLE_EQ(WaveDuration(info), 0.1);
}

TEST(WaveFile, BrokenHeadersAreRefusedWithTheirOffset) {
    const std::vector<uint8_t> data(100, 0);
    std::vector<uint8_t> notWave = Wave({{"fmt ", Fmt(1, 1, 22050, 44100, 16, 16)}, {"data", data}});
    // Overwrites the form type at offset 8 and leaves RIFF intact, so the refusal must come from
    // the second tag.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    std::vector<uint8_t> oversized =
        Wave({{"LIST", std::vector<uint8_t>(8, 0)}, {"fmt ", Fmt(1, 1, 22050, 44100, 16, 16)}});
    // The LIST chunk begins at offset 12 and its size field at 16. Changing the low byte from 8 to
    // 255 claims more than the 32 bytes that follow the header.
    oversized[16] = 0xFF;  // the LIST chunk claims far more than the file holds
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // A piece of the message that must appear: an offset where the position matters, otherwise
        // the reason. It keeps a file from passing the test by being refused for something else.
        const char* expect;
    } const cases[] = {
        {"empty", {}, "offset 0"},
        {"short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, "offset 0"},
        {"not WAVE", notWave, "offset 8"},
        {"no format", Wave({{"data", data}}), "before the format"},
        {"short format", Wave({{"fmt ", Fmt(1, 1, 22050, 44100, 16, 12)}, {"data", data}}), "offset 12"},
        {"no data", Wave({{"fmt ", Fmt(1, 1, 22050, 44100, 16, 16)}}), "no data"},
        {"chunk past the end", oversized, "offset 12"},
        {"compressed", Wave({{"fmt ", Fmt(2, 1, 22050, 44100, 16, 16)}, {"data", data}}), "not PCM"},
        {"six channels", Wave({{"fmt ", Fmt(1, 6, 22050, 44100, 16, 16)}, {"data", data}}), "mono or stereo"},
        {"24 bits", Wave({{"fmt ", Fmt(1, 1, 22050, 44100, 24, 16)}, {"data", data}}), "bits"},
        {"rate 0", Wave({{"fmt ", Fmt(1, 1, 0, 0, 16, 16)}, {"data", data}}), "sample rate"},
    };
    for (const Case& c : cases) {
        WaveInfo info;
        std::string error;
        EXPECT_FALSE(ParseWave(c.bytes.data(), c.bytes.size(), &info, &error)) << c.what;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WaveFile, ADataChunkCutShortKeepsTheSoundItHas) {
    auto bytes = Wave({{"fmt ", Fmt(1, 1, 1000, 2000, 16, 16)}, {"data", std::vector<uint8_t>(2000, 0)}});
    // The data header still claims 2000 bytes, but 1000 are left. A data chunk that runs past the
    // end is shortened to what is there, unlike the LIST chunk above, which is refused.
    bytes.resize(bytes.size() - 1000);
    WaveInfo info;
    std::string error;
    ASSERT_TRUE(ParseWave(bytes.data(), bytes.size(), &info, &error)) << error;
    EXPECT_EQ(info.dataSize, 1000u);
    // 1000 bytes at 2000 a second, so the duration follows the shortened size and not the header.
    EXPECT_DOUBLE_EQ(WaveDuration(info), 0.5);
}

TEST(WaveFile, WrittenFilesReadBack) {
    plat::PcmSound pcm;
    pcm.channels = 2;
    pcm.rate = 11025;
    // Three stereo frames with both ends of the 16-bit range, so a lost sign, a clipped value or
    // swapped channels would show.
    pcm.samples = {1, -1, 32767, -32768, 0, 7};
    const auto bytes = WriteWave(pcm);
    plat::PcmSound back;
    std::string error;
    ASSERT_TRUE(DecodeWave(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(back.samples, pcm.samples);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.rate, 11025);
}
