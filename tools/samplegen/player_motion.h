// The sample player's skeleton bones (by segment number) and its motion,
// shared by the character writer and the character definitions.
#pragma once

#include <vector>

#include "scene/assets/motion_file.h"

namespace samplegen {

enum BoneId { kHips, kSpine, kHead, kLArm, kRArm, kLLeg, kRLeg };
// The seven above and the two weapon dummies.
constexpr int kBoneCount = 9;

// Clips 0..10: idle, walk, run, jump, three attack stages, hit, knocked down,
// get up, die; 20..39 the clips the character actions play (stand, walk,
// attack stages 22..24, hit reactions 25..35, getting up).
MotionFile PlayerMotion();
// The key widths per bone the motion is written with.
std::vector<int> PlayerMotionWidths();

}  // namespace samplegen
