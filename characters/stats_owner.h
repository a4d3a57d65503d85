// What a statistics record asks of the character that owns it. The client's
// character class implements this; a record without a character (the game
// server's records, the player record's working copy) has no owner.
#pragma once

class ActorStats;

class StatsOwner {
  public:
    virtual ~StatsOwner() = default;
    // 0 local player, 1 remote player, 2 trigger prop, 3 non-player character.
    virtual int OwnerKind() const = 0;
    // Re-applies the weapons of the record's active equipment set.
    virtual void ApplyEquipmentSet(ActorStats* stats) = 0;
    // Shows the weapon model of an equipped item in weapon slot 0 or 1.
    virtual void EquipModel(int slot, int itemType, int itemId) = 0;
    virtual void UnequipSlot(int slot) = 0;
};
