/*
 * Holds a character's skeleton, plays its motion and deforms its meshes. SetPose and Animate
 * choose a frame, move the segment nodes to it and mark the attached nodes dirty; UpdateSkin then
 * builds one matrix per segment and rewrites the vertices of the dirty nodes. Skinning depends on
 * the inverse bind matrices that SetNaturalPose stores, so that call has to come after the keys
 * are bound. Segment and attachment slots may hold a null node, which keeps the other slot
 * numbers, and with them the bone numbers in the meshes, unchanged.
 */
#include "scene/character_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/engine_handle.h"
#include "engine/core/motion_data.h"
#include "engine/files/file_lookup.h"
#include "scene/collision.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

namespace {

// Inverse of an affine row-vector matrix (rotation and scale rows, translation row).
Matrix44 AffineInverse(const Matrix44& m) {
    // The cofactors are worked out in double precision, since the products of small scales would
    // lose digits in float.
    const double a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const double d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const double g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    Matrix44 out;
    Matrix44Identity(&out);
    // A matrix that flattens space has no inverse, and the identity is returned for it. For a
    // uniform scale the limit lies at 0.0001, whose cube is 1e-12.
    if (std::fabs(det) < 1e-12) return out;
    const double r = 1.0 / det;
    const double inv[3][3] = {{(e * i - f * h) * r, (c * h - b * i) * r, (b * f - c * e) * r},
                              {(f * g - d * i) * r, (a * i - c * g) * r, (c * d - a * f) * r},
                              {(d * h - e * g) * r, (b * g - a * h) * r, (a * e - b * d) * r}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) out.m[row][col] = static_cast<float>(inv[row][col]);
    }
    // The inverse translation is the old one taken through the inverted 3x3 part and negated. A
    // scale of 2 with a translation of 4 along x gives a scale of 0.5 and a translation of -2, so
    // 1 maps to 6 and back to 1.
    for (int col = 0; col < 3; ++col) {
        double t = 0;
        for (int k = 0; k < 3; ++k) t += m.m[3][k] * inv[k][col];
        out.m[3][col] = static_cast<float>(-t);
    }
    return out;
}

Matrix44 To44(const Matrix43& m) {
    Matrix44 out;
    Matrix43ToMatrix44(m, &out);
    return out;
}

// Tells whether a part takes part in skinning. Parts with neither a mesh nor a LOD mesh do not,
// nor do vertices of the transformed kind.
bool SkinnablePart(const NodePart* p) {
    if (const MeshData* m = p->Mesh()) return m->vertexKind != kVertexTransformed;
    if (const LodMesh* l = p->Lod()) return l->vertexKind != kVertexTransformed;
    return false;
}

// A minimum above its maximum marks bounds that have not been computed. UpdateSkin tests for that
// and fills them in when the frame is first skinned.
constexpr SubBounds kEmptyBounds{1, -1, 1, -1, 1, -1, 0, 0, 0};

}  // namespace

uint32_t CharacterModelHandleOf(const CharacterModel* model) {
    return model != nullptr ? FindCharacterModelHandle(model) : 0;
}

// The scene is told about the model at once; the destructor takes it off the scene's list again.
CharacterModel::CharacterModel(SceneGraph* scene) : scene_(scene) {
    segments_.reserve(32);
    if (scene_ != nullptr) scene_->AddCharacter(this);
}

CharacterModel::~CharacterModel() {
    // Pending reads are cancelled first, because their completions hold a pointer to this model.
    for (PendingRead* p : pending_) CancelPendingRead(p);
    pending_.clear();
    UnregisterCharacterModel(this);
    if (scene_ != nullptr) {
        scene_->RemoveCharacter(this);
        // Each destroy may reach ForgetNode through the scene; collect first.
        std::vector<SceneNode*> nodes;
        if (root_) nodes.push_back(root_);
        if (carrier_) nodes.push_back(carrier_);
        for (const Attached& a : attached_) {
            if (a.node) nodes.push_back(a.node);
        }
        for (const SegmentSlot& s : segments_) {
            if (s.node) nodes.push_back(s.node);
        }
        // The members are emptied before the first node is destroyed, so a ForgetNode call that
        // comes back during the loop below finds nothing to change.
        root_ = carrier_ = nullptr;
        attached_.clear();
        segments_.clear();
        // While the scene itself is being torn down the nodes are left to it.
        if (!scene_->Destroying()) {
            for (SceneNode* n : nodes) scene_->DestroyNode(SceneNodeHandleOf(n));
        }
    }
}

uint32_t CharacterModel::Handle() const {
    return CharacterModelHandleOf(this);
}

// ---------------------------------------------------------------- skeleton

void CharacterModel::SetRoot(uint32_t node) {
    root_ = LookupSceneNode(node);
    if (root_ != nullptr) {
        root_->probeDistance = probeDistance_;
        root_->tiltAngle = tilt_;
    }
}

uint32_t CharacterModel::GetRootHandle() const {
    return root_ != nullptr ? SceneNodeHandleOf(root_) : 0;
}

// Returns the slot number, which meshes use as the bone number, or -1 when the handle does not
// resolve. The first free slot is reused: with slots 0 and 2 taken, the next segment becomes 1.
int CharacterModel::AddSegment(uint32_t handle) {
    SceneNode* node = handle != 0 ? LookupSceneNode(handle) : nullptr;
    if (node == nullptr) return -1;
    SegmentSlot s;
    s.node = node;
    Matrix44Identity(&s.inverseBind);
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].node == nullptr) {
            segments_[i] = s;
            return static_cast<int>(i);
        }
    }
    segments_.push_back(s);
    return static_cast<int>(segments_.size()) - 1;
}

