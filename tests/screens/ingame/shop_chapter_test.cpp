// Items as the player meets them in chapter 1 of the sample content, on a
// world opened without an engine and driven by injected pointer input: the
// villager's talk opens its shop, a weapon is bought and equipped (the stats
// change), an item is sold and bought back, with the money exact at each
// step and in the saved game afterwards; its thanks give the staff, which
// the equipment window puts into the second set. Also the purse (money onto the
// pointer and back), the bag's trade button (the partner list asks the
// chosen player), and the F keys using the bag's item through the bag.
#include <gtest/gtest.h>
#include <platform/input.h>
#include <platform/sys.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "characters/save_game.h"
#include "engine/core/engine_handle.h"
#include "engine/input/input_devices.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/world_actor_services.h"
#include "game/world/world_exchange.h"
#include "game/world/world_stage_services.h"
#include "screens/front_end.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/inventory_screen.h"
#include "screens/ingame/item_grid.h"
#include "screens/ingame/shop_screen.h"
#include "screens/ingame/trade_dialog.h"
#include "screens/item_icons.h"
#include "talk/talk_session.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/support/recording_world_link.h"
#include "tests/support/ui_clicks.h"
#include "ui/drag_layer.h"
#include "ui/ime_text_input.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"

namespace fs = std::filesystem;

namespace {

// The sample's goods: the sword (1, 2) costs 120; the potion (20, 2) 30.
constexpr int kSwordType = 1, kSwordId = 2, kSwordPrice = 120;
constexpr int kPotionType = 20, kPotionId = 2, kPotionPrice = 30;
// The staff (3, 3), whose bonus row adds 3 to attribute 319.
constexpr int kStaffType = 3, kStaffId = 3;

class TradeRequests : public RecordingWorldLink {
  public:
    std::vector<int> requests;
    void SendTradeRequest(int partner) override { requests.push_back(partner); }
};

// The world's exchange services with player 7 standing beside the player
// (there are no scene nodes to place them without an engine).
class NearbyPartner : public WorldExchangeServices {
  public:
    using WorldExchangeServices::WorldExchangeServices;
    bool LocalPosition(float* xyz) override {
        xyz[0] = xyz[1] = xyz[2] = 0.0f;
        return true;
    }
    bool RemotePlayer(int id, float* xyz, std::string* name) override {
        if (id != 7) return false;
        xyz[0] = 50.0f;
        xyz[1] = xyz[2] = 0.0f;
        if (name != nullptr) *name = "Mira";
        return true;
    }
};

class ShopChapterTest : public ::testing::Test {
  protected:
    // The manager the world's screens work on.
    UiManager& Ui() const { return world_->Ui(); }
    // Pointer input as a player gives it, on that manager.
    UiPoint Centre(UiHandle w) const { return test_support::Centre(Ui(), w); }
    bool Shown(UiHandle w) const { return test_support::Shown(Ui(), w); }
    void Click(UiHandle w) const { test_support::Click(Ui(), w); }
    void SetUp() override {
        fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", dir_.Root() / "Data");
        plat::FlushPathCache();
        plat::SetClockSource(&clock_);
        plat::NullInput().Reset();
        world_ = std::make_unique<GameWorld>();
        world_->SetLink(&link_);
        world_->Open(0);
        ASSERT_NE(world_->Database(), nullptr);
        std::snprintf(world_->Front()->profileName, sizeof world_->Front()->profileName, "Hero");
        world_->Session().SetLevelNumber(1);
        world_->Limits().Set(0, 1);
        world_->SetState(kStatePlay);
        world_->SetStage(world_->MakeStage());
        stats_.SetName("Hero");
        stats_.Set(stats_id::kKind, 1);
        stats_.Set(stats_id::kLevel, 20);
        for (int a : {317, 318, 319}) stats_.Set(a, 60);
        stats_.ChangeAttr(stats_id::kMoney, 0, 1000);
        stats_.SetRules(world_->Database());
        world_->SetLocalStats(&stats_);
        world_->Front()->CreateGameScreens();
        services_ = std::make_unique<NearbyPartner>(*world_, &link_);
        auto record = std::make_unique<PlayerRecord>(services_.get());
        record->SetRules(world_->Database());
        world_->SetLocalRecord(std::move(record));
    }
    void TearDown() override {
        if (devicesHandle_ != 0) UnregisterInputDevices(&devices_);
        world_->Front()->DestroyGameScreens();
        world_->SetLocalRecord(nullptr);
        world_->SetLocalStats(nullptr);
        world_->Close();
        world_.reset();
        plat::NullInput().Reset();
        plat::SetClockSource(nullptr);
    }

