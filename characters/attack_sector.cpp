/*
 * Measures a character's collision nodes once, then moves the resulting volumes with the nodes and
 * tests them. Setup stores the reach and has ComputeBounds turn the boxes into a body cylinder and
 * part spheres; Update places them from the current world poses. TestActor and TestSegment read
 * only what the last Update placed, so both sectors of a test should be updated first.
 */
#include "characters/attack_sector.h"

#include <algorithm>

#include "scene/scene_facade.h"

bool CollisionNodes::CollisionBounds(int i, float box6[6]) const {
    if (i < 0 || i >= CollisionNodeCount() || nodes[i] == 0) return false;
    return SceneNodeHandle(nodes[i]).GetBounds(box6, nullptr, nullptr) != 0;
}

// Each output pointer may be null, and none is written when the pose cannot be read.
bool CollisionNodes::CollisionPose(int i, Vec3* position, Vec3* front, Vec3* up) const {
    if (i < 0 || i >= CollisionNodeCount() || nodes[i] == 0) return false;
    float p[3] = {}, f[3] = {}, u[3] = {};
    if (!SceneNodeHandle(nodes[i]).GetWorldPose(p, f, u)) return false;
    if (position) *position = Vec3{p[0], p[1], p[2]};
    if (front) *front = Vec3{f[0], f[1], f[2]};
    if (up) *up = Vec3{u[0], u[1], u[2]};
    return true;
}

void AttackSector::Setup(const SectorOwner* owner, float range, float angle, float below, float above) {
    reach_.Set(range, angle, below, above);
    // Later calls change the reach only; the first owner and its measurements stay.
    if (owner_ != nullptr || owner == nullptr) return;
    owner_ = owner;
    ComputeBounds();
}

void AttackSector::ComputeBounds() {
    if (owner_ == nullptr) return;
    float box[6] = {};
    if (owner_->CollisionBounds(0, box)) {
        bodyHeight_ = box[5] - box[4];
        // The cylinder takes half the wider horizontal side: a box 40 by 60 and 180 high gives
        // radius 30 and height 180.
        body_.radius = 0.5f * std::max(box[1] - box[0], box[3] - box[2]);
    }
    body_.height = bodyHeight_;
    const int count = owner_->CollisionNodeCount();
    // Node i is kept at index i - 1, because node 0 is the body. A part without a box keeps a zero
    // sphere, so the indices still line up.
    parts_.assign(count > 1 ? static_cast<size_t>(count - 1) : 0, BodySphere{});
    for (int i = 1; i < count; ++i) {
        float b[6] = {};
        if (!owner_->CollisionBounds(i, b)) continue;
        BodySphere& s = parts_[static_cast<size_t>(i - 1)];
        s.centre[0] = 0.5f * (b[0] + b[1]);
        s.centre[1] = 0.5f * (b[2] + b[3]);
        s.centre[2] = 0.5f * (b[4] + b[5]);
        // The radius is the mean of the three full side lengths: sides of 10, 20 and 30 give 20.
        s.radius = ((b[1] - b[0]) + (b[3] - b[2]) + (b[5] - b[4])) / 3.0f;
        s.halfHeight = 0.5f * (b[5] - b[4]);
    }
}

void AttackSector::Update() {
    if (owner_ == nullptr) return;
    Vec3 p{}, f{};
    // Without a body pose, everything stays where the last update left it.
    if (!owner_->CollisionPose(0, &p, &f, nullptr)) return;
    centre_ = p;
    // The body node is taken as the middle of the body, so the base lies half a height lower: a
    // node at z 100 with height 180 gives a base at z 10.
    const Vec3 apex{p.x, p.y, p.z - 0.5f * bodyHeight_};
    reach_.Place(apex, f);
    body_.previousBase = body_.base;
    body_.base = apex;
    for (size_t k = 0; k < parts_.size(); ++k) {
        Vec3 q{}, u{};
        if (!owner_->CollisionPose(static_cast<int>(k) + 1, &q, nullptr, &u)) continue;
        BodySphere& s = parts_[k];
        // A part's node is taken as its lower end; the centre lies half the part's height along
        // the node's up axis, so it follows a tilted part.
        s.centre[0] = q.x + u.x * s.halfHeight;
        s.centre[1] = q.y + u.y * s.halfHeight;
        s.centre[2] = q.z + u.z * s.halfHeight;
        if (showStrips_ && k < partMeshes_.size()) partMeshes_[k]->MoveTo(s.centre);
    }
    if (showStrips_) {
        sectorMesh_.Build(reach_);
        bodyMesh_.Build(body_);
    }
}

