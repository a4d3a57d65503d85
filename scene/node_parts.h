// Free functions on node parts (the part list itself lives in SceneNode).
#pragma once

#include "scene/scene_node.h"

// Gives a mesh part `count` (at most 8) extra texture-coordinate sets of
// sizes[i] floats (1..4) per vertex, copied from `coords` (per vertex, the
// floats of all sets). 0 for null arguments, a count below 1 or a size
// outside 1..4; 1 otherwise (other part kinds: 1, nothing done).
int AddTextureCoordSets(NodePart* part, const float* coords, const int* sizes, int count);
// Moves a mesh part's vertex-animation frame: mode 2 wraps, mode 1 clamps
// (0 when it had to); other modes and other parts give 0.
int StepPartFrame(NodePart* part, int step, int mode);
