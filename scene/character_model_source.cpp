/*
 * Answers an effect's questions about a character's segments, root and weapons from the referenced
 * CharacterMounts. Nothing is cached: each model query resolves the handle again, so a newly
 * mounted model shows up on the next call.
 */
#include "scene/character_model_source.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/engine_handle.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"
#include "scene/scene_node.h"

int32_t CharacterModelSource::GetSegmentCount() {
    const CharacterModel* m = LookupCharacterModel(mounts_.model);
    return m != nullptr ? std::max(m->SegmentCount(), 0) : 0;
}

int CharacterModelSource::GetSegmentName(int32_t index, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    // Emptied first, so a failed lookup leaves a valid empty string. A name too long for the
    // buffer is cut and still returns 1.
    buffer[0] = 0;
    const CharacterModel* m = LookupCharacterModel(mounts_.model);
    SceneNode* s = m != nullptr ? m->Segment(index) : nullptr;
    if (s == nullptr) return 0;
    std::snprintf(buffer, size, "%s", s->Name().c_str());
    return 1;
}

uint32_t CharacterModelSource::GetSegment(int32_t index) {
    return CharacterModelHandle(mounts_.model).GetSegment(index);
}

int32_t CharacterModelSource::GetWeaponCount() {
    // Keeps the count within the two array slots: 3 gives 2, -1 gives 0.
    return std::clamp(mounts_.weaponCount, 0, 2);
}

uint32_t CharacterModelSource::GetRootNode() {
    return CharacterModelHandle(mounts_.model).GetRootNode();
}

uint32_t CharacterModelSource::GetWeapon(int32_t w) {
    return w >= 0 && w < 2 ? mounts_.weaponNodes[w] : 0;
}

const float* CharacterModelSource::GetWeaponOffset(int32_t w) {
    // An index outside 0 to 1 reads weapon 0, so the pointer is never null.
    return mounts_.weaponOffset[w >= 0 && w < 2 ? w : 0];
}

const float* CharacterModelSource::GetWeaponRotation(int32_t w) {
    return mounts_.weaponRotation[w >= 0 && w < 2 ? w : 0];
}