    PlayerRecord& Record() { return *world_->LocalRecord(); }
    ItemIconTable& Icons() { return *world_->Front()->icons; }
    GameScreenHandles& H() { return Screens().Windows(); }
    // The whole part of price x 0.7f, the single-precision share: 150 gives 104.
    static int Resale(int price) { return static_cast<int>(std::trunc(price * static_cast<double>(0.7f))); }
    int Money() const { return stats_.GetMoney(); }
    UiHandle BagCell(int row, int column) { return Ui().FindChild(H().bagGrid, row * 6 + column); }
    UiHandle ShopCell(int cell) { return Ui().FindChild(H().exchangePanel, cell); }
    // The bag cell an icon lies on (row * 6 + column), -1 when on none.
    int BagPlace(int icon) {
        int c = 0, r = 0;
        return Screens().InventoryGrid().FindIcon(icon, &c, &r, nullptr, nullptr) ? r * 6 + c : -1;
    }
    // The first free bag cell that takes a footprint of w x h.
    int FreeBagCell(int w, int h) {
        int r = 0, c = 0;
        return Screens().InventoryGrid().FindFreePlace(w, h, &r, &c) ? r * 6 + c : -1;
    }
    // An item given to the player: an icon in the bag and its inventory slot.
    int Give(int type, int id, int row = -1, int column = -1) {
        int r = row, c = column;
        const int icon = Icons().CreateItemIcon(type, id, false, &r, &c, false, row < 0);
        if (icon > 0) Icons().AddIconToInventory(stats_, icon, r, c);
        return icon;
    }
    int InventoryCount(int type, int id) const {
        int n = 0;
        for (int s = 0; s < ActorStats::kInventorySlots; ++s) {
            const ItemSlot slot = stats_.Inventory(s);
            if (slot.type == type && slot.id == id) ++n;
        }
        return n;
    }
    // The villager's shop through its talk: the last choice asks what it sells.
    void TalkToTheVillager() {
        TalkWithTheVillager(-1);
        ASSERT_EQ(Record().exchangeState, PlayerRecord::kShop);
        ASSERT_TRUE(Shown(H().exchangeBackground));
        ASSERT_EQ(H().bagOpen, 1);
    }
    // The villager's talk, taking option `choice` (-1 the last) at its
    // question, until it ends or opens the shop.
    void TalkWithTheVillager(int choice) {
        world_->Focus().SetTalk(std::make_unique<TalkSession>(world_->Talk()));
        WorldStageServices(*world_).StartTalk("..\\Data\\Talk\\chapter1.txt");
        ASSERT_TRUE(world_->Focus().Talk()->host);
        Actor villager(world_->Actors());
        villager.Identity().SetName("Villager");
        WorldActorServices(*world_).StartTalk(villager);
        DialogueHost& host = *world_->Focus().Talk()->host;
        for (int i = 0;
             i < 3000 && Record().exchangeState == PlayerRecord::kNone && host.state != kTalkFinished; ++i) {
            world_->Focus().Talk()->Update(1.0f);
            if (host.state == kTalkChoosing) {
                const int last = host.currentNode != nullptr ? host.currentNode->enabledCount - 1 : 0;
                if (host.highlightedChoice != (choice < 0 ? last : choice)) {
                    host.OnKey(kDialogueKeyDown);
                } else {
                    host.OnKey(kDialogueKeyEnter);
                }
            } else if (host.state == kTalkShowing || host.state == kTalkTextPaused ||
                       host.state == kTalkPageFull) {
                host.OnKey(kDialogueKeyEnter);
            }
        }
    }
    int ShopGood(int type, int id) {
        for (int n = 0; n < kItemIconRecords; ++n) {
            const ItemIconRecord& r = Icons().Record(n);
            if (r.exchange && r.type == type && r.id == id) return r.icon;
        }
        return 0;
    }
    int ShopPlace(int icon) {
        int c = 0, r = 0;
        return Screens().ExchangeGrid().FindIcon(icon, &c, &r, nullptr, nullptr) ? r * 6 + c : -1;
    }
    void ClickOk() { Click(Ui().FindChild(H().exchangePanel, ShopScreen::kOk)); }
    // The input layer's devices over the null feed, for the world's own keys.
    void AttachKeyboard() {
        ASSERT_EQ(devices_.OpenWith(nullptr, plat::CreateInputSystem(nullptr)), 1);
        devicesHandle_ = RegisterInputDevices(&devices_);
        world_->Input()->SetInputDevices(devicesHandle_);
        world_->OpenInputDevices();
    }
    void GameStep() {
        world_->PollInput();
        world_->HandleGameInput(1.0f);
    }

