// A character's model as its effects read it: the segment (bone) nodes and
// the root node of its character model, and the nodes and line points of up
// to two weapons, read live from what its character has mounted. The
// character owns one and hands it to the effects. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/effect_character_source.h"

// What a character has mounted: its character model, and its weapons'
// nodes, count and line points (start and end offsets in each weapon node's
// own axes).
struct CharacterMounts {
    uint32_t model = 0;
    uint32_t weaponNodes[2] = {};
    int32_t weaponCount = 0;
    float weaponOffset[2][3] = {}, weaponRotation[2][3] = {};
};

class CharacterModelSource final : public EffectCharacterSource {
  public:
    // `mounts` outlives the source (both belong to one character).
    explicit CharacterModelSource(const CharacterMounts& mounts) : mounts_(mounts) {}

    int32_t GetSegmentCount() override;
    int GetSegmentName(int32_t index, char* buffer, size_t size) override;
    uint32_t GetSegment(int32_t index) override;
    int32_t GetWeaponCount() override;
    uint32_t GetRootNode() override;
    uint32_t GetWeapon(int32_t weapon) override;
    const float* GetWeaponOffset(int32_t weapon) override;
    const float* GetWeaponRotation(int32_t weapon) override;

  private:
    const CharacterMounts& mounts_;
};
