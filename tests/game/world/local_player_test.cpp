// The local player made from a saved game or the online record, dropped
// items kept in step with the server, picking up, dropping items and money,
// and leaving a level with money on the cursor: the sample's chapter 1 level
// file over a test scene (a flat ground and a camera per region).
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/floating_numbers.h"
#include "characters/save_game.h"
#include "engine/app/interval_timer.h"
#include "game/script/game_mode.h"
#include "game/world/game_world.h"
#include "game/world/held_item.h"
#include "game/world/media_player.h"
#include "game/world/program_managers.h"
#include "gamedata/game_database.h"
#include "gamedata/pack_key.h"
#include "screens/front_end.h"
#include "screens/item_icons.h"
#include "tests/game/stage/stage_test_support.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/support/recording_world_link.h"
#include "ui/hud/hud_hooks.h"
#include "ui/ime_text_input.h"

namespace fs = std::filesystem;

namespace {

// Both chapter-1 regions on one flat ground, their files from the world's packs.
class FlatLevelLoader : public RegionLoader {
  public:
    // Borrowed from the fixture and used without a check, so InstallLoader sets it before handing
    // the loader over.
    GameWorld* world = nullptr;
    std::function<uint32_t()> makeGround, makeCamera;
    uint32_t graph = 0;

    // Ignores the name it is asked for and gives the chapter 1 file every time. When the entry
    // does not open, the text is left untouched.
    bool ReadLevelFile(const char*, std::string* text) override {
        if (!world->OpenPackEntry("chapter1.lvl", kPackLvl)) return false;
        char buffer[256];
        // Reads in pieces of up to 256 bytes until a read returns 0. The buffer has no terminator,
        // so each piece is appended by its length.
        for (size_t n; (n = world->ReadPackEntry(kPackLvl, buffer, sizeof buffer)) > 0;)
            text->append(buffer, n);
        world->ClosePackEntry(kPackLvl);
        return true;
    }
    bool ReadRegionScene(const char*, Scene* scene) override {
        // All regions share one scene graph, while each scene read gets a camera of its own.
        scene->graphHandle = graph;
        scene->cameraHandle = makeCamera();
        return true;
    }
    bool ReadRegionObjects(const char*, Scene* scene) override {
        // A scene that already has a ground keeps it, so reading the objects into it again does
        // not stack a second one.
        if (scene->grounds.empty()) AddGround(scene, makeGround());
        const float start[3] = {0, 0, 0};
        std::memcpy(scene->startPosition, start, sizeof start);
        return true;
    }
};

// The inventory screen's held icon as the tests set it.
class TestHeldItems : public HeldItemSource {
  public:
    // An icon of 0 means an empty pointer and 999 means money; for other icons HeldMoney answers 0
    // whatever the money field holds.
    int icon = 0, type = 0, id = 0, money = 0;
    bool room = true;
    std::function<void()> onDrop;
    int HeldIcon() override { return icon; }
    // Hands the held item over once: it clears the icon, so a second call returns false and leaves
    // both outputs alone.
    bool PollHeldItem(int* t, int* i) override {
        if (icon == 0) return false;
        *t = type;
        *i = id;
        icon = 0;
        return true;
    }
    int HeldMoney() override { return icon == 999 ? money : 0; }
    void DropHeldIcon() override {
        // The callback runs while the icon is still held, so a test can look at the state of the
        // world at the moment of the drop.
        if (onDrop) onDrop();
        icon = 0;
    }
    bool HasRoomForItem(int, int) override { return room; }
};

// The inventory screen as the front end's item icons see it: the icon on
// the pointer, the money it carries, and room in the grid.
class PointerScreens : public ItemIconScreens {
  public:
    // putBack counts the icons returned to the inventory. It tells that way of emptying the
    // pointer from a plain drop, since both set held to 0.
    int held = 0, money = 0, putBack = 0;
    bool room = true;
    int HeldIcon() override { return held; }
    int HeldMoney() override { return money; }
    void DropHeldIcon() override { held = 0; }
    void PutBackHeldIcon() override {
        ++putBack;
        held = 0;
    }
    bool InventoryHasRoom(int, int) override { return room; }
};

class LocalPlayer : public StageFixture {
  protected:
    void SetUp() override {
        StageFixture::SetUp();
        dir_.emplace("vh_local_player");
        // The sample's data is reached through a link, so a scratch folder serves as the game's
        // root without copying it.
        fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", dir_->Root() / "Data");
        // Lookups remembered from before the link was made must not be used when the world opens
        // its files.
        plat::FlushPathCache();
        plat::SetClockSource(&clock_);
        // The timer has to take its frequency anew whenever the clock source changes, here and
        // again in TearDown.
        ResetEngineTimerFrequency();
        world_ = std::make_unique<GameWorld>();
        // Set before Open, so the world has its link from the start and whatever it sends is
        // recorded.
        world_->SetLink(&link_);
        world_->Open(0);
        world_->SetHeldItems(&held_);
        std::snprintf(world_->Front()->playerName, sizeof world_->Front()->playerName, "Tester");
    }
    // The world drops its loader with the level: every entry gets a new one.
    void InstallLoader() {
        auto loader = std::make_unique<FlatLevelLoader>();
        loader->world = world_.get();
        loader->graph = graph.Get();
        // Both makers capture the fixture, and the world ends up owning them with the loader. The
        // world must therefore be gone before the fixture's scene helpers are.
        loader->makeGround = [this] { return Ground(0, 0, 0, 2000); };
        loader->makeCamera = [this] { return Camera(0, 0, 0); };
        world_->SetRegionFiles(std::move(loader));
    }
    // Undoes SetUp from the inside out: the world closes while its clock, link and folder still
    // exist, and the base fixture goes last.
    void TearDown() override {
        world_->Close();
        world_.reset();
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
        dir_.reset();
        StageFixture::TearDown();
    }
    // A level-12 record with money, two items and a flag, as a save would hold it.
    static void FillSaved(ActorStats* r) {
        r->Init("m012.cha");
        r->SetName("Saved");
        r->Set(stats_id::kLevel, 12);
        r->Set(stats_id::kMoney, 500);
        r->Set(stats_id::kHealth, 140);
        // Two pieces of the item with type 3 and id 4. The tests count them to see whether the
        // record was taken over.
        r->ChangeItemCountQuiet(3, 4, 1, 2);
        r->SetTableEntry(1, 2, 3, 1);
    }
    // Enters the level and brings it to a known state. Saves, profile name, session mode and
    // program managers must be set before the call, because the record is built during entry.
    void EnterWithPlayer() {
        InstallLoader();
        world_->EnterLevel(1);
        ASSERT_TRUE(world_->CurrentStage());
        ASSERT_TRUE(world_->CurrentStage()->Player());
        ASSERT_NE(world_->LocalStats(), nullptr);
        // Net id 4 stands for the local player from here on: the tests pass it to PickUp as the
        // one who takes the drop.
        world_->CurrentStage()->Player()->Identity().SetNetId(4);
        // Messages sent while entering are thrown away, so each test sees only what its own steps
        // cause.
        link_.sent.clear();
    }
    // Returns a copy, so a test that wants to start afresh clears link_.sent itself.
    std::vector<std::string> Sent() const { return link_.sent; }
    // Free places in the list of dropped items are null, so its size says nothing about how many
    // drops lie in the level.
    int UsedSlots() const {
        int n = 0;
        for (const auto& d : world_->CurrentStage()->Cast().DroppedItems()) n += d ? 1 : 0;
        return n;
    }

