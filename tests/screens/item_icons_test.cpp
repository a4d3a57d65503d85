/*
 * Checks the text built for an item and the table that hands out icon ids for items, using a small
 * sample database shared by the tests. The free-function tests build descriptions, job texts and
 * resale prices directly. The fixture tests drive an ItemIconTable wired to a FakeScreens, which
 * plays the inventory, notices and equipment slots and logs each request. A test sets the fake's
 * state, calls the table, then compares the returned id or flag, the fake's logs and the table's
 * remaining records. The logs only grow, so a test with several stages clears them in between.
 */
#include "screens/item_icons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/shop_money.h"
#include "tests/screens/screens_fixture.h"

namespace {

// Reads each row as a C string, so whatever follows the terminator is ignored. The count must be
// what BuildItemDescription returned for the same description; blank lines inside it come out as
// empty strings.
std::vector<std::string> Lines(const ItemDescription& d, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(d[static_cast<size_t>(i)].data());
    return out;
}

ItemRecord Row(int type, int id) {
    return GetItemRecord(screens_fixture::Shared(), type, id);
}

// Records what the table asks of the screens; the inventory can be made full.
class FakeScreens : public ItemIconScreens {
  public:
    bool AddInventoryIconAnywhere(const ItemIconImage& image, int* row, int* column) override {
        // Refuses before anything is logged or written, so the caller's row and column keep their
        // old values when the inventory is full.
        if (inventoryFull) return false;
        placed.push_back(image);
        *row = 4;
        *column = 2;
        return true;
    }
    // Packs type and id into one number: type 1, id 5 becomes 105. This stays unambiguous only
    // while ids are below 100.
    void DropItemAtPlayer(int type, int id) override { drops.push_back(type * 100 + id); }
    void ShowNotice(const char* text) override { notices.emplace_back(text); }
    void UseItemOnPlayer(int type, int id, bool second, bool action) override {
        // The flags sit above the packed item: type 18, id 3 is 1803, the second flag makes it
        // 11803, and the action flag would add another 20000.
        uses.push_back(type * 100 + id + (second ? 10000 : 0) + (action ? 20000 : 0));
    }
    int HeldIcon() override { return held; }
    void DropHeldIcon() override { held = 0; }
    void AddEquipIcon(const ItemIconImage&, int page, int slotControl) override {
        equipCalls.push_back("add " + std::to_string(page) + " " + std::to_string(slotControl));
    }
    void RemoveEquipIcon(int icon, int slotControl) override {
        equipCalls.push_back("remove " + std::to_string(icon) + " " + std::to_string(slotControl));
    }
    void EquipItem(int type, int id, int direction, int position) override {
        equipCalls.push_back("equip " + std::to_string(type * 100 + id) + " " + std::to_string(direction) +
                             " " + std::to_string(position));
    }
    // The add, remove and equip calls share one list, so a comparison also checks the order in
    // which the table made them.
    std::vector<std::string> equipCalls;
    bool inventoryFull = false;
    int held = 0;
    std::vector<int> uses;
    std::vector<ItemIconImage> placed;
    std::vector<int> drops;
    std::vector<std::string> notices;
};

class ItemIconsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GoogleTest builds a new fixture object for each test, so ids start again at 1000 every
        // time. The 30 and "m" given to SetDisplay reappear in the image checks as the 30 pixel
        // width and the first letter of "micon1_5".
        table.SetDatabase(screens_fixture::Shared());
        table.SetScreens(&screens);
        table.SetDisplay(30, "m");
    }
    // Declared before the table, which holds a pointer to it, so it is destroyed after the table.
    FakeScreens screens;
    ItemIconTable table;
};

}  // namespace

TEST(ItemDescription, LinesPerItemKind) {
    const GameDatabase* db = screens_fixture::Shared();
    const std::string col11 = db->ColumnTitleText(11), col20 = db->ColumnTitleText(20);
    struct Case {
        int type, id;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // A weapon: job line of jobs 1 and 3, two minimums, damage stored negative, price.
        {1, 5, {" Sword", "", "S9 S4.S6", "S10 3", "S11 10", "", "S15 10 - 20", "", "S14 100 S28"}},
        // Not for sale, type 24: no job lines, ends with S141.
        {24, 1, {" Scroll", "", "", "S141"}},
        // Everything at once needs 19 lines: it stops at 18 and the price goes.
        {13,
         9,
         {" Old Charm", "", "S63 7", "S9 S62", "S10 1", "S11 2", "S12 3", "S13 4", "", col11 + " +5%S118",
          col11 + " -5", "S105" + col20 + " +3", "S144 +2", "S144 -1", "S108", "S104S109", "S145 +9", ""}},
    };
    for (const Case& c : cases) {
        ItemDescription d;
        const int n = BuildItemDescription(db, Row(c.type, c.id), &d);
        EXPECT_EQ(Lines(d, n), c.lines) << "item " << c.type << "/" << c.id;
    }
}

