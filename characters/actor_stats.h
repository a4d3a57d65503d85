// A character's statistics record: a fixed array of 32-bit words where the
// word of attribute id n is word n - 100. Saved games, game messages and the
// lobby's saved-game schema carry these words, so the layout is fixed: the
// owner pointer lives outside the array (its word stays 0) and the three
// regeneration clocks are floats stored bit for bit in their words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gamedata/game_database.h"

class ActorStatsEvents;
struct StatsOwner;
class NpcStats;

struct TimedModifier {
    int32_t duration = 0;
    int32_t interval = 0;
    int32_t attr = 0;  // attribute id - 300 (or a word index for NpcStats)
    int32_t kind = 0;  // 0 free
    int32_t amount = 0;
    float elapsed = 0;
    float tick = 0;
};

struct AttackResult {
    int32_t damage = 0;
    int32_t critical = 0;
    int32_t evaded = 0;
    int32_t missed = 0;
};

struct ItemSlot {
    int32_t type = 0;
    int32_t id = 0;
    int32_t ix = 0;
    int32_t iy = 0;
    int32_t icon = 0;
    int32_t marker = 0;  // -1 after Init
    int32_t manaCost = 0;
    int32_t energyCost = 0;
};

namespace stats_id {
constexpr int kFirst = 100;
constexpr int kLast = 1912;
constexpr int kDirty = 100;
constexpr int kStatusFlags = 101;
constexpr int kOwnerId = 108;
constexpr int kModeChoice = 110;
constexpr int kPoints = 111;
constexpr int kLevelRow = 113;
constexpr int kEquipSet = 114;
constexpr int kScoreA = 115, kScoreB = 116, kScoreC = 117;
// Set to 1 by the game start on the client whose own id is 1 (the game's first seat).
constexpr int kFirstSeat = 118;
constexpr int kHudSlot = 119;
constexpr int kOwner = 120;
constexpr int kEnergyClock = 121, kManaClock = 122, kHealthClock = 123;
constexpr int kName = 124, kNickname = 132, kFilename = 140;
constexpr int kHeadId = 148, kBodyId = 149;
constexpr int kMissionTable = 150;
constexpr int kKind = 303;
constexpr int kFilenameFlag = 306;
constexpr int kLevel = 308;
constexpr int kExperience = 310;
constexpr int kHealth = 311;
constexpr int kHealthRegen = 312, kHealthInterval = 313;
constexpr int kMana = 314;
constexpr int kManaRegen = 315, kManaInterval = 316;
constexpr int kAttack = 317;
constexpr int kDefence = 318;
constexpr int kHitLevel = 319;
constexpr int kEnergy = 321;
constexpr int kEnergyRegen = 322, kEnergyInterval = 323;
// A player's movement: walk and run speed (× 0.1) and jump height.
constexpr int kWalkSpeed = 324, kJumpHeight = 325, kRunSpeed = 352;
constexpr int kCriticalFactor = 326;
constexpr int kMoney = 327;
constexpr int kResistBase = 342;  // 342, 344, ... 350 for status kinds 4..8
constexpr int kNextExperience = 361;
constexpr int kMaxHealth = 362, kMaxMana = 363, kMaxEnergy = 364;
constexpr int kInventory = 400;
constexpr int kEquipment = 784;
constexpr int kWord1072 = 1072;
constexpr int kModifierTables = 1073;  // four tables of 30 x 7 words; the last is the live one
constexpr int kTimedModifiers = 1703;
}  // namespace stats_id

// The operator of a record change, as messages and scripts carry it.
enum RecordOp : int32_t {
    kRecordSet = 0,
    kRecordAdd = 1,
    kRecordSubtract = 2,
};

class ActorStats {
  public:
    static constexpr int kWordCount = stats_id::kLast - stats_id::kFirst + 1;  // 1813 words, 7252 bytes
    static constexpr int kInventorySlots = 48;
    static constexpr int kEquipmentSets = 3;
    static constexpr int kEquipmentSlots = 12;
    static constexpr int kModifiers = 30;
    static constexpr int kMaxLevel = 50;

