// The root object of every effect: it follows a game character through the
// character source interface and offers the world matrices of the
// character's bones and of two points on each weapon under fixed names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/effect_object.h"
#include "scene/effect_character_source.h"

class EffectCharacter : public EffectObject {
  public:
    EffectCharacter(Effect* owner, bool createData);
    ~EffectCharacter() override;

    // Sizes the point arrays for the source's current counts; non-zero when
    // weapon points were allocated.
    int Bind(EffectCharacterSource* source);
    EffectCharacterSource* GetSource() const { return source_; }

    int32_t GetSegmentCount() const;
    // Valid until the next call; null when unbound.
    const char* GetSegmentName(int32_t index) const;
    int32_t GetPointCount() const;
    const char* GetPointName(int32_t index) const;
    int32_t FindPoint(const char* name) const;
    const EffectMatrix* GetPointMatrix(int32_t index) const;
    const EffectMatrix* GetPointMatrixByName(const char* name) const {
        return GetPointMatrix(FindPoint(name));
    }
    int32_t GetWeaponCount() const;
    int32_t GetWeaponLinkKind(int32_t weapon) const;
    static const char* GetWeaponPointName(int32_t weapon, int32_t end);
    int32_t FindWeaponEnd(int32_t weapon, const char* name) const;
    const EffectMatrix* GetWeaponPointMatrix(int32_t weapon, int32_t end) const;

    int SetTime(float t) override;
    void ReleaseResources() override;
    void UpdateVisibility() override {}

  private:
    EffectCharacterSource* source_ = nullptr;
    std::vector<EffectMatrix> segmentPoints_;
    std::vector<EffectMatrix> weaponPoints_;
    // The counts the arrays were sized for: a source that reports more later
    // never writes past them.
    int32_t boundSegments_ = 0;
    int32_t boundWeapons_ = 0;
    mutable char nameBuffer_[EffectCharacterSource::kSegmentNameSize] = {};
};
