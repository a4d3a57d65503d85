// The exchange window and the trade dialogs on a world opened with the
// sample content's database and no engine: selling, buying back and buying
// at the villager's shop leave money and items exactly as computed; money
// offered in a trade adds up in one row; refused offers and withdrawals
// leave the list and the pointer as they were; a poor player can still
// withdraw; Escape ends the exchange. Drops and list picks reach the window's
// handler as the toolkit delivers them; the bag's side is played by hand.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/player_record.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/world_exchange.h"
#include "screens/front_end.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/item_grid.h"
#include "screens/ingame/shop_screen.h"
#include "screens/ingame/trade_dialog.h"
#include "screens/item_icons.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/support/recording_world_link.h"
#include "tests/support/ui_clicks.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"

namespace fs = std::filesystem;

namespace {

// The sample's goods: the staff (3, 3) costs 150, the sword (1, 2) 120.
constexpr int kStaffType = 3, kStaffId = 3, kStaffPrice = 150;
constexpr int kSwordPrice = 120;

// Trade messages answered as the partner would: accept unless told not to.
class TradeLink : public RecordingWorldLink {
  public:
    bool accept = true;
    std::vector<std::string> trades;
    int SendTradeAddItem(int partner, int type, int id, int count) override {
        trades.push_back("add " + std::to_string(partner) + " " + std::to_string(type) + " " +
                         std::to_string(id) + " " + std::to_string(count));
        return accept ? 1 : 0;
    }
    int SendTradeRemoveItem(int partner, int type, int id, int count) override {
        trades.push_back("remove " + std::to_string(partner) + " " + std::to_string(type) + " " +
                         std::to_string(id) + " " + std::to_string(count));
        return accept ? 1 : 0;
    }
    void SendTradeCancel(int partner) override { trades.push_back("cancel " + std::to_string(partner)); }
};

class ExchangeWindowTest : public ::testing::Test {
  protected:
    // The manager the world's screens work on.
    UiManager& Ui() const { return world_->Ui(); }
    // Pointer input as a player gives it, on that manager.
    bool Shown(UiHandle w) const { return test_support::Shown(Ui(), w); }
    void SetUp() override {
        fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", dir_.Root() / "Data");
        plat::FlushPathCache();
        plat::SetClockSource(&clock_);
        world_ = std::make_unique<GameWorld>();
        world_->SetLink(&link_);
        world_->Open(0);
        ASSERT_NE(world_->Database(), nullptr);
        world_->SetStage(world_->MakeStage());
        stats_.SetName("Hero");
        stats_.ChangeAttr(stats_id::kMoney, 0, 1000);
        stats_.SetRules(world_->Database());
        world_->SetLocalStats(&stats_);
        world_->Front()->CreateGameScreens();
        services_ = std::make_unique<WorldExchangeServices>(*world_, &link_);
        auto record = std::make_unique<PlayerRecord>(services_.get());
        record->SetRules(world_->Database());
        world_->SetLocalRecord(std::move(record));
    }
    void TearDown() override {
        EndHeldDrag();
        world_->Front()->DestroyGameScreens();
        world_->SetLocalRecord(nullptr);
        world_->SetLocalStats(nullptr);
        world_->Close();
        world_.reset();
        plat::SetClockSource(nullptr);
    }

    PlayerRecord& Record() { return *world_->LocalRecord(); }
    ItemIconTable& Icons() { return *world_->Front()->icons; }
    GameScreenHandles& H() { return Screens().Windows(); }
    static int Money(const ActorStats& s) { return s.GetMoney(); }
    // The whole part of price x 0.7f, the single-precision share: 150 gives 104.
    static int Resale(int price) { return static_cast<int>(std::trunc(price * static_cast<double>(0.7f))); }