TEST(ItemDescription, JobMaskTexts) {
    const GameDatabase* db = screens_fixture::Shared();
    struct Case {
        int mask;
        const char* text;
    } cases[] = {{1111, "S62"}, {1010, "S4.S6"}, {1, "S7"}, {110, "S5.S6"}, {0, ""}, {99999, ""}};
    // The mask is read as four decimal digits with job 1 leftmost: 1010 names jobs 1 and 3, 110
    // names jobs 2 and 3, and 1 names job 4 alone. A mask of 0 or 99999 must still write an empty
    // string, because the buffer starts uninitialised.
    for (const Case& c : cases) {
        char text[64];
        FormatJobMaskText(db, c.mask, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.mask;
    }
    EXPECT_TRUE(JobMaskAllows(1010, 3));
    EXPECT_FALSE(JobMaskAllows(1010, 2));
    EXPECT_FALSE(JobMaskAllows(1111, 5));
}

TEST(ItemDescription, LongLineIsCutBeforeATwoByteCharacter) {
    // Prefix and name fill 65 bytes; the line holds 59 and the cut falls
    // inside a two-byte character, which must go whole.
    fixture::MapSource src = fixture::Source();
    screens_fixture::Cells c = screens_fixture::Item(20, 1, "", 1, 0);
    c[4] = std::string(30, 'p');
    std::string name = "x";
    for (int i = 0; i < 15; ++i) name += "\xA4\x40";
    c[3] = name;
    // Loaded into a database local to this test, so the item with the overlong name does not show
    // up in the shared one. Cell 4 holds the prefix and cell 3 the name.
    src.files["Item_Attr.txt"] = fixture::Header(5) + fixture::Line(1, 117, c) + "Endoffile ";
    GameDatabase db;
    db.Load(src);
    ItemDescription d;
    ASSERT_GT(BuildItemDescription(&db, GetItemRecord(&db, 20, 1), &d), 0);
    const std::string line0 = d[0].data();
    EXPECT_LE(line0.size(), 59u);
    // The 33 bytes are a leading space, 30 letters of prefix, a space and the "x". Everything
    // after them must be two-byte characters, so an odd remainder would mean one was split.
    EXPECT_EQ(line0.substr(0, 33), " " + std::string(30, 'p') + " x");
    // Whole pairs only after the "x".
    EXPECT_EQ((line0.size() - 33) % 2, 0u) << line0.size();
}

TEST_F(ItemIconsTest, RecordsAreTakenLowestFirstAndReused) {
    int row = 0, column = 0;
    EXPECT_EQ(table.CreateItemIcon(1, 5, false, &row, &column, false, true), 1000);
    // Both variables started at 0, so 4 and 2 show that the cell chosen by the screens is passed
    // back to the caller.
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 2);
    ASSERT_EQ(screens.placed.size(), 1u);
    EXPECT_STREQ(screens.placed[0].name, "micon1_5");
    EXPECT_EQ(screens.placed[0].widthPx, 30);
    EXPECT_EQ(screens.placed[0].heightPx, 90);
    EXPECT_EQ(table.CreateItemIcon(24, 1, true, &row, &column, false, false), 1001);
    EXPECT_EQ(table.GetIconLineCount(1001), 4);
    EXPECT_STREQ(table.GetIconLine(3, 1001), "S141");

    // A pick-up frees the record; the next icon gets the same id.
    table.FreeRecord(1000);
    EXPECT_EQ(table.Find(1000), nullptr);
    // Ids 1000 and 1002 are both free here, and the lower one wins. The item read back below must
    // be 13/9, not the sword that held the id before.
    EXPECT_EQ(table.CreateItemIcon(13, 9, true, nullptr, nullptr, false, false), 1000);
    int type = 0, id = 0;
    EXPECT_TRUE(table.GetIconItem(1000, &type, &id));
    EXPECT_EQ(type * 100 + id, 1309);

    // Unknown items take no record; the money icons have none.
    EXPECT_EQ(table.CreateItemIcon(99, 99, true, nullptr, nullptr, false, false), -1);
    EXPECT_EQ(table.CountUsed(), 2);
    EXPECT_EQ(table.GetIconLine(0, kMoneyIcon), nullptr);
    EXPECT_EQ(table.GetIconLineCount(kPartnerMoneyIcon), 0);

    table.FreeAll();
    EXPECT_EQ(table.CountUsed(), 0);
}

