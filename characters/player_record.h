// The local player's exchange record: a working copy of the local player's
// inventory (the statistics record it extends) and the state of one exchange
// at a time, a shop visit or a trade with another player. It keeps the items
// that changed hands, the money at the opening and the trade partner, drives
// the exchange window and trade dialogs and sends the trade messages, all
// through its ExchangeServices. Main thread only.
//
// Every operation returns 1 when it acted and 0 when the exchange state (or a
// full list, a refusal or missing money) stopped it; a refused call changes
// nothing.
#pragma once

#include <array>
#include <cstdint>

#include "characters/actor_stats.h"
#include "characters/exchange_services.h"

class PlayerRecord : public ActorStats {
  public:
    static constexpr int kListSize = 200;
    static constexpr int kNoPartner = -2;
    enum ExchangeState : int32_t { kNone = 0, kTrade = 1, kShop = 2 };
    // The exchange window's money icon (shown) and the icon that stands for
    // money on the cursor.
    static constexpr int kMoneyIcon = 998;
    static constexpr int kMoneyOfferIcon = 999;
    static constexpr int kMoneyType = 26, kMoneyId = 2;
    // How long the waiting dialog of a sent request stays, in frame units
    // (two seconds).
    static constexpr float kRequestWait = 60.0f;
    // Game strings.
    static constexpr int kStringNoRoom = 74, kStringNoMoney = 75, kStringWaitPartner = 121,
                         kStringTradeDone = 122, kStringTradeAborted = 123;

    struct ItemPair {
        int32_t type = 0;
        int32_t id = 0;
        bool operator==(const ItemPair&) const = default;
    };

    // `services` is not owned and outlives the record; null uses a shared
    // do-nothing set.
    explicit PlayerRecord(ExchangeServices* services = nullptr);

    // ---- shop
    int OpenShop(int n);
    int ShopBuy(int icon);
    int ShopSell(int icon);
    int ShopBuyBack(int icon);
    // Leaves the shop keeping what was bought and sold.
    int FinishShop();
    // Leaves the shop restoring the inventory and money of the opening.
    int UndoShop();

    // ---- trade
    int RequestTrade(int id);
    int OnTradeRequest(int id);
    int ShowTradeRequest();
    int AcceptTrade();
    int OnTradeAccepted();
    int DeclineTrade();
    int OnTradeDeclined();
    int OnRequestWithdrawn();
    int OpenTrade();
    int OfferItem(int icon, int money);
    int WithdrawItem(int icon, int money);
    int OnItemOffered(int type, int id, int amount);
    int OnItemWithdrawn(int type, int id, int amount);
    int AgreeTrade();
    int OnPartnerAgreed();
    int CompleteTrade();
    int AbortTrade();
    int CancelTrade();
    int OnTradeCancelled();
    int CloseTradeWith(int id);

    // ---- support
    void CopyLocalStats();
    void CommitStats();
    void ReportExchange();
    // Per frame, dt in frame units.
    void Update(float dt);

    // Lists as they stand: in a shop A holds what was bought and B what was
    // sold; in a trade A holds the partner's offer and B the local player's.
    int CountA() const { return countA; }
    int CountB() const { return countB; }
    ItemPair ListA(int i) const { return i >= 0 && i < countA ? listA[static_cast<size_t>(i)] : ItemPair{}; }
    ItemPair ListB(int i) const { return i >= 0 && i < countB ? listB[static_cast<size_t>(i)] : ItemPair{}; }
    bool RequestTimerRunning() const { return requestTimer > 0.0f; }

    int32_t savedMoney = 0;
    int32_t offeredMoney = 0;
    int32_t shopIndex = 0;
    int32_t selfAgreed = 0, partnerAgreed = 0;
    int32_t partner = kNoPartner;
    int32_t exchangeState = kNone;
    int32_t pendingIconType = 0, pendingIconId = 0;
    int32_t pendingRequest = 0;

  private:
    ExchangeServices& S() const { return services_ != nullptr ? *services_ : none_; }
    int LocalMoney() const;
    // Price (item cell 6) of an item of the record's database; false when
    // the database does not hold the item.
    bool ItemPrice(int type, int id, int* price) const;
    // Appends to a list; false when the list is full.
    static bool Append(std::array<ItemPair, kListSize>& list, int32_t& count, ItemPair p);
    // Removes the first equal entry (the last takes its place); false when none.
    static bool RemoveFirst(std::array<ItemPair, kListSize>& list, int32_t& count, ItemPair p);
    void ClearLists();

    ExchangeServices* services_;
    // What a record handed no services uses: every answer is "none".
    mutable ExchangeServices none_;
    int32_t countA = 0, countB = 0;
    std::array<ItemPair, kListSize> listA{}, listB{};
    float requestTimer = 0.0f;  // frame units left of the waiting dialog; 0 when not running
};