// Empties the slot but does not destroy the node, and refuses the root.
void CharacterModel::RemoveSegment(uint32_t handle) {
    SceneNode* node = LookupSceneNode(handle);
    if (node == nullptr || node == root_) return;
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].node != node) continue;
        segments_[i].node = nullptr;
        Matrix44Identity(&segments_[i].inverseBind);
        // Only the last slot can be dropped, as erasing one in the middle would renumber the bones
        // behind it.
        if (i + 1 == segments_.size()) segments_.pop_back();
        return;
    }
}

// Searches in slot order, so the lowest slot wins when several segments share a name.
uint32_t CharacterModel::FindSegment(const char* name) const {
    if (name == nullptr) return 0;
    for (const SegmentSlot& s : segments_) {
        if (s.node != nullptr && StrEqual(s.node->Name().c_str(), name, 1)) return SceneNodeHandleOf(s.node);
    }
    return 0;
}

uint32_t CharacterModel::GetSegment(int index) const {
    SceneNode* n = Segment(index);
    return n != nullptr ? SceneNodeHandleOf(n) : 0;
}

// Null stands for both an index out of range and an empty slot, so callers need one test.
SceneNode* CharacterModel::Segment(int index) const {
    if (index < 0 || index >= SegmentCount()) return nullptr;
    return segments_[static_cast<size_t>(index)].node;
}

// The flag decides between 4 and 7 floats per key. It takes effect when tracks are built, so set
// it before a motion is loaded.
void CharacterModel::SetSegmentPositionFlag(int index, int value) {
    if (index >= 0 && index < SegmentCount()) segments_[static_cast<size_t>(index)].positionFlag = value;
}

void CharacterModel::SetSegmentBoneFlag(int index, int value) {
    if (index >= 0 && index < SegmentCount()) segments_[static_cast<size_t>(index)].boneFlag = value;
}

int CharacterModel::SegmentPositionFlag(int index) const {
    return index >= 0 && index < SegmentCount() ? segments_[static_cast<size_t>(index)].positionFlag : 0;
}

// Lists the live segments in slot order, 7 floats for rotation with position and 4 for rotation
// alone. BindFile walks the slots in the same way and relies on the two agreeing.
std::vector<int> CharacterModel::SegmentKeyWidths() const {
    std::vector<int> widths;
    for (const SegmentSlot& s : segments_) {
        if (s.node != nullptr) widths.push_back(s.positionFlag ? 7 : 4);
    }
    return widths;
}

// The values are kept in the model as well, so they can be set before there is a root.
void CharacterModel::SetGroundProbe(float distance, float tilt) {
    probeDistance_ = distance;
    tilt_ = tilt;
    if (root_ != nullptr) {
        root_->probeDistance = distance;
        root_->tiltAngle = tilt;
    }
}

// Clears the pointers to a node that is going away and keeps the slots. The node is compared by
// address and not read, so it may already be partly destroyed.
void CharacterModel::ForgetNode(const SceneNode* node) {
    if (node == nullptr) return;
    if (root_ == node) root_ = nullptr;
    if (carrier_ == node) carrier_ = nullptr;
    for (SegmentSlot& s : segments_) {
        if (s.node == node) s.node = nullptr;
    }
    for (Attached& a : attached_) {
        if (a.node == node) a.node = nullptr;
    }
}

// ---------------------------------------------------------------- motion

const MotionClip* CharacterModel::ClipAt(int index) const {
    const MotionData* data = LookupMotionData(motion_);
    return data != nullptr ? data->Clip(index) : nullptr;
}

// Without a root nothing is bound and motion_ keeps its old value.
void CharacterModel::BindMotionData(uint32_t handle) {
    if (root_ == nullptr) return;
    root_->SetMotionData(handle);
    for (SegmentSlot& s : segments_) {
        if (s.node) s.node->SetMotionData(handle);
    }
    motion_ = handle;
}

// One entry per motion frame, and at least one so that a character without motion still has a
// place for frame 0.
void CharacterModel::ResetAttachedBounds(int frames) {
    for (Attached& a : attached_) {
        if (a.node == nullptr) continue;
        for (NodePart* p = a.node->FirstPart(); p != nullptr; p = p->next) {
            if (SkinnablePart(p)) p->subBounds.assign(static_cast<size_t>(std::max(frames, 1)), kEmptyBounds);
        }
    }
}

// Takes the nodes off the record, frees their tracks and resets playback. Afterwards clip_ is -1,
// so Animate returns -1 until a new pose is set.
void CharacterModel::ClearMotion() {
    if (motion_ != 0) {
        if (root_) root_->SetMotionData(0);
        for (SegmentSlot& s : segments_) {
            if (s.node) s.node->SetMotionData(0);
            Matrix44Identity(&s.inverseBind);
        }
    }
    if (frameCount_ > 0) {
        if (root_) root_->FreeKeyTrack();
        for (SegmentSlot& s : segments_) {
            if (s.node) s.node->FreeKeyTrack();
        }
        frameCount_ = 0;
    }
    clip_ = nextClip_ = -1;
    fade_ = play_ = 0;
    frame_ = nextStart_ = fadeTime_ = 0.0f;
    naturalPose_ = -1;
    motion_ = 0;
    ResetAttachedBounds(1);
}

