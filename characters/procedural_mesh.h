// One generated mesh node: the weapon trails and the hit-volume debug meshes
// build their geometry as parts of eight-float vertices and hand them here,
// which replaces the node in the scene graph with a new one. Destroying the
// holder destroys its node.
#pragma once

#include <cstdint>
#include <vector>

#include "characters/view_handles.h"

class ProceduralMesh {
  public:
    // Position, a three-float slot the engine reads as the normal (or as the
    // colour of lit vertices), texture u and v.
    struct Vertex {
        float x = 0, y = 0, z = 0;
        float nx = 0, ny = 0, nz = 0;
        float u = 0, v = 0;
    };
    struct Face {
        int32_t v[3] = {0, 0, 0};
    };
    struct Part {
        std::vector<Vertex> vertices;
        std::vector<Face> faces;
        int32_t material = -1;  // engine material index, -1 none
        int32_t faceFlag = 0;   // handed to the engine with every face of the part
    };

    // `views` (not owned) must outlive the mesh.
    explicit ProceduralMesh(const ViewHandles& views) : views_(&views) {}
    virtual ~ProceduralMesh();
    ProceduralMesh(const ProceduralMesh&) = delete;
    ProceduralMesh& operator=(const ProceduralMesh&) = delete;

    // Builds a new top-level node in node group `group` from all parts and
    // destroys the previous node. The scene graph is the one of the first
    // build (the handed scene graph then). 1 when a node was made.
    int BuildNode(const std::vector<Part>& parts, int vertexLayout, int group);

    uint32_t SceneGraph() const { return sceneGraph_; }
    uint32_t Node() const { return node_; }
    const void* PartInfo() const { return partInfo_; }

  protected:
    const ViewHandles* views_;
    uint32_t sceneGraph_ = 0;
    uint32_t node_ = 0;
    const void* partInfo_ = nullptr;
};