    ActorStats();
    virtual ~ActorStats() = default;

    // ---- bookkeeping
    void Init(const char* filename);
    void ApplyChanges(float steps);
    void UpdateHud();
    void SetIdentity(const char* name, const char* filename, int head, int body);
    void ApplyLevel(int kind, int level);
    void FindLevelRow();
    int AddExperience(int amount);

    // Attribute access by id, for messages and scripts: only ids that hold
    // plain numbers are accepted (1 applied, 0 refused).
    int ChangeAttr(int id, int op, int value);
    int GetAttr(int id) const;
    static bool IsPlainAttrId(int id);
    void ChangeMoney(int op, int value);
    int GetMoney() const { return Word(stats_id::kMoney); }

    int SetTableEntry(int a, int b, int c, int value);
    int GetTableEntry(int a, int b, int c) const;
    int GetTableEntryByName(const char* text) const;

    // Item counts. Each returns the number of items that could not be given
    // (or taken); 0 when everything fitted.
    int ChangeItemCount(int type, int id, int op, int n);
    int ChangeItemCountQuiet(int type, int id, int op, int n);
    int GiveItems(int type, int id, int delta, bool withUi);
    int TakeOneItem(int type, int id) { return GiveItems(type, id, -1, false); }
    int CountItem(int type, int id) const;
    int CountItemByName(const char* text) const;
    int IsItemEquipped(const char* text) const;
    void ClearInventory(bool withIcons);
    // Empties the three equipment sets (the worn set's bonuses taken off).
    void ClearEquipment(bool withIcons);
    void CopyInventory(const ActorStats& other);
    void CopyVitals(const ActorStats& other);

    void SetPoints(int v);
    void SetScoreA(int v);
    void SetScoreB(int v) { Set(stats_id::kScoreB, v); }
    void SetScoreC(int v) { Set(stats_id::kScoreC, v); }
    void CountEvent(int kind);
    // The tally attribute of a weapon type (1..11), 0 for other types.
    static int TallyAttrForType(int weaponType);

    // ---- equipment
    void EquipItem(int type, int id, int count, int slot);
    void ApplyEquipmentSet(int from, int to);
    void SelectEquipmentSet(int set);
    void CycleEquipmentSet();

    // ---- rules
    AttackResult ResolveAttack(ActorStats& target, int ignored, int itemType, int itemId, int comboCount,
                               int reduced, int damage, int allowExtended);
    AttackResult ResolveAttackOnNpc(NpcStats& target, int ignored, int itemType, int itemId, int comboCount,
                                    int reduced, int damage, int allowExtended);
    AttackResult ResolveSkill(NpcStats& attacker, int kongFuRow);
    int ApplyItemEffects(int itemType, int itemId);
    void AddTimedModifier(const TimedModifier& m);
    void RemoveModifiersOfKind(int kind);
    void UpdateTimedModifiers(float dt);
    void ClearTimedModifiers();
    void AddEnergy(int amount);
    void AddMana(int amount);
    void RegenerateEnergy(float dt);
    bool CanPayWeaponCost() const;

    // ---- record access
    int32_t Word(int id) const {
        return InRecord(id) ? words_[static_cast<size_t>(id - stats_id::kFirst)] : 0;
    }
    void Set(int id, int32_t v) {
        if (InRecord(id) && id != stats_id::kOwner) words_[static_cast<size_t>(id - stats_id::kFirst)] = v;
    }
    // Wraps at 32 bits like the original arithmetic.
    void Add(int id, int64_t v) { Set(id, static_cast<int32_t>(static_cast<int64_t>(Word(id)) + v)); }
    float WordFloat(int id) const;
    void SetWordFloat(int id, float v);
    static bool InRecord(int id) { return id >= stats_id::kFirst && id <= stats_id::kLast; }
    bool Dirty() const { return Word(stats_id::kDirty) != 0; }
    void MarkDirty() { Set(stats_id::kDirty, 1); }

