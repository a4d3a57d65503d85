// Item icons: one record per item shown as an icon on any game screen (the
// inventory grid, the equipment slots of the three sets, the shop and trade
// exchange window, the icon on the pointer). A record ties the icon's control
// id (1000 + record number) to the item of the database's item table and
// keeps the description lines the screens show when the pointer rests on it.
// The widgets themselves belong to the in-game screens; the table reaches
// them through ItemIconScreens. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "gamedata/actor_action.h"
#include "gamedata/game_database.h"

class ActorStats;

constexpr int kItemIconRecords = 300;
constexpr int kFirstItemIcon = 1000;
constexpr int kMoneyIcon = 999;         // the player's money
constexpr int kPartnerMoneyIcon = 998;  // the trade partner's money
constexpr int kItemDescriptionLines = 18;
constexpr int kItemDescriptionLineSize = 60;

using ItemDescription = std::array<std::array<char, kItemDescriptionLineSize>, kItemDescriptionLines>;

struct ItemIconRecord {
    int32_t type = 0;
    int32_t id = 0;
    int32_t icon = -1;  // -1: free
    int32_t lineCount = 0;
    int32_t equipSet = 0;
    int32_t equipSlot = -1;  // slot control 20008..20034 holding the icon, -1 none
    ItemDescription description{};
    uint8_t exchange = 0;  // 1 while the icon lives in the exchange window
};

// One icon as the screens place it: image name (prefix + the item's image),
// size in pixels and in grid cells.
struct ItemIconImage {
    char name[40] = {};
    int widthPx = 0;
    int heightPx = 0;
    int widthCells = 1;
    int heightCells = 1;
    int icon = 0;
};

// What the icons need of the in-game screens and the world. The defaults
// stand in until the inventory, equipment and exchange windows exist: icons
// are then records only, every placement succeeds where it was asked for and
// nothing is shown.
class ItemIconScreens {
  public:
    virtual ~ItemIconScreens() = default;
    // The exchange window's first free place; false when it is full.
    virtual bool AddExchangeIcon(const ItemIconImage& /*image*/, int* /*row*/, int* /*column*/) {
        return true;
    }
    virtual void RemoveExchangeIcon(int /*icon*/) {}
    // The inventory grid's first free place; false when it is full.
    virtual bool AddInventoryIconAnywhere(const ItemIconImage& /*image*/, int* /*row*/, int* /*column*/) {
        return true;
    }
    virtual bool AddInventoryIconAt(const ItemIconImage& /*image*/, int /*row*/, int /*column*/) {
        return true;
    }
    virtual int RemoveInventoryIcon(int /*icon*/) { return 1; }
    virtual bool InventoryHasRoom(int /*widthCells*/, int /*heightCells*/) { return true; }
    virtual void AddEquipIcon(const ItemIconImage& /*image*/, int /*page*/, int /*slotControl*/) {}
    virtual void RemoveEquipIcon(int /*icon*/, int /*slotControl*/) {}
    // The icon shown in an equipment slot control, 0 when none.
    virtual int FindSlotIcon(int /*slotControl*/) { return 0; }
    // The world: drops an item at the local player's feet, shows a notice,
    // changes the local player's equipment (+1 equip, -1 unequip).
    virtual void DropItemAtPlayer(int /*type*/, int /*id*/) {}
    virtual void ShowNotice(const char* /*text*/) {}
    virtual void EquipItem(int /*type*/, int /*id*/, int /*direction*/, int /*position*/) {}
    // The local character uses an item: its effect, the second effect when
    // asked, and the item-use action (kActItemWarp) when asked.
    virtual void UseItemOnPlayer(int /*type*/, int /*id*/, bool /*secondEffect*/, bool /*itemUseAction*/) {}
    // The head-up display's icon on the pointer (0 none) and its release;
    // whether the shop window is open.
    virtual int HeldIcon() { return 0; }
    // Money carried by the held money icon, already taken from the record.
    virtual int HeldMoney() { return 0; }
    // Forgets the held icon (its item has gone elsewhere).
    virtual void DropHeldIcon() {}
    // Puts a held item back into the inventory and its record; held money
    // is only forgotten (its amount is the caller's to give back).
    virtual void PutBackHeldIcon() {}
    virtual bool ShopOpen() { return false; }
};

// The string-table text n, "" when the table has none.
const char* GameText(const GameDatabase* db, int n);

// Writes the description of item `row` into `out` and returns the number of
// lines written (at most 18: an item that would need more loses its last
// lines). Lines are cut to 59 bytes without splitting a two-byte character.
int BuildItemDescription(const GameDatabase* db, const ItemRecord& row, ItemDescription* out);

