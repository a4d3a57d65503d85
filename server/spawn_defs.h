// A level's definition records: the trigger definitions of one region
// (monster blocks, treasure points, push-pull objects, item groups, plain
// triggers), its placed non-player characters, and the readers of the two
// text formats that carry them: a region's spawn definition file and the
// level's region list. Built when the server world switches level; server
// thread only afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/game_database.h"
#include "server/sim_math.h"

namespace gameserver {

class GlobalVarList;

// Placement and scale matrices: three rows of three, then the translation.
using Matrix12 = float[12];

class TriggerDef {
  public:
    enum Type { kTrigger = 0, kTreasure = 1, kMonster = 2, kPushPull = 3, kItemGroup = 4, kItemGroup2 = 5 };

    TriggerDef(const std::string& name, int type);
    virtual ~TriggerDef() = default;
    // Position from the translation, direction from the second row (unit
    // length, (1,0,0) when that row is zero).
    virtual void SetMatrices(const Matrix12& m, const Matrix12& s);

    int type;
    std::string name;  // at most 31 characters, upper case as read
    Vec3 position;
    Vec3 direction;
    uint8_t placed = 0;
};

class TreasureDef : public TriggerDef {
  public:
    struct Entry {
        int first = 0, second = 0;
        uint8_t flag = 0;
    };
    explicit TreasureDef(const std::string& name) : TriggerDef(name, kTreasure) {}
    std::vector<Entry> entries;
};

class PushPullDef : public TriggerDef {
  public:
    PushPullDef(const std::string& name, int index) : TriggerDef(name, kPushPull), index(index) {}
    int index;
    int holder = -1;  // the player holding it; none when read
};

// A monster block: which monsters a row of the Spawn table brings, how many
// and how often.
class MonsterSpawnDef : public TriggerDef {
  public:
    explicit MonsterSpawnDef(const std::string& name) : TriggerDef(name, kMonster) {}
    // The common placement, then the wake-up radius from the scale diagonal.
    void SetMatrices(const Matrix12& m, const Matrix12& s) override;
    // Fills the block from its Spawn table row.
    void ApplySpawnRow(const DbRecord& row);
    // Refused when cleared (2) or unchanged; a stop also forgets the living.
    bool SetState(int newState);
    bool CheckCleared();

    int enabled = 0;
    int spawnKind = 0;
    int maxTotal = 0;
    int dropType = 0, dropId = 0;
    int monsterKinds[3] = {0, 0, 0};
    int monsterNumbers[3] = {0, 0, 0};
    int entryCount = 0;
    float radius = 0, radius2 = 0, farRadius2 = 0;
    float interval = 0;
    int waveSize = 0;
    int playerCap = 0;
    int state = -1;
    int spawned = 0;
    int alive = 0;
    uint8_t immediate = 0;
    uint8_t keepWave = 0;
};

// The Spawn row whose cell 1 text equals `name` (exact, first match).
DbRecord FindSpawnRow(const GameDatabase* db, const std::string& name, int* rowIndex = nullptr);

// An item group: pick-up points (members) refilled from a list of items.
class ItemGroupBase : public TriggerDef {
  public:
    struct Pick {
        int type = 0, id = 0, flag = 0;
    };
    // Puts one item of the group on the ground at a point: the new ground
    // item's id, or -1 when the region's pool is full.
    using PlaceItem = std::function<int(const Pick& item, Vec3 position, ItemGroupBase& group)>;

    ItemGroupBase(const std::string& name, int type);
    // seconds != 0: that wait between refills, no limit; 0: one fill only.
    void SetTime(float seconds);
    // Whether a refill is due: only once every item of the last one is gone.
    bool IsDue(float dt);
    // One refill: an item at every member, or at `memberCount` members
    // chosen at random when there are more. Returns the spawned ids.
    const std::vector<int>& SpawnItems(const PlaceItem& place);
    // A player picked the item up.
    void RemoveSpawned(int groundItemId);
    // n items for one refill.
    virtual void PickItems(int n, std::vector<Pick>& out) = 0;
    // Takes a member out of the list (the member is going away).
    void Unlink(const TriggerDef* member);