    ScratchGameDir dir_{"vh_shop_chapter"};
    plat::ManualClock clock_;
    TradeRequests link_;
    ActorStats stats_;
    InputDevices devices_;
    uint32_t devicesHandle_ = 0;
    // The in-game windows of the world's front end.
    InGameScreenContext& Screens() const { return *world_->Front()->GameScreens(); }
    std::unique_ptr<GameWorld> world_;
    std::unique_ptr<WorldExchangeServices> services_;
};

TEST_F(ShopChapterTest, BuyEquipSellAndBuyBackAtTheVillagersShopKeepTheMoneyExact) {
    const int potion = Give(kPotionType, kPotionId);
    ASSERT_GE(potion, kFirstItemIcon);
    TalkToTheVillager();

    // Buy the sword: off the shop's grid onto the pointer, into the bag.
    const int sword = ShopGood(kSwordType, kSwordId);
    ASSERT_NE(sword, 0);
    Click(ShopCell(ShopPlace(sword)));
    ASSERT_EQ(H().heldIcon, sword);
    EXPECT_EQ(Money(), 1000) << "nothing is paid while the good is only on the pointer";
    const int at = FreeBagCell(1, 3);
    ASSERT_GE(at, 0);
    Click(BagCell(at / 6, at % 6));
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_EQ(Money(), 1000 - kSwordPrice);
    EXPECT_EQ(InventoryCount(kSwordType, kSwordId), 1);
    EXPECT_EQ(BagPlace(sword), at);
    EXPECT_FALSE(Icons().IsExchangeIcon(sword));

    // OK keeps the purchase and closes the shop.
    ClickOk();
    EXPECT_EQ(Record().exchangeState, PlayerRecord::kNone);
    EXPECT_FALSE(Shown(H().exchangeBackground));
    EXPECT_EQ(Money(), 1000 - kSwordPrice);

    // Equip it: the equipment window opens from the bag, the sword goes on
    // the hand slot its mask names, and its bonuses arrive.
    if (!H().equipWindowOpen) Click(Ui().FindChild(H().bagEquipButtons, InventoryScreen::kOpenEquipButton));
    ASSERT_EQ(H().equipWindowOpen, 1);
    const int before317 = stats_.Word(317);
    Click(BagCell(at / 6, at % 6));
    ASSERT_EQ(H().heldIcon, sword);
    const int mask = Icons().GetIconEquipMask(sword);
    const int position = mask == 4 ? 0 : 1;
    Click(Ui().FindChild(H().setPages[0], EquipmentSlotControl(0, position)));
    EXPECT_EQ(H().heldIcon, 0);
    int equipped = -1;
    for (int p = 0; p < 2; ++p) {
        if (stats_.Equipment(0, p).type == kSwordType && stats_.Equipment(0, p).id == kSwordId) equipped = p;
    }
    EXPECT_GE(equipped, 0);
    EXPECT_EQ(stats_.Word(317), before317 + 4);
    EXPECT_EQ(InventoryCount(kSwordType, kSwordId), 0);

    // Back to the villager: sell the potion, buy it back.
    TalkToTheVillager();
    const int potionAt = BagPlace(potion);
    ASSERT_GE(potionAt, 0);
    Click(BagCell(potionAt / 6, potionAt % 6));
    ASSERT_EQ(H().heldIcon, potion);
    EXPECT_EQ(InventoryCount(kPotionType, kPotionId), 0);
    int freeShop = -1;
    for (int c = 47; c >= 0 && freeShop < 0; --c) {
        if (Screens().ExchangeGrid().OccupantAt(c) == 0) freeShop = c;
    }
    ASSERT_GE(freeShop, 0);
    Click(ShopCell(freeShop));
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_EQ(Money(), 1000 - kSwordPrice + Resale(kPotionPrice));
    ASSERT_EQ(ShopScreen::ListCount(Screens()), 1);

    std::vector<UiHandle> rows;
    Ui().SendMessage(H().exchangeList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&rows), 0);
    ASSERT_FALSE(rows.empty());
    Click(rows.front());
    EXPECT_EQ(H().heldIcon, potion);
    EXPECT_EQ(Money(), 1000 - kSwordPrice);
    EXPECT_EQ(ShopScreen::ListCount(Screens()), 0);
    const int back = FreeBagCell(1, 1);
    ASSERT_GE(back, 0);
    Click(BagCell(back / 6, back % 6));
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_EQ(InventoryCount(kPotionType, kPotionId), 1);
    EXPECT_EQ(Money(), 1000 - kSwordPrice);