// Moves the segments alone; the root's place in the scene is changed through root motion and the
// Move methods.
void CharacterModel::PoseSegments(float frame) {
    for (SegmentSlot& s : segments_) {
        if (s.node) s.node->SetKeyFrame(frame);
    }
}

// Both marks are needed: UpdateSkin leaves at once when skinDirty_ is 0, and then skips nodes
// whose own mark is 0.
void CharacterModel::MarkAttachedDirty() {
    if (attached_.empty()) return;
    for (Attached& a : attached_) {
        if (a.node) a.dirty = 1;
    }
    skinDirty_ = 1;
}

void CharacterModel::ResetCarrier() {
    if (carrier_ != nullptr) carrier_->Translate(0, 0, 0, 0);
}

// Poses the skeleton at the frame in which the meshes were modelled and stores the inverse of each
// segment's matrix there. A negative frame is remembered but leaves the stored matrices as they
// are, which Clone relies on.
void CharacterModel::SetNaturalPose(int frame) {
    naturalPose_ = frame;
    if (frame < 0 || LookupMotionData(motion_) == nullptr) return;
    PoseSegments(static_cast<float>(frame));
    for (SegmentSlot& s : segments_) {
        if (s.node == nullptr) continue;
        Matrix44 product = To44(s.node->local);
        // The walk stops below the root, so the product is relative to the character and not to
        // its place in the scene. A segment 2 up from a parent that is 5 up gives 7, and its
        // inverse moves by -7.
        for (SceneNode* p = s.node->Parent(); p != nullptr && p != root_; p = p->Parent()) {
            Matrix44MultiplyAffine(&product, product, To44(p->local));
        }
        s.inverseBind = AffineInverse(product);
    }
    // The segments are still in the natural pose, so they are put back to the frame being played.
    // With no clip chosen yet they stay as they are until SetPose.
    const MotionClip* c = ClipAt(clip_);
    if (c == nullptr) return;
    const int offset = static_cast<int>(frame_) - c->Start();
    for (SegmentSlot& s : segments_) {
        if (s.node) s.node->SetClipFrame(clip_, offset);
    }
}

// Jumps to a frame of one clip and drops a running transition. An unknown clip changes nothing.
void CharacterModel::SetPose(int clip, int offset, int apply) {
    const MotionClip* c = ClipAt(clip);
    if (c == nullptr) return;
    // The offset is held inside the clip: for a start of 10 and a length of 20, an offset of 50
    // becomes 19 and the frame 29.
    offset = std::clamp(offset, 0, std::max(c->Length() - 1, 0));
    const float frame = static_cast<float>(c->Start() + offset);
    clip_ = clip;
    nextClip_ = -1;
    fade_ = play_ = 0;
    frame_ = frame;
    nextStart_ = fadeTime_ = 0.0f;
    for (SegmentSlot& s : segments_) {
        if (s.node == nullptr) continue;
        s.node->SetKeyClips(clip, -1, 0, 0);
        s.node->SetKeyFrame(frame);
    }
    ResetCarrier();
    MarkAttachedDirty();
    // Without `apply` the vertices keep their old shape until UpdateSkin is next called.
    if (apply) UpdateSkin(0, nullptr);
}

// Starts playing clip A with B lined up behind it. Animate then runs A up to its transition frame
// and blends into B from there.
void CharacterModel::SetTransitionPose(int clipA, int clipB, int offset, float turn, int fadeFlag,
                                       int apply) {
    const MotionClip* a = ClipAt(clipA);
    const MotionClip* b = ClipAt(clipB);
    if (a == nullptr || b == nullptr || root_ == nullptr) return;
    // The carrier is a group node between the root and the segments that have positions. It lets a
    // transition turn the body gradually while the root keeps its heading until the end. It is
    // made once and kept for later transitions.
    if (carrier_ == nullptr) {
        carrier_ = LookupSceneNode(scene_->CreateGroupNode(SceneNodeHandleOf(root_)));
        if (carrier_ == nullptr) return;
        for (SegmentSlot& s : segments_) {
            if (s.node && s.positionFlag) s.node->SetParent(SceneNodeHandleOf(carrier_));
        }
    }
    fadeRootMotion_ = fadeFlag;
    turn_ = turn;
    baseTurn_ = 0.0f;
    ResetCarrier();
    const float frame = static_cast<float>(a->Start() + offset);
    // The offset is not clamped as in SetPose; a frame at or behind the end of A starts no
    // transition.
    if (frame >= static_cast<float>(a->End())) return;
    nextStart_ = static_cast<float>(b->Start());
    // Phase 0 still plays A and phase 1 blends. With A starting at 0 and its transition at 20, an
    // offset of 15 gives 0 and an offset of 20 gives 1.
    fade_ = frame < static_cast<float>(a->transition) ? 0 : 1;
    play_ = 2;
    clip_ = clipA;
    nextClip_ = clipB;
    frame_ = frame;
    fadeTime_ = 0.0f;
    for (SegmentSlot& s : segments_) {
        if (s.node == nullptr) continue;
        s.node->SetKeyClips(clipA, clipB, fade_, play_);
        s.node->SetKeyTimes(-2.0f, nextStart_, -2.0f);
        s.node->SetKeyFrame(frame);
    }
    MarkAttachedDirty();
    if (apply) UpdateSkin(0, nullptr);
}