    std::optional<ScratchGameDir> dir_;
    plat::ManualClock clock_;
    RecordingWorldLink link_;
    TestHeldItems held_;
    // Handed only by the tests that look at what the managers hold.
    ProgramManagers programs_;
    // Declared last, so it would also be destroyed first: the world holds plain pointers to the
    // link, the held items and the managers above.
    std::unique_ptr<GameWorld> world_;
};

TEST_F(LocalPlayer, ASavedGameFillsTheRecordWhole) {
    ActorStats saved;
    FillSaved(&saved);
    // The file name given here must match the profile name set below, as entry finds the save by
    // that name.
    ASSERT_EQ(WriteSaveFile(saved, "Hero", world_->Limits().Folder(8)), 1);
    std::snprintf(world_->Front()->profileName, sizeof world_->Front()->profileName, "Hero");
    EnterWithPlayer();
    const ActorStats& r = *world_->LocalStats();
    EXPECT_EQ(r.Word(stats_id::kLevel), 12);
    EXPECT_EQ(r.GetMoney(), 500);
    EXPECT_EQ(r.Word(stats_id::kHealth), 140);
    EXPECT_EQ(r.CountItem(3, 4), 2);
    EXPECT_EQ(r.GetTableEntry(1, 2, 3), 1);
    EXPECT_EQ(r.Word(stats_id::kOwnerId), -1) << "the server assigns the id";
    EXPECT_NE(r.Owner(), nullptr) << "its character, nothing from the file";
    // The character points at the world's own record, not at a copy, so a change to one is seen by
    // the other.
    EXPECT_EQ(world_->CurrentStage()->Player()->Stats(), &r);
}

// A loaded game's items show: the staff in the bag and the sword worn in the
// second set get their icons; an item the database does not know stays in
// the record without one; the player starts on the first set.
TEST_F(LocalPlayer, ALoadedGamesItemsGetTheirIconsInTheBagAndTheEquipmentSlots) {
    ActorStats saved;
    FillSaved(&saved);
    saved.ChangeItemCountQuiet(3, 3, 1, 1);
    ItemSlot sword;
    sword.type = 1;
    sword.id = 2;
    // Sets count from 0, so this is the first slot of the second set.
    saved.SetEquipment(1, 0, sword);
    ASSERT_EQ(WriteSaveFile(saved, "Hero", world_->Limits().Folder(8)), 1);
    std::snprintf(world_->Front()->profileName, sizeof world_->Front()->profileName, "Hero");
    // The front end's icon table exists before the level does. Only the difference counts: one
    // icon for the staff and one for the sword.
    const int before = world_->Front()->icons->CountUsed();
    EnterWithPlayer();
    const ActorStats& r = *world_->LocalStats();
    EXPECT_EQ(world_->Front()->icons->CountUsed(), before + 2);
    // Each start value fails its own check below, so an item missing from the bag cannot pass
    // unnoticed.
    int staffIcon = 0, unknownIcon = -1;
    for (int s = 0; s < ActorStats::kInventorySlots; ++s) {
        const ItemSlot slot = r.Inventory(s);
        if (slot.type == 3 && slot.id == 3) staffIcon = slot.icon;
        if (slot.type == 3 && slot.id == 4) unknownIcon = slot.icon;
    }
    EXPECT_GT(staffIcon, 0);
    EXPECT_EQ(unknownIcon, 0);
    EXPECT_EQ(r.CountItem(3, 4), 2);
    EXPECT_GT(r.Equipment(1, 0).icon, 0);
    EXPECT_EQ(r.Word(stats_id::kEquipSet), 0);
}

TEST_F(LocalPlayer, TheOnlineRecordIsDecodedFieldByFieldAndABrokenOneIsRefused) {
    ActorStats saved;
    FillSaved(&saved);
    // The encoder writes straight into this buffer, so it must have its full size beforehand.
    link_.onlineRecord.resize(kSaveFileSize);
    EncodeSaveRecord(saved, link_.onlineRecord.data());
    // In this mode the record comes from the link and not from a save file; no profile is written
    // in this test.
    world_->Session().SetMode(2);
    EnterWithPlayer();
    EXPECT_EQ(world_->LocalStats()->Word(stats_id::kLevel), 12);
    EXPECT_EQ(world_->LocalStats()->CountItem(3, 4), 2);
    world_->LeaveLevel();

    // One byte short, and a level out of range: the fresh record stays.
    for (int broken = 0; broken < 2; ++broken) {
        SCOPED_TRACE(broken);
        // Restores the byte that the first pass cuts off, so the second pass differs from a good
        // record only in its level.
        link_.onlineRecord.resize(kSaveFileSize);
        EncodeSaveRecord(saved, link_.onlineRecord.data());
        if (broken == 0)
            link_.onlineRecord.pop_back();
        else {
            ActorStats bad;
            FillSaved(&bad);
            bad.Set(stats_id::kLevel, 51);
            EncodeSaveRecord(bad, link_.onlineRecord.data());
        }
        EnterWithPlayer();
        // The refused record holds 500 money and two items. Finding neither shows that it is
        // dropped whole and not applied up to the bad field.
        EXPECT_EQ(world_->LocalStats()->GetMoney(), 0);
        EXPECT_EQ(world_->LocalStats()->CountItem(3, 4), 0);
        world_->LeaveLevel();
    }
}

TEST_F(LocalPlayer, ADropAppearsIsPickedUpAndLandsInTheInventory) {
    EnterWithPlayer();
    const float at[3] = {30, 0, 0};
    // The arguments are type, id, place, drop id and amount. Type 0 is refused, and since
    // UsedSlots is 1 after the third call, neither refusal takes up a slot.
    EXPECT_EQ(world_->Drops().Add(0, 1, at, 40, 1), 0);
    EXPECT_EQ(world_->Drops().Add(31, 1, at, 40, 1), 0) << "no prototype: refused";
    ASSERT_EQ(world_->Drops().Add(3, 3, at, 41, 1), 1);
    EXPECT_EQ(UsedSlots(), 1);
    DroppedItem* item = world_->CurrentStage()->Cast().DroppedItems()[0].get();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->dropId, 41);

