/*
 * Mirrors a character's bone and weapon matrices into arrays of its own, which callers reach by
 * index or by name. Bind sizes the arrays, SetTime refills them from the scene nodes, and the
 * lookups return pointers into them. The source is asked for its counts again on each use, and the
 * bound counts cap the answer, so an index that passes the range checks also fits the arrays.
 */
#include "effects/effect_character.h"

#include <cstring>

#include "effects/effect_io.h"
#include "scene/scene_facade.h"

EffectCharacter::EffectCharacter(Effect* o, bool createData) : EffectObject(o, createData) {
    SetName("Character");
}

EffectCharacter::~EffectCharacter() {
    EffectCharacter::ReleaseResources();
}

// Replaces any earlier binding, so matrix pointers handed out before are no longer valid. A null
// source unbinds. The result speaks for weapons alone: a source with bones but no weapon is bound
// and still gives 0. The new matrices hold nothing of the character until SetTime runs.
int EffectCharacter::Bind(EffectCharacterSource* source) {
    source_ = source;
    segmentPoints_.clear();
    weaponPoints_.clear();
    boundSegments_ = boundWeapons_ = 0;
    if (source == nullptr) return 0;
    const int32_t segments = source->GetSegmentCount();
    if (segments > 0) {
        segmentPoints_.resize(static_cast<size_t>(segments));
        boundSegments_ = segments;
    }
    int32_t weapons = source->GetWeaponCount();
    if (weapons > 2) weapons = 2;
    if (weapons > 0) {
        // Each weapon takes two neighbouring places: weapon 0 has 0 and 1, weapon 1 has 2 and 3.
        weaponPoints_.resize(static_cast<size_t>(weapons) * 2);
        boundWeapons_ = weapons;
        return 1;
    }
    return 0;
}

int32_t EffectCharacter::GetSegmentCount() const {
    if (source_ == nullptr) return 0;
    const int32_t n = source_->GetSegmentCount();
    // Bound to 20 segments, a source now reporting 25 gives 20, one reporting 18 gives 18, and a
    // negative count gives 0.
    return n < boundSegments_ ? (n < 0 ? 0 : n) : boundSegments_;
}

const char* EffectCharacter::GetSegmentName(int32_t index) const {
    if (source_ == nullptr) return nullptr;
    // Cleared first, so a source that writes nothing yields an empty name and not the one from the
    // previous call.
    std::memset(nameBuffer_, 0, sizeof nameBuffer_);
    source_->GetSegmentName(index, nameBuffer_, sizeof nameBuffer_);
    nameBuffer_[sizeof nameBuffer_ - 1] = '\0';
    return nameBuffer_;
}

int32_t EffectCharacter::GetPointCount() const {
    return GetSegmentCount();
}

const char* EffectCharacter::GetPointName(int32_t index) const {
    return index >= 0 && index < GetSegmentCount() ? GetSegmentName(index) : nullptr;
}

// The first of several equal names wins. The -1 for no match can go straight into GetPointMatrix,
// which answers it with null.
int32_t EffectCharacter::FindPoint(const char* name) const {
    if (name == nullptr) return -1;
    const int32_t n = GetPointCount();
    for (int32_t i = 0; i < n; ++i) {
        const char* p = GetPointName(i);
        if (p != nullptr && std::strcmp(p, name) == 0) return i;
    }
    return -1;
}

const EffectMatrix* EffectCharacter::GetPointMatrix(int32_t index) const {
    if (index < 0 || index >= GetPointCount()) return nullptr;
    // The pointer stays good until the next Bind or ReleaseResources; SetTime rewrites the matrix
    // in place, so a holder sees the new pose.
    return &segmentPoints_[static_cast<size_t>(index)];
}

int32_t EffectCharacter::GetWeaponCount() const {
    if (source_ == nullptr) return 0;
    const int32_t n = source_->GetWeaponCount();
    return n < boundWeapons_ ? (n < 0 ? 0 : n) : boundWeapons_;
}

int32_t EffectCharacter::GetWeaponLinkKind(int32_t weapon) const {
    return weapon >= 0 && weapon < GetWeaponCount() ? 2 : 0;
}

const char* EffectCharacter::GetWeaponPointName(int32_t weapon, int32_t end) {
    static const char* const kNames[2][2] = {{"WeaponRS", "WeaponRE"}, {"WeaponLS", "WeaponLE"}};
    if (weapon < 0 || weapon > 1 || end < 0 || end > 1) return nullptr;
    return kNames[weapon][end];
}

int32_t EffectCharacter::FindWeaponEnd(int32_t weapon, const char* name) const {
    if (source_ == nullptr || weapon < 0 || weapon >= GetWeaponCount() || name == nullptr) return -1;
    for (int32_t end = 0; end < 2; ++end) {
        const char* p = GetWeaponPointName(weapon, end);
        if (p != nullptr && std::strcmp(p, name) == 0) return end;
    }
    return -1;
}

const EffectMatrix* EffectCharacter::GetWeaponPointMatrix(int32_t weapon, int32_t end) const {
    if (weapon < 0 || weapon >= GetWeaponCount() || end < 0 || end > 1) return nullptr;
    return &weaponPoints_[static_cast<size_t>(weapon) * 2 + static_cast<size_t>(end)];
}

// Does not go through the base SetTime: the matrix comes from the character's root node. Unbound,
// it stores the time and returns 0. A node without a world matrix leaves the previous matrix
// standing.
int EffectCharacter::SetTime(float t) {
    time = t;
    if (source_ == nullptr) return 0;
    if (const float* w = SceneNodeHandle(source_->GetRootNode()).GetWorldMatrix()) matrix.Set(w);
    // Only as many points as were bound: a source that grew since cannot
    // write past the arrays.
    const int32_t segments = GetSegmentCount();
    for (int32_t i = 0; i < segments; ++i)
        if (const float* w = SceneNodeHandle(source_->GetSegment(i)).GetWorldMatrix())
            segmentPoints_[static_cast<size_t>(i)].Set(w);
    const int32_t weapons = GetWeaponCount();
    for (int32_t w = 0; w < weapons; ++w) {
        const uint32_t node = source_->GetWeapon(w);
        // An empty weapon slot keeps both of its points where they last were.
        if (node == 0) continue;
        const float* world = SceneNodeHandle(node).GetWorldMatrix();
        if (world == nullptr) continue;
        EffectMatrix m;
        m.Set(world);
        const float* start = source_->GetWeaponOffset(w);
        const float* end = source_->GetWeaponRotation(w);
        // Both points start from the weapon's world matrix, and each is moved by its own offset.
        // Both source calls are used as translations here, the second one too; a null offset
        // leaves that point at the weapon's origin.
        EffectMatrix s = m, e = m;
        if (start != nullptr) s.Translate(start[0], start[1], start[2], false);
        if (end != nullptr) e.Translate(end[0], end[1], end[2], false);
        weaponPoints_[static_cast<size_t>(w) * 2] = s;
        weaponPoints_[static_cast<size_t>(w) * 2 + 1] = e;
    }
    return 1;
}

void EffectCharacter::ReleaseResources() {
    segmentPoints_.clear();
    weaponPoints_.clear();
    // With the bound counts at 0, the segment and weapon counts read 0 although `source_` is still
    // set, so nothing indexes the emptied arrays until Bind is called again.
    boundSegments_ = boundWeapons_ = 0;
    if (data != nullptr) {
        data->endTime = 0.0f;
        data->duration = 0.0f;
    }
    EffectObject::ReleaseResources();
}
