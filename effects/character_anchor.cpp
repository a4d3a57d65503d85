/*
 * Finds the point and size that effects use for a character, trying the requested body part, then
 * the body cylinder, then the sector's centre point.
 */
#include "effects/character_anchor.h"

#include "characters/attack_sector.h"

bool CharacterAnchor(const AttackSector* reach, int part, float centre[3], float* size) {
    if (reach == nullptr) return false;
    const AttackSector& s = *reach;
    const auto& parts = s.Parts();
    // Parts count from 1, so part 2 reads parts[1]. A part beyond the list, or a negative one,
    // falls through to the whole body.
    if (part > 0 && static_cast<size_t>(part) <= parts.size()) {
        const BodySphere& p = parts[static_cast<size_t>(part - 1)];
        for (int i = 0; i < 3; ++i) centre[i] = p.centre[i];
        if (size != nullptr) *size = p.radius;
        return true;
    }
    const BodyCylinder& b = s.Body();
    // A base at z 10 with height 60 gives a centre at z 40. Only when neither radius nor height is
    // positive does the centre point stand in.
    if (b.radius > 0.0f || b.height > 0.0f) {
        // The cylinder stands on its base; z is up.
        centre[0] = b.base.x;
        centre[1] = b.base.y;
        centre[2] = b.base.z + 0.5f * b.height;
    } else {
        const Vec3& c = s.CentrePoint();
        centre[0] = c.x;
        centre[1] = c.y;
        centre[2] = c.z;
    }
    if (size != nullptr) *size = b.radius;
    return true;
}