// Swaps the clip a transition leads to; outside a transition it does nothing. In the first phase
// just the target changes, while in the second the blend starts over towards the new clip.
void CharacterModel::SetNextClip(int clip) {
    const MotionClip* c = ClipAt(clip);
    if (play_ != 2 || c == nullptr) return;
    nextClip_ = clip;
    nextStart_ = static_cast<float>(c->Start());
    for (SegmentSlot& s : segments_) {
        if (s.node == nullptr) continue;
        s.node->SetKeyClips(-2, clip, -2, -2);
        s.node->SetKeyTimes(-2.0f, nextStart_, -2.0f);
    }
    if (fade_ != 1) return;
    fadeTime_ = 0.0f;
    const float w = EaseCurve(0.0f, 0.0f, static_cast<float>(c->blendFrames), c->ease);
    for (SegmentSlot& s : segments_) {
        if (s.node) s.node->PoseBlend(frame_, nextStart_, w);
    }
    // The turn the carrier has reached becomes the base of the new blend, so the body does not
    // snap back.
    if (carrier_ != nullptr) {
        Quat q;
        QuatFromMatrix(carrier_->local, &q);
        Vec3 axis;
        float degrees = 0.0f;
        QuatToAxisAngle(q, &axis, &degrees);
        // The axis may point either way, so the sign is moved into the angle: 30 degrees about -Z
        // is stored as -30 about +Z.
        baseTurn_ = axis.z < 0 ? -degrees : degrees;
    }
}

// Reads the root track at a frame as seven floats, rotation first and position last. It fails when
// there is no track, the track is empty or the keys are of another format.
bool CharacterModel::SampleRoot(float frame, float* key) const {
    if (root_ == nullptr || !root_->keyTrack || root_->keyTrack->Count() == 0) return false;
    float raw[12] = {};
    const uint32_t type = root_->SampleKey(frame, raw);
    // The low 24 bits hold the key format and the position flag lies above them, so the format is
    // compared without it.
    if ((type & 0xFFFFFF) != 1) return false;
    std::memcpy(key, raw, sizeof(float) * 7);
    if ((type & KeyTrack::kWithPosition) == 0) key[4] = key[5] = key[6] = 0.0f;
    return true;
}

// Applies root motion stored as movement per frame, scaled by `s`, the number of frames just
// played. The moves are made relative to the root's heading.
void CharacterModel::ApplyRootMotion(const float* sampled, float s, float forwardScale, float upScale,
                                     float sideScale, int o1, float o2, int o3, int collision) {
    float key[7];
    std::memcpy(key, sampled, sizeof key);
    key[0] *= s;
    key[4] *= s;
    key[5] *= s;
    key[6] *= s;
    // The model faces -Y, so the y value changes sign: -3 per frame over 2 frames at scale 1 is 6
    // forward.
    const float forward = -key[5] * forwardScale;
    const float side = key[4] * sideScale;
    const float up = key[6] * upScale;
    int r = MoveForward(forward, o1, o2, o3, collision);
    // A negative result, such as -2 for a blocked move, skips the remaining moves and the turn.
    if (r >= 0) r = MoveSideways(side, o1, o2, o3, collision);
    if (r >= 0) r = MoveUp(up, collision);
    if (std::fabs(key[0]) >= 1e-5f && r >= 0 && root_ != nullptr)
        root_->RotateQuat(key[0], key[1], key[2], key[3], 1);
}