    // An item of the bag on the pointer, as the bag leaves it after a
    // pick-up: the icon widget detached and hidden, the drag queued.
    int HoldBagItem(int type, int id) {
        int row = 0, column = 0;
        const int icon = Icons().CreateItemIcon(type, id, true, &row, &column, false, false);
        EXPECT_GE(icon, kFirstItemIcon);
        Hold(icon);
        return icon;
    }
    void Hold(int icon) {
        const UiHandle w = Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 38, 38, 0, icon, H().hudRoot,
                                             nullptr, &GameScreenStyle);
        Ui().RemoveChild(H().hudRoot, w);
        Ui().SetDragSource(H().bagGrid ? H().bagGrid : H().hudRoot);
        Ui().QueueDrop(reinterpret_cast<uintptr_t>(NewDragRecord(Screens(), DragRecord{w, 0, 0, 1, 1})));
        H().heldIcon = icon;
        Screens().ItemDrag().itemFromPlayerSide = 1;
    }
    // The held item dropped on exchange cell 40.
    void DropOnGrid() {
        DropQueue queue = Ui().dropQueue;
        ShopScreen::Handler(Ui(), H().exchangePanel, UiMsgNotify, UiNotifyWord(UiMsgDragDrop, 40),
                            reinterpret_cast<UiParam>(&queue));
    }
    // Row `row` of the exchange list picked.
    void PickRow(int row) {
        ShopScreen::Handler(Ui(), H().exchangePanel, UiMsgNotify,
                            UiNotifyWord(UiMsgListGetSelection, ShopScreen::kList),
                            static_cast<UiParam>(row));
    }
    // The pointer's item put back into the purse or bag by hand (the bag's part).
    void EndHeldDrag() {
        if (DragRecord* r = FirstDragRecord(Screens(), reinterpret_cast<UiParam>(&Ui().dropQueue))) {
            Ui().DestroyWidget(r->widget);
        }
        Ui().ClearDropQueue();
        Ui().SetDragSource(0);
        ClearDragRecords(Screens());
        H().heldIcon = 0;
    }
    std::string RowText(int row) {
        char text[64] = {};
        UiTextBuffer buffer{text, sizeof text};
        Ui().SendMessage(H().exchangeList, UiMsgListGetCell, static_cast<UiParam>(row),
                         reinterpret_cast<UiParam>(&buffer));
        return text;
    }
    void Key(int key) {
        UiInputRecord rec{UiMsgKeyDown, static_cast<UiParam>(key), 0};
        ShopScreen::Handler(Ui(), H().exchangePanel, UiMsgInputPreview, reinterpret_cast<UiParam>(&rec), 0);
    }
    void OpenTrade() {
        ASSERT_EQ(Record().OnTradeRequest(7), 1);
        ASSERT_EQ(Record().AcceptTrade(), 1);
        ASSERT_EQ(Record().exchangeState, PlayerRecord::kTrade);
    }
    std::string Unit() const {
        return world_->Database()->GetString(28) ? world_->Database()->GetString(28) : "";
    }

    ScratchGameDir dir_{"vh_exchange"};
    plat::ManualClock clock_;
    TradeLink link_;
    ActorStats stats_;
    // The in-game windows of the world's front end.
    InGameScreenContext& Screens() const { return *world_->Front()->GameScreens(); }
    std::unique_ptr<GameWorld> world_;
    std::unique_ptr<WorldExchangeServices> services_;
};