    // The 32-byte texts (at most 31 characters).
    std::string_view Name() const { return Text(stats_id::kName); }
    std::string_view Nickname() const { return Text(stats_id::kNickname); }
    std::string_view Filename() const { return Text(stats_id::kFilename); }
    void SetName(std::string_view s) { SetText(stats_id::kName, s); }
    void SetNickname(std::string_view s) { SetText(stats_id::kNickname, s); }
    void SetFilename(std::string_view s) { SetText(stats_id::kFilename, s); }

    ItemSlot Inventory(int slot) const;
    ItemSlot Equipment(int set, int slot) const;
    void SetInventory(int slot, const ItemSlot& s);
    void SetEquipment(int set, int slot, const ItemSlot& s);
    TimedModifier Modifier(int i) const { return ModifierIn(3, i); }
    void SetModifier(int i, const TimedModifier& m) { SetModifierIn(3, i, m); }

    // The whole word image, e.g. for saved games and the lobby's records.
    const std::array<int32_t, kWordCount>& Words() const { return words_; }
    // Takes a word image from a file or a peer: the owner word stays 0 and
    // the three texts are terminated. `count` words from `words` (at most
    // kWordCount); the rest keep their values.
    void AssignWords(const int32_t* words, size_t count);

    // ---- links outside the record
    // The database the record's rules read (levels, items, skills, notices),
    // given by whoever makes the record: the world, the stage, the game
    // server from its own. Copies carry it; without one the rules find no
    // rows.
    const GameDatabase* Rules() const { return rules_; }
    void SetRules(const GameDatabase* db) { rules_ = db; }
    StatsOwner* Owner() const { return owner_; }
    void SetOwner(StatsOwner* owner) { owner_ = owner; }
    // A client-side record tells `events` (the world's) of its changes, which
    // reach the front end, the stage and the game link; null makes it a plain
    // record, as the game server's are (they are used on its own thread).
    void SetClientSide(ActorStatsEvents* events) { events_ = events; }
    bool IsClientSide() const { return events_ != nullptr; }
    bool IsLocalPlayerRecord() const;

  private:
    std::string_view Text(int id) const;
    void SetText(int id, std::string_view s);
    static int InventoryId(int slot) { return stats_id::kInventory + 8 * slot; }
    static int EquipmentId(int set, int slot) {
        return stats_id::kEquipment + 8 * (kEquipmentSlots * set + slot);
    }
    ItemSlot SlotAt(int id) const;
    void SetSlotAt(int id, const ItemSlot& s);
    void EmptySlotAt(int id);
    TimedModifier ModifierIn(int table, int i) const;
    void SetModifierIn(int table, int i, const TimedModifier& m);
    int ChangeItemCountWith(int type, int id, int op, int n, bool withUi);
    void ClampVitals();
    bool AnyStatusModifierActive() const;
    bool ModifierActiveOnAttr(int attr) const;

    std::array<int32_t, kWordCount> words_{};
    const GameDatabase* rules_ = nullptr;  // not owned
    StatsOwner* owner_ = nullptr;
    ActorStatsEvents* events_ = nullptr;  // not owned
};

// The mana and energy cost of wearing an item of `db` as a weapon; nothing is
// written for type 0 or an id below 2.
void GetItemWeaponCosts(const GameDatabase* db, int type, int id, bool scaled, int* manaCost,
                        int* energyCost);
// A value drawn from an effect row: items draw upward from the minimum,
// attacks and skills downward (their damage rows are negative).
int DrawItemRowValue(int minimum, int maximum);
// Hit chance in percent of an attacker against a target, from their hit
// levels and their maximum health (the weight).
int AttackHitChance(int64_t attackerHit, int64_t targetHit, int64_t targetWeight, int64_t attackerWeight);
// Critical chance in percent of a weapon attack.
int AttackCriticalChance(int64_t criticalFactor, int64_t targetHit);
int DrawAttackRowValue(int minimum, int maximum);