    // Asking only sends a message. The item moves when the server's answer arrives, which
    // PickUp(4, 41) stands for here.
    world_->Drops().RequestPickUp(item);
    EXPECT_EQ(Sent(), std::vector<std::string>{"pickup 41"});
    world_->Drops().PickUp(4, 41);
    EXPECT_EQ(world_->LocalStats()->CountItem(3, 3), 1);
    EXPECT_EQ(UsedSlots(), 0);
    world_->Drops().PickUp(4, 41);  // the answer twice: nothing more
    EXPECT_EQ(world_->LocalStats()->CountItem(3, 3), 1);
}

TEST_F(LocalPlayer, PickUpRequestsAreHeldBackByTheCursorTheGoalAndAFullInventory) {
    EnterWithPlayer();
    const float at[3] = {30, 0, 0};
    ASSERT_EQ(world_->Drops().Add(3, 4, at, 50, 1), 1);
    // Type 26 is money, with 300 as its amount.
    ASSERT_EQ(world_->Drops().Add(26, 2, at, 51, 300), 1);
    DroppedItem* item = world_->CurrentStage()->Cast().DroppedItems()[0].get();
    DroppedItem* money = world_->CurrentStage()->Cast().DroppedItems()[1].get();

    // Any icon on the pointer holds the request back; the number itself does not matter.
    held_.icon = 7;
    world_->Drops().RequestPickUp(item);
    held_.icon = 0;
    world_->CreateGameMode(13);
    link_.sent.clear();  // the match's own start (flags cleared, no team yet)
    world_->CurrentGameMode()->EnterPhase(GameMode::kGoalScored);
    world_->Drops().RequestPickUp(item);
    // Back to normal play, so that the next request can be stopped only by the full inventory. The
    // empty list then covers both refusals above.
    world_->CurrentGameMode()->EnterPhase(GameMode::kPlaying);
    EXPECT_TRUE(Sent().empty());

    held_.room = false;
    world_->Drops().RequestPickUp(item);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(world_->Notice().Shown()) << "string 202";
    world_->Drops().RequestPickUp(money);
    EXPECT_EQ(Sent(), std::vector<std::string>{"pickup 51"}) << "money never asks for room";
}

