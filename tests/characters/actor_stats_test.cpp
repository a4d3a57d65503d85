#include "characters/actor_stats.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <string>
#include <vector>

#include "characters/actor_stats_events.h"
#include "characters/stats_owner.h"
#include "tests/characters/stats_fixture.h"

namespace {

// Everything a client-side record tells the world, recorded.
struct RecordingEvents : ActorStatsEvents {
    int nextIcon = 1;
    int failAfter = 1000;  // icons made before creation starts failing
    std::vector<int> removed;
    std::vector<std::pair<int, int>> clearedEquip;
    int partyUpdates = 0, statusRefreshes = 0, missionRefreshes = 0;
    float lastHealthFraction = -1;
    std::vector<std::string> notices;
    int drops = 0;
    std::vector<int> sets;

    int CreateItemIcon(int, int, int* ix, int* iy) override {
        if (nextIcon > failAfter) return -1;
        *ix = nextIcon % 6;
        *iy = nextIcon / 6;
        return nextIcon++;
    }
    void RemoveItemIcon(int icon) override { removed.push_back(icon); }
    void ClearEquipmentSlot(int set, int slot) override { clearedEquip.push_back({set, slot}); }
    void RefreshPlayerStatus() override { ++statusRefreshes; }
    void UpdatePartyMember(int, const char*, int, float h, float, float) override {
        ++partyUpdates;
        lastHealthFraction = h;
    }
    void SelectEquipmentSet(int) override {}
    void RefreshMissionNotes() override { ++missionRefreshes; }
    void ShowNotice(const char* text) override { notices.push_back(text); }
    void DropItemAtPlayer(int, int) override { ++drops; }
    void SendChangeEquipSet(int set) override { sets.push_back(set); }
};

// The hooks a character hands its record, counting what the record asks.
struct FakeOwner : StatsOwner {
    int ownerKind = 0;
    int applied = 0;
    std::vector<int> equipped, unequipped;
    FakeOwner() {
        kind = [this] { return ownerKind; };
        wearSet = [this](ActorStats*) { ++applied; };
        showWeapon = [this](int slot, int, int) { equipped.push_back(slot); };
        clearWeapon = [this](int slot) { unequipped.push_back(slot); };
    }
    FakeOwner(const FakeOwner&) = delete;
    FakeOwner& operator=(const FakeOwner&) = delete;
};

class ActorStatsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = fixture::Shared();
        plat::SRand(7);
    }
    // A level-1 character of kind 1 owned by the local player's actor.
    ActorStats LocalPlayer() {
        ActorStats s;
        s.SetRules(db_);
        s.Init("m011");
        s.ApplyLevel(1, 1);
        s.SetOwner(&owner_);
        s.SetClientSide(&events_);
        return s;
    }

    const GameDatabase* db_ = nullptr;
    RecordingEvents events_;
    FakeOwner owner_;
};

TEST_F(ActorStatsTest, RecordLayoutAndInit) {
    EXPECT_EQ(ActorStats::kWordCount * 4, 7252);
    ActorStats s;
    s.SetName("before");
    s.Set(200, 9);
    s.Init("m011");
    EXPECT_EQ(s.Word(200), 0);
    EXPECT_EQ(s.Name(), "");
    EXPECT_EQ(s.Filename(), "m011");
    EXPECT_EQ(s.Word(stats_id::kLevelRow), 1);
    EXPECT_TRUE(s.Dirty());
    for (int slot = 0; slot < 48; ++slot) EXPECT_EQ(s.Inventory(slot).marker, -1);
    for (int set = 0; set < 3; ++set) {
        for (int slot = 0; slot < 12; ++slot) EXPECT_EQ(s.Equipment(set, slot).marker, -1);
    }
    // Texts are cut to 31 characters and always terminated.
    s.SetName(std::string(40, 'x'));
    EXPECT_EQ(s.Name().size(), 31u);
    // The owner pointer lives outside the record; its word stays 0.
    s.SetOwner(&owner_);
    EXPECT_EQ(s.Word(stats_id::kOwner), 0);

    // A word image from a file or a peer: texts without terminators are cut.
    std::vector<int32_t> image(ActorStats::kWordCount, 0x41414141);
    ActorStats loaded;
    loaded.AssignWords(image.data(), image.size() + 10);
    EXPECT_EQ(loaded.Name(), std::string(31, 'A'));
    EXPECT_EQ(loaded.Filename().size(), 31u);
    EXPECT_EQ(loaded.Word(stats_id::kOwner), 0);
    EXPECT_EQ(loaded.Word(stats_id::kLast), 0x41414141);
}