TEST_F(ItemIconsTest, AllRecordsInUseGiveMinusOne) {
    for (int i = 0; i < kItemIconRecords; ++i)
        ASSERT_EQ(table.CreateItemIcon(24, 1, true, nullptr, nullptr, false, false), 1000 + i);
    EXPECT_EQ(table.CreateItemIcon(24, 1, true, nullptr, nullptr, false, false), -1);
    // Opens a single gap in a full table, so the next icon can only get this id.
    table.RemoveItemIcon(1123);
    EXPECT_EQ(table.CreateItemIcon(24, 1, true, nullptr, nullptr, false, false), 1123);
}

TEST_F(ItemIconsTest, FullInventoryDropsTheItemWithANotice) {
    screens.inventoryFull = true;
    int row = 0, column = 0;
    // The refused placement leads to the drop, the notice and the -1. The record must also be
    // given back, or each failed placement would use up an id.
    EXPECT_EQ(table.CreateItemIcon(1, 5, false, &row, &column, false, true), -1);
    EXPECT_EQ(screens.drops, std::vector<int>{105});
    EXPECT_EQ(screens.notices, std::vector<std::string>{"S74"});
    EXPECT_EQ(table.CountUsed(), 0);
}

TEST_F(ItemIconsTest, AffordabilityAndPaymentAgree) {
    // The whole part of price x 0.7f: 69 for 100, 6 for 10.
    EXPECT_EQ(ResalePrice(100), 69);
    // 0.7f is slightly below 0.7, so 10 gives 6.9999999 and is cut to 6. The product needs more
    // than float precision: rounded to float it would be exactly 7, and likewise 70 for 100 and 28
    // for 40.
    EXPECT_EQ(ResalePrice(10), 6);
    EXPECT_EQ(ResalePrice(40), 27);
    EXPECT_EQ(ResalePrice(1), 0);
    EXPECT_EQ(ResalePrice(-1), 0);
    EXPECT_EQ(ResalePrice(INT32_MAX), 1503238527);
    struct Case {
        int type, id, price, share;
    };
    for (const Case& c : {Case{1, 5, 100, 69}, Case{1, 2, 10, 6}}) {
        const int icon = table.CreateItemIcon(c.type, c.id, true, nullptr, nullptr, false, false);
        ASSERT_GE(icon, 1000);
        EXPECT_EQ(ResalePrice(c.price), c.share);
        // The amounts lie on both sides of the two shares, 6 and 69, so a comparison that is off
        // by one fails.
        for (int money : {5, 6, 68, 69, 70}) {
            SCOPED_TRACE(testing::Message() << "price " << c.price << " money " << money);
            ActorStats stats;
            stats.Set(stats_id::kMoney, money);
            // Asked before PayMoney, which lowers the balance. With a share of 69, 70 leaves 1,
            // while 68 is refused and stays 68.
            const bool affordable = table.CanAffordIcon(icon, stats);
            EXPECT_EQ(affordable, money >= c.share);
            EXPECT_EQ(PayMoney(stats, ResalePrice(c.price)), affordable);
            EXPECT_EQ(stats.GetMoney(), affordable ? money - c.share : money);
        }
    }
    ActorStats broke;
    EXPECT_TRUE(table.CanAffordIcon(kMoneyIcon, broke));
    EXPECT_TRUE(table.CanAffordIcon(1299, broke)) << "no record";
    // Subtracting a negative price would add money, so it has to be refused.
    EXPECT_FALSE(PayMoney(broke, -5));
}