    ClickOk();
    EXPECT_EQ(Record().exchangeState, PlayerRecord::kNone);
    EXPECT_EQ(Money(), 1000 - kSwordPrice);

    // The saved game holds the same: the money, the potion, the sword worn.
    ActorStats saved;
    ASSERT_EQ(ReadSaveFile(&saved, "Hero"), 1);
    EXPECT_EQ(saved.GetMoney(), 1000 - kSwordPrice);
    EXPECT_EQ(saved.CountItem(kPotionType, kPotionId), 1);
    EXPECT_EQ(saved.Equipment(0, equipped).type, kSwordType);
}

// The first answer's thanks put the potion and the staff into the bag. The
// head-up display's bag button opens the bag with the equipment window; the
// second tab wears the second set, and the staff goes from the bag into its
// weapon slot (its bonus arrives); the first tab wears the sword's set again
// and the staff stays in the second.
TEST_F(ShopChapterTest, TheVillagersThanksGiveTheStaffWhichTheEquipmentWindowPutsIntoTheSecondSet) {
    stats_.SetClientSide(&world_->StatsEvents());  // gifts come with their bag icons
    TalkWithTheVillager(0);
    ASSERT_EQ(world_->Focus().Talk()->host->state, kTalkFinished);
    EXPECT_EQ(InventoryCount(kPotionType, kPotionId), 1);
    ASSERT_EQ(InventoryCount(kStaffType, kStaffId), 1);
    int staff = 0;
    for (int s = 0; s < ActorStats::kInventorySlots; ++s)
        if (stats_.Inventory(s).type == kStaffType) staff = stats_.Inventory(s).icon;
    const int at = BagPlace(staff);
    ASSERT_GE(at, 0) << "the staff lies in the bag";

    Click(H().menuButtons[0]);
    ASSERT_EQ(H().bagOpen, 1);
    ASSERT_EQ(H().equipWindowOpen, 1);
    Click(Ui().FindChild(H().equipWindow, 20006));
    ASSERT_EQ(H().equipmentSetShown, 2);
    ASSERT_EQ(stats_.Word(stats_id::kEquipSet), 1);
    const int before319 = stats_.Word(319);

    Click(BagCell(at / 6, at % 6));
    ASSERT_EQ(H().heldIcon, staff);
    Click(Ui().FindChild(H().setPages[1], EquipmentSlotControl(1, 0)));
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_EQ(stats_.Equipment(1, 0).type, kStaffType);
    EXPECT_EQ(stats_.Equipment(1, 0).id, kStaffId);
    EXPECT_EQ(stats_.Word(319), before319 + 3);
    EXPECT_EQ(InventoryCount(kStaffType, kStaffId), 0);
    EXPECT_EQ(BagPlace(staff), -1);

    Click(Ui().FindChild(H().equipWindow, 20005));
    EXPECT_EQ(stats_.Word(stats_id::kEquipSet), 0);
    EXPECT_EQ(stats_.Word(319), before319);
    EXPECT_EQ(stats_.Equipment(1, 0).type, kStaffType);
}

