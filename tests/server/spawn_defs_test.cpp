/*
 * Parses spawn definition text and region lists, links monster blocks to database rows, and runs
 * the item-group refill timers. SpawnDef::Parse keeps trigger-like blocks in the spawn definition
 * and puts NPC placements in the region passed along. Monster blocks keep state -1 until
 * LinkSpawnRows finds a row of the same name. ParseRegionList covers several regions and gets the
 * text of their files from a callback. The item-group test builds its groups by hand and supplies
 * the placing function, so it needs neither files nor a scene.
 */
#include "server/spawn_defs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "server/global_var_list.h"

using namespace gameserver;

namespace {

// A file that cannot be opened gives an empty vector, so callers assert on that before parsing.
std::vector<uint8_t> Fixture(const char* name) {
    std::ifstream f(std::string(VH_FIXTURE_DIR) + "/server/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

struct Parsed {
    RegionDef region{1};
    SpawnDef spawn{1};
    explicit Parsed(const std::vector<uint8_t>& b) { spawn.Parse(b.data(), b.size(), region); }
};

}  // namespace

TEST(SpawnDefs, EveryBlockKindReadsFromTheFixture) {
    auto bytes = Fixture("spawn_blocks.def");
    ASSERT_FALSE(bytes.empty());
    Parsed p(bytes);
    const auto& defs = p.spawn.Definitions();
    std::vector<std::string> names;
    // VILLAGER is not in this list: an NPC block ends up among the region's placements, checked at
    // the end of the test.
    for (const auto& d : defs) names.push_back(d->name);
    EXPECT_EQ(names, (std::vector<std::string>{"DOOR1", "CHEST1", "BANDITS", "BLOCK1", "BLOCK2", "POTIONS",
                                               "SPOT1", "COINS", "EMPTY"}));

    TriggerDef* door = p.spawn.FindByName("DOOR1");
    EXPECT_EQ(door->type, TriggerDef::kTrigger);
    EXPECT_FLOAT_EQ(door->position.z, 30);
    EXPECT_FLOAT_EQ(door->direction.y, 1) << "the second row, made unit length";

    auto* chest = static_cast<TreasureDef*>(p.spawn.FindByName("CHEST1"));
    ASSERT_EQ(chest->entries.size(), 2u);
    EXPECT_EQ(chest->entries[0].second, 120);
    EXPECT_EQ(chest->entries[1].first, 4);

    auto* bandits = static_cast<MonsterSpawnDef*>(p.spawn.FindByName("BANDITS"));
    EXPECT_EQ(bandits->type, TriggerDef::kMonster);
    EXPECT_FLOAT_EQ(bandits->radius, 300.0f * 0.33333334f * 3);
    EXPECT_FLOAT_EQ(bandits->direction.x, 1) << "a zero second row faces +x";
    EXPECT_EQ(bandits->state, -1) << "MAXMONSTER is not read; the Spawn row decides";

    auto* b1 = static_cast<PushPullDef*>(p.spawn.FindByName("BLOCK1"));
    auto* b2 = static_cast<PushPullDef*>(p.spawn.FindByName("BLOCK2"));
    // The index counts push-pull blocks alone: BLOCK1 is fourth in the list above and still gets
    // 0.
    EXPECT_EQ(b1->index, 0);
    EXPECT_EQ(b2->index, 1);
    EXPECT_FLOAT_EQ(b2->position.x, 50) << "the last matrices read";

    auto* potions = static_cast<ItemGroupDef*>(p.spawn.FindByName("POTIONS"));
    ASSERT_EQ(potions->type, TriggerDef::kItemGroup);
    EXPECT_EQ(potions->memberCount, 2);
    EXPECT_FLOAT_EQ(potions->time, 600);
    ASSERT_EQ(potions->items.size(), 2u);
    ASSERT_EQ(potions->members.size(), 2u);
    // A group is its own first member, so its own position is one of the places where items can
    // appear.
    EXPECT_EQ(potions->members[0], potions);
    EXPECT_EQ(potions->members[1], p.spawn.FindByName("SPOT1"));
    std::vector<ItemGroupBase::Pick> picks;
    potions->PickItems(3, picks);
    EXPECT_EQ(picks[0].id, 1);
    EXPECT_EQ(picks[1].id, 2);
    EXPECT_EQ(picks[2].id, 1) << "the rotation wraps";

    auto* coins = static_cast<ItemGroup2Def*>(p.spawn.FindByName("COINS"));
    ASSERT_EQ(coins->type, TriggerDef::kItemGroup2);
    ASSERT_EQ(coins->ranges.size(), 2u);
    EXPECT_EQ(coins->ranges[0].first, 100);
    EXPECT_EQ(coins->ranges[0].last, 120);
    EXPECT_EQ(coins->ranges[1].last, 9);
    EXPECT_EQ(coins->enabled, 0);
    EXPECT_FLOAT_EQ(coins->time, 0) << "no TIME line";

    EXPECT_FLOAT_EQ(p.spawn.FindByName("EMPTY")->position.x, 0)
        << "SCRIPT with nothing after it ends the block";
    EXPECT_EQ(p.spawn.FindByName("AFTER"), nullptr) << "nothing after ENDOFFILE";

    ASSERT_EQ(p.region.placements.size(), 1u);
    const NpcPlacementDef& v = *p.region.placements[0];
    EXPECT_EQ(v.name, "VILLAGER");
    EXPECT_EQ(v.npcNumber, 12);
    EXPECT_EQ(v.shown, 0);
    EXPECT_EQ(v.walks, 1);
    EXPECT_FLOAT_EQ(v.walkRadius, 80);
    EXPECT_FLOAT_EQ(v.home.y, 200);
}

TEST(SpawnDefs, KeywordsNeedTheirBlankAndCutFilesKeepWhatWasRead) {
    // A first word directly followed by the line end is not a keyword.
    Parsed noBlank(
        Bytes("BEGINTRIGGER A TRIGGER \nSCRIPT ITEMGROUP G\nENDTRIGGER\nBEGINTRIGGER B TRIGGER \n"));
    // ENDTRIGGER without its blank does not close A, so the BEGINTRIGGER line of B is read as part
    // of A's block. G comes first in the list because the reference to it creates the group before
    // A is complete.
    ASSERT_EQ(noBlank.spawn.Definitions().size(), 2u) << "the unended block swallows the next one";
    EXPECT_EQ(noBlank.spawn.Definitions()[0]->name, "G");
    EXPECT_EQ(noBlank.spawn.Definitions()[1]->name, "A");
    // Cut inside an item-group sub-block.
    Parsed cut(Bytes("BEGINTRIGGER A TRIGGER \nSCRIPT ITEMGROUPDEF\nITEM 1 2\n"));
    // ITEMGROUPDEF is accepted without a blank here, as it follows SCRIPT and is not the first
    // word of its line. The text ends before ENDDEF, yet A is kept as an item group.
    ASSERT_EQ(cut.spawn.Definitions().size(), 1u);
    EXPECT_EQ(cut.spawn.Definitions()[0]->type, TriggerDef::kItemGroup);
    // Attributes without the object they need are read past.
    Parsed stray(
        Bytes("BEGINTRIGGER A PUSHPULL \nSCRIPT NPCFILE E001 \nHIDE \nTREASUREID 1 2\nITEMGROUP G\n"
              "ITEMGROUPDEF \nTIME 5\nENDDEF\nENDTRIGGER \n"));
    EXPECT_TRUE(stray.region.placements.empty());
    EXPECT_NE(stray.spawn.FindByName("G"), nullptr);
    // Long names are cut to 31 characters.
    Parsed longName(Bytes("BEGINTRIGGER " + std::string(40, 'X') + " TRIGGER \nENDTRIGGER \n"));
    EXPECT_EQ(longName.spawn.Definitions()[0]->name.size(), 31u);
}

TEST(SpawnDefs, ADefinitionAlreadyInAGroupIsUnlinkedBeforeItIsReplaced) {
    // The block joins group G, then a PUSHPULL attribute replaces it, then an
    // ITEMGROUPDEF replaces that: G must list neither freed definition.
    Parsed p(
        Bytes("BEGINTRIGGER A TRIGGER \nSCRIPT ITEMGROUP G\nPUSHPULL \nITEMGROUP G\nITEMGROUPDEF \n"
              "TRIGGERNUM 1\nENDDEF\nITEMGROUP G\nENDTRIGGER \n"));
    auto* g = static_cast<ItemGroupBase*>(p.spawn.FindByName("G"));
    ASSERT_NE(g, nullptr);
    // A joins G three times under three successive objects. Without the unlinking G would list
    // four members, two of them pointing at freed memory.
    ASSERT_EQ(g->members.size(), 2u);
    EXPECT_EQ(g->members[0], g);
    EXPECT_EQ(g->members[1], p.spawn.FindByName("A"));
    EXPECT_EQ(p.spawn.FindByName("A")->type, TriggerDef::kItemGroup);
}

TEST(SpawnDefs, SpawnRowsFillMonsterBlocks) {
    GameDatabase db;
    auto& t = const_cast<DatabaseTable&>(db.Spawns());
    t.Setup(3, 12, {1, 8, 9, 10});
    auto text = [&](int r, int c, const char* s) { std::snprintf(t.MutableCell(r, c)->text, 32, "%s", s); };
    auto num = [&](int r, int c, int v) { t.MutableCell(r, c)->number = v; };
    text(1, 1, "BANDITS");
    num(1, 2, 1);
    num(1, 3, 4);
    num(1, 4, 2);
    num(1, 5, 3);
    num(1, 6, 5);
    num(1, 7, 2);
    text(1, 8, "E001");
    text(1, 9, "X002");
    text(1, 10, "b12");
    Parsed p(Bytes("BEGINTRIGGER BANDITS MONSTER \nENDTRIGGER \nBEGINTRIGGER OTHER MONSTER \nENDTRIGGER \n"));
    // Rows are matched by block name, so this has to follow the parsing; OTHER has no row and
    // keeps -1.
    p.spawn.LinkSpawnRows(&db);
    auto* m = static_cast<MonsterSpawnDef*>(p.spawn.FindByName("BANDITS"));
    EXPECT_EQ(m->state, 1);
    EXPECT_EQ(m->immediate, 1);
    EXPECT_EQ(m->maxTotal, 3);
    EXPECT_FLOAT_EQ(m->interval, 1350);
    EXPECT_EQ(m->waveSize, 4);
    // Of the three codes E001 alone counts: X is no known kind and b12 has three characters
    // instead of four.
    EXPECT_EQ(m->entryCount, 1) << "unknown kind letters and codes of other lengths are left out";
    EXPECT_EQ(m->monsterNumbers[0], 1);
    EXPECT_EQ(static_cast<MonsterSpawnDef*>(p.spawn.FindByName("OTHER"))->state, -1);

    EXPECT_TRUE(m->SetState(0));
    EXPECT_FALSE(m->SetState(0));
    // Three spawned equals maxTotal, which lets CheckCleared succeed; after that SetState refuses
    // to start the group again.
    m->spawned = 3;
    EXPECT_TRUE(m->CheckCleared());
    EXPECT_FALSE(m->SetState(1)) << "a cleared group stays cleared";
}

TEST(RegionList, RegionsGlobalsAndTheDefaultRegion) {
    auto bytes = Fixture("region_list.lst");
    ASSERT_FALSE(bytes.empty());
    LevelDefinitions defs;
    GlobalVarList globals;
    std::vector<std::string> opened;
    // Refuses YARD.DEF and serves GATE.DEF from memory; the recorded names show the order of the
    // requests and that a refusal does not stop the list.
    auto open = [&](const std::string& name, std::vector<uint8_t>& out) {
        opened.push_back(name);
        if (name != "GATE.DEF") return false;
        std::string s =
            "BEGINTRIGGER GUARD NPC \nSCRIPT NPCFILE N005 \nENDTRIGGER \n"
            "BEGINTRIGGER GATEBANDITS MONSTER \nENDTRIGGER \n";
        out.assign(s.begin(), s.end());
        return true;
    };
    ParseRegionList(bytes.data(), bytes.size(), open, defs, globals);
    EXPECT_EQ(opened, (std::vector<std::string>{"YARD.DEF", "GATE.DEF"}));
    ASSERT_EQ(defs.regions.size(), 2u);
    EXPECT_EQ(defs.regions[0]->number, 1);
    EXPECT_EQ(defs.regions[1]->number, 10);
    EXPECT_EQ(defs.defaultRegion, 10);
    ASSERT_EQ(globals.Size(), 3u);
    EXPECT_EQ(globals.Get(2), 12);
    // FindTrigger also writes the number of the region that holds the trigger; starting at -1
    // shows that it was set.
    int region = -1;
    EXPECT_NE(defs.FindTrigger("GATEBANDITS", &region), nullptr);
    EXPECT_EQ(region, 10);
    EXPECT_EQ(defs.FindNpcPlacement("GUARD")->npcNumber, 5);
    EXPECT_EQ(defs.FindSpawnDef(1)->Definitions().size(), 0u) << "a missing file leaves the region empty";

    // The part after the underscore is read as hexadecimal: 1f is 16 + 15 = 31, while ZZ gives -1.
    EXPECT_EQ(RegionNumberFromName("c1_1f.rsd"), 31);
    EXPECT_EQ(RegionNumberFromName("X.RSD"), -1);
    EXPECT_EQ(RegionNumberFromName("C1_ZZ.RSD"), -1);
}

TEST(ItemGroups, RefillOnlyWhenEmptyAndRotateTheirItems) {
    ItemGroupDef g("G");
    TriggerDef a("A", 0), b("B", 0);
    a.position = {10, 0, 0};
    b.position = {20, 0, 0};
    g.members = {&g, &a, &b};
    g.items = {{1, 100, 0}, {1, 200, 0}};
    g.memberCount = 3;
    g.SetTime(10);
    int next = 0;
    std::vector<std::pair<int, float>> placed;
    // Takes the place of a scene: the returned number is the handle that RemoveSpawned later
    // takes, here 0, 1 and 2.
    auto place = [&](const ItemGroupBase::Pick& p, Vec3 at, ItemGroupBase&) {
        placed.push_back({p.id, at.x});
        return next++;
    };
    // IsDue adds its argument to a running time of thirty units per second, so 298 + 2 reaches 10
    // * 30 = 300.
    EXPECT_FALSE(g.IsDue(298));
    EXPECT_TRUE(g.IsDue(2)) << "ten seconds";
    g.SpawnItems(place);
    EXPECT_EQ(placed, (std::vector<std::pair<int, float>>{{100, 0}, {200, 10}, {100, 20}}));
    EXPECT_FALSE(g.IsDue(1000)) << "items still lie";
    for (int id : {0, 1}) g.RemoveSpawned(id);
    EXPECT_FALSE(g.IsDue(1000));
    g.RemoveSpawned(2);
    // The units passed while items still lay were not counted: the full 299 + 1 is needed again.
    EXPECT_FALSE(g.IsDue(299)) << "the timer starts when the last is gone";
    EXPECT_TRUE(g.IsDue(1));
    placed.clear();
    g.SpawnItems(place);
    // The first refill took 100, 200, 100, so the next pick is 200.
    EXPECT_EQ(placed.front().first, 200) << "the next refill goes on in rotation";

    // One point of three per refill; a full pool places nothing; a group
    // with time 0 fills once; a disabled group waits.
    ItemGroup2Def r("R");
    r.members = {&r, &a, &b};
    r.ranges = {{3, 100, 101}, {4, 7, 7}};
    r.memberCount = 1;
    r.SetTime(0);
    ASSERT_TRUE(r.IsDue(0));
    placed.clear();
    r.SpawnItems(place);
    ASSERT_EQ(placed.size(), 1u);
    // The item comes from the range 100 to 101 or from 7 to 7, and which one is not fixed, so the
    // three possible ids are accepted.
    EXPECT_TRUE(placed[0].first == 100 || placed[0].first == 101 || placed[0].first == 7);
    // Emptied by hand so that the refusal below comes from the time of 0 and not from items still
    // lying.
    r.spawned.clear();
    EXPECT_FALSE(r.IsDue(1000)) << "no repeats left";
    ItemGroupDef off("OFF");
    off.enabled = 0;
    EXPECT_FALSE(off.IsDue(1e6f));
    ItemGroupDef full("FULL");
    full.items = {{1, 1, 0}};
    full.memberCount = 1;
    // A result of -1 means nothing was placed, and no handle may be stored for it; otherwise the
    // group would wait for a removal that cannot come.
    full.SpawnItems([](const ItemGroupBase::Pick&, Vec3, ItemGroupBase&) { return -1; });
    EXPECT_TRUE(full.spawned.empty());
}