TEST_F(ItemIconsTest, EquipRefusalsShowTheirNotices) {
    const int sword = table.CreateItemIcon(1, 5, true, nullptr, nullptr, false, false);
    ActorStats stats;
    stats.Set(stats_id::kKind, 1);
    stats.Set(stats_id::kLevel, 1);
    stats.Set(stats_id::kAttack, 5);
    EXPECT_FALSE(table.CanEquipIcon(sword, 0, stats, 0, 0, 0));
    // Level 1 is under the sword's minimum of 3 and attack 5 under its 10; both shortfalls are
    // reported in a single call.
    EXPECT_EQ(screens.notices, (std::vector<std::string>{"S68", "S70"}));

    screens.notices.clear();
    stats.Set(stats_id::kKind, 2);
    EXPECT_FALSE(table.CanEquipIcon(sword, 0, stats, 0, 0, 0));
    // Level and attack are still too low, yet only one notice appears: a job outside the mask 1010
    // ends the check before the minimums.
    EXPECT_EQ(screens.notices, std::vector<std::string>{"S69"});

    screens.notices.clear();
    stats.Set(stats_id::kKind, 3);
    stats.Set(stats_id::kLevel, 3);
    // Level 3 and attack 10 equal the minimums exactly, so the limits are inclusive.
    stats.Set(stats_id::kAttack, 10);
    EXPECT_TRUE(table.CanEquipIcon(sword, 0, stats, 0, 0, 0)) << "class 2 in either hand";
    EXPECT_TRUE(screens.notices.empty());
    EXPECT_EQ(table.GetIconEquipMask(sword), 1);
}

TEST_F(ItemIconsTest, UsableItemsFollowTypeJobAndAction) {
    const int tonic = table.CreateItemIcon(18, 3, true, nullptr, nullptr, false, false);
    const int stick = table.CreateItemIcon(1, 2, true, nullptr, nullptr, false, false);
    ActorStats stats;
    stats.Set(stats_id::kKind, 2);
    EXPECT_TRUE(table.IsItemUsableByPlayer(tonic, stats, kActIdle));
    EXPECT_FALSE(table.IsItemUsableByPlayer(tonic, stats, kActKnockDown)) << "knocked down";
    EXPECT_FALSE(table.IsItemUsableByPlayer(stick, stats, kActIdle)) << "weapons are not used";
    stats.Set(stats_id::kKind, 1);
    EXPECT_FALSE(table.IsItemUsableByPlayer(tonic, stats, kActIdle));
}

TEST_F(ItemIconsTest, UsingAndPickingUpFreeTheRecord) {
    const int tonic = table.CreateItemIcon(18, 3, true, nullptr, nullptr, false, false);
    EXPECT_EQ(table.UseIcon(tonic), 1);
    EXPECT_EQ(screens.uses, std::vector<int>{11803}) << "effect kind 0: second effect too";
    EXPECT_EQ(table.Find(tonic), nullptr);

    int type = 0, id = 0;
    EXPECT_FALSE(table.PollHeldItem(&type, &id)) << "nothing held";
    screens.held = kMoneyIcon;
    EXPECT_TRUE(table.PollHeldItem(&type, &id));
    // The money icon has no record in the table, yet it is reported as type 26, id 2.
    EXPECT_EQ(type * 100 + id, 2602);
    EXPECT_EQ(screens.held, 0);
    screens.held = table.CreateItemIcon(1, 5, true, nullptr, nullptr, false, false);
    // A null output pointer refuses the poll without consuming anything: the next call still finds
    // the sword, and only that one frees its record.
    EXPECT_FALSE(table.PollHeldItem(nullptr, &id));
    EXPECT_TRUE(table.PollHeldItem(&type, &id));
    EXPECT_EQ(type * 100 + id, 105);
    EXPECT_EQ(table.CountUsed(), 0);
    screens.held = 1299;  // no record
    EXPECT_FALSE(table.PollHeldItem(&type, &id));
}

// A weapon change finished by the local character's frame: the second weapon
// of the active set moves to its first-weapon slot.
TEST_F(ItemIconsTest, OffhandWeaponMovesToTheFirstSlotOfTheActiveSet) {
    ActorStats stats;
    stats.Set(stats_id::kEquipSet, 1);
    table.MoveOffhandIcon(stats);
    EXPECT_TRUE(screens.equipCalls.empty()) << "nothing in the second-weapon slot";
    const int sword = table.CreateItemIcon(1, 5, true, nullptr, nullptr, false, false);
    // The slot is written straight into the record, putting the sword in place without going
    // through the equip calls that are being checked.
    table.Find(sword)->equipSlot = 20033;  // set 1's second weapon
    table.MoveOffhandIcon(stats);
    EXPECT_EQ(screens.equipCalls, (std::vector<std::string>{"remove " + std::to_string(sword) + " 20033",
                                                            "equip 105 -1 1", "add 2 20030"}));
    // The record must follow the move, since MoveOffhandIcon finds the weapon by this slot number.
    EXPECT_EQ(table.Find(sword)->equipSlot, 20030);
    // Another set's second weapon stays where it is.
    screens.equipCalls.clear();
    table.Find(sword)->equipSlot = 20032;
    table.MoveOffhandIcon(stats);
    EXPECT_TRUE(screens.equipCalls.empty());
}
