/*
 * Runs the motion text and binary readers over small in-memory inputs and checks the keys, clips
 * and errors that come back. Text and Binary pass both readers the same segment widths, 7 and 4,
 * so a text key line carries 11 numbers. One test writes a fixture motion in both formats and
 * compares the reads field by field; the others feed handwritten text or patched bytes. The tests
 * share no state, since each builds its own inputs and results.
 */
#include "scene/assets/motion_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/scene/assets/motion_fixtures.h"

namespace {

// A caller that passes no error string still gives the reader a real one to write to, the local
// scratch.
bool Text(const std::string& s, MotionFile* out, std::string* error = nullptr) {
    std::string scratch;
    return ReadMotionText(s.data(), s.size(), TwoSegmentWidths(), out, error ? error : &scratch);
}

bool Binary(const std::vector<uint8_t>& b, MotionFile* out, std::string* error = nullptr) {
    std::string scratch;
    return ReadMotionBinary(b.data(), b.size(), TwoSegmentWidths(), out, error ? error : &scratch);
}

std::vector<uint8_t> SmallBinary() {
    return WriteSkinContainer({WriteMotionChunk(SmallMotion(), TwoSegmentWidths())});
}

// The ASSERT on each size keeps the loop after it from indexing past the shorter list. It leaves
// only this helper, so the calling test carries on.
void ExpectSame(const MotionFile& a, const MotionFile& b) {
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.upY, b.upY);
    EXPECT_EQ(a.rootKind, b.rootKind);
    EXPECT_EQ(a.root, b.root);
    EXPECT_EQ(a.naturalPose, b.naturalPose);
    ASSERT_EQ(a.segmentKeys.size(), b.segmentKeys.size());
    for (size_t i = 0; i < a.segmentKeys.size(); ++i)
        EXPECT_FLOAT_EQ(a.segmentKeys[i], b.segmentKeys[i]) << i;
    ASSERT_EQ(a.clips.size(), b.clips.size());
    for (size_t i = 0; i < a.clips.size(); ++i) {
        EXPECT_EQ(a.clips[i].index, b.clips[i].index);
        EXPECT_EQ(a.clips[i].first, b.clips[i].first);
        EXPECT_EQ(a.clips[i].blendFrames, b.clips[i].blendFrames);
        EXPECT_FLOAT_EQ(a.clips[i].speed, b.clips[i].speed);
    }
}

// Comparing the two reads with each other would miss a mistake they share, so the text read is
// also held against the source.
TEST(MotionFile, TextAndBinaryGiveTheSameKeys) {
    const MotionFile source = SmallMotion();
    MotionFile text, binary;
    ASSERT_TRUE(Text(WriteMotionText(source, TwoSegmentWidths()), &text));
    ASSERT_TRUE(Binary(SmallBinary(), &binary));
    ExpectSame(text, binary);
    // The writers store Z-up keys as Y-up; reading turns them back.
    ExpectSame(text, source);
}

TEST(MotionFile, YUpKeysBecomeZUp) {
    MotionFile m;
    ASSERT_TRUE(Text("Frames 1\nUpDirection Y\nMotion 1\n1 2 3 1 0 0.5 0  1 0 0 0\n", &m));
    // Position (1, 2, 3) becomes (1, -3, 2), that is x, -z, y. The rotation keeps its first number
    // and turns the other three the same way, so 0, 0.5, 0 becomes 0, 0, 0.5.
    const std::vector<float> want = {1, -3, 2, 1, 0, 0, 0.5f, 1, 0, 0, 0};
    EXPECT_EQ(m.segmentKeys, want);
    MotionFile z;
    ASSERT_TRUE(Text("Frames 1\nMotion 1\n1 2 3 1 0 0.5 0  1 0 0 0\n", &z));
    EXPECT_EQ(z.segmentKeys[1], 2.0f);
}

TEST(MotionFile, DefinePoseDefaults) {
    MotionFile m;
    ASSERT_TRUE(Text("# clips\nFrames 30\nDefinePose 2 10 20\ndefinepose -1 0 5 1 4 2 3 0.5 1\n", &m));
    ASSERT_EQ(m.clips.size(), 2u);
    // With only three numbers given, the transition falls on the loop end, 20.
    const MotionClipDef& a = m.clips[0];
    EXPECT_EQ(a.index, 2);
    EXPECT_EQ(a.loopStart, 10);
    EXPECT_EQ(a.loopEnd, 20);
    EXPECT_EQ(a.transition, 20);
    EXPECT_EQ(a.blendFrames, 0);
    EXPECT_FLOAT_EQ(a.speed, 1.0f);
    const MotionClipDef& b = m.clips[1];
    EXPECT_EQ(b.index, -1);
    EXPECT_EQ(b.loopStart, 1);
    EXPECT_EQ(b.blendFrames, 2);
    EXPECT_EQ(b.transition, 3);
    EXPECT_FLOAT_EQ(b.speed, 0.5f);
    EXPECT_EQ(b.ease, 1);
}

TEST(MotionFile, BrokenTextFailsCleanly) {
    const char* cases[] = {
        "Motion 1\n",                                   // keys before Frames
        "Frames 2\nMotion 1\n1 2 3 1 0 0 0 1 0 0 0\n",  // one key line of two
        "Frames 1\nMotion 1\n1 2 3\n",                  // a short key line
        "Frames 0\n",                                   // no frames
        "Frames 99999999\n",                            // more frames than any motion
        "Frames 2\nVelocity\n1 2 3 4 5 6 7\n",          // a root block cut short
        "version 1\n",                                  // no Frames at all
    };
    for (const char* c : cases) {
        MotionFile m;
        std::string error;
        EXPECT_FALSE(Text(c, &m, &error)) << c;
        EXPECT_FALSE(error.empty()) << c;
        // The count must stay 0 even where a valid Frames line came before the error.
        EXPECT_EQ(m.frames, 0) << c;
    }
}

TEST(MotionFile, BinaryBoundaries) {
    std::vector<uint8_t> b = SmallBinary();
    MotionFile m;
    ASSERT_TRUE(Binary(b, &m));
    // One byte short of the chunk area fails with the offset named.
    std::vector<uint8_t> cut(b.begin(), b.end() - 1);
    std::string error;
    EXPECT_FALSE(Binary(cut, &m, &error));
    EXPECT_NE(error.find("offset"), std::string::npos);
    // The same bytes with the area length fixed up: the last block is cut short.
    cut[12] = static_cast<uint8_t>(cut.size() - 16);
    // Patching one length byte is enough as long as taking one off does not borrow from the next
    // byte.
    EXPECT_FALSE(Binary(cut, &m));
    // A frame count far beyond the keys present.
    std::vector<uint8_t> big = b;
    // The bytes FF 7F, low byte first, make 0x7FFF: 32767 frames where three are stored.
    big[16 + 8 + 4] = 0xFF;
    big[16 + 8 + 5] = 0x7F;
    EXPECT_FALSE(Binary(big, &m));
    // No magic, and no motion chunk.
    std::vector<uint8_t> other = b;
    other[0] = 'X';
    EXPECT_FALSE(Binary(other, &m));
    EXPECT_FALSE(Binary(WriteSkinContainer({}), &m));
    EXPECT_FALSE(ReadMotionBinary(nullptr, 0, TwoSegmentWidths(), &m, &error));
}

}  // namespace
