/*
 * Flattens the parts into one vertex array and one face array, then swaps nodes: the new node is
 * created and filled before the old one is destroyed. The scene graph kept from the first build
 * serves later builds and the destructor.
 */
#include "characters/procedural_mesh.h"

#include "scene/scene_facade.h"

ProceduralMesh::~ProceduralMesh() {
    if (node_ != 0) SceneGraphHandle(sceneGraph_).DestroyNode(node_);
}

int ProceduralMesh::BuildNode(const std::vector<Part>& parts, int vertexLayout, int group) {
    std::vector<float> vertices;
    std::vector<MeshFace> faces;
    for (const Part& p : parts) {
        const int32_t first = static_cast<int32_t>(vertices.size() / 8);
        for (const Vertex& v : p.vertices)
            vertices.insert(vertices.end(), {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v});
        for (const Face& f : p.faces) {
            MeshFace out;
            out.material = p.material;
            out.twoSided = p.faceFlag;
            // Indices count within a part, so each is shifted by the vertices already stored:
            // after a 4-vertex part, index 2 becomes 6.
            for (int k = 0; k < 3; ++k) out.v[k] = first + f.v[k];
            faces.push_back(out);
        }
    }
    const uint32_t previous = node_;
    if (sceneGraph_ == 0) sceneGraph_ = views_->sceneGraph;
    SceneGraphHandle graph(sceneGraph_);
    graph.SelectGroup(group);
    node_ = graph.CreateGroupNode(0);
    partInfo_ = nullptr;
    if (node_ != 0) {
        SceneNodeHandle n(node_);
        n.AddMeshPart(vertices.data(), static_cast<int>(vertices.size() / 8), 1, faces.data(),
                      static_cast<int>(faces.size()), 1, vertexLayout);
        partInfo_ = n.GetMeshPartInfo(4);
    }
    graph.SelectGroup(0);
    if (previous != 0) graph.DestroyNode(previous);
    return node_ != 0 ? 1 : 0;
}