    std::vector<TriggerDef*> members;  // not owned; the group itself first
    std::vector<int> spawned;          // ground-item ids of this group now lying
    int repeats = -1;
    int memberCount = 0;
    float time = 0;
    float elapsed = 0;
    uint8_t enabled = 1;
};

class ItemGroupDef : public ItemGroupBase {
  public:
    explicit ItemGroupDef(const std::string& name) : ItemGroupBase(name, kItemGroup) {}
    void PickItems(int n, std::vector<Pick>& out) override;
    std::vector<Pick> items;
    size_t cursor = 0;
};

class ItemGroup2Def : public ItemGroupBase {
  public:
    struct Range {
        int type = 0, first = 0, last = 0;
    };
    explicit ItemGroup2Def(const std::string& name) : ItemGroupBase(name, kItemGroup2) {}
    void PickItems(int n, std::vector<Pick>& out) override;
    std::vector<Range> ranges;
};

struct NpcPlacementDef {
    std::string name;
    int npcNumber = 0;
    Vec3 position;
    Vec3 direction;
    uint8_t shown = 1;
    uint8_t changed = 0;
    Vec3 home;
    float walkRadius = 0;
    int walks = 0;

    void SetNpcFile(const std::string& word);
    void SetRandomMove(float r) {
        walkRadius = r;
        walks = 1;
    }
    void SetFromMatrix(const Matrix12& m);
};

struct RegionDef {
    explicit RegionDef(int number) : number(number) {}
    int number;
    std::vector<std::unique_ptr<NpcPlacementDef>> placements;
};

class SpawnDef {
  public:
    explicit SpawnDef(int region) : region_(region) {}
    int Region() const { return region_; }
    // Reads one spawn definition file (its bytes); placed characters go to
    // `regionDef`. Unknown lines are skipped; a file cut short keeps what was
    // read.
    void Parse(const uint8_t* data, size_t size, RegionDef& regionDef);
    TriggerDef* FindByName(const std::string& name) const;
    const std::vector<std::unique_ptr<TriggerDef>>& Definitions() const { return defs_; }
    // Gives every monster block its Spawn row.
    void LinkSpawnRows(const GameDatabase* db);

  private:
    void Append(std::unique_ptr<TriggerDef> def) { defs_.push_back(std::move(def)); }
    // Deletes a definition that is going away, first taking it out of every
    // group that lists it as a member.
    void Discard(std::unique_ptr<TriggerDef>& def);

    int region_;
    std::vector<std::unique_ptr<TriggerDef>> defs_;
};

// The region number of a scene file name: the two hexadecimal digits before
// ".RSD" (any case); -1 when there is none.
int RegionNumberFromName(const std::string& sceneFile);

// Opens a file of a level's packs by name: its bytes, false when missing.
using LevelFileOpener = std::function<bool(const std::string& name, std::vector<uint8_t>& bytes)>;

struct LevelDefinitions {
    std::vector<std::unique_ptr<RegionDef>> regions;
    std::vector<std::unique_ptr<SpawnDef>> spawns;
    int defaultRegion = -1;

    RegionDef* FindRegion(int number) const;
    SpawnDef* FindSpawnDef(int number) const;
    // A trigger definition by name over every region, with its region.
    TriggerDef* FindTrigger(const std::string& name, int* region) const;
    NpcPlacementDef* FindNpcPlacement(const std::string& name) const;
};

// Reads a region list (its bytes): a RegionDef and a SpawnDef per "REGION"
// line, whose definition file `openSpawnFile` supplies, and the level's
// variables from "GLOBAL" lines. Appends to `defs`.
void ParseRegionList(const uint8_t* data, size_t size, const LevelFileOpener& openSpawnFile,
                     LevelDefinitions& defs, GlobalVarList& globals);

}  // namespace gameserver

class PackEntrySource;

namespace gameserver {

// Reads a whole entry of one of the level's packs (looked up by file name,
// any case); false when it is missing.
bool ReadLevelPackFile(PackEntrySource& packs, int packIndex, const std::string& name,
                       std::vector<uint8_t>& bytes);

// Reads the region list of `levelFile` from the "slv" pack, each region's
// spawn definition file from the "stg" pack, and links the monster blocks to
// their Spawn rows. False when the region list is missing.
bool LoadLevelDefinitions(PackEntrySource& packs, const std::string& levelFile, const GameDatabase* db,
                          LevelDefinitions& defs, GlobalVarList& globals);

}  // namespace gameserver
