/*
 * Runs a PlayerRecord through shop sessions and player trades against a fake set of services. The
 * record keeps the lists of goods exchanged, while money and inventory live in the ActorStats it
 * reaches through the services. A completed session reports the listed items with SendSetItem; an
 * undone or cancelled one puts money and inventory back as they were at the opening. Opening must
 * come before buying, selling or offering, and a trade also needs both sides to agree.
 */
#include "characters/player_record.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "characters/exchange_services.h"
#include "tests/characters/stats_fixture.h"

namespace {

// Icons the fake front end knows: 1 sword (price 100), 2 spear (120), 3 robe (40),
// 4 elixir (10), 9 an item the database does not hold.
const std::map<int, std::pair<int, int>> kIcons = {
    {1, {1, 5}}, {2, {7, 3}}, {3, {2, 10}}, {4, {4, 3}}, {9, {9, 99}}};

// Plays the front end, the server and the other player: it answers from plain fields and logs what
// it is told. The PlayerRecord works through its address, so it is declared first in each test and
// outlives the record.
struct FakeServices : ExchangeServices {
    FakeServices() { local.SetRules(fixture::Shared()); }
    ActorStats local;
    std::vector<int> notices;
    // Op is 1 for an item the player gains and 2 for one given away.
    std::vector<std::tuple<int, int, int>> setItems;  // type, id, op
    std::vector<std::string> calls;
    bool serverAccepts = true;
    bool room = true;
    int held = 0;
    // With the local player at the origin, x is the distance. 300 lies inside the 500 limit, so a
    // request succeeds unless a test moves the partner.
    float remoteAt[3] = {300.0f, 0.0f, 0.0f};