TEST_F(LocalPlayer, MoneyPickedUpAndDroppedChangesTheRecordOnce) {
    EnterWithPlayer();
    world_->LocalStats()->Set(stats_id::kMoney, 500);
    const float at[3] = {30, 0, 0};
    ASSERT_EQ(world_->Drops().Add(26, 2, at, 60, 250), 1);
    world_->Drops().PickUp(4, 60);
    // The same answer twice must pay once: 500 + 250 = 750, with a single message.
    world_->Drops().PickUp(4, 60);
    EXPECT_EQ(world_->LocalStats()->GetMoney(), 750);
    // The 1 goes with a change of 250. In the drop below a 0 stands in its place and the whole sum
    // of 650 follows.
    EXPECT_EQ(Sent(), std::vector<std::string>{"setattr 0 327 1 250"});
    link_.sent.clear();

    // The inventory took 100 off the record for the drag; the drop sends
    // the record as it is and carries the 100.
    world_->LocalStats()->Set(stats_id::kMoney, 650);
    held_.icon = 999;
    held_.type = 26;
    held_.id = 2;
    held_.money = 100;
    world_->Drops().DropHeld();
    // The 100 had already left the record when the drag began, so dropping must not take it off a
    // second time.
    EXPECT_EQ(world_->LocalStats()->GetMoney(), 650);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0], "setattr 0 327 0 650");
    // Only the start and the last field are compared; the place of the drop between them is left
    // open. The last field is the amount, 100.
    EXPECT_EQ(Sent()[1].rfind("drop 26 2 ", 0), 0u);
    EXPECT_EQ(Sent()[1].substr(Sent()[1].rfind(' ')), " 100");
    link_.sent.clear();
    world_->Drops().DropHeld();  // nothing held any more
    EXPECT_TRUE(Sent().empty());
}