TEST_F(ShopChapterTest, ThePurseGivesAnAmountOntoThePointerAndTakesItBack) {
    if (!H().bagOpen) InventoryScreen::Open(Screens());
    // The purse lies on the bag's last cell.
    ASSERT_EQ(Screens().InventoryGrid().OccupantAt(47), kMoneyIcon);
    Click(BagCell(7, 5));
    ASSERT_TRUE(Shown(H().amountDialog));
    EXPECT_EQ(Money(), 1000) << "the dialog takes nothing yet";

    const UiHandle edit = Ui().FindChild(H().amountPanel, TradeScreen::kAmountEdit);
    Ui().SendMessage(edit, UiMsgSetText, reinterpret_cast<UiParam>("250"), 0);
    Click(Ui().FindChild(H().amountPanel, TradeScreen::kTake));
    EXPECT_FALSE(Shown(H().amountDialog));
    EXPECT_EQ(H().heldIcon, kMoneyIcon);
    EXPECT_EQ(Screens().ItemDrag().heldMoney, 250);
    EXPECT_EQ(Money(), 750);
    EXPECT_EQ(Ui().dropQueue.size(), 1u);

    // Dropped anywhere on the bag it goes back into the purse.
    Click(BagCell(2, 2));
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_EQ(Money(), 1000);
    EXPECT_EQ(Ui().dropQueue.size(), 0u);

    // More than the purse holds stays in the dialog; cancel lets go.
    Click(BagCell(7, 5));
    Ui().SendMessage(edit, UiMsgSetText, reinterpret_cast<UiParam>("5000"), 0);
    Click(Ui().FindChild(H().amountPanel, TradeScreen::kTake));
    EXPECT_TRUE(Shown(H().amountDialog));
    EXPECT_EQ(Money(), 1000);
    Click(Ui().FindChild(H().amountPanel, TradeScreen::kCancel));
    EXPECT_FALSE(Shown(H().amountDialog));
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_EQ(Money(), 1000);
}

// While the money amount dialog is open the game's keys steer nothing: the
// player answers the dialog first.
TEST_F(ShopChapterTest, TheMoneyDialogHoldsTheGamesInput) {
    AttachKeyboard();
    if (!H().bagOpen) InventoryScreen::Open(Screens());
    Click(BagCell(7, 5));
    ASSERT_TRUE(Shown(H().amountDialog));
    plat::NullInput().SetKey(plat::kKeyW, true);
    GameStep();
    EXPECT_EQ(world_->CurrentStage()->Control().Commands().move, 0u);
    Click(Ui().FindChild(H().amountPanel, TradeScreen::kCancel));
    ASSERT_FALSE(Shown(H().amountDialog));
    GameStep();
    EXPECT_EQ(world_->CurrentStage()->Control().Commands().move, Actor::kMoveUp);
}

TEST_F(ShopChapterTest, TheTradeButtonListsThePlayersAndAsksTheOnePicked) {
    world_->CurrentStage()->Cast().SetPartyRecord(0, std::make_unique<ActorStats>());
    world_->CurrentStage()->Cast().PartyRecords()[0]->SetName("Mira");
    world_->CurrentStage()->Cast().PartyRecords()[0]->Set(stats_id::kOwnerId, 7);
    if (!H().bagOpen) InventoryScreen::Open(Screens());
    Click(Ui().FindChild(H().bagGrid, InventoryScreen::kTradeButton));
    const UiHandle listPanel = Ui().FindChild(H().tradeRequest, TradeScreen::kListPanel);
    ASSERT_TRUE(Shown(H().tradeRequest));
    ASSERT_TRUE(Shown(listPanel));
    const UiHandle list = Ui().FindChild(listPanel, TradeScreen::kPartnerList);
    std::vector<UiHandle> rows;
    Ui().SendMessage(list, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&rows), 0);
    ASSERT_FALSE(rows.empty());

    // The pad focus is on the list, the pointer on its first row.
    ASSERT_FALSE(Screens().Focus().rows.empty());
    EXPECT_EQ(Screens().Focus().rows[0][0], TradeScreen::kPartnerList);
    UiPoint pointer{};
    Ui().GetDragLayerPosition(&pointer);
    const UiPoint first = Centre(rows.front());
    EXPECT_EQ(pointer.x, first.x);
    EXPECT_EQ(pointer.y, first.y);

    Click(rows.front());
    EXPECT_EQ(link_.requests, std::vector<int>{7});
    EXPECT_FALSE(Shown(listPanel));
}