TEST_F(ActorStatsTest, AttributeIdsFromOutsideAreWhitelisted) {
    ActorStats s = LocalPlayer();
    struct Case {
        int id;
        bool accepted;
    };
    const Case cases[] = {
        {101, true},   {119, true},   {120, false}, {121, false},  {123, false},  {124, false},  {147, false},
        {148, true},   {311, true},   {1072, true}, {1077, true},  {1078, false}, {1079, false}, {1910, true},
        {1912, false}, {1911, false}, {99, false},  {1913, false}, {-5, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.ChangeAttr(c.id, 0, 1234), c.accepted ? 1 : 0) << c.id;
        EXPECT_EQ(s.GetAttr(c.id), c.accepted ? 1234 : 0) << c.id;
    }
    EXPECT_EQ(s.Name(), "");  // the refused text ids were not written
    s.ChangeAttr(311, 0, 50);
    s.ChangeAttr(311, 1, 5);
    s.ChangeAttr(311, 2, 20);
    s.ChangeAttr(311, 7, 999);  // unknown operator: unchanged
    EXPECT_EQ(s.GetAttr(311), 35);
    s.ChangeMoney(1, 40);
    EXPECT_EQ(s.GetMoney(), 40);
}

TEST_F(ActorStatsTest, MissionTableAddressing) {
    ActorStats s = LocalPlayer();
    EXPECT_EQ(s.SetTableEntry(2, 5, 4, 7), 1);
    EXPECT_EQ(s.Word(239), 7);  // 150 + 5 * (6 * 2 + 5) + 4
    EXPECT_EQ(s.SetTableEntry(0, 1, 2, 3), 1);
    EXPECT_EQ(s.Word(157), 3);
    EXPECT_EQ(s.GetTableEntryByName("0_1_2"), 3);
    EXPECT_EQ(events_.missionRefreshes, 2);
    for (auto [a, b, c] : {std::tuple{3, 0, 0}, {0, 6, 0}, {0, 0, 5}, {-1, 0, 0}, {127, 7, 7}}) {
        EXPECT_EQ(s.SetTableEntry(a, b, c, 1), 0);
    }
    EXPECT_EQ(s.Word(240), 0);  // nothing past the table was written
    for (const char* bad : {"", "1_2", "a_b_c", "3_0_0", "1_2_9"})
        EXPECT_EQ(s.GetTableEntryByName(bad), 0) << bad;
}

TEST_F(ActorStatsTest, LevelsAndExperience) {
    ActorStats s = LocalPlayer();
    EXPECT_EQ(s.Word(stats_id::kLevel), 1);
    EXPECT_EQ(s.Word(stats_id::kMaxHealth), 110);
    EXPECT_EQ(s.Word(stats_id::kNextExperience), 100);
    EXPECT_EQ(s.Nickname(), "Rank1");
    EXPECT_EQ(s.Word(stats_id::kFilenameFlag), 1);  // "m011": the fourth character is 1

    s.Set(stats_id::kHealth, 3);
    EXPECT_EQ(s.AddExperience(99), 0);
    EXPECT_EQ(s.AddExperience(150), 2);  // 249 passes 100 and 200, not 300
    EXPECT_EQ(s.Word(stats_id::kLevel), 3);
    EXPECT_EQ(s.Word(stats_id::kExperience), 249);  // experience is not reduced
    EXPECT_EQ(s.Word(stats_id::kHealth), 130);      // filled to the new maximum
    EXPECT_EQ(s.Word(stats_id::kAttack), 26);
    EXPECT_EQ(s.Nickname(), "Rank3");
    EXPECT_EQ(s.AddExperience(1000000), 47);
    EXPECT_EQ(s.Word(stats_id::kLevel), 50);
    EXPECT_EQ(s.AddExperience(5), 0);
    EXPECT_EQ(s.Word(stats_id::kExperience), 1000249);
}

