// Character models: a root node, a skeleton of segment nodes that play the
// key tracks of a shared MotionData, and attached nodes whose weighted meshes
// are skinned to the segments on the processor once per frame. A character
// belongs to one scene, which deletes it with itself; game code reaches it
// through CharacterModelHandle (kind 0x05).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine_math.h"

class SceneGraph;
class SceneNode;
struct MotionFile;
struct ObjectListEntry;
struct MotionClip;

class CharacterModel {
  public:
    explicit CharacterModel(SceneGraph* scene);
    virtual ~CharacterModel();
    CharacterModel(const CharacterModel&) = delete;
    CharacterModel& operator=(const CharacterModel&) = delete;

    uint32_t Handle() const;
    SceneGraph* Scene() const { return scene_; }
    void SetName(const char* text) { name_ = text != nullptr ? text : ""; }
    const std::string& Name() const { return name_; }

    // Skeleton.
    void SetRoot(uint32_t node);
    uint32_t GetRootHandle() const;
    SceneNode* Root() const { return root_; }
    int AddSegment(uint32_t node);
    void RemoveSegment(uint32_t node);
    uint32_t FindSegment(const char* name) const;
    uint32_t GetSegment(int index) const;
    SceneNode* Segment(int index) const;
    int SegmentCount() const { return static_cast<int>(segments_.size()); }
    void SetSegmentPositionFlag(int index, int value);
    void SetSegmentBoneFlag(int index, int value);
    int SegmentPositionFlag(int index) const;
    // Key widths of the segments that have a node, in segment order (7 with
    // positions, 4 without): the layout motion files are read with.
    std::vector<int> SegmentKeyWidths() const;
    const Matrix44& InverseBind(int index) const { return segments_[static_cast<size_t>(index)].inverseBind; }
    void SetGroundProbe(float distance, float tilt);

    // Motion.
    void BindMotionData(uint32_t handle);
    uint32_t MotionDataHandle() const { return motion_; }
    void ClearMotion();
    int FrameCount() const { return frameCount_; }
    // For the character file builder, which makes the tracks itself.
    void SetFrameCount(int frames) { frameCount_ = frames; }
    float FramesPerSecond() const { return fps_; }
    void SetFramesPerSecond(float fps) { fps_ = fps; }
    // Finds the file in the character packs, the model packs or on disk
    // (".lmt" text or "lss" binary) and reads it; 1/0.
    int LoadMotion(const char* fileName, int append);
    // The same from bytes already read; `kind` is the file kind (12 text, 11 binary).
    int LoadMotionBytes(const uint8_t* data, size_t size, int kind, int append, const char* where);
    // Starts an asynchronous read of the file; 1 when started. The read
    // completes in PollMotionLoads, which the caller runs until it returns 0.
    using MotionLoaded = void (*)(void* argument);
    int LoadMotionAsync(const char* fileName, int append, MotionLoaded callback, void* argument);
    // Completes the reads that have finished (waiting up to 1 ms); returns
    // how many are still pending.
    int PollMotionLoads();
    int PendingMotionLoads() const { return static_cast<int>(pending_.size()); }

    // Attached (skinned) nodes.
    int AttachNode(uint32_t node);
    int DetachNode(uint32_t node);
    uint32_t GetAttachedNode(int index) const;
    int AttachedCount() const { return static_cast<int>(attached_.size()); }
    // Forgets a node the scene is about to delete (segment, attached node or root).
    void ForgetNode(const SceneNode* node);

    // Posing and playback.
    void SetNaturalPose(int frame);
    int NaturalPose() const { return naturalPose_; }
    void SetPose(int clip, int offset, int apply);
    void SetTransitionPose(int clipA, int clipB, int offset, float turn, int fadeFlag, int apply);
    void SetNextClip(int clip);
    float Animate(float step, int mode, int apply, int rootMotion, float forwardScale, float upScale,
                  float sideScale, int followGround, float heightOffset, int alignToGround, int collision);
    float PredictFrame(float step, int mode, int* outClip) const;
    void UpdateSkin(int viewTest, const Matrix44* view);
    uint32_t Clone();

    int CurrentClip() const { return clip_; }
    int NextClip() const { return nextClip_; }
    float CurrentFrame() const { return frame_; }
    float FadeTime() const { return fadeTime_; }
    int FadeWord() const { return fade_; }
    int PlayWord() const { return play_; }
    int LastMoveResult() const { return moveResult_; }
    int SkinDirty() const { return skinDirty_; }

    // Look.
    void SetVisible(int flag);
    void SetAlpha(float opacity);
    float Alpha() const { return opacity_; }

    // Moves of the root; 0 moved, -2 blocked, -3 without a root.
    int MoveForward(float distance, int followGround, float heightOffset, int alignToGround, int collision);
    int MoveSideways(float distance, int followGround, float heightOffset, int alignToGround, int collision);
    int MoveUp(float distance, int collision);
    // Pairs between every attached node and segment and `node`; 1/0.
    int SetCollisionPair(uint32_t node, int ownShape, int otherShape, int ownProbe, int otherProbe);
    int RemoveCollisionPair(uint32_t node);

    ObjectListEntry* sceneEntry = nullptr;  // this character's entry in its scene's chain

  private:
    struct SegmentSlot {
        SceneNode* node = nullptr;
        int32_t positionFlag = 0;
        int32_t boneFlag = 1;
        Matrix44 inverseBind;
    };
    struct Attached {
        SceneNode* node = nullptr;
        int32_t dirty = 0;
    };
    struct PendingRead;
    static void CancelPendingRead(PendingRead* read);

    const MotionClip* ClipAt(int index) const;
    void PoseSegments(float frame);
    void MarkAttachedDirty();
    void ResetAttachedBounds(int frames);
    void ResetCarrier();
    int BindFile(const MotionFile& file, int append);
    void ApplyRootMotion(const float* key, float s, float forwardScale, float upScale, float sideScale,
                         int o1, float o2, int o3, int collision);
    bool SampleRoot(float frame, float* key) const;
    template <class Move>
    int MoveRoot(const Vec3& sweep, int collision, Move move);

    SceneGraph* scene_;
    std::string name_;
    float fps_ = 0.0f;
    SceneNode* root_ = nullptr;
    SceneNode* carrier_ = nullptr;
    float turn_ = 0.0f;
    float baseTurn_ = 0.0f;
    int32_t fadeRootMotion_ = 1;
    std::vector<SegmentSlot> segments_;
    int32_t naturalPose_ = -1;
    int32_t frameCount_ = 0;
    uint32_t motion_ = 0;
    int16_t fade_ = 0;
    int16_t play_ = 0;
    int32_t clip_ = -1;
    float frame_ = 0.0f;
    float nextStart_ = 0.0f;
    float fadeTime_ = 0.0f;
    int32_t nextClip_ = -1;
    float probeDistance_ = 1.0f;
    float tilt_ = 45.0f;
    std::vector<Attached> attached_;
    float opacity_ = 1.0f;
    int32_t moveResult_ = -3;
    int32_t skinDirty_ = 0;
    std::vector<PendingRead*> pending_;
};

uint32_t CharacterModelHandleOf(const CharacterModel* model);