    ActorStats* LocalStats() override { return &local; }
    void ChangeLocalAttribute(int id, int op, int value) override { local.ChangeAttr(id, op, value); }
    void ShowNotice(int n) override { notices.push_back(n); }
    int HeldIcon() override { return held; }
    bool LocalPosition(float* xyz) override {
        xyz[0] = xyz[1] = xyz[2] = 0.0f;
        return true;
    }
    bool RemotePlayer(int id, float* xyz, std::string* name) override {
        if (id != 2) return false;
        for (int i = 0; i < 3; ++i) xyz[i] = remoteAt[i];
        *name = "Mira";
        return true;
    }
    bool IconItem(int icon, int* type, int* id) override {
        auto it = kIcons.find(icon);
        if (it == kIcons.end()) return false;
        *type = it->second.first;
        *id = it->second.second;
        return true;
    }
    int CreateItemIcon(int type, int id) override {
        calls.push_back("icon " + std::to_string(type) + "_" + std::to_string(id));
        return 50;
    }
    bool HasRoomForItem(int, int) override { return room; }
    bool RemovePartnerItem(int, int) override { return true; }
    void ShowTradeWaiting() override { calls.push_back("waiting"); }
    void ShowTradeUnavailable() override { calls.push_back("unavailable"); }
    void ShowTradeRequest(const std::string& name) override { calls.push_back("request " + name); }
    void HideTradeDialog() override { calls.push_back("hide"); }
    void SendTradeReady(int partner) override { calls.push_back("ready " + std::to_string(partner)); }
    int SendTradeAddItem(int, int, int, int) override { return serverAccepts ? 1 : 0; }
    int SendTradeRemoveItem(int, int, int, int) override { return serverAccepts ? 1 : 0; }
    void SendSetItem(int type, int id, int op, int count) override {
        // Items are reported one at a time; a larger count fails whichever test is running.
        EXPECT_EQ(count, 1);
        setItems.emplace_back(type, id, op);
    }
};

class PlayerRecordTest : public ::testing::Test {
  protected:
};

enum Op { kOpen, kBuy, kSell, kBuyBack, kFinish, kUndo, kSetMoney };
// The op decides what arg means: the argument of OpenShop, an icon, or the new money for
// kSetMoney. Finish and undo ignore it.
struct Step {
    Op op;
    int arg;
    int result;
};
struct SessionCase {
    const char* name;
    int money;
    std::vector<Step> steps;
    int moneyAfter;
    std::vector<std::pair<int, int>> listB;  // before the session ends
    std::vector<std::tuple<int, int, int>> reported;
    std::vector<int> notices;
};

TEST_F(PlayerRecordTest, ShopSessionsKeepMoneyAndListsExact) {
    // In the undo case 300 - 100 + 27 = 227 goes back to 300, and the robe still in list B is not
    // reported. After a refused buy-back the sword stays in list B and is reported as sold.
    const std::vector<SessionCase> cases = {
        {"buy and finish", 500, {{kOpen, 0, 1}, {kBuy, 1, 1}, {kFinish, 0, 1}}, 400, {}, {{1, 5, 1}}, {}},
        {"buy without the money", 50, {{kOpen, 0, 1}, {kBuy, 1, 0}, {kFinish, 0, 1}}, 50, {}, {}, {75}},
        {"unknown item", 500, {{kOpen, 0, 1}, {kBuy, 9, 0}, {kSell, 9, 0}, {kFinish, 0, 1}}, 500, {}, {}, {}},
        {"sell and buy back",
         0,
         {{kOpen, 0, 1}, {kSell, 2, 1}, {kBuyBack, 2, 1}, {kFinish, 0, 1}},
         0,
         {},
         {},
         {}},
        {"buy back what was not sold",
         500,
         {{kOpen, 0, 1}, {kBuyBack, 1, 0}, {kFinish, 0, 1}},
         500,
         {},
         {},
         {75}},
        {"buy back without the money",
         0,
         {{kOpen, 0, 1}, {kSell, 1, 1}, {kSetMoney, 10, 1}, {kBuyBack, 1, 0}, {kFinish, 0, 1}},
         10,
         {{1, 5}},
         {{1, 5, 2}},
         {75}},
        // A 40-piece robe sells for 27: the whole part of 40 x 0.7f.
        {"two sold, one bought back",
         0,
         {{kOpen, 0, 1}, {kSell, 3, 1}, {kSell, 3, 1}, {kBuyBack, 3, 1}, {kFinish, 0, 1}},
         27,
         {{2, 10}},
         {{2, 10, 2}},
         {}},
        {"undo restores the money of the opening",
         300,
         {{kOpen, 0, 1}, {kBuy, 1, 1}, {kSell, 3, 1}, {kUndo, 0, 1}},
         300,
         {{2, 10}},
         {},
         {}},
        {"nothing outside a shop",
         300,
         {{kBuy, 1, 0}, {kSell, 1, 0}, {kFinish, 0, 0}, {kUndo, 0, 0}},
         300,
         {},
         {},
         {}},
        {"one shop at a time",
         300,
         {{kOpen, 0, 1}, {kOpen, 1, 0}, {kFinish, 0, 1}, {kOpen, 1, 1}},
         300,
         {},
         {},
         {}},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices s;
        // Op 0 sets the value outright. It has to happen before the shop opens, because UndoShop
        // returns to the money held at that moment.
        s.local.ChangeAttr(stats_id::kMoney, 0, c.money);
        PlayerRecord r(&s);
        r.SetRules(fixture::Shared());
        std::vector<std::pair<int, int>> listB;
        for (const Step& st : c.steps) {
            int got = 1;
            switch (st.op) {
                case kOpen:
                    got = r.OpenShop(st.arg);
                    break;
                case kBuy:
                    got = r.ShopBuy(st.arg);
                    break;
                case kSell:
                    got = r.ShopSell(st.arg);
                    break;
                case kBuyBack:
                    got = r.ShopBuyBack(st.arg);
                    break;
                case kFinish:
                case kUndo:
                    // Copied before the call, since the case describes the list as it stood before
                    // the ending. It is cleared first because a case may hold two endings, and the
                    // copies would pile up.
                    listB.clear();
                    for (int i = 0; i < r.CountB(); ++i) listB.emplace_back(r.ListB(i).type, r.ListB(i).id);
                    got = st.op == kFinish ? r.FinishShop() : r.UndoShop();
                    break;
                case kSetMoney:
                    s.local.ChangeAttr(stats_id::kMoney, 0, st.arg);
                    break;
            }
            // Gives the step's index, which works only while st is a reference into c.steps.
            EXPECT_EQ(got, st.result) << "step " << (&st - c.steps.data());
        }
        EXPECT_EQ(s.local.GetMoney(), c.moneyAfter);
        EXPECT_EQ(listB, c.listB);
        EXPECT_EQ(s.setItems, c.reported);
        EXPECT_EQ(s.notices, c.notices);
    }
}

TEST_F(PlayerRecordTest, SaleAndBuyBackTakeTheWholePartOfPriceTimesPointSevenF) {
    // 100 x 0.7f is a hair below 70 and 10 x 0.7f a hair below 7.
    struct Case {
        int icon, share;
    };
    // The expected 6 and 69 depend on precision: rounded to float first, the products would be
    // exactly 7 and 70. The fraction must be cut off before any such rounding.
    for (const Case& c : {Case{4, 6}, Case{1, 69}}) {
        for (int money : {5, 6, 68, 69, 70}) {
            SCOPED_TRACE(testing::Message() << "icon " << c.icon << " money " << money);
            FakeServices s;
            s.local.ChangeAttr(stats_id::kMoney, 0, money);
            PlayerRecord r(&s);
            r.SetRules(fixture::Shared());
            ASSERT_EQ(r.OpenShop(0), 1);
            ASSERT_EQ(r.ShopSell(c.icon), 1);
            EXPECT_EQ(s.local.GetMoney(), money + c.share);
            // Buying it back with only the starting money: it costs the same share.
            s.local.ChangeAttr(stats_id::kMoney, 0, money);
            // For the sword, 68 is refused and stays 68, 69 is just enough and leaves 0, and 70
            // leaves 1.
            const bool affordable = money >= c.share;
            EXPECT_EQ(r.ShopBuyBack(c.icon), affordable ? 1 : 0);
            EXPECT_EQ(s.local.GetMoney(), affordable ? money - c.share : money);
        }
    }
}

TEST_F(PlayerRecordTest, UndoRestoresTheInventoryOfTheOpening) {
    FakeServices s;
    s.local.GiveItems(1, 5, 1, false);
    PlayerRecord r(&s);
    r.SetRules(fixture::Shared());
    ASSERT_EQ(r.OpenShop(0), 1);
    // Both changes bypass the record and enter neither of its lists, so the undo has to rest on
    // the inventory saved at OpenShop.
    s.local.TakeOneItem(1, 5);  // the player dragged the sword onto the counter
    s.local.GiveItems(2, 10, 1, false);
    ASSERT_EQ(r.UndoShop(), 1);
    EXPECT_EQ(s.local.CountItem(1, 5), 1);
    EXPECT_EQ(s.local.CountItem(2, 10), 0);
}

TEST_F(PlayerRecordTest, ListsRefuseThe201stEntry) {
    FakeServices s;
    PlayerRecord r(&s);
    r.SetRules(fixture::Shared());
    r.OpenShop(0);
    for (int i = 0; i < PlayerRecord::kListSize; ++i) ASSERT_EQ(r.ShopSell(3), 1);
    const int money = s.local.GetMoney();
    EXPECT_EQ(r.ShopSell(3), 0);
    EXPECT_EQ(s.local.GetMoney(), money) << "a refused sale pays nothing";
    EXPECT_EQ(r.CountB(), PlayerRecord::kListSize);
    s.local.ChangeAttr(stats_id::kMoney, 0, 1000000);
    // Purchases have a list of their own, which takes 200 robes although list B is full.
    for (int i = 0; i < PlayerRecord::kListSize; ++i) ASSERT_EQ(r.ShopBuy(3), 1);
    EXPECT_EQ(r.ShopBuy(3), 0);
    EXPECT_EQ(s.local.GetMoney(), 1000000 - 200 * 40);
    r.FinishShop();
    // 200 bought and 200 sold of the same robe are all reported: a purchase does not cancel an
    // earlier sale, as ShopBuyBack does.
    EXPECT_EQ(s.setItems.size(), 400u);
}

TEST_F(PlayerRecordTest, TradeCompletesOnWhicheverAgreementComesLast) {
    // Both orders must reach the same end, so the checks after the branch are shared.
    for (bool partnerFirst : {false, true}) {
        SCOPED_TRACE(partnerFirst ? "partner agrees first" : "local player agrees first");
        FakeServices s;
        s.local.ChangeAttr(stats_id::kMoney, 0, 100);
        PlayerRecord r(&s);
        r.SetRules(fixture::Shared());
        ASSERT_EQ(r.OnTradeRequest(2), 1);
        ASSERT_EQ(r.AcceptTrade(), 1);
        EXPECT_EQ(r.exchangeState, PlayerRecord::kTrade);
        EXPECT_EQ(r.OnItemOffered(1, 5, 1), 1);
        EXPECT_EQ(r.OnItemOffered(2, 10, 1), 1);
        // Type 26 with id 2 is money: the count is added to offeredMoney.
        EXPECT_EQ(r.OnItemOffered(26, 2, 500), 1);
        EXPECT_EQ(r.offeredMoney, 500);
        EXPECT_EQ(r.OnItemWithdrawn(2, 10, 1), 1);
        EXPECT_EQ(r.OnItemWithdrawn(26, 2, 800), 1);
        EXPECT_EQ(r.offeredMoney, 0) << "floored at 0";
        // Icon 2 is the spear, {7, 3}, the item given away; it comes back below as the report with
        // op 2.
        EXPECT_EQ(r.OfferItem(2, 0), 1);
        if (partnerFirst) {
            EXPECT_EQ(r.OnPartnerAgreed(), 1);
            EXPECT_EQ(r.exchangeState, PlayerRecord::kTrade);
            EXPECT_EQ(r.AgreeTrade(), 1);
        } else {
            EXPECT_EQ(r.AgreeTrade(), 1);
            EXPECT_EQ(s.notices, std::vector<int>{121});
            EXPECT_EQ(r.OnPartnerAgreed(), 1);
        }
        EXPECT_EQ(r.exchangeState, PlayerRecord::kNone);
        EXPECT_EQ(r.partner, PlayerRecord::kNoPartner);
        EXPECT_EQ(s.local.CountItem(1, 5), 1);
        EXPECT_EQ(s.local.CountItem(2, 10), 0) << "the withdrawn robe is not given";
        EXPECT_EQ(s.local.GetMoney(), 100) << "the partner withdrew all its money";
        // The robe was offered and withdrawn, so it leaves no report, and neither does the money.
        EXPECT_EQ(s.setItems, (std::vector<std::tuple<int, int, int>>{{1, 5, 1}, {7, 3, 2}}));
        EXPECT_EQ(s.notices.back(), 122);
    }
}

TEST_F(PlayerRecordTest, TradeRefusalsAndAbort) {
    FakeServices s;
    s.local.ChangeAttr(stats_id::kMoney, 0, 70);
    s.local.GiveItems(7, 3, 1, false);
    PlayerRecord r(&s);
    r.SetRules(fixture::Shared());
    EXPECT_EQ(r.OfferItem(2, 0), 0) << "no trade open";
    ASSERT_EQ(r.OnTradeRequest(2), 1);
    // The trade opens here through the partner's acceptance, where the test above used
    // AcceptTrade.
    ASSERT_EQ(r.OnTradeAccepted(), 1);
    s.serverAccepts = false;
    EXPECT_EQ(r.OfferItem(2, 0), 0);
    EXPECT_EQ(r.CountB(), 0);
    s.serverAccepts = true;
    ASSERT_EQ(r.OfferItem(2, 0), 1);
    // Taken out by hand, as the money is lowered further down, to give CancelTrade something to
    // restore.
    s.local.TakeOneItem(7, 3);
    ASSERT_EQ(r.OnItemOffered(1, 5, 1), 1);
    s.room = false;
    // Lack of room refuses the agreement but leaves the trade open, so it can still be cancelled.
    EXPECT_EQ(r.AgreeTrade(), 0);
    EXPECT_EQ(r.selfAgreed, 0);
    EXPECT_EQ(s.notices.back(), 74);
    // Cancelling must bring back the 70 held at the opening, not keep this 5.
    s.local.ChangeAttr(stats_id::kMoney, 0, 5);
    ASSERT_EQ(r.CancelTrade(), 1);
    EXPECT_EQ(r.exchangeState, PlayerRecord::kNone);
    EXPECT_EQ(r.partner, PlayerRecord::kNoPartner);
    EXPECT_EQ(s.local.CountItem(7, 3), 1);
    EXPECT_EQ(s.local.CountItem(1, 5), 0);
    EXPECT_EQ(s.local.GetMoney(), 70);
    EXPECT_EQ(s.notices.back(), 123);
    EXPECT_TRUE(s.setItems.empty());
}

TEST_F(PlayerRecordTest, RequestsNeedARemotePlayerInRangeAndTimeOut) {
    FakeServices s;
    PlayerRecord r(&s);
    r.SetRules(fixture::Shared());
    EXPECT_EQ(r.RequestTrade(5), 0);
    s.remoteAt[0] = 500.0f;
    EXPECT_EQ(r.RequestTrade(2), 0) << "exactly 500 units away is out of range";
    s.remoteAt[0] = 499.0f;
    EXPECT_EQ(r.RequestTrade(2), 1);
    EXPECT_EQ(r.partner, 2);
    // An unknown player and one too far away lead to the same call.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"unavailable", "unavailable", "waiting"}));
    r.Update(59.0f);
    EXPECT_TRUE(r.RequestTimerRunning());
    // 59 + 1 reach 60, at which the request lapses and its dialog is closed.
    r.Update(1.0f);
    EXPECT_FALSE(r.RequestTimerRunning());
    EXPECT_EQ(s.calls.back(), "hide");

    // An incoming request waits until no icon is held.
    PlayerRecord other(&s);
    other.SetRules(fixture::Shared());
    s.calls.clear();
    s.held = 7;
    // The request is only noted here. Update shows it once HeldIcon returns 0, and pendingRequest
    // then falls back to 0.
    other.OnTradeRequest(2);
    other.Update(1.0f);
    EXPECT_TRUE(s.calls.empty());
    s.held = 0;
    other.Update(1.0f);
    EXPECT_EQ(s.calls, std::vector<std::string>{"request Mira"});
    EXPECT_EQ(other.pendingRequest, 0);
}

}  // namespace