int AttackSector::TestActor(const AttackSector& other, float* bestDistance, float extraRange) const {
    // A sector that was never set up has never been placed either.
    if (owner_ == nullptr || other.owner_ == nullptr || bestDistance == nullptr) return -1;
    // Works on a copy, so the extra range lasts for this test only.
    ViewCone reach = reach_;
    reach.range += extraRange;
    int result = -1;
    Cylinder cylinder;
    cylinder.base = other.body_.base;
    cylinder.radius = other.body_.radius;
    cylinder.height = other.body_.height;
    float d = 0.0f;
    if (reach.ContainsCylinder(cylinder, &d) && d < *bestDistance) {
        *bestDistance = d;
        result = 0;
    }
    const int count = other.owner_->CollisionNodeCount();
    for (int i = 1; i < count && static_cast<size_t>(i - 1) < other.parts_.size(); ++i) {
        if (!other.owner_->PartIsTarget(i)) continue;
        const BodySphere& s = other.parts_[static_cast<size_t>(i - 1)];
        const float sphere[4] = {s.centre[0], s.centre[1], s.centre[2], s.radius};
        if (!reach.ContainsSphere(sphere)) continue;
        // Parts are compared by the horizontal distance to their centre. The comparison is strict,
        // so on a tie the body or the lower part index is kept.
        const float h = DistanceXY(reach.position, Vec3{s.centre[0], s.centre[1], s.centre[2]});
        if (h < *bestDistance) {
            *bestDistance = h;
            result = i;
        }
    }
    return result;
}

int AttackSector::TestSegment(const Vec3& origin, const Vec3& direction, float* bestDistance) const {
    if (owner_ == nullptr || bestDistance == nullptr) return -1;
    int result = -1;
    Cylinder cylinder;
    cylinder.base = body_.base;
    cylinder.radius = body_.radius;
    cylinder.height = body_.height;
    float t = 0.0f;
    // With a unit direction, t is the distance along the ray, which makes it comparable with the
    // caller's running best.
    if (RayCylinderIntersect(origin, direction, cylinder, &t) && *bestDistance > t) {
        *bestDistance = t;
        result = 0;
    }
    const int count = owner_->CollisionNodeCount();
    for (int i = 1; i < count && static_cast<size_t>(i - 1) < parts_.size(); ++i) {
        if (!owner_->PartIsTarget(i)) continue;
        const BodySphere& s = parts_[static_cast<size_t>(i - 1)];
        const float sphere[4] = {s.centre[0], s.centre[1], s.centre[2], s.radius};
        if (RaySphereIntersect(origin, direction, sphere, &t) && *bestDistance > t) {
            *bestDistance = t;
            result = i;
        }
    }
    return result;
}

void AttackSector::ShowStrips(bool on) {
    showStrips_ = on;
    // The part meshes are made on the first switch-on, with the radii measured by then, and
    // afterwards only shown or hidden. Update moves them only while they are shown.
    if (on && partMeshes_.empty()) {
        for (const BodySphere& s : parts_) {
            auto mesh = std::make_unique<SphereMesh>(*views_);
            mesh->Setup(s.radius, 2, false, false);
            partMeshes_.push_back(std::move(mesh));
        }
    }
    for (auto& mesh : partMeshes_) mesh->SetShown(on);
    sectorMesh_.SetShown(on);
    bodyMesh_.SetShown(on);
}