TEST_F(ShopChapterTest, TheQuickItemKeysUseTheBagsItemThroughTheBag) {
    AttachKeyboard();
    // The potion lies where F1 reaches (column 0 of the bottom row).
    const int potion = Give(kPotionType, kPotionId, 7, 0);
    ASSERT_GE(potion, kFirstItemIcon);
    ASSERT_EQ(Screens().InventoryGrid().OccupantAt(42), potion);
    ASSERT_EQ(InventoryCount(kPotionType, kPotionId), 1);

    // The sample's potion names no job: F1 asks whether the player may use
    // it, and it stays.
    plat::NullInput().SetKey(plat::kKeyF1, true);
    GameStep();
    plat::NullInput().SetKey(plat::kKeyF1, false);
    GameStep();
    EXPECT_EQ(Screens().InventoryGrid().OccupantAt(42), potion);
    EXPECT_EQ(InventoryCount(kPotionType, kPotionId), 1);

    // The heal key uses the first potion without asking, through the bag.
    plat::NullInput().SetKey(plat::kKeyC, true);
    GameStep();
    EXPECT_EQ(Screens().InventoryGrid().OccupantAt(42), 0) << "the icon leaves the bag";
    EXPECT_EQ(Ui().FindChild(H().bagGrid, potion), 0u);
    EXPECT_EQ(InventoryCount(kPotionType, kPotionId), 0) << "and the record with it";
    int type = 0, id = 0;
    EXPECT_FALSE(Icons().GetIconItem(potion, &type, &id)) << "its icon record is free";
    GameStep();  // held, not pressed again: nothing more
    plat::NullInput().SetKey(plat::kKeyC, false);
    GameStep();

    // With the bag's use refused (the shop's window open), the item stays.
    const int second = Give(kPotionType, kPotionId, 7, 0);
    ShopScreen::SetShopOpen(Screens(), 1);
    world_->UseFirstItemOfType(kPotionType);
    ShopScreen::SetShopOpen(Screens(), 0);
    EXPECT_EQ(Screens().InventoryGrid().OccupantAt(42), second);
    EXPECT_EQ(InventoryCount(kPotionType, kPotionId), 1);
}

// In play, a click that no window takes puts what the pointer carries on
// the ground at the player's feet: an item, or the money taken from the
// purse. With the money dialog open, or outside play, the click keeps it.
TEST_F(ShopChapterTest, AClickOutsideTheWindowsDropsWhatThePointerCarries) {
    AttachKeyboard();
    if (!H().bagOpen) InventoryScreen::Open(Screens());
    const int potion = Give(kPotionType, kPotionId);
    ASSERT_GE(potion, kFirstItemIcon);
    const int at = BagPlace(potion);
    Click(BagCell(at / 6, at % 6));
    ASSERT_EQ(H().heldIcon, potion);
    auto clickOutside = [&] {
        link_.sent.clear();
        world_->Interface().MovePointer(512, 200);  // the open sky over the level
        world_->Interface().PressLeft(0);
        GameStep();
    };
    auto dropped = [&](const std::string& what) {
        for (const std::string& line : link_.sent) {
            if (line.rfind(what, 0) == 0) return true;
        }
        return false;
    };

    Screens().Trade().moneyDialogOpen = 1;
    clickOutside();
    Screens().Trade().moneyDialogOpen = 0;
    EXPECT_EQ(H().heldIcon, potion) << "the money dialog keeps the pointer's item";
    world_->SetState(kStateTalk);
    clickOutside();
    world_->SetState(kStatePlay);
    EXPECT_EQ(H().heldIcon, potion) << "only play drops";

    clickOutside();
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_TRUE(dropped("drop 20 2 ")) << link_.sent.size();
    EXPECT_EQ(InventoryCount(kPotionType, kPotionId), 0);

    // Money from the purse goes down with its amount.
    Click(BagCell(7, 5));
    const UiHandle edit = Ui().FindChild(H().amountPanel, TradeScreen::kAmountEdit);
    Ui().SendMessage(edit, UiMsgSetText, reinterpret_cast<UiParam>("250"), 0);
    Click(Ui().FindChild(H().amountPanel, TradeScreen::kTake));
    ASSERT_EQ(H().heldIcon, kMoneyIcon);
    clickOutside();
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_TRUE(dropped("drop 26 2 "));
    EXPECT_EQ(Money(), 750);
}

// An item given to a full bag lands at the player's feet with text 74.
TEST_F(ShopChapterTest, AnItemForAFullBagIsDroppedAtThePlayersFeet) {
    world_->CurrentStage()->Cast().SetPlayer(std::make_unique<Actor>(world_->Actors()));
    int given = 0;
    while (given < 60 && Give(kPotionType, kPotionId) > 0) ++given;
    ASSERT_LT(given, 60) << "the bag fills up";
    ASSERT_FALSE(link_.sent.empty());
    EXPECT_EQ(link_.sent.back().rfind("drop 20 2 ", 0), 0u) << link_.sent.back();
    EXPECT_EQ(InventoryCount(kPotionType, kPotionId), given);
}

}  // namespace