TEST_F(ExchangeWindowTest, SellBuyBackAndBuyLeaveMoneyAndItemsAsComputed) {
    world_->Actions().OpenShop(1);
    ASSERT_EQ(Record().exchangeState, PlayerRecord::kShop);
    EXPECT_TRUE(Shown(H().exchangeBackground));
    EXPECT_EQ(H().exchangeOpen, 1);
    int goods = 0;
    for (int n = 0; n < kItemIconRecords; ++n) goods += Icons().Record(n).exchange ? 1 : 0;
    EXPECT_EQ(goods, 7) << "the villager's seven goods lie on the exchange grid";
    EXPECT_NE(Screens().ExchangeGrid().OccupantAt(0), 0);

    // Sell the staff: it leaves the pointer for the list, 0.7f x 150 arrives.
    const int staff = HoldBagItem(kStaffType, kStaffId);
    DropOnGrid();
    EXPECT_EQ(Money(stats_), 1000 + Resale(kStaffPrice));
    EXPECT_EQ(H().heldIcon, 0);
    ASSERT_EQ(ShopScreen::ListCount(Screens()), 1);
    EXPECT_EQ(Record().CountB(), 1);
    EXPECT_EQ(Ui().dropQueue.size(), 0u);

    // Buy it back: the same amount leaves, the item is on the pointer again.
    PickRow(0);
    EXPECT_EQ(Money(stats_), 1000);
    EXPECT_EQ(H().heldIcon, staff);
    EXPECT_EQ(ShopScreen::ListCount(Screens()), 0);
    EXPECT_EQ(Record().CountB(), 0);
    EXPECT_EQ(Ui().dropQueue.size(), 1u);
    EndHeldDrag();

    // Buy the sword (the bag's drop calls the record).
    int sword = 0;
    for (int n = 0; n < kItemIconRecords; ++n) {
        const ItemIconRecord& r = Icons().Record(n);
        if (r.exchange && r.type == 1 && r.id == 2) sword = r.icon;
    }
    ASSERT_NE(sword, 0);
    EXPECT_EQ(Record().ShopBuy(sword), 1);
    EXPECT_EQ(Money(stats_), 1000 - kSwordPrice);

    // OK keeps it all and closes the window; the goods leave the grid.
    ShopScreen::Handler(Ui(), H().exchangePanel, UiMsgNotify, UiNotifyWord(UiMsgLButtonDown, ShopScreen::kOk),
                        0);
    EXPECT_EQ(Record().exchangeState, PlayerRecord::kNone);
    EXPECT_FALSE(Shown(H().exchangeBackground));
    EXPECT_EQ(Money(stats_), 1000 - kSwordPrice);
    EXPECT_EQ(Screens().ExchangeGrid().OccupantAt(0), 0);
}

TEST_F(ExchangeWindowTest, ABuyBackThePlayerCannotPayLeavesTheRowAndTheMoney) {
    world_->Actions().OpenShop(1);
    HoldBagItem(kStaffType, kStaffId);
    DropOnGrid();
    ASSERT_EQ(ShopScreen::ListCount(Screens()), 1);
    stats_.ChangeAttr(stats_id::kMoney, 0, Resale(kStaffPrice) - 1);
    world_->Notice().Show("");
    PickRow(0);
    EXPECT_EQ(ShopScreen::ListCount(Screens()), 1);
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_EQ(Money(stats_), Resale(kStaffPrice) - 1);
    EXPECT_EQ(Ui().dropQueue.size(), 0u);
    EXPECT_EQ(Record().CountB(), 1);
}

TEST_F(ExchangeWindowTest, EscapeEndsTheShopRestoringTheVisitsMoney) {
    world_->Actions().OpenShop(1);
    HoldBagItem(kStaffType, kStaffId);
    DropOnGrid();
    ASSERT_EQ(Money(stats_), 1000 + Resale(kStaffPrice));
    Key(27);
    EXPECT_EQ(Record().exchangeState, PlayerRecord::kNone);
    EXPECT_FALSE(Shown(H().exchangeBackground));
    EXPECT_EQ(Money(stats_), 1000);
    EXPECT_EQ(ShopScreen::ListCount(Screens()), 0);
}

TEST_F(ExchangeWindowTest, MoneyOfferedTwiceIsOneRowAndOneTotal) {
    OpenTrade();
    Screens().ItemDrag().heldMoney = 100;
    Hold(kMoneyIcon);
    DropOnGrid();
    Screens().ItemDrag().heldMoney = 50;
    Hold(kMoneyIcon);
    DropOnGrid();
    ASSERT_EQ(ShopScreen::ListCount(Screens()), 1);
    EXPECT_EQ(RowText(0), "150" + Unit());
    EXPECT_EQ(Screens().Shop().offeredMoney, 150);
    EXPECT_EQ(link_.trades, (std::vector<std::string>{"add 7 26 2 100", "add 7 26 2 150"}));

    // Taking the row back puts the whole amount on the pointer.
    PickRow(0);
    EXPECT_EQ(H().heldIcon, kMoneyIcon);
    EXPECT_EQ(Screens().ItemDrag().heldMoney, 150);
    EXPECT_EQ(link_.trades.back(), "remove 7 26 2 150");
    EXPECT_EQ(ShopScreen::ListCount(Screens()), 0);
    EXPECT_EQ(Screens().Shop().offeredMoney, 0);
}