// Advances playback by `step` frames times the clip speed. The result is the offset within the
// current clip, -1 without a usable clip, -2 during a blend, or -3 when a clip that does not loop
// has reached its end. play_ separates a single clip from a transition, and fade_ the two phases
// of the latter.
float CharacterModel::Animate(float step, int mode, int apply, int rootMotion, float forwardScale,
                              float upScale, float sideScale, int o1, float o2, int o3, int collision) {
    // Stays -3 when no move is made in this call; MoveRoot overwrites it otherwise.
    moveResult_ = -3;
    const MotionClip* a = ClipAt(clip_);
    if (a == nullptr) return -1.0f;
    float result = -1.0f;
    float key[7];
    bool haveKey = false;
    float s = 0.0f;
    const MotionClip* b = ClipAt(nextClip_);

    // The transition into B is over at `frame` of B.
    auto finishTransition = [&](float frame) {
        // Segments and root change over to B alone, at the frame that includes the time left over
        // from the blend.
        for (SegmentSlot& seg : segments_) {
            if (seg.node == nullptr) continue;
            seg.node->SetKeyClips(nextClip_, -1, -2, -2);
            seg.node->SetKeyFrame(frame);
        }
        if (root_) root_->SetKeyClips(nextClip_, -1, -2, -2);
        if (rootMotion) haveKey = SampleRoot(frame, key);
        ResetCarrier();
        // The turn collected on the carrier is passed to the root as the carrier is reset, so the
        // body keeps its direction. This comes before root motion is applied, which then follows
        // the new heading.
        if (root_) root_->Rotate(kAxisPosZ, baseTurn_ + turn_, 1);
        clip_ = nextClip_;
        nextClip_ = -1;
        fade_ = play_ = 0;
        frame_ = frame;
        result = frame - static_cast<float>(b->Start());
    };
    auto crossFade = [&](float u) {
        // `u` is the time in frames since the blend began. A is held at its transition frame and B
        // at its first frame while the weight runs from one to the other.
        fade_ = 1;
        frame_ = static_cast<float>(a->transition);
        fadeTime_ = u;
        const float w = EaseCurve(u, 0.0f, static_cast<float>(b->blendFrames), b->ease);
        for (SegmentSlot& seg : segments_) {
            if (seg.node) seg.node->PoseBlend(frame_, nextStart_, w);
        }
        if (carrier_ != nullptr) {
            carrier_->Translate(0, 0, 0, 0);
            // The turn follows the same weight as the pose: a base of 30, a turn of 90 and a
            // weight of 0.5 put the carrier at 75 degrees.
            carrier_->Rotate(kAxisPosZ, baseTurn_ + w * turn_, 1);
        }
        if (rootMotion && fadeRootMotion_ && root_ != nullptr) {
            haveKey = (root_->SampleKeyPair(static_cast<int>(frame_), static_cast<int>(nextStart_), w, key) &
                       0xFFFFFF) == 1;
        }
        result = -2.0f;
    };

    if (play_ == 0) {
        s = step * a->speed;
        float t = frame_ + s;
        const float start = static_cast<float>(a->Start());
        const float end = static_cast<float>(a->End());
        const float length = static_cast<float>(a->Length());
        bool posed = false;
        if (mode == 2) {
            // A clip of one frame has length - 1 equal to 0, and the wrapping loops below would
            // not end.
            if (a->Length() <= 1) {
                t = start;
            } else {
                while (t >= end) t -= length - 1;
                while (t < start) t += length - 1;
            }
            // Wrapping goes by length - 1, so the last frame counts as the first again: in a clip
            // from 0 to 29 with length 30, a time of 31 becomes 2.
            posed = true;
        } else if (t >= start && t < end) {
            posed = true;
        } else if (t == end) {
            // Landing exactly on the end still shows the last frame. A step beyond it leaves pose
            // and frame_ unchanged: from 28.5, a step of 1 with the end at 29 stays at 28.5 and
            // returns -3.
            PoseSegments(end);
            frame_ = end;
            result = -3.0f;
        } else {
            result = -3.0f;
        }
        if (posed) {
            PoseSegments(t);
            frame_ = t;
            nextStart_ = fadeTime_ = 0.0f;
            if (root_) root_->keyFrame = t;
            if (rootMotion) {
                if (t + 1.0f <= end) {
                    haveKey = SampleRoot(t, key);
                } else if (root_ != nullptr) {
                    // In the last interval there is no next key to blend with, so the first frame
                    // of the clip is used. With the end at 29, a time of 28.4 mixes frame 28 and
                    // the start at weight 0.4.
                    const float whole = std::floor(t);
                    haveKey = (root_->SampleKeyPair(static_cast<int>(whole), a->Start(), t - whole, key) &
                               0xFFFFFF) == 1;
                }
            }
            result = t - start;
        }
    } else if (b == nullptr) {
        return -1.0f;
    } else if (fade_ == 0) {
        s = step * a->speed;
        const float t = frame_ + s;
        if (t <= static_cast<float>(a->transition)) {
            PoseSegments(t);
            frame_ = t;
            if (root_) root_->keyFrame = t;
            if (rootMotion) haveKey = SampleRoot(t, key);
            result = t - static_cast<float>(a->Start());
        } else {
            // The time past the transition frame is not lost but starts the blend: transition 20
            // and time 22 give 2. If that exceeds the blend length, the rest runs into B: a start
            // of 50, a blend of 5 and u = 7 give frame 52.
            const float u = t - static_cast<float>(a->transition);
            if (u > static_cast<float>(b->blendFrames))
                finishTransition(static_cast<float>(b->Start()) + u - static_cast<float>(b->blendFrames));
            else
                crossFade(u);
        }
    } else {
        // In the blend phase time runs at the speed of B.
        s = step * b->speed;
        const float u = fadeTime_ + s;
        if (u >= static_cast<float>(b->blendFrames))
            finishTransition(static_cast<float>(b->Start()) + u - static_cast<float>(b->blendFrames));
        else
            crossFade(u);
    }
    if (rootMotion && haveKey)
        ApplyRootMotion(key, s, forwardScale, upScale, sideScale, o1, o2, o3, collision);
    MarkAttachedDirty();
    if (apply) UpdateSkin(0, nullptr);
    return result;
}

// Works out what Animate would return for the same step without changing anything. The two repeat
// the same arithmetic and must be changed together. outClip gets the clip the offset belongs to
// and stays -1 for negative results that name no clip.
float CharacterModel::PredictFrame(float step, int mode, int* outClip) const {
    if (outClip) *outClip = -1;
    const MotionClip* a = ClipAt(clip_);
    if (a == nullptr) return -1.0f;
    const MotionClip* b = ClipAt(nextClip_);
    if (play_ == 0) {
        float t = frame_ + step * a->speed;
        const float start = static_cast<float>(a->Start()), end = static_cast<float>(a->End());
        if (mode == 2) {
            if (a->Length() <= 1) {
                t = start;
            } else {
                while (t >= end) t -= static_cast<float>(a->Length() - 1);
                while (t < start) t += static_cast<float>(a->Length() - 1);
            }
        } else if (!(t >= start && t < end)) {
            return -3.0f;
        }
        if (outClip) *outClip = clip_;
        return t - start;
    }
    if (b == nullptr) return -1.0f;
    float u;
    if (fade_ == 0) {
        const float t = frame_ + step * a->speed;
        if (t <= static_cast<float>(a->transition)) {
            if (outClip) *outClip = clip_;
            return t - static_cast<float>(a->Start());
        }
        u = t - static_cast<float>(a->transition);
        if (u <= static_cast<float>(b->blendFrames)) return -2.0f;
    } else {
        u = fadeTime_ + step * b->speed;
        if (u < static_cast<float>(b->blendFrames)) return -2.0f;
    }
    if (outClip) *outClip = nextClip_;
    // What is left after the blend is the offset in B, the same value finishTransition reports.
    return u - static_cast<float>(b->blendFrames);
}

