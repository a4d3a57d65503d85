// A small motion over a two-segment skeleton (the first with positions),
// shared by the motion reader tests and the fuzz seeds.
#pragma once

#include <vector>

#include "scene/assets/motion_file.h"

inline std::vector<int> TwoSegmentWidths() {
    return {7, 4};
}

// Three frames, Y-up, two clips, "Distance" root data, natural pose 1.
inline MotionFile SmallMotion() {
    MotionFile m;
    m.frames = 3;
    m.framesGiven = true;
    m.fps = 30;
    m.fpsGiven = true;
    m.upY = true;
    m.clips.push_back({0, 0, 2, 0, 2, 0, 2, 0, 1.0f});
    m.clips.push_back({-1, 1, 2, 1, 2, 3, 2, 1, 0.5f});
    m.rootKind = kRootDistance;
    m.root = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0};
    m.hasMotion = true;
    for (int f = 0; f < 3; ++f) {
        const float k[11] = {1.0f + f, 2, 3, 1, 0, 0.5f * f, 0, 0.25f * f, 1, 0, 0};
        m.segmentKeys.insert(m.segmentKeys.end(), k, k + 11);
    }
    m.naturalPose = 1;
    return m;
}
