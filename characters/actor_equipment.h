// What one character wears and holds: its character model, the weapon
// meshes in its two hands (nodes, bones, item types and ids, their offsets),
// an equipment change waiting for the model to load, the held object and
// the skin the weapons last switched to. Owned by its Actor, which drives
// it; no other part reads these fields.
#pragma once

#include <cstdint>
#include <string>

class ActorEquipment {
  public:
    uint32_t ModelHandle() const { return model_; }
    uint32_t WeaponNode(int i) const { return weaponNodes_[i]; }
    int32_t WeaponType(int i) const { return weaponTypes_[i]; }
    int32_t WeaponId(int i) const { return weaponIds_[i]; }
    int32_t WeaponNumber() const { return weaponNumber_; }
    int32_t PendingEquip() const { return pendingEquip_; }
    int32_t PendingEquipMode() const { return pendingEquipMode_; }
    int32_t WeaponCount() const { return weaponCount_; }
    uint32_t HeldNode() const { return heldNode_; }
    int32_t Armed() const { return armed_; }
    const std::string& LastSkin() const { return lastSkin_; }

  private:
    // The owner's bodies (actor.cpp, actor_actions.cpp) step this state.
    friend class Actor;

    uint32_t model_ = 0;  // the character model
    uint32_t characterHandle_ = 0;
    uint32_t weaponNodes_[2] = {}, weaponBones_[2] = {};
    int32_t weaponTypes_[2] = {}, weaponIds_[2] = {};
    int32_t weaponNumber_ = 1;
    int32_t weaponCount_ = 0;
    float weaponOffset_[2][3] = {}, weaponRotation_[2][3] = {};
    int32_t pendingEquip_ = 0, pendingEquipType_ = 0, pendingEquipId_ = 0, pendingEquipMode_ = 0;
    int32_t armed_ = 0;
    uint32_t heldNode_ = 0;
    std::string lastSkin_;  // the skin file the weapons last switched to
};