TEST_F(ExchangeWindowTest, RefusalsLeaveTheListAndThePointerAndAPoorPlayerCanWithdraw) {
    OpenTrade();
    const int staff = HoldBagItem(kStaffType, kStaffId);
    link_.accept = false;
    DropOnGrid();
    EXPECT_EQ(ShopScreen::ListCount(Screens()), 0) << "a refused offer is not listed";
    EXPECT_EQ(H().heldIcon, staff) << "it stays on the pointer";
    EXPECT_EQ(Ui().dropQueue.size(), 1u);
    EXPECT_EQ(Record().CountB(), 0);

    link_.accept = true;
    DropOnGrid();
    ASSERT_EQ(ShopScreen::ListCount(Screens()), 1);
    EXPECT_EQ(H().heldIcon, 0);

    // A refused withdrawal leaves the row and starts no drag.
    link_.accept = false;
    PickRow(0);
    EXPECT_EQ(ShopScreen::ListCount(Screens()), 1);
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_EQ(Ui().dropQueue.size(), 0u);

    // Without a coin the player still takes the offer back.
    link_.accept = true;
    stats_.ChangeAttr(stats_id::kMoney, 0, 0);
    PickRow(0);
    EXPECT_EQ(ShopScreen::ListCount(Screens()), 0);
    EXPECT_EQ(H().heldIcon, staff);
    EXPECT_EQ(link_.trades.back(), "remove 7 3 3 1");
    EndHeldDrag();

    // Escape cancels the trade on both sides.
    Key(27);
    EXPECT_EQ(Record().exchangeState, PlayerRecord::kNone);
    EXPECT_EQ(link_.trades.back(), "cancel 7");
    EXPECT_FALSE(Shown(H().exchangeBackground));
}

TEST_F(ExchangeWindowTest, ThePartnersItemsCannotBeTaken) {
    OpenTrade();
    ASSERT_EQ(Record().OnItemOffered(kStaffType, kStaffId, 1), 1);
    int cell = -1;
    for (int i = 0; i < 48 && cell < 0; ++i) {
        const int32_t icon = Screens().ExchangeGrid().OccupantAt(i);
        if (icon >= kFirstItemIcon) cell = i;
    }
    ASSERT_GE(cell, 0);
    ShopScreen::Handler(Ui(), H().exchangePanel, UiMsgNotify,
                        UiNotifyWord(UiMsgLButtonDown, static_cast<uint16_t>(cell)), 0);
    EXPECT_EQ(H().heldIcon, 0);
    EXPECT_NE(Screens().ExchangeGrid().OccupantAt(cell), 0);
    EXPECT_EQ(Screens().ExchangeGrid().OccupantAt(47), kPartnerMoneyIcon)
        << "the partner's money lies in the last cell";
}

// ---------------------------------------------------------------- trade dialogs

