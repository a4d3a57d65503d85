// Translucent meshes that show a character's attack reach and hit volumes in
// the scene: a geodesic sphere per part sphere, a prism over the reach sector
// and a cylinder for the body. A development aid; the game keeps them off.
// Each mesh creates its one material on its first build and releases it with
// itself.
#pragma once

#include <cstdint>
#include <vector>

#include "characters/hit_volumes.h"
#include "characters/procedural_mesh.h"

struct ViewCone;

// Owns one engine material (-1 none) and releases it in the engine root it
// was made in.
class DebugMaterial {
  public:
    DebugMaterial() = default;
    ~DebugMaterial();
    DebugMaterial(const DebugMaterial&) = delete;
    DebugMaterial& operator=(const DebugMaterial&) = delete;
    // The material, made on first use in `engineRoot` from four colours
    // (ambient, diffuse, specular, emissive) and power 1.
    int Get(uint32_t engineRoot, const float* c0, const float* c1, const float* c2, const float* c3);
    int Index() const { return material_; }

  private:
    uint32_t root_ = 0;
    int material_ = -1;
};

class SphereMesh : public ProceduralMesh {
  public:
    // The base shapes: the icosahedron and the upper half of a once
    // subdivided icosahedron (pole +y).
    static constexpr int kIcosahedronVertices = 12, kIcosahedronFaces = 20;
    static constexpr int kDomeVertices = 26, kDomeFaces = 40;

    using ProceduralMesh::ProceduralMesh;
    ~SphereMesh() override = default;
    void Setup(float radius, int depth, bool flip, bool dome);
    void MoveTo(const float* point);
    void SetShown(bool on);
    void Translate(const float* d);

    const std::vector<Part>& Parts() const { return parts_; }
    const float* Position() const { return position_; }
    bool Shown() const { return shown_; }

  private:
    void Build();
    void Subdivide(const Vec3& a, const Vec3& b, const Vec3& c, int depth);
    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
    void Rebuild();

    bool flip_ = false;
    float position_[3] = {0, 0, 0};
    float radius_ = 0.0f;
    int depth_ = 0;
    std::vector<Vec3> positions_, normals_, faceNormals_;
    bool dome_ = false;
    std::vector<Part> parts_;
    bool shown_ = true;
    DebugMaterial material_;
};

// A debug mesh of one part, rebuilt whole by its owner's `Build`.
class SinglePartMesh : public ProceduralMesh {
  public:
    using ProceduralMesh::ProceduralMesh;
    void SetShown(bool on);
    bool Shown() const { return shown_; }
    const Part& LastPart() const { return part_; }

  protected:
    bool shown_ = true;
    Part part_;
    DebugMaterial material_;
};

class SectorMesh : public SinglePartMesh {
  public:
    using SinglePartMesh::SinglePartMesh;
    ~SectorMesh() override = default;
    // Rebuilds the prism over the reach from scratch.
    void Build(const ViewCone& reach);
};

class BodyMesh : public SinglePartMesh {
  public:
    using SinglePartMesh::SinglePartMesh;
    ~BodyMesh() override = default;
    void Build(const BodyCylinder& body);
};