TEST_F(LocalPlayer, AnotherPlayersPickUpRemovesTheDropOnly) {
    EnterWithPlayer();
    // Gives a party record the id 9, so that the first pick-up below comes from a known player and
    // the second, from 123, does not.
    world_->CurrentStage()->Cast().PartyRecords()[0]->Set(stats_id::kOwnerId, 9);
    const float at[3] = {30, 0, 0};
    ASSERT_EQ(world_->Drops().Add(3, 4, at, 70, 1), 1);
    ASSERT_EQ(world_->Drops().Add(3, 4, at, 71, 1), 1);
    world_->Drops().PickUp(9, 70);
    world_->Drops().PickUp(123, 71);  // nobody we know: the drop goes all the same
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_EQ(world_->LocalStats()->CountItem(3, 4), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(LocalPlayer, DroppingTheRedFlagInAVersusGameTakesItFirst) {
    EnterWithPlayer();
    world_->CreateGameMode(13);
    world_->Session().SetVersus(true);
    // The match starts without flags: the one held here is given after.
    world_->LocalStats()->ChangeItemCountQuiet(24, 2, 1, 1);
    // Creating the mode sends messages of its own, which would otherwise come before the two
    // expected here.
    link_.sent.clear();
    held_.icon = 12;
    held_.type = 24;
    held_.id = 2;
    world_->Drops().DropHeld();
    ASSERT_EQ(Sent().size(), 2u);
    // The server hears that the count is now 0 before it hears of the drop, so the flag is never
    // both carried and on the ground.
    EXPECT_EQ(Sent()[0], "setitem 0 24 2 0 0");
    EXPECT_EQ(Sent()[1].rfind("drop 24 2 ", 0), 0u);
    EXPECT_EQ(world_->LocalStats()->CountItem(24, 2), 0);
}

// Runs once for each way out of a level, since both must return the money while the record still
// exists.
TEST_F(LocalPlayer, LeavingWithMoneyOnTheCursorPutsItBackIntoTheRecordFirst) {
    for (int toMenu = 0; toMenu < 2; ++toMenu) {
        SCOPED_TRACE(toMenu);
        EnterWithPlayer();
        world_->LocalStats()->Set(stats_id::kMoney, 400);  // 100 of 500 taken for the drag
        held_.icon = 999;
        held_.money = 100;
        int moneyWhenDropped = -1;
        held_.onDrop = [&] {
            // -2 would mean that the record was already gone, and the start value -1 that the drop
            // never happened. The expected 500 is 400 + 100, so the money is back before the icon
            // goes.
            moneyWhenDropped = world_->LocalStats() ? world_->LocalStats()->GetMoney() : -2;
        };
        if (toMenu)
            world_->ReturnToMenu();
        else
            world_->LeaveLevel();
        EXPECT_EQ(moneyWhenDropped, 500);
        EXPECT_EQ(Sent().front(), "setattr 0 327 1 100") << "the server hears it too";
        EXPECT_EQ(held_.icon, 0);
        EXPECT_FALSE(world_->CurrentStage());
        // The callback refers to a variable of this pass of the loop and must not be left set once
        // the pass ends.
        held_.onDrop = nullptr;
    }
}

TEST_F(LocalPlayer, ReturningToTheMenuEndsARunningVersusGameAndTheCarry) {
    EnterWithPlayer();
    world_->CreateGameMode(13);
    world_->Session().SetVersus(true);
    world_->Session().SetRaceRunning(true);
    ASSERT_EQ(world_->CurrentStage()->StartCarrying(), 1);
    world_->ReturnToMenu();
    // The game mode can still be asked after the return to the menu, but it has stopped; the stage
    // is gone altogether.
    EXPECT_EQ(world_->CurrentGameMode()->Running(), 0);
    EXPECT_EQ(world_->Session().Versus(), 0);
    EXPECT_EQ(world_->Session().RaceRunning(), 0);
    EXPECT_FALSE(world_->CurrentStage());
}

TEST_F(LocalPlayer, AChangeOfHealthFloatsOverThePlayer) {
    // Handed over before entry, so the level's player is set up with the managers already in
    // place.
    world_->SetProgramManagers(&programs_);
    EnterWithPlayer();
    const FloatingNumbers& numbers = *programs_.Numbers();
    world_->Actions().OnAttributeChanged(stats_id::kMoney, 50);
    EXPECT_EQ(numbers.Count(), 0u) << "only health is shown";
    world_->Actions().OnAttributeChanged(stats_id::kHealth, 15);
    ASSERT_EQ(numbers.Count(), 1u);
    EXPECT_TRUE(numbers.At(0)->Active());
}

TEST_F(LocalPlayer, ReturningToTheMenuClosesTheChatLineAndSilencesTheLevelsSounds) {
    EnterWithPlayer();
    ImeTextInput* input = world_->Input();
    ASSERT_NE(input, nullptr);
    world_->Interface().SetChatTyping(true);
    input->OpenLine();
    ASSERT_EQ(input->imeActive, 1);
    SoundPlayer* sounds = world_->Sounds();
    ASSERT_NE(sounds, nullptr);
    // Play returns the slot it used, or a negative number when it fails. The slot is kept to check
    // that something is really playing before the return to the menu.
    const int looping = sounds->Play(1, 2);
    ASSERT_GE(looping, 0);
    sounds->Play(2, 1);
    ASSERT_NE(sounds->GetSlot(looping), nullptr);
    ASSERT_EQ(sounds->Next(), 2);

    world_->ReturnToMenu();
    EXPECT_EQ(input->imeActive, 0) << "the console is closed";
    EXPECT_EQ(world_->Interface().ChatTyping(), 0);
    for (int i = 0; i < SoundPlayer::kSlotCount; ++i) EXPECT_EQ(sounds->GetSlot(i), nullptr) << i;
    // Next stood at 2 after two sounds. Returning to the menu sets it back, so the next sound
    // below gets slot 0 again.
    EXPECT_EQ(sounds->Next(), 0);
    EXPECT_EQ(sounds->enabled, 1) << "the menu plays its own sounds on the same player";
    EXPECT_EQ(sounds->Play(3, 1), 0);
}

}  // namespace

TEST_F(LocalPlayer, WithoutATestSourceTheFrontEndsItemIconsAnswerForThePointer) {
    EnterWithPlayer();
    // With no source set, the world asks the front end's icon table, which in turn asks the
    // screens given to it below.
    world_->SetHeldItems(nullptr);
    PointerScreens screens;
    ItemIconTable& icons = *world_->Front()->icons;
    icons.SetScreens(&screens);
    const float at[3] = {30, 0, 0};
    ASSERT_EQ(world_->Drops().Add(3, 3, at, 80, 1), 1);
    DroppedItem* item = world_->CurrentStage()->Cast().DroppedItems()[0].get();

    // A real icon is needed here: the screens report only its number, so the type and id in the
    // drop message have to come from the icon table.
    screens.held = icons.CreateItemIcon(3, 3, true, nullptr, nullptr, false, false);
    ASSERT_GT(screens.held, 0);
    world_->Drops().RequestPickUp(item);
    EXPECT_TRUE(Sent().empty()) << "an icon is on the pointer";
    world_->Drops().DropHeld();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].rfind("drop 3 3 ", 0), 0u);
    EXPECT_EQ(screens.held, 0);
    link_.sent.clear();

    screens.room = false;
    world_->Drops().RequestPickUp(item);
    EXPECT_TRUE(Sent().empty()) << "the grid is full";
    screens.room = true;
    world_->Drops().RequestPickUp(item);
    EXPECT_EQ(Sent(), std::vector<std::string>{"pickup 80"});
    link_.sent.clear();

    // Leaving with money on the pointer: the money goes back into the record
    // and the icon back to the inventory.
    world_->LocalStats()->Set(stats_id::kMoney, 400);
    screens.held = 999;
    screens.money = 100;
    world_->LeaveLevel();
    // Leaving returns the icon to the inventory instead of dropping it, which the counter alone
    // can show.
    EXPECT_EQ(screens.putBack, 1);
    EXPECT_EQ(Sent().front(), "setattr 0 327 1 100");
    // The table keeps a pointer to the local screens object, so it must let go before the test
    // returns and TearDown closes the world.
    icons.SetScreens(nullptr);
}