TEST_F(ExchangeWindowTest, TheRequestSetShowsOneStateAtATime) {
    const UiHandle root = H().tradeRequest;
    auto part = [this, root](int id) {
        UiHandle w = Ui().FindChild(root, id);
        for (int panel : {TradeScreen::kRequestPanel, TradeScreen::kNoticePanel}) {
            if (w == 0) w = Ui().FindChild(Ui().FindChild(root, panel), id);
        }
        return w != 0 && Shown(w);
    };
    TradeScreen::ShowRequest(Screens());
    EXPECT_TRUE(part(TradeScreen::kRequestPanel));
    EXPECT_FALSE(part(TradeScreen::kNoticePanel));
    TradeScreen::ShowWaiting(Screens());
    EXPECT_TRUE(Shown(root));
    EXPECT_TRUE(part(TradeScreen::kNoticePanel));
    EXPECT_TRUE(part(TradeScreen::kWaiting));
    EXPECT_FALSE(part(TradeScreen::kRequestPanel));
    EXPECT_FALSE(part(TradeScreen::kUnavailable));
    TradeScreen::ShowDeclined(Screens(), "Mira");
    EXPECT_TRUE(part(TradeScreen::kDeclined));
    EXPECT_FALSE(part(TradeScreen::kWaiting));

    // Escape hides a request without declining it; the right button declines.
    Record().OnTradeRequest(7);
    TradeScreen::ShowRequest(Screens());
    UiInputRecord escape{UiMsgKeyDown, 27, 0};
    EXPECT_EQ(
        TradeScreen::RequestHandler(Ui(), root, UiMsgInputPreview, reinterpret_cast<UiParam>(&escape), 0), 1);
    EXPECT_FALSE(Shown(root));
    EXPECT_EQ(Record().partner, 7);
    TradeScreen::ShowRequest(Screens());
    UiInputRecord right{UiMsgRButtonDown, 0, 0};
    TradeScreen::RequestHandler(Ui(), root, UiMsgInputPreview, reinterpret_cast<UiParam>(&right), 0);
    EXPECT_FALSE(Shown(root));
    EXPECT_EQ(Record().partner, PlayerRecord::kNoPartner);
}

TEST_F(ExchangeWindowTest, TheAmountDialogKeepsWithinThePurse) {
    stats_.ChangeAttr(stats_id::kMoney, 0, 2);
    TradeScreen::ShowAmountDialog(Screens(), 1);
    EXPECT_EQ(Screens().Trade().moneyDialogOpen, 1);
    const UiHandle dialog = H().amountDialog;
    auto step = [this, dialog](int down) {
        TradeScreen::AmountHandler(Ui(), dialog, UiMsgNotify,
                                   UiNotifyWord(UiMsgSliderStep, TradeScreen::kSpinner), down);
    };
    step(0);
    step(0);
    EXPECT_EQ(Screens().Trade().amount, 2) << "not above the money";
    for (int i = 0; i < 4; ++i) step(1);
    EXPECT_EQ(Screens().Trade().amount, 0) << "not below 0";
    step(0);
    step(0);
    // Taking all of it sets the money to 0 and puts it on the pointer.
    TradeScreen::AmountHandler(Ui(), dialog, UiMsgNotify, UiNotifyWord(UiMsgLButtonDown, TradeScreen::kTake),
                               0);
    EXPECT_EQ(Money(stats_), 0);
    EXPECT_EQ(Screens().ItemDrag().heldMoney, 2);
    EXPECT_EQ(H().heldIcon, kMoneyIcon);
    EXPECT_FALSE(Shown(dialog));
    EXPECT_EQ(Screens().Trade().moneyDialogOpen, 0);
    EXPECT_NE(std::find(link_.sent.begin(), link_.sent.end(), "setattr 0 327 0 0"), link_.sent.end());
}

// Opening the money amount dialog puts the pointer on the amount box, which
// lies in the dialog's amount panel, so the pad starts there.
TEST_F(ExchangeWindowTest, OpeningTheAmountDialogPointsAtTheAmountBox) {
    const UiHandle box = Ui().FindChild(H().amountPanel, TradeScreen::kAmountEdit);
    ASSERT_NE(box, 0u);
    std::vector<UiPoint> moved;
    Ui().SetCursorMover([&](int x, int y) { moved.push_back(UiPoint{x, y}); });
    TradeScreen::ShowAmountDialog(Screens(), 1);
    Ui().SetCursorMover(nullptr);
    UiPoint at{};
    UiSize size{};
    Ui().SendMessage(box, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&at), 0);
    Ui().SendMessage(box, UiMsgGetSize, reinterpret_cast<UiParam>(&size), 0);
    ASSERT_FALSE(moved.empty()) << "the pointer did not move";
    EXPECT_EQ(moved.back().x, at.x + size.width / 2);
    EXPECT_EQ(moved.back().y, at.y + size.height / 2);
    EXPECT_EQ(Screens().Focus().Current(), TradeScreen::kAmountEdit);
}

}  // namespace