TEST_F(ActorStatsTest, EquipmentSetsMoveBonuses) {
    ActorStats s = LocalPlayer();
    const int attack = s.Word(stats_id::kAttack), defence = s.Word(stats_id::kDefence);
    s.EquipItem(1, 5, 1, 0);  // sword: +5 attack, mana cost 4, energy cost 10
    EXPECT_EQ(s.Word(stats_id::kAttack), attack + 5);
    EXPECT_EQ(s.Equipment(0, 0).manaCost, 4);
    EXPECT_EQ(s.Equipment(0, 0).energyCost, 10);
    EXPECT_EQ(owner_.equipped, std::vector<int>{0});
    s.EquipItem(2, 10, 1, 11);  // slots past 8 give no bonus
    EXPECT_EQ(s.Word(stats_id::kDefence), defence);

    s.SelectEquipmentSet(1);
    EXPECT_EQ(s.Word(stats_id::kAttack), attack);
    s.EquipItem(2, 10, 1, 3);
    EXPECT_EQ(s.Word(stats_id::kDefence), defence + 7);
    s.SelectEquipmentSet(0);
    EXPECT_EQ(s.Word(stats_id::kDefence), defence);
    EXPECT_EQ(s.Word(stats_id::kAttack), attack + 5);
    EXPECT_EQ(events_.sets, (std::vector<int>{1, 0}));
    EXPECT_GE(owner_.applied, 2);
    // Another player's record has its own character re-apply the weapons;
    // nothing goes to the game link.
    FakeOwner remote;
    remote.ownerKind = 1;
    ActorStats other = LocalPlayer();
    other.SetOwner(&remote);
    other.SelectEquipmentSet(1);
    EXPECT_EQ(remote.applied, 1);
    EXPECT_EQ(events_.sets, (std::vector<int>{1, 0}));

    s.EquipItem(1, 5, 0, 0);  // emptied
    EXPECT_EQ(s.Word(stats_id::kAttack), attack);
    EXPECT_EQ(owner_.unequipped, std::vector<int>{0});

    s.EquipItem(1, 5, 1, 0);
    s.ClearEquipment(true);
    EXPECT_EQ(s.Word(stats_id::kAttack), attack);
    EXPECT_EQ(s.CountItem(2, 10), 0);
    EXPECT_EQ(events_.clearedEquip.size(), 3u);  // the sword and both robes
    // Slots and sets from messages are checked.
    s.EquipItem(1, 5, 1, 12);
    s.SelectEquipmentSet(3);
    EXPECT_EQ(s.Word(stats_id::kEquipSet), 0);
    EXPECT_EQ(s.Word(stats_id::kAttack), attack);
}

TEST_F(ActorStatsTest, WeaponCosts) {
    ActorStats s = LocalPlayer();
    s.EquipItem(1, 5, 1, 0);  // mana 4, energy 10
    s.EquipItem(7, 3, 1, 1);  // energy 12, x 1.3 in the second slot = 15
    s.Set(stats_id::kMana, 4);
    s.Set(stats_id::kEnergy, 25);
    EXPECT_TRUE(s.CanPayWeaponCost());
    s.Set(stats_id::kEnergy, 24);
    EXPECT_FALSE(s.CanPayWeaponCost());
    int mana = -1, energy = -1;
    GetItemWeaponCosts(db_, 7, 3, true, &mana, &energy);
    EXPECT_EQ(energy, 15);
    mana = energy = -1;
    GetItemWeaponCosts(db_, 1, 1, false, &mana, &energy);  // id below 2: untouched
    EXPECT_EQ(mana, -1);
}

TEST_F(ActorStatsTest, GivingItemsToAFullInventory) {
    ActorStats s = LocalPlayer();
    EXPECT_EQ(s.ChangeItemCount(4, 2, 1, 50), 0);  // two do not fit: dropped, not lost
    EXPECT_EQ(s.CountItem(4, 2), 48);
    ASSERT_EQ(events_.notices.size(), 1u);
    EXPECT_EQ(events_.notices[0], "Your bag is full");
    EXPECT_EQ(events_.drops, 2);
    EXPECT_EQ(s.Inventory(47).icon, 48);

    // A record without the front end (the server's) hands the surplus back.
    ActorStats server;
    server.SetRules(db_);
    server.Init("m011");
    for (int i = 0; i < 48; ++i) server.GiveItems(4, 3, 1, false);
    server.Set(stats_id::kDirty, 0);
    EXPECT_EQ(server.GiveItems(4, 3, 3, true), 3);
    EXPECT_TRUE(server.Dirty());
    EXPECT_EQ(events_.drops, 2);

    // An icon that cannot be made leaves its slot empty.
    ActorStats other = LocalPlayer();
    events_.failAfter = events_.nextIcon - 1;
    EXPECT_EQ(other.GiveItems(4, 2, 1, true), 0);
    EXPECT_EQ(other.CountItem(4, 2), 0);
    EXPECT_EQ(events_.drops, 3);

    // An item the database has no record of is not given: no icon, no
    // "bag full" notice, nothing dropped.
    ActorStats plain = LocalPlayer();
    const int icons = events_.nextIcon;
    const size_t notices = events_.notices.size();
    events_.failAfter = 1000;
    EXPECT_EQ(plain.GiveItems(4, 999, 1, true), 1);
    EXPECT_EQ(plain.CountItem(4, 999), 0);
    EXPECT_EQ(events_.nextIcon, icons);
    EXPECT_EQ(events_.notices.size(), notices);
    EXPECT_EQ(events_.drops, 3);
}