TEST_F(LocalPlayer, TheHeadUpPanelsReachTheOpenWorldAndLetGoWhenItCloses) {
    // The hooks are held by reference across Close below; the world object itself lives on until
    // TearDown.
    HudHooks& hooks = world_->Hud();
    EXPECT_EQ(hooks.Root(), world_->ViewState().rootHandle);
    ASSERT_NE(world_->Database(), nullptr);
    ASSERT_NE(world_->Database()->GetString(8), nullptr);
    EXPECT_STREQ(hooks.GameString(8), world_->Database()->GetString(8)) << "the UI font name";
    // An unknown string number in an open world gives this text, while a closed world gives an
    // empty string.
    EXPECT_STREQ(hooks.GameString(-1), "Error...");
    ASSERT_NE(world_->Input(), nullptr);
    EXPECT_NE(hooks.KeyboardState(), nullptr) << "the keys a wait box polls";
    EXPECT_EQ(hooks.UiLayer(), world_->ViewState().overlayLayer);

    // The pointer follows the mouse and stays on the screen.
    world_->Interface().MovePointer(10, 20);
    // Moves are relative: 10 + 5 = 15 and 20 - 3 = 17. The next move would reach -85 and 100017,
    // so it is held at 0 and at the last row.
    hooks.MoveCursor(5, -3);
    EXPECT_EQ(world_->Interface().MouseX(), 15);
    EXPECT_EQ(world_->Interface().MouseY(), 17);
    hooks.MoveCursor(-100, 100000);
    EXPECT_EQ(world_->Interface().MouseX(), 0);
    EXPECT_EQ(world_->Interface().MouseY(), world_->ViewState().height - 1);

    // TearDown closes the world again, so Close has to bear a second call.
    world_->Close();
    // No panel reaches the closed world.
    EXPECT_EQ(hooks.Root(), 0u);
    EXPECT_STREQ(hooks.GameString(8), "");
    EXPECT_EQ(hooks.KeyboardState(), nullptr);
    EXPECT_EQ(hooks.UiLayer(), 0u);
    world_->Interface().MovePointer(10, world_->Interface().MouseY());
    // The interface can still be moved directly, but the hook no longer reaches it: x stays 10
    // instead of becoming 15.
    hooks.MoveCursor(5, 0);
    EXPECT_EQ(world_->Interface().MouseX(), 10);
}

