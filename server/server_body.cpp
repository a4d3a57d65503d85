/*
 * Moves bodies by steering: each mode builds a wish vector, Separation adds pushes from
 * neighbours, and Steer turns the sum into a limited change of velocity and position. Bodies step
 * one after another, and stepPending makes each pair push once: the first to step stores the
 * opposite push in the other's force, which that one uses in its own step. Step therefore clears
 * force only after steering.
 */
#include "server/server_body.h"

#include <platform/sys.h>

#include <algorithm>

namespace gameserver {

namespace {

float Uniform() {
    return static_cast<float>(plat::Rand()) / 32767.0f;
}

}  // namespace

// Tests height first, then flat distance, then angle. A sphere reaching over the apex counts in
// any direction, while a cone without a flat axis holds nothing else.
bool ViewCone::ContainsSphere(Vec3 centre, float r) const {
    if (centre.z + r < apex.z - below || centre.z - r > apex.z + above) return false;
    Vec3 d{centre.x - apex.x, centre.y - apex.y, 0};
    float dist = Length(d);
    if (dist > range + r) return false;
    if (dist <= r) return true;
    Vec3 a{axis.x, axis.y, 0};
    float al = Length(a);
    if (al == 0) return false;
    // The sphere counts when any of it lies inside the cone's angle.
    float cosToCentre = Dot(d, a) / (dist * al);
    float half = angle * 0.5f * kPi / 180.0f;
    // The sphere's apparent half-width widens the cone: radius 10 at distance 20 adds 30 degrees,
    // so a 60-degree cone accepts centres up to 60 degrees off its axis.
    float spread = std::asin(std::min(1.0f, r / dist));
    return std::acos(std::clamp(cosToCentre, -1.0f, 1.0f)) <= half + spread;
}

void ServerBody::SetGroupParams(int id, float range, float pushApart, float pushOverlap) {
    for (auto& g : groups) {
        if (g.id == id) {
            g.range = range;
            g.pushApart = pushApart;
            g.pushOverlap = pushOverlap;
            return;
        }
    }
}

void ServerBody::Step(float dt) {
    switch (steerMode) {
        case kWander:
            Wander(dt);
            break;
        case kPursue:
            Pursue(dt);
            break;
        case kFlee:
            Flee(dt);
            break;
        case kFlank:
            Flank(dt);
            break;
        case kKeepRange:
            KeepRange(dt);
            break;
        default:
            break;
    }
    // Computed from the new position, so bodies that step later separate from where this one is
    // heading.
    predicted = position + velocityDir * (speed * dt);
    force = {};
    stepPending = false;
    viewCone.Place(position, facing);
    lastPosition = position;
}

// The grid is borrowed and must outlive its use here; null makes Separation scan the list again.
void ServerBody::SetGroupGrid(int id, const NeighbourGrid* grid) {
    for (auto& g : groups) {
        if (g.id == id) g.grid = grid;
    }
}

Vec3 ServerBody::Separation() {
    Vec3 sum;
    // The grid's answer keeps the list's order: the pushes add up exactly
    // as a scan of the whole list adds them.
    thread_local std::vector<ServerBody*> near;
    for (const auto& g : groups) {
        if (!g.bodies) continue;
        const bool filed = g.grid && g.grid->Near(predicted, g.range + radius, near);
        for (ServerBody* b : filed ? near : *g.bodies) {
            if (b == this || b == nullptr || !b->stepPending) continue;
            Vec3 d = predicted - b->predicted;
            float len = Length(d);
            // The gap runs from edge to edge and is negative on overlap. With range 15, pushApart
            // 300 and pushOverlap 1000, a gap of 5 pushes with 3000 and a gap of -2 with 17000.
            float gap = len - radius - b->radius;
            if (gap >= g.range) continue;
            // Bodies on exactly the same spot have no direction between them, so they are parted
            // along x.
            Vec3 n = len > 0 ? d * (1.0f / len) : Vec3{1, 0, 0};
            Vec3 push = n * ((g.range - gap) * (gap > 0 ? g.pushApart : g.pushOverlap));
            sum += push;
            b->force -= push;
        }
    }
    return sum;
}

bool ServerBody::TargetInCone(const ServerBody& target, Vec3 point) const {
    return viewCone.ContainsSphere(target.lastPosition, target.radius) &&
           viewCone.ContainsSphere(point, target.radius);
}

// Here w is the wish and f the separation push. Past the force limit the length of their sum stops
// mattering and just its direction counts, so the factor 10000 used by callers drowns out the push
// without adding speed.
void ServerBody::Steer(Vec3 w, Vec3 f, float dt, bool faceVelocity) {
    if (!(dt > 0)) return;
    Vec3 A = w + f;
    float L = Length(A);
    Vec3 u = L > 0 ? A * (1.0f / L) : Vec3{};
    // This is a change of speed: with maxForce 2, mass 20 and dt 1 it is at most 0.1.
    float a = std::min(L / dt, maxForce) / mass * dt;
    Vec3 V = velocityDir * speed + u * a;
    Vec3 oldDir = velocityDir;
    float s = std::sqrt(V.x * V.x + V.y * V.y);
    // Almost at rest the old direction is kept, because dividing by a tiny speed would make it
    // erratic.
    Vec3 newDir = s > 0.0001f ? Vec3{V.x / s, V.y / s, 0} : velocityDir;
    speed = std::min(s, maxSpeed);
    Vec3 disp = (Vec3{V.x, V.y, 0} + oldDir * speed) * (0.5f * dt);
    float dl = Length(disp);
    float cap = dt * maxSpeed;
    if (dl > cap) disp = dl > 0 ? disp * (cap / dl) : Vec3{};
    position += disp;
    velocityDir = newDir;
    // The facing turns toward the force, or by u * a * a without one.
    float fl = Length(f);
    Vec3 h = fl > 0 ? f * (a / fl) : u * (a * a);
    Vec3 sf = facing * speed + h;
    sf.z = 0;
    float sl = Length(sf);
    if (sl != 0) facing = sf * (1.0f / sl);
    if (faceVelocity) facing = velocityDir;
}

void ServerBody::Wander(float dt) {
    float angle = static_cast<float>(plat::Rand()) * 2 * kPi / 32767.0f;
    Vec3 w = facing * wanderDistance + Vec3{std::cos(angle), std::sin(angle), 0} * wanderRadius;
    Vec3 toAnchor = anchor - position;
    // Past the leash the whole way back to the anchor is added, so the pull grows with distance.
    // With leash 100 and radius 10 it starts at about 99.5.
    if (Length2(toAnchor) > leash * leash - radius * radius) w += toAnchor;
    Steer(w, Separation() + force, dt, true);
}

void ServerBody::Pursue(float dt) {
    if (!steerTarget) return;
    Vec3 d = steerTarget->predicted - position;
    float len = Length(d);
    Vec3 s = Separation();
    // 22500 is 150 squared. Inside that distance the body faces its target instead of its
    // direction of travel.
    if (len * len < 22500) {
        // Bodies on the same spot keep their facing rather than take a NaN.
        if (len > 0) facing = d * (1.0f / len);
        Steer(d * 10000.0f + force, s, dt, false);
    } else {
        Steer(d + force, s, dt, true);
    }
}

void ServerBody::Flee(float dt) {
    Vec3 e;
    if (steerTarget) {
        e = position - steerTarget->predicted;
    } else {
        // Without a target it flees from all bodies of group 1 at once by summing the offsets from
        // them.
        for (const auto& g : groups) {
            if (g.id != 1 || !g.bodies) continue;
            for (ServerBody* b : *g.bodies) {
                if (b) e += position - b->predicted;
            }
        }
    }
    float el = Length(e);
    float k = std::min(el, 500.0f);
    // The urge fades with distance: about 415 at 100 and nothing from 500 on.
    Vec3 urge = el > 0 && k > 0 ? e * ((1.0f - std::sin(k * kPi / 1000.0f)) * 600.0f / k) : Vec3{};
    Steer(urge + force, Separation(), dt, true);
}

void ServerBody::Flank(float dt) {
    if (!steerTarget) return;
    Vec3 D = position - steerTarget->predicted;
    float r = Length(D);
    Vec3 w = -D;
    bool close = r < 150;
    if (close) {
        if (r > 0) facing = -D * (1.0f / r);
        w = -D * 10000.0f;
    }
    // True when this body is on the side the target faces; it is then drawn to the nearer of two
    // points beside the target.
    if (r > 0 && Dot(D * (1.0f / r), steerTarget->facing) > 0.3f * steerTarget->viewCone.HalfAngleCos()) {
        Vec3 side{-steerTarget->facing.y, steerTarget->facing.x, 0};
        Vec3 p1 = steerTarget->predicted + side * flankDistance;
        Vec3 p2 = steerTarget->predicted - side * flankDistance;
        Vec3 pick = Length2(p1 - position) <= Length2(p2 - position) ? p1 : p2;
        w += pick - position;
    }
    Steer(w + force, Separation(), dt, !close);
}

void ServerBody::KeepRange(float dt) {
    if (!steerTarget) return;
    Vec3 d = steerTarget->predicted - position;
    float L = Length(d);
    if (L > 0) facing = d * (1.0f / L);
    Vec3 w;
    if (L < nearDistance) {
        w = d * -10000.0f;
    } else if (L > farDistance) {
        w = d;
    } else {
        // Between the limits the wish is the way to the target plus the same vector turned left:
        // (100, 0) gives (100, 100), so the body circles while closing in.
        w = {d.x - d.y, d.y + d.x, d.z};
    }
    Steer(w + force, Separation(), dt, false);
}

// From four on, index 0 takes the centre and the others share the ring: n = 5 gives 0, 90, 180 and
// 270 degrees. Three stand 120 degrees apart with the centre empty.
Vec3 RingPoint(int n, Vec3 centre, float radius, int i) {
    if (n <= 0) return centre;
    if (n == 1) return centre;
    float angle;
    if (n >= 4) {
        if (i == 0) return centre;
        angle = static_cast<float>(i - 1) * 2 * kPi / static_cast<float>(n - 1);
    } else {
        angle = static_cast<float>(i) * 2 * kPi / static_cast<float>(n);
    }
    return centre + Vec3{std::cos(angle), std::sin(angle), 0} * radius;
}

// With d of unit length the point lies 200 to 550 ahead and up to 100 to either side, at the
// starting height.
Vec3 RandomPointAhead(Vec3 position, Vec3 d) {
    float u = Uniform(), v = Uniform();
    Vec3 p = position + d * (200 + 350 * u) + Vec3{d.y, -d.x, 0} * ((0.5f - v) * 200);
    p.z = position.z;
    return p;
}

}  // namespace gameserver
