// Key playback of scene nodes: the MotionData reference, the key track and
// the per-node clip state that character models pose and blend through.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/engine_handle.h"
#include "engine/core/motion_data.h"
#include "scene/scene_node.h"

namespace {

// Replaces the local transform instead of adding to it, so posing the same frame twice gives the
// same result. The pivot offset is added to the translation row each time. The node and its
// subtree must be marked dirty, or world transforms would keep the old pose.
void PoseLocal(SceneNode* node, const Matrix43& m) {
    node->local = m;
    node->local.m[3][0] += node->pivotOffset[0];
    node->local.m[3][1] += node->pivotOffset[1];
    node->local.m[3][2] += node->pivotOffset[2];
    node->dirty = 1;
    MarkSubtreeDirty(node);
}

}  // namespace

// The node holds one reference on its MotionData. Zero gives it up, and an unknown handle leaves
// the present data in place.
void SceneNode::SetMotionData(uint32_t handle) {
    if (handle == 0) {
        if (motionData != 0) ReleaseMotionData(motionData);
        motionData = 0;
        return;
    }
    if (LookupMotionData(handle) == nullptr) return;
    // Setting the handle already held must not touch the count; releasing it first could drop the
    // last reference to the data about to be kept.
    if (handle == motionData) return;
    if (motionData != 0) ReleaseMotionData(motionData);
    AddMotionDataRef(handle);
    motionData = handle;
}

void SceneNode::CreateKeyTrack(uint32_t type, int count, int zero) {
    // A track that already has keys is grown and keeps its own type, so `type` is ignored here. A
    // missing or empty track is replaced by a new one.
    if (keyTrack && keyTrack->Count() > 0) {
        keyTrack->Grow(count, zero != 0);
        return;
    }
    keyTrack = std::make_unique<KeyTrack>(type, count, zero != 0);
}

void SceneNode::FreeKeyTrack() {
    keyTrack.reset();
}

void SceneNode::SetKey(int index, const float* values) {
    if (keyTrack) keyTrack->SetKey(index, values);
}

// Copies one key and returns the track's type, or 0 without a track. `out` must have room for the
// track's stride in floats. `count` is written only when a key was copied.
uint32_t SceneNode::GetKey(int index, float* out, int* count) const {
    if (!keyTrack) return 0;
    uint32_t type = 0;
    int stride = 0;
    const float* key = keyTrack->GetKey(index, &type, &stride);
    if (key != nullptr && out != nullptr) {
        std::memcpy(out, key, sizeof(float) * static_cast<size_t>(stride));
        if (count != nullptr) *count = stride;
    }
    return type;
}

// A value of -2 or less leaves its field unchanged, while -1 is stored like any other value.
void SceneNode::SetKeyClips(int clip, int nextClip, int modeA, int modeB) {
    if (clip > -2) keyClip = clip;
    if (nextClip > -2) keyNextClip = nextClip;
    if (modeA > -2) keyModeA = static_cast<int16_t>(modeA);
    if (modeB > -2) keyModeB = static_cast<int16_t>(modeB);
}

// Anything below -1 keeps the old time; -1 itself is stored.
void SceneNode::SetKeyTimes(float frame, float timeB, float timeC) {
    if (frame >= -1.0f) keyFrame = frame;
    if (timeB >= -1.0f) keyTimeB = timeB;
    if (timeC >= -1.0f) keyTimeC = timeC;
}

// The frame is recorded even without a key track, but then the pose does not change.
void SceneNode::SetKeyFrame(float frame) {
    keyFrame = frame;
    if (!keyTrack) return;
    Matrix43 m;
    keyTrack->SampleMatrix(frame, &m);
    PoseLocal(this, m);
}

