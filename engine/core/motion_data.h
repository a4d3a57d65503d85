// Motion data: the table of named frame ranges (clips) that a character's
// key tracks share. Nodes that bind it count their references; the engine
// root that made it releases its own reference at shutdown.
#pragma once

#include <cstdint>
#include <vector>

class EngineRoot;

// Frame numbers are absolute key indices of the tracks.
struct MotionClip {
    int32_t first = 0;
    int32_t last = 0;
    int32_t frameCount = 1;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t loopLength = 1;
    int32_t blendFrames = 0;
    int32_t transition = 0;
    int32_t ease = 0;
    float speed = 1.0f;
    int32_t wholeRange = 0;

    int32_t Start() const { return wholeRange ? first : loopStart; }
    int32_t End() const { return wholeRange ? last : loopEnd; }
    int32_t Length() const { return wholeRange ? frameCount : loopLength; }
};

class MotionData {
  public:
    explicit MotionData(EngineRoot* owner);
    ~MotionData();
    MotionData(const MotionData&) = delete;
    MotionData& operator=(const MotionData&) = delete;

    // Index of the first empty slot (the table grows by 16 when full).
    int AddClip(int first, int last, int loopStart, int loopEnd, int blendFrames, int transition, float speed,
                int ease);
    // A negative index is refused (0); 1 otherwise.
    int SetClip(int index, int first, int last, int loopStart, int loopEnd, int blendFrames, int transition,
                float speed, int ease);
    // Null for an index outside the count or an empty slot.
    const MotionClip* Clip(int index) const;
    int GetClip(int index, int* first, int* last, int* frameCount, int* loopStart, int* loopEnd,
                int* loopLength, int* blendFrames, int* transition, float* speed, int* ease) const;
    void ModifyClip(int index, int code, int value);
    int ClipCount() const { return clipCount_; }
    int SlotCount() const { return static_cast<int>(clips_.size()); }

    uint32_t handle = 0;
    int32_t refCount = 0;  // extra users: 0 means one
    EngineRoot* owner;

  private:
    static void Fill(MotionClip* c, int first, int last, int loopStart, int loopEnd, int blendFrames,
                     int transition, float speed, int ease);
    std::vector<MotionClip*> clips_;
    int32_t clipCount_ = 0;
};

// A new record with 16 empty slots, registered; its handle (0 when the table is full).
uint32_t CreateMotionData(EngineRoot* root);
// Drops one reference; the last one frees the record and its handle slot.
void ReleaseMotionData(uint32_t handle);
// One more user.
void AddMotionDataRef(uint32_t handle);
// The root's shutdown step: every record that `root` owns loses one reference.
void ReleaseOwnedMotionData(const EngineRoot* root);
// Live records, for leak checks.
int LiveMotionDataCount();