TEST_F(LocalPlayer, RecordsReachTheirCharactersTheInventoryAndOtherPlayersWeapons) {
    EnterWithPlayer();
    ActorStats* own = world_->LocalStats();
    ASSERT_TRUE(own->IsClientSide());
    EXPECT_TRUE(own->IsLocalPlayerRecord());

    // A picked-up item gets its icon in the inventory.
    const int before = world_->Front()->icons->CountUsed();
    const float at[3] = {30, 0, 0};
    ASSERT_EQ(world_->Drops().Add(3, 3, at, 90, 1), 1);
    world_->Drops().PickUp(4, 90);
    EXPECT_EQ(world_->LocalStats()->CountItem(3, 3), 1);
    EXPECT_EQ(world_->Front()->icons->CountUsed(), before + 1);

    // Switching to a set with the sample sword shows it on the character.
    ItemSlot sword;
    sword.type = 1;
    sword.id = 2;
    own->SetEquipment(1, 0, sword);
    // The sword lies in a set that is not in use until this call. Selecting the set is what puts
    // it on the character.
    own->SelectEquipmentSet(1);
    EXPECT_EQ(world_->CurrentStage()->Player()->Equipment().WeaponType(0), 1);
    EXPECT_EQ(world_->CurrentStage()->Player()->Equipment().WeaponId(0), 2);

    // Another player's switch shows on that player's character only.
    const float there[3] = {60, 0, 0};
    // Id 9 names the remote player, and RemoveRemotePlayer below uses the same id.
    Actor* remote = world_->CurrentStage()->AddRemotePlayer(9, "", "m011.cha", there);
    ASSERT_NE(remote, nullptr);
    ActorStats* theirs = remote->Stats();
    ASSERT_NE(theirs, nullptr);
    EXPECT_FALSE(theirs->IsLocalPlayerRecord());
    theirs->SetEquipment(2, 0, sword);
    theirs->SelectEquipmentSet(2);
    EXPECT_EQ(remote->Equipment().WeaponType(0), 1);
    EXPECT_EQ(remote->Equipment().WeaponId(0), 2);
    // Set 0 holds nothing for this player, so the weapon type falls back to 0. The local player's
    // sword from above must stay in place.
    theirs->SelectEquipmentSet(0);
    EXPECT_EQ(remote->Equipment().WeaponType(0), 0);
    EXPECT_EQ(world_->CurrentStage()->Player()->Equipment().WeaponType(0), 1);

    // A record does not reach back into a character that is gone.
    world_->CurrentStage()->RemoveRemotePlayer(9);
    // The record is read after its character is removed, so it must outlive the character, with
    // only the link to its owner cleared.
    EXPECT_EQ(theirs->Owner(), nullptr);
}
