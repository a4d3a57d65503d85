// The sample player's motion: every clip the actions use, with the root's
// forward speed per frame. Its header also gives the character definitions
// their clips and travel.
#include "tools/samplegen/player_motion.h"

#include <algorithm>
#include <cmath>

namespace samplegen {

namespace {

// Clips 0..10: idle, walk, run, jump, three attack stages, hit, knocked
// down, get up, die; then the numbers the character actions play: 20 stand,
// 21 walk, 22..24 the attack stages, 25..35 the hit reactions, 36..39 getting
// up. Every clip has frames, so an action lasts as long as its motion.
struct ClipPlan {
    int frames, blend;
    float speed;  // root movement per frame, forward
    int look;     // which of the first clips' poses it shows
};
constexpr ClipPlan Plan(int clip) {
    constexpr ClipPlan kFirst[] = {{30, 4, 0, 0}, {30, 4, 3, 1}, {20, 4, 7, 2}, {20, 3, 0, 3},
                                   {15, 3, 0, 4}, {15, 2, 0, 5}, {20, 2, 0, 6}, {10, 2, 0, 7},
                                   {20, 3, 0, 8}, {20, 3, 0, 9}, {30, 3, 0, 10}};
    if (clip < 11) return kFirst[clip];
    if (clip == 21) return {30, 4, 3, 1};
    if (clip >= 22 && clip <= 24) return kFirst[4 + clip - 22];
    if (clip >= 25 && clip <= 35) return {10, 2, 0, 7};
    if (clip >= 36) return {20, 3, 0, 9};
    return {10, 3, 0, 0};
}
constexpr int kClipCount = 40;
constexpr int CountFrames() {
    int n = 0;
    for (int c = 0; c < kClipCount; ++c) n += Plan(c).frames;
    return n;
}
constexpr int kFrames = CountFrames();

void Quat(float degrees, float* q) {
    const float h = degrees * 0.5f * 3.14159265f / 180.0f;
    q[0] = std::cos(h);
    q[1] = std::sin(h);
    q[2] = 0;
    q[3] = 0;
}

// Pose of one frame: rotation about X (degrees) per bone, and the hips' lift
// and forward lean.
struct Pose {
    float angle[kBoneCount] = {};
    float lift = 0;
};

Pose PoseAt(int clip, float t) {  // t in 0..1 over the clip
    Pose p;
    const float s = std::sin(t * 2 * 3.14159265f);
    switch (clip) {
        case 0:
            p.angle[kLArm] = 4 * s;
            p.angle[kRArm] = -4 * s;
            p.lift = 1.5f * s;
            break;
        case 1:
        case 2: {
            const float swing = clip == 1 ? 30.0f : 50.0f;
            p.angle[kLLeg] = swing * s;
            p.angle[kRLeg] = -swing * s;
            p.angle[kLArm] = -0.7f * swing * s;
            p.angle[kRArm] = 0.7f * swing * s;
            p.angle[kSpine] = clip == 2 ? -12.0f : -4.0f;
            p.lift = 3 * std::fabs(s);
            break;
        }
        case 3:
            p.lift = 60 * std::sin(t * 3.14159265f);
            p.angle[kLLeg] = p.angle[kRLeg] = 30 * std::sin(t * 3.14159265f);
            p.angle[kLArm] = p.angle[kRArm] = -60 * std::sin(t * 3.14159265f);
            break;
        case 4:
        case 5:
        case 6: {
            const float strike = std::sin(t * 3.14159265f);
            p.angle[kRArm] = (clip == 5 ? 70.0f : -110.0f) * strike;
            p.angle[kLArm] = clip == 6 ? -110.0f * strike : 10.0f * strike;
            p.angle[kSpine] = -15 * strike;
            break;
        }
        case 7:
            p.angle[kSpine] = 25 * std::sin(t * 3.14159265f);
            p.angle[kHead] = 15 * std::sin(t * 3.14159265f);
            break;
        case 8:
            p.angle[kHips] = 85 * t;
            p.lift = -75 * t;
            break;
        case 9:
            p.angle[kHips] = 85 * (1 - t);
            p.lift = -75 * (1 - t);
            break;
        default:
            p.angle[kHips] = 85 * std::min(1.0f, 2 * t);
            p.lift = -75 * std::min(1.0f, 2 * t);
            break;
    }
    return p;
}

}  // namespace

std::vector<int> PlayerMotionWidths() {
    std::vector<int> w(kBoneCount, 4);
    w[0] = 7;
    return w;
}

MotionFile PlayerMotion() {
    MotionFile m;
    m.frames = kFrames;
    m.framesGiven = true;
    m.fps = 30;
    m.fpsGiven = true;
    m.upY = true;
    m.hasMotion = true;
    m.rootKind = kRootSpeed;
    m.root.assign(static_cast<size_t>(kFrames) * 7, 0.0f);
    m.naturalPose = 0;
    int first = 0;
    for (int index = 0; index < kClipCount; ++index) {
        const ClipPlan c = Plan(index);
        const int last = first + c.frames - 1;
        m.clips.push_back(MotionClipDef{index, first, last, first, last, c.blend, last, 0, 1.0f});
        for (int f = 0; f < c.frames; ++f) {
            const int frame = first + f;
            m.root[static_cast<size_t>(frame) * 7 + 1] = -c.speed;
            const Pose pose = PoseAt(c.look, static_cast<float>(f) / static_cast<float>(c.frames - 1));
            for (int b = 0; b < kBoneCount; ++b) {
                float q[4];
                Quat(pose.angle[b], q);
                if (b == kHips) {
                    const float pos[3] = {0, 0, pose.lift};
                    m.segmentKeys.insert(m.segmentKeys.end(), pos, pos + 3);
                }
                m.segmentKeys.insert(m.segmentKeys.end(), q, q + 4);
            }
        }
        first = last + 1;
    }
    // Frame 0 of every motion file is the bind pose: idle starts upright.
    return m;
}

}  // namespace samplegen
