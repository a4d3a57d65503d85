// What one character wears and holds: its character model, the weapon
// meshes in its two hands (nodes, bones, item types and ids, their offsets),
// an equipment change waiting for the model to load, the held object and
// the skin the weapons last switched to. Owned by its Actor, which drives
// it through these verbs and places the engine nodes; others read it const.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "scene/character_model_source.h"

class ActorEquipment {
  public:
    uint32_t ModelHandle() const { return mounts_.model; }
    // The character model as made, even while not (yet) found in the scene.
    uint32_t CharacterHandle() const { return characterHandle_; }
    uint32_t WeaponNode(int i) const { return mounts_.weaponNodes[i]; }
    uint32_t WeaponBone(int i) const { return weaponBones_[i]; }
    int32_t WeaponType(int i) const { return weaponTypes_[i]; }
    int32_t WeaponId(int i) const { return weaponIds_[i]; }
    const float* WeaponOffset(int i) const { return mounts_.weaponOffset[i]; }
    const float* WeaponRotation(int i) const { return mounts_.weaponRotation[i]; }
    int32_t WeaponNumber() const { return weaponNumber_; }
    int32_t PendingEquip() const { return pendingEquip_; }
    int32_t PendingEquipType() const { return pendingEquipType_; }
    int32_t PendingEquipId() const { return pendingEquipId_; }
    int32_t PendingEquipMode() const { return pendingEquipMode_; }
    int32_t WeaponCount() const { return mounts_.weaponCount; }
    uint32_t HeldNode() const { return heldNode_; }
    int32_t Armed() const { return armed_; }
    const std::string& LastSkin() const { return lastSkin_; }
    // The model and weapons as the character's effects read them.
    const CharacterMounts& Mounts() const { return mounts_; }

    // ---- the model
    // `character` becomes both the model and the handle it was made as.
    void TakeCharacter(uint32_t character) { characterHandle_ = mounts_.model = character; }
    // The model is the character handle when the scene has it, else none.
    void FindModel(bool found) { mounts_.model = found ? characterHandle_ : 0; }
    // No model and no weapon bones or count: the engine objects are gone.
    void DropModel();
    void SetWeaponBone(int i, uint32_t bone) { weaponBones_[i] = bone; }

    // ---- the weapons
    void SetWeaponNode(int slot, uint32_t node) { mounts_.weaponNodes[slot] = node; }
    // The weapon in `slot` is item `type`/`id`.
    void HoldItem(int slot, int32_t type, int32_t id);
    void ClearItemTypes() { weaponTypes_[0] = weaponTypes_[1] = 0; }
    void ClearItemIds() { weaponIds_[0] = weaponIds_[1] = 0; }
    void ClearItemId(int slot) { weaponIds_[slot] = 0; }
    void SetWeaponPlacement(int slot, const float* offset3, const float* rotation3);
    void SetWeaponCount(int32_t n) { mounts_.weaponCount = n; }
    // The count from the ids held: an id of 0 is an empty hand.
    void CountHeldItems() {
        mounts_.weaponCount = (weaponIds_[0] != 0 ? 1 : 0) + (weaponIds_[1] != 0 ? 1 : 0);
    }
    void SetWeaponNumber(int32_t n) { weaponNumber_ = n; }
    void SwitchSkin(std::string skin) { lastSkin_ = std::move(skin); }
    void SetArmed(int32_t v) { armed_ = v; }
    // The weapons are out.
    void Arm() { armed_ = 1; }
    // The scene node it holds for push and pull (0 none).
    void HoldNode(uint32_t node) { heldNode_ = node; }

    // ---- a change waiting for the model
    // Item `type`/`id` is equipped again once the model is ready; `mode` 1
    // puts it in the first hand.
    void QueueEquip(int32_t type, int32_t id, int32_t mode);
    void ClearPendingEquip() { pendingEquip_ = 0; }

  private:
    CharacterMounts mounts_;  // the character model and the weapons' nodes
    uint32_t characterHandle_ = 0;
    uint32_t weaponBones_[2] = {};
    int32_t weaponTypes_[2] = {}, weaponIds_[2] = {};
    int32_t weaponNumber_ = 1;
    int32_t pendingEquip_ = 0, pendingEquipType_ = 0, pendingEquipId_ = 0, pendingEquipMode_ = 0;
    int32_t armed_ = 0;
    uint32_t heldNode_ = 0;
    std::string lastSkin_;  // the skin file the weapons last switched to
};
