// What an effect needs of a game character: its segment (bone) nodes, its
// root, its weapons and their points. It sits in the scene layer with the
// model source that implements it, below the characters that mount the model
// and the effects that follow it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// A character's model implements it (CharacterModelSource); tests use a fake.
class EffectCharacterSource {
  public:
    static constexpr size_t kSegmentNameSize = 64;

    virtual ~EffectCharacterSource() = default;
    // Number of segment (bone) nodes; 0 when none, never negative.
    virtual int32_t GetSegmentCount() = 0;
    // Copies segment i's name, cut to `size` - 1 characters and terminated.
    virtual int GetSegmentName(int32_t index, char* buffer, size_t size) = 0;
    virtual uint32_t GetSegment(int32_t index) = 0;
    // 0..2.
    virtual int32_t GetWeaponCount() = 0;
    virtual uint32_t GetRootNode() = 0;
    // 0 when the weapon has no model.
    virtual uint32_t GetWeapon(int32_t weapon) = 0;
    // Start and end point offsets in the weapon node's own axes.
    virtual const float* GetWeaponOffset(int32_t weapon) = 0;
    virtual const float* GetWeaponRotation(int32_t weapon) = 0;
};