// ---------------------------------------------------------------- skinning

int CharacterModel::AttachNode(uint32_t handle) {
    // Nodes of another scene are refused, because the model and its nodes are created and
    // destroyed through one scene.
    SceneNode* node = LookupSceneNode(handle);
    if (node == nullptr || node->Scene() != scene_) return -1;
    if (attached_.capacity() == 0) attached_.reserve(4);
    int slot = -1;
    for (size_t i = 0; i < attached_.size(); ++i) {
        if (attached_[i].node == nullptr) {
            slot = static_cast<int>(i);
            break;
        }
    }
    if (slot < 0) {
        attached_.push_back({});
        slot = static_cast<int>(attached_.size()) - 1;
    }
    attached_[static_cast<size_t>(slot)].node = node;
    // Skinned vertices are relative to the root, so the node has to hang from it to appear in the
    // right place.
    if (root_ != nullptr) node->SetParent(SceneNodeHandleOf(root_));
    for (NodePart* p = node->FirstPart(); p != nullptr; p = p->next) {
        if (!SkinnablePart(p)) continue;
        p->subBounds.assign(static_cast<size_t>(std::max(frameCount_, 1)), kEmptyBounds);
        if (MeshData* m = p->Mesh(); m != nullptr && !m->weights.empty()) {
            const size_t n = static_cast<size_t>(m->vertexCount) * m->floatsPerVertex;
            // Skinning writes to a separate buffer of one frame and reads from allVertices, so
            // errors do not build up from pose to pose. The full copy also supplies the floats
            // that skinning does not touch.
            m->skinOutput.assign(m->allVertices.begin(),
                                 m->allVertices.begin() + static_cast<std::ptrdiff_t>(n));
            m->current = m->skinOutput.data();
            p->flags |= kPartRebuild;
        } else if (LodMesh* l = p->Lod()) {
            l->work = l->vertices;
            l->inUse = l->work.data();
            p->flags |= kPartRebuild;
        }
    }
    node->geometryChanged = 1;
    MarkAttachedDirty();
    return slot;
}

// Unparents the node and frees its slot without destroying it. The result is 0 when the node is
// not attached here.
int CharacterModel::DetachNode(uint32_t handle) {
    SceneNode* node = LookupSceneNode(handle);
    if (node == nullptr) return 0;
    for (Attached& a : attached_) {
        if (a.node != node) continue;
        node->SetParent(0);
        a.node = nullptr;
        a.dirty = 0;
        return 1;
    }
    return 0;
}

uint32_t CharacterModel::GetAttachedNode(int index) const {
    if (index < 0 || index >= AttachedCount()) return 0;
    const SceneNode* n = attached_[static_cast<size_t>(index)].node;
    return n != nullptr ? SceneNodeHandleOf(n) : 0;
}