TEST_F(ActorStatsTest, TakingItemsReachesIntoTheEquipmentSets) {
    ActorStats s = LocalPlayer();
    const int attack = s.Word(stats_id::kAttack);
    s.ChangeItemCount(1, 5, 1, 1);
    s.EquipItem(1, 5, 1, 0);
    s.SelectEquipmentSet(1);
    s.EquipItem(1, 5, 1, 0);
    s.SelectEquipmentSet(0);
    events_.sets.clear();
    EXPECT_EQ(s.CountItem(1, 5), 3);
    EXPECT_EQ(s.Word(stats_id::kAttack), attack + 5);

    EXPECT_EQ(s.ChangeItemCount(1, 5, 2, 5), 2);  // only three to take
    EXPECT_EQ(s.CountItem(1, 5), 0);
    EXPECT_EQ(events_.clearedEquip, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    EXPECT_EQ(events_.sets, (std::vector<int>{0, 0}));  // the set is re-selected after each
    // The worn sword's bonus left with it.
    EXPECT_EQ(s.Word(stats_id::kAttack), attack);

    s.ChangeItemCount(4, 2, 1, 5);
    EXPECT_EQ(s.ChangeItemCount(4, 2, 0, 2), 0);  // set the count to 2
    EXPECT_EQ(s.CountItem(4, 2), 2);
    EXPECT_EQ(s.CountItemByName("4_2"), 2);
    EXPECT_EQ(s.IsItemEquipped("4_2"), 0);
    s.ClearInventory(true);
    EXPECT_EQ(s.CountItem(4, 2), 0);
}

TEST_F(ActorStatsTest, PointsScoresTalliesAndHud) {
    ActorStats s = LocalPlayer();
    s.SetPoints(10);
    s.SetScoreA(5);
    s.SetScoreA(8);
    s.SetScoreB(3);
    EXPECT_EQ(s.Word(stats_id::kPoints), 18);
    EXPECT_EQ(s.Word(stats_id::kScoreA), 8);
    EXPECT_EQ(s.Word(stats_id::kScoreB), 3);
    const int tallies[][2] = {{1, 328}, {2, 328}, {4, 330}, {5, 332},
                              {6, 334}, {8, 336}, {9, 338}, {11, 340}};
    for (auto [kind, id] : tallies) {
        int before = s.Word(id);
        s.CountEvent(kind);
        EXPECT_EQ(s.Word(id), before + 1) << kind;
    }
    s.CountEvent(12);
    EXPECT_EQ(s.Word(342), 0);

    s.Set(stats_id::kHealth, 500);
    s.Set(stats_id::kMoney, -3);
    s.ApplyChanges(1);
    EXPECT_EQ(s.Word(stats_id::kHealth), 110);
    EXPECT_EQ(s.Word(stats_id::kMoney), 0);
    EXPECT_FALSE(s.Dirty());
    EXPECT_EQ(events_.statusRefreshes, 1);
    EXPECT_FLOAT_EQ(events_.lastHealthFraction, 1.0f);
    s.ApplyChanges(1);  // clean: nothing refreshed
    EXPECT_EQ(events_.partyUpdates, 1);

    // The server's records never reach the client's screens.
    ActorStats server;
    server.SetRules(db_);
    server.Init("m011");
    server.SetTableEntry(0, 0, 0, 1);
    server.ApplyChanges(1);
    EXPECT_EQ(events_.partyUpdates, 1);
    EXPECT_EQ(events_.missionRefreshes, 0);
}

}  // namespace