// Turns an offset within a clip into an absolute track frame and poses it. Offsets are clamped at
// both ends, not wrapped: a whole-range clip with first 10 and frameCount 5 turns offset 9 into
// frame 14, and one with loopStart 20 and loopLength 8 turns offset 30 into 27.
void SceneNode::SetClipFrame(int clip, int offset) {
    const MotionData* data = LookupMotionData(motionData);
    const MotionClip* c = data != nullptr ? data->Clip(clip) : nullptr;
    if (!keyTrack || c == nullptr) return;
    offset = std::max(offset, 0);
    int frame;
    if (c->wholeRange)
        frame = c->first + std::min(offset, c->frameCount - 1);
    else
        frame = c->loopStart + std::min(offset, c->loopLength - 1);
    // The -1 is stored as the next clip, and both modes become 0.
    SetKeyClips(clip, -1, 0, 0);
    SetKeyFrame(static_cast<float>(frame));
}

uint32_t SceneNode::SampleKey(float time, float* out) const {
    const float whole = std::floor(time);
    // A time within 0.00001 above a whole frame reads that key directly and so needs no following
    // key. Time 4.25 blends keys 4 and 5 with t = 0.25.
    if (std::fabs(time - whole) >= 1e-5f) {
        return SampleKeyPair(static_cast<int>(whole), static_cast<int>(whole) + 1, time - whole, out);
    }
    return GetKey(static_cast<int>(whole), out, nullptr);
}

uint32_t SceneNode::SampleKeyPair(int frameA, int frameB, float t, float* out) const {
    if (!keyTrack) return 0;
    uint32_t type = 0;
    int stride = 0;
    const float* a = keyTrack->GetKey(frameA, &type, &stride);
    const float* b = keyTrack->GetKey(frameB, nullptr, nullptr);
    // Both keys must exist. Otherwise the type is still returned, but `out` stays untouched.
    if (a == nullptr || b == nullptr) return type;
    // The low 24 bits select the layout written below; the position flag is tested on the full
    // type.
    const uint32_t format = type & 0xFFFFFF;
    Quat qa, qb, q;
    Vec3 pa, pb;
    keyTrack->SampleQuat(static_cast<float>(frameA), &qa, &pa);
    keyTrack->SampleQuat(static_cast<float>(frameB), &qb, &pb);
    // Rotations are blended as quaternions whichever layout is asked for, because blending matrix
    // elements directly would not give a pure rotation.
    QuatSlerp(qa, qb, t, &q);
    const Vec3 p{(1 - t) * pa.x + t * pb.x, (1 - t) * pa.y + t * pb.y, (1 - t) * pa.z + t * pb.z};
    // Format 1 writes four floats, w first, and three more if the track carries positions. Format
    // 2 writes a whole 4 by 3 matrix with the position in its last row. For other formats nothing
    // is written.
    if (format == 1) {
        out[0] = q.w;
        out[1] = q.x;
        out[2] = q.y;
        out[3] = q.z;
        if (type & KeyTrack::kWithPosition) {
            out[4] = p.x;
            out[5] = p.y;
            out[6] = p.z;
        }
    } else if (format == 2) {
        Matrix43 m;
        QuatToMatrix43(q, &m);
        m.m[3][0] = p.x;
        m.m[3][1] = p.y;
        m.m[3][2] = p.z;
        std::memcpy(out, &m, sizeof m);
    }
    return type;
}

void SceneNode::SampleBlend(Matrix43* out, float frameA, float frameB, float t) const {
    // These starting values are what gets blended when the node has no key track, so `out` is
    // filled in either case.
    Quat qa{1, 0, 0, 0}, qb{1, 0, 0, 0}, q;
    Vec3 pa{0, 0, 0}, pb{0, 0, 0};
    if (keyTrack) {
        keyTrack->SampleQuat(frameA, &qa, &pa);
        keyTrack->SampleQuat(frameB, &qb, &pb);
    }
    QuatSlerp(qa, qb, t, &q);
    QuatToMatrix43(q, out);
    // Positions are blended linearly: x values of 0 and 8 with t = 0.25 give 2.
    out->m[3][0] = (1 - t) * pa.x + t * pb.x;
    out->m[3][1] = (1 - t) * pa.y + t * pb.y;
    out->m[3][2] = (1 - t) * pa.z + t * pb.z;
}

// Poses the node between two frames without touching keyFrame, unlike SetKeyFrame.
void SceneNode::PoseBlend(float frameA, float frameB, float t) {
    Matrix43 m;
    SampleBlend(&m, frameA, frameB, t);
    PoseLocal(this, m);
}
