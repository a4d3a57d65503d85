// The render geometry of a node (its batch list) is built and kept by the
// renderer; the scene only holds the list's renderer index and tells the
// renderer when the node's opacity, lighting or parts change. The renderer
// puts these operations in the root's hooks, and each scene finds them
// through its environment; without them a node has no render geometry.
#pragma once

#include <cstdint>

class SceneNode;
struct NodePart;

struct RenderGeometryOps {
    // Builds (index 0) or brings up to date the node's list; its index, 0 when none.
    uint32_t (*update)(uint32_t index, SceneNode& node) = nullptr;
    void (*free)(uint32_t index) = nullptr;
    void (*setAlpha)(uint32_t index, float opacity) = nullptr;
    void (*setLighting)(uint32_t index, int lit) = nullptr;
    void (*removePartBatches)(uint32_t index, const NodePart* part) = nullptr;
};
