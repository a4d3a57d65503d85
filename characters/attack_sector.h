// A character's reach and hit volumes: a horizontal pie slice in front of it
// (the reach), an upright body cylinder and a sphere for each extra
// collision part. Target finding asks two questions of it: which part of
// another character lies in my reach, and which part of my body does a ray
// hit. Both answer with the part index of the nearest hit (0 the body, i the
// extra collision node i) or -1, and lower a running best distance so that
// a caller can scan many candidates and keep the nearest.
//
// The owner is fixed by the first Setup and measured then; before it, Update
// and both tests do nothing (tests answer -1). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "characters/hit_volume_meshes.h"
#include "characters/hit_volumes.h"
#include "scene/geometry/game_geometry.h"

// What a sector reads of its character: up to two collision nodes (0 the
// body, 1 an extra part), their boxes and world poses, and which extra parts
// count as targets.
class SectorOwner {
  public:
    virtual ~SectorOwner() = default;
    virtual int CollisionNodeCount() const = 0;
    // Box of node i as min x, max x, min y, max y, min z, max z; false when
    // the node has none.
    virtual bool CollisionBounds(int i, float box6[6]) const = 0;
    virtual bool CollisionPose(int i, Vec3* position, Vec3* front, Vec3* up) const = 0;
    virtual bool PartIsTarget(int i) const = 0;
};

// A SectorOwner over scene nodes, as a character fills it from the "COLLID"
// lines of its model (the flag is the last value of the line).
class CollisionNodes : public SectorOwner {
  public:
    static constexpr int kMaxNodes = 2;
    uint32_t nodes[kMaxNodes] = {0, 0};
    int32_t count = 0;
    int32_t targetFlags[kMaxNodes] = {0, 0};

    int CollisionNodeCount() const override {
        return count < 0 ? 0 : (count > kMaxNodes ? kMaxNodes : count);
    }
    bool CollisionBounds(int i, float box6[6]) const override;
    bool CollisionPose(int i, Vec3* position, Vec3* front, Vec3* up) const override;
    bool PartIsTarget(int i) const override { return i >= 0 && i < kMaxNodes && targetFlags[i] != 0; }
};

class AttackSector {
  public:
    // `views` (not owned): the handles the debug meshes draw with; they must
    // outlive the sector.
    explicit AttackSector(const ViewHandles& views) : views_(&views), sectorMesh_(views), bodyMesh_(views) {}
    AttackSector(const AttackSector&) = delete;
    AttackSector& operator=(const AttackSector&) = delete;

    // Sets the reach; the first call also records and measures the owner
    // (not owned; it must outlive the sector).
    void Setup(const SectorOwner* owner, float range, float angle, float below, float above);
    void ComputeBounds();
    // Per frame: places the reach and the volumes at the owner's body node.
    void Update();
    int TestActor(const AttackSector& other, float* bestDistance, float extraRange = 0.0f) const;
    // A ray (unit direction) against this sector's own volumes.
    int TestSegment(const Vec3& origin, const Vec3& direction, float* bestDistance) const;
    // Switches the debug meshes of the volumes.
    void ShowStrips(bool on);

    const SectorOwner* Owner() const { return owner_; }
    float BodyHeight() const { return bodyHeight_; }
    const ViewCone& Reach() const { return reach_; }
    const BodyCylinder& Body() const { return body_; }
    const std::vector<BodySphere>& Parts() const { return parts_; }
    // Where the body node was at the last update: floating numbers and some
    // projectiles start here.
    const Vec3& CentrePoint() const { return centre_; }
    bool StripsShown() const { return showStrips_; }
    const std::vector<std::unique_ptr<SphereMesh>>& PartMeshes() const { return partMeshes_; }
    const SectorMesh& SectorDebugMesh() const { return sectorMesh_; }
    const BodyMesh& BodyDebugMesh() const { return bodyMesh_; }

  private:
    const ViewHandles* views_;
    float bodyHeight_ = 0.0f;
    const SectorOwner* owner_ = nullptr;
    ViewCone reach_;
    BodyCylinder body_;
    std::vector<BodySphere> parts_;
    Vec3 centre_{};
    bool showStrips_ = false;
    SectorMesh sectorMesh_;
    BodyMesh bodyMesh_;
    std::vector<std::unique_ptr<SphereMesh>> partMeshes_;
};