// The job text of a job mask: S(62) for 1111, else the names of the jobs whose
// digit is 1 joined by "."; cut to `size` - 1 bytes.
void FormatJobMaskText(const GameDatabase* db, int32_t mask, char* out, size_t size);

// Digit `job` (1..4, from the left) of a four-digit job mask is 1.
bool JobMaskAllows(int32_t mask, int job);

// The equipment slot control of (set 0..2, position 0..8); 0 outside.
int EquipmentSlotControl(int set, int position);
// The equipment mask of an item class (0 for classes outside 0..10).
int EquipMaskForClass(int itemClass);

class ItemIconTable {
  public:
    ItemIconTable() { FreeAll(); }

    void SetDatabase(const GameDatabase* db) { db_ = db; }
    const GameDatabase* Database() const { return db_; }
    // Null restores the stand-in that places nothing.
    void SetScreens(ItemIconScreens* screens) { screens_ = screens ? screens : &standIn_; }
    // The display's cell size in pixels (38, 30, 24) and image prefix ("", "m", "l").
    void SetDisplay(int cellSize, const char* prefix);

    // Marks every record free and empties its description.
    void FreeAll();

    // Takes the lowest free record, places the icon (exchange window, no
    // widget, the inventory's first free place, or cell (row, column), in that
    // order of precedence) and writes the description. The icon id, or -1.
    int CreateItemIcon(int type, int id, bool descriptionOnly, int* row, int* column, bool exchange,
                       bool placeAnywhere);
    // Icons for the 48 inventory slots (with `check`: unknown items skipped,
    // vanishing items emptied).
    void CreateInventoryIcons(ActorStats& stats, bool check);
    // Icons for the inventory and every equipment slot of the three sets.
    void CreateAllIcons(ActorStats& stats);
    void CreateIconWidget(const char* imageName, int widthPx, int heightPx, int page, int icon,
                          int slotControl, int widthCells = 1, int heightCells = 1);
    int RemoveItemIcon(int icon);
    void ClearEquipmentSlot(int set, int position);
    void EquipIcon(ActorStats& stats, int icon, int slotControl, int position);
    void UnequipIcon(int icon, int position);
    void MoveOffhandIcon(const ActorStats& stats);
    void AddIconToInventory(ActorStats& stats, int icon, int row, int column);
    void RemoveInventorySlotIcon(ActorStats& stats, int icon);

    // The record of `icon`, null for free ids, 998, 999 and ids out of range.
    const ItemIconRecord* Find(int icon) const;
    ItemIconRecord* Find(int icon);
    const ItemIconRecord& Record(int n) const { return records_[static_cast<size_t>(n)]; }
    bool GetIconItem(int icon, int* type, int* id) const;
    int GetIconLineCount(int icon) const;
    const char* GetIconLine(int line, int icon) const;
    int GetIconEquipMask(int icon) const;
    bool IsExchangeIcon(int icon) const;
    void SetExchangeIcon(int icon, bool on);
    void RemoveExchangeIcons();
    int CountUsed() const;

    // Job, minimums and hand (0 first, 1 second weapon) for the local player;
    // the three weapon-table entries are those of the local character.
    // Refusals show their notices.
    bool CanEquipIcon(int icon, int hand, const ActorStats& stats, int weapon0, int weapon6, int weapon7);
    bool IsItemUsableByPlayer(int icon, const ActorStats& stats, ActorAction currentAction) const;
    // Money covers buying the item back (the same amount PayMoney takes).
    bool CanAffordIcon(int icon, const ActorStats& stats) const;
    bool HasRoomForItem(int type, int id);
    // Uses the item on the local character and frees its record; 1.
    int UseIcon(int icon);
    // Hands the item on the pointer to the world's drop: true with its type
    // and id (money is type 26, id 2), the record freed.
    bool PollHeldItem(int* type, int* id);
    // The icon on the pointer, the money it carries, and putting it back.
    int HeldIcon() { return screens_->HeldIcon(); }
    int HeldMoney() { return screens_->HeldMoney(); }
    void PutBackHeldIcon() { screens_->PutBackHeldIcon(); }
    void FreeRecord(int icon);

  private:
    ItemRecord Item(int type, int id) const;
    bool MakeImage(const ItemRecord& row, int icon, ItemIconImage* image) const;

    const GameDatabase* db_ = nullptr;
    ItemIconScreens standIn_;
    ItemIconScreens* screens_ = &standIn_;
    int cellSize_ = 38;
    char prefix_[2] = {};
    std::array<ItemIconRecord, kItemIconRecords> records_{};
};
