// Motion files: the text motion (".lmt") and the "LMT " chunk of a binary
// skin file ("LSS "). A reader turns bytes into a MotionFile: the frame count,
// key format, clip definitions, the root's per-frame movement and the segment
// keys of every frame. Binding tracks and clips to a character is the
// character's business (CharacterModel::LoadMotion).
//
// Segment keys are laid out by the character's skeleton: `segmentWidths`
// holds, for every segment that has a node in segment order, 7 (position and
// quaternion) or 4 (quaternion only). Y-up key data is turned to Z-up here.
//
// Every count is checked against the bytes (or lines) that are really there;
// a broken file yields false, an error naming the offset or line, and an
// empty MotionFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Largest frame count a motion may have (about an hour at 30 frames a second);
// a file without key blocks still costs memory per frame.
constexpr int kMotionMaxFrames = 100000;

enum MotionRootKind : int32_t {
    kRootNone = 0,
    kRootDistance = 1,  // cumulative positions, turned into steps when bound
    kRootSpeed = 2,
    kRootVelocity = 3,
};

// Frames are relative to the file (the binder offsets them for appends).
struct MotionClipDef {
    int32_t index = -1;  // negative: the first free slot
    int32_t first = 0;
    int32_t last = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t blendFrames = 0;
    int32_t transition = 0;
    int32_t ease = 0;
    float speed = 1.0f;
};

class ByteReader;
class ByteWriter;
// One clip as the binary motion and character files store it (36 bytes),
// and as their text forms write it ("DefinePose ..." and a line end).
MotionClipDef ReadClipRecord(ByteReader& r);
void WriteClipRecord(ByteWriter& w, const MotionClipDef& c);
void AppendClipLine(std::string& s, const MotionClipDef& c);

struct MotionFile {
    int32_t frames = 0;
    bool framesGiven = false;
    float fps = 0.0f;
    bool fpsGiven = false;
    int32_t keyFormat = 1;  // 1 quaternion, 3 "RZXY", 4 "RYXZ"
    bool upY = false;
    std::vector<MotionClipDef> clips;
    int32_t rootKind = kRootNone;
    std::vector<float> root;  // frames x 7: x y z q0 q1 q2 q3, as the file gave them
    bool hasMotion = false;
    std::vector<float> segmentKeys;  // frames x sum(widths), Z-up
    int32_t naturalPose = -1;
};

bool ReadMotionText(const char* text, size_t size, const std::vector<int>& segmentWidths, MotionFile* out,
                    std::string* error);
// The whole "LSS " buffer; chunks other than "LMT " are skipped.
bool ReadMotionBinary(const uint8_t* data, size_t size, const std::vector<int>& segmentWidths,
                      MotionFile* out, std::string* error);
// 1 when the buffer starts with the "LSS " magic.
bool HasSkinMagic(const uint8_t* data, size_t size);

// Writers for the sample content and the tests. Keys are written as held
// (Z-up); `upY` in the file turns them to Y-up first, so the readers give the
// same keys back.
std::string WriteMotionText(const MotionFile& motion, const std::vector<int>& segmentWidths);
// The "LMT " chunk alone (tag, size, payload), for a skin file to carry.
std::vector<uint8_t> WriteMotionChunk(const MotionFile& motion, const std::vector<int>& segmentWidths);
// A whole "LSS " file holding the motion chunk and any extra chunks given.
std::vector<uint8_t> WriteSkinContainer(const std::vector<std::vector<uint8_t>>& chunks);

// Y-up to Z-up: (x, y, z) -> (x, -z, y); quaternion (w, x, y, z) -> (w, x, -z, y).
void ConvertUpPosition(float* p);
void ConvertUpQuat(float* q);