// Deforms the dirty attached nodes for the current pose. With viewTest and a view matrix, nodes
// out of sight are put off and stay dirty for a later call.
void CharacterModel::UpdateSkin(int viewTest, const Matrix44* view) {
    if (!skinDirty_ || attached_.empty() || root_ == nullptr) return;
    const int frameIndex = static_cast<int>(frame_);
    const Matrix44 rootWorld = *reinterpret_cast<const Matrix44*>(root_->GetWorldMatrix());
    const Matrix44 rootInverse = AffineInverse(rootWorld);
    const int segmentCount = SegmentCount();
    for (SegmentSlot& s : segments_) {
        if (s.node == nullptr) continue;
        Matrix44 m;
        // Takes a vertex from the bind pose into the segment's space, from there to the world with
        // the current pose, and back into the root's space. In the natural pose the three steps
        // cancel out and the vertex stays where it was modelled.
        Matrix44MultiplyAffine(&m, s.inverseBind,
                               *reinterpret_cast<const Matrix44*>(s.node->GetWorldMatrix()));
        Matrix44MultiplyAffine(&s.node->skinMatrix, m, rootInverse);
    }
    Matrix44 v;
    if (viewTest && view != nullptr) Matrix44Multiply(&v, rootWorld, *view);
    // A bone number outside the skeleton, or one whose segment is gone, counts as absent.
    auto bone = [&](int32_t b) -> const Matrix44* {
        if (b < 0 || b >= segmentCount) return nullptr;
        const SceneNode* n = segments_[static_cast<size_t>(b)].node;
        return n != nullptr ? &n->skinMatrix : nullptr;
    };
    auto skin = [&](const float* src, float* dst, const VertexWeight& w) {
        const Matrix44* ma = bone(w.boneA);
        const Matrix44* mb = bone(w.boneB);
        Vec3 p;
        // With one usable bone the vertex follows it fully and the weight is ignored; otherwise a
        // lost bone would pull vertices towards the origin.
        if (ma != nullptr && (w.boneB == -1 || mb == nullptr)) {
            p = TransformPoint(*ma, src);
        } else if (ma != nullptr) {
            const Vec3 pa = TransformPoint(*ma, src), pb = TransformPoint(*mb, src);
            // Weights of 0.75 and 0.25 with x positions of 4 and 8 give 5. The weights are not
            // normalized here, so they are expected to add up to 1.
            p = Vec3{w.weightA * pa.x + w.weightB * pb.x, w.weightA * pa.y + w.weightB * pb.y,
                     w.weightA * pa.z + w.weightB * pb.z};
        } else if (mb != nullptr) {
            p = TransformPoint(*mb, src);
        } else {
            p = Vec3{src[0], src[1], src[2]};
        }
        // Three floats are written; the rest of the vertex keeps what AttachNode copied.
        dst[0] = p.x;
        dst[1] = p.y;
        dst[2] = p.z;
    };
    bool anyDirty = false;
    for (Attached& a : attached_) {
        if (a.node == nullptr || !a.dirty || a.node->FirstPart() == nullptr) continue;
        if (viewTest && view != nullptr) {
            const NodePart* first = a.node->FirstPart();
            // The view test needs bounds already computed for this frame. Until then the node is
            // skinned regardless, which is what fills them in.
            if (frameIndex >= 0 && static_cast<size_t>(frameIndex) < first->subBounds.size() &&
                first->subBounds[static_cast<size_t>(frameIndex)].maxX >=
                    first->subBounds[static_cast<size_t>(frameIndex)].minX) {
                a.node->SelectBoundsFrame(frameIndex);
                if (!BoxVisible(a.node->bounds, v)) {
                    // The node keeps its dirty mark, and anyDirty keeps skinDirty_ set, so the
                    // next call looks at it again.
                    anyDirty = true;
                    continue;
                }
            }
        }
        for (NodePart* p = a.node->FirstPart(); p != nullptr; p = p->next) {
            if (!SkinnablePart(p)) continue;
            float* out = nullptr;
            int count = 0, stride = 0;
            if (MeshData* m = p->Mesh(); m != nullptr && !m->weights.empty() && !m->skinOutput.empty()) {
                stride = m->floatsPerVertex;
                count = m->vertexCount;
                const int frame = std::clamp(p->currentFrame, 0, m->frameCount - 1);
                const float* src = m->Frame(frame);
                // One weight record per vertex and frame: the morph frame's own.
                const size_t firstWeight = static_cast<size_t>(frame) * static_cast<size_t>(count);
                // Parts whose weight list is too short for the frame are skipped. With 100
                // vertices, frame 2 uses records 200 to 299 and needs 300 of them.
                if (firstWeight + static_cast<size_t>(count) > m->weights.size()) continue;
                const VertexWeight* weights = m->weights.data() + firstWeight;
                out = m->skinOutput.data();
                for (int i = 0; i < count; ++i) {
                    skin(src + static_cast<size_t>(i) * stride, out + static_cast<size_t>(i) * stride,
                         weights[i]);
                }
                m->current = out;
            } else if (LodMesh* l = p->Lod(); l != nullptr && !l->weights.empty() && !l->work.empty()) {
                stride = l->Stride();
                count = l->fullVertexCount;
                out = l->work.data();
                for (int i = 0; i < count; ++i) {
                    skin(l->vertices.data() + static_cast<size_t>(i) * stride,
                         out + static_cast<size_t>(i) * stride, l->weights[static_cast<size_t>(i)]);
                }
                l->inUse = out;
            } else {
                continue;
            }
            if (frameIndex >= 0 && static_cast<size_t>(frameIndex) < p->subBounds.size()) {
                SubBounds& sb = p->subBounds[static_cast<size_t>(frameIndex)];
                // Computed once per whole motion frame and then reused: times 12.0 and 12.7 share
                // the entry for frame 12.
                if (sb.maxX < sb.minX) sb = ComputeSubBounds(out, count, stride);
            }
            p->flags |= kPartPositions;
        }
        a.node->SelectBoundsFrame(frameIndex);
        a.dirty = 0;
        a.node->geometryChanged = 1;
    }
    if (!anyDirty) skinDirty_ = 0;
}

// ---------------------------------------------------------------- look and moves

void CharacterModel::SetVisible(int flag) {
    if (root_) root_->SetVisible(flag);
    for (SegmentSlot& s : segments_) {
        if (s.node && s.boneFlag == 0) s.node->SetVisible(flag);
    }
    for (Attached& a : attached_) {
        if (a.node) a.node->SetVisible(flag);
    }
}

void CharacterModel::SetAlpha(float opacity) {
    opacity_ = opacity;
    if (root_) root_->SetAlpha(opacity);
    for (SegmentSlot& s : segments_) {
        if (s.node) s.node->SetAlpha(opacity);
    }
    for (Attached& a : attached_) {
        if (a.node) a.node->SetAlpha(opacity);
    }
}

// Moves the root if no visible attached node or segment is in the way. The sweep is probed before
// the move and overlaps are tested after it. Returns -3 without a root, -2 when blocked, and
// otherwise the result of `move`.
template <class Move>
int CharacterModel::MoveRoot(const Vec3& sweep, int collision, Move move) {
    if (root_ == nullptr) return -3;
    // Stops at the first node for which the test holds.
    auto each = [this](auto&& f) {
        for (Attached& a : attached_) {
            if (a.node != nullptr && a.node->visible && f(a.node)) return true;
        }
        for (SegmentSlot& s : segments_) {
            if (s.node != nullptr && s.node->visible && f(s.node)) return true;
        }
        return false;
    };
    if (collision && each([&](SceneNode* n) { return n->ProbeBlocked(sweep) != 0; })) {
        moveResult_ = -2;
        return -2;
    }
    const Matrix43 saved = root_->local;
    const int result = move();
    if (collision && each([](SceneNode* n) { return n->CollidesWithScene() != 0; })) {
        // Undoing the move restores the local matrix; the subtree is marked as well, since the
        // test may have left world matrices from the rejected place.
        root_->local = saved;
        root_->dirty = 1;
        MarkSubtreeDirty(root_);
        moveResult_ = -2;
        return -2;
    }
    moveResult_ = result;
    return result;
}

