// Where a server game object is, which way it faces and how it moves: the
// mass-and-limits steering of non-player characters (wander, pursue, flee,
// flank, keep range) with a separation force that keeps the bodies of a
// scene apart, and the view cone that decides what a body can strike.
// Units: world units, frames of 1/30 s. Server thread only.
#pragma once

#include <vector>

#include "server/neighbour_grid.h"
#include "server/sim_math.h"

namespace gameserver {

// A cone on the ground plane: `range` ahead, `angle` degrees wide, from
// `below` under to `above` over its apex.
struct ViewCone {
    float range = 30, angle = 40, above = 50, below = 40;
    Vec3 apex, axis{1, 0, 0};

    void Set(float r, float a, float up, float down) {
        range = r;
        angle = a;
        above = up;
        below = down;
    }
    void Place(Vec3 position, Vec3 facing) {
        apex = position;
        axis = facing;
    }
    float HalfAngleCos() const { return std::cos(angle * 0.5f * 3.14159265f / 180.0f); }
    bool ContainsSphere(Vec3 centre, float radius) const;
};

class ServerBody {
  public:
    enum SteerMode { kNone = 0, kWander = 1, kPursue = 2, kFlee = 3, kFlank = 5, kKeepRange = 6 };

    struct NeighbourGroup {
        int id = 0;
        const std::vector<ServerBody*>* bodies = nullptr;
        float range = 0, pushApart = 0, pushOverlap = 0;
        // The bodies filed by place while the grid is active; scanned otherwise.
        const NeighbourGrid* grid = nullptr;
    };

    ServerBody() { groups.reserve(3); }
    virtual ~ServerBody() = default;

    void SetGroup(int id, const std::vector<ServerBody*>* list) {
        groups.push_back({id, list, 0, 0, 0, nullptr});
    }
    void SetGroupParams(int id, float range, float pushApart, float pushOverlap);
    void SetGroupGrid(int id, const NeighbourGrid* grid);
    // One steering step of `dt` frames.
    void Step(float dt);
    Vec3 Separation();
    bool TargetInCone(const ServerBody& target, Vec3 point) const;
    Vec3 PredictAlongFacing(float time) const { return position + facing * (speed * time); }
    // The common end of every behaviour: desired direction w, force f.
    void Steer(Vec3 w, Vec3 f, float dt, bool faceVelocity);

    Vec3 position;
    Vec3 facing{1, 0, 0};
    Vec3 predicted;
    Vec3 velocityDir{1, 0, 0};
    float radius = 20.0f;
    ViewCone viewCone;
    Vec3 lastPosition;
    float baseRadius = 20.0f;
    std::vector<NeighbourGroup> groups;
    bool stepPending = true;
    int steerMode = kNone;
    float speed = 0;
    float mass = 10.0f;
    float maxSpeed = 0, maxForce = 0;
    Vec3 force;
    Vec3 anchor;
    float leash = 250.0f;
    float wanderRadius = 20.0f, wanderDistance = 15.0f;
    float flankDistance = 600.0f;
    float nearDistance = 50.0f, farDistance = 200.0f;
    ServerBody* steerTarget = nullptr;

  private:
    void Wander(float dt);
    void Pursue(float dt);
    void Flee(float dt);
    void Flank(float dt);
    void KeepRange(float dt);
};

// Placement helpers of the scene: points on a ring round a centre, and a
// random point ahead along a ground direction.
Vec3 RingPoint(int n, Vec3 centre, float radius, int i);
Vec3 RandomPointAhead(Vec3 position, Vec3 direction);

}  // namespace gameserver
