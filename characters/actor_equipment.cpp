/*
 * Plain setters for a character's model, hand items and pending equip; they store values and make
 * no engine calls.
 */
#include "characters/actor_equipment.h"

void ActorEquipment::DropModel() {
    // Weapon nodes, item types and ids stay, so CountHeldItems can rebuild the count afterwards.
    mounts_.model = characterHandle_ = 0;
    weaponBones_[0] = weaponBones_[1] = 0;
    mounts_.weaponCount = 0;
}

void ActorEquipment::HoldItem(int slot, int32_t type, int32_t id) {
    weaponTypes_[slot] = type;
    weaponIds_[slot] = id;
}

void ActorEquipment::SetWeaponPlacement(int slot, const float* offset3, const float* rotation3) {
    for (int i = 0; i < 3; ++i) {
        mounts_.weaponOffset[slot][i] = offset3[i];
        mounts_.weaponRotation[slot][i] = rotation3[i];
    }
}

void ActorEquipment::QueueEquip(int32_t type, int32_t id, int32_t mode) {
    pendingEquip_ = 1;
    pendingEquipType_ = type;
    pendingEquipId_ = id;
    pendingEquipMode_ = mode;
}