// The sweep uses the root's front direction in the world, so a negative distance probes backwards.
int CharacterModel::MoveForward(float distance, int follow, float offset, int align, int collision) {
    Vec3 front{0, -1, 0};
    if (root_) root_->GetWorldPose(nullptr, &front, nullptr);
    return MoveRoot(Scale(front, distance), collision,
                    [&] { return root_->MoveForward(distance, follow, offset, align, 0); });
}

// The sideways direction is the cross product of front and up, so it turns with the character.
int CharacterModel::MoveSideways(float distance, int follow, float offset, int align, int collision) {
    Vec3 front{0, -1, 0}, up{0, 0, 1};
    if (root_) root_->GetWorldPose(nullptr, &front, &up);
    return MoveRoot(Scale(Cross(front, up), distance), collision,
                    [&] { return root_->MoveSideways(distance, follow, offset, align, 0); });
}

int CharacterModel::MoveUp(float distance, int collision) {
    Vec3 up{0, 0, 1};
    if (root_) root_->GetWorldPose(nullptr, nullptr, &up);
    return MoveRoot(Scale(up, distance), collision, [&] { return root_->MoveUp(distance, 0); });
}

// Sets the pair on the attached nodes and segments, not on the root. It goes on after a failure
// and undoes nothing, so 0 can mean that part of the nodes have the pair.
int CharacterModel::SetCollisionPair(uint32_t node, int ownShape, int otherShape, int ownProbe,
                                     int otherProbe) {
    if (LookupSceneNode(node) == nullptr) return 0;
    int ok = 1;
    for (Attached& a : attached_) {
        if (a.node && !a.node->SetCollisionPair(node, ownShape, otherShape, ownProbe, otherProbe)) ok = 0;
    }
    for (SegmentSlot& s : segments_) {
        if (s.node && !s.node->SetCollisionPair(node, ownShape, otherShape, ownProbe, otherProbe)) ok = 0;
    }
    return ok;
}

int CharacterModel::RemoveCollisionPair(uint32_t node) {
    if (LookupSceneNode(node) == nullptr) return 0;
    int ok = 1;
    for (Attached& a : attached_) {
        if (a.node && !a.node->RemoveCollisionPair(node)) ok = 0;
    }
    for (SegmentSlot& s : segments_) {
        if (s.node && !s.node->RemoveCollisionPair(node)) ok = 0;
    }
    return ok;
}

// Copies the skeleton slot by slot, then the parent links, the motion state and the attached
// meshes, and returns the handle of the new model or 0.
uint32_t CharacterModel::Clone() {
    if (root_ == nullptr) return 0;
    auto* copy = new CharacterModel(scene_);
    copy->name_ = name_;
    copy->fps_ = fps_;
    copy->SetRoot(root_->Clone());
    for (size_t i = 0; i < segments_.size(); ++i) {
        // Empty slots are copied too. AddSegment would fill the gaps and shift the bone numbers
        // that the meshes refer to.
        copy->segments_.push_back({});
        const SegmentSlot& s = segments_[i];
        if (s.node == nullptr) continue;
        SceneNode* n = LookupSceneNode(s.node->Clone());
        SegmentSlot& d = copy->segments_.back();
        d.node = n;
        d.positionFlag = s.positionFlag;
        d.boneFlag = s.boneFlag;
        // The copy's meshes are skinned from the same bind pose.
        d.inverseBind = s.inverseBind;
        if (n != nullptr) n->SetVisible(s.node->visible);
    }
    // Parents are linked in a second pass because a parent may sit in a higher slot than its
    // child.
    for (size_t i = 0; i < segments_.size(); ++i) {
        SceneNode* n = copy->segments_[i].node;
        if (n == nullptr) continue;
        SceneNode* parent = segments_[i].node->Parent();
        // Segments whose parent is not another segment go under the copy's root. That includes
        // those under the source's carrier, as the copy starts without one.
        SceneNode* target = copy->root_;
        for (size_t j = 0; j < segments_.size(); ++j) {
            if (parent != nullptr && segments_[j].node == parent && copy->segments_[j].node != nullptr)
                target = copy->segments_[j].node;
        }
        n->SetParent(SceneNodeHandleOf(target));
    }
    // Set before the meshes are attached, because AttachNode sizes the bounds by it. The motion
    // record is shared through the same handle.
    copy->frameCount_ = frameCount_;
    copy->motion_ = motion_;
    copy->SetNaturalPose(naturalPose_);
    for (const Attached& a : attached_) {
        if (a.node == nullptr) continue;
        // Skinning writes into the mesh, so the copy needs meshes of its own to hold a different
        // pose.
        SceneNode* n = LookupSceneNode(a.node->DeepCopy());
        if (n == nullptr) continue;
        copy->AttachNode(SceneNodeHandleOf(n));
        n->SetVisible(a.node->visible);
    }
    copy->SetGroundProbe(probeDistance_, tilt_);
    // The copy starts on the current clip alone, even if the source is in the middle of a
    // transition.
    if (const MotionClip* c = ClipAt(clip_)) copy->SetPose(clip_, static_cast<int>(frame_) - c->Start(), 1);
    const uint32_t handle = RegisterCharacterModel(copy);
    // Without a handle nobody could reach the copy, so it is deleted, and its destructor removes
    // the nodes made above.
    if (handle == 0) delete copy;
    return handle;
}
