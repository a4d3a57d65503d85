/*
 * Carries out shop visits and trades as a small state machine over exchangeState, with the
 * network, windows and live player reached through S(). Opening either exchange snapshots the live
 * inventory into this object and the purse into savedMoney, then empties both lists. Purchases,
 * sales and offers fill the lists while money changes go straight to the live player. Finishing
 * reports the lists through ReportExchange; undoing or aborting writes the snapshot back instead.
 * Update handles what has to wait: a request dialog, a bought item's icon and the request timeout.
 */
#include "characters/player_record.h"

#include <cmath>

#include "characters/exchange_services.h"
#include "characters/shop_money.h"
#include "gamedata/game_database.h"

namespace {

// Trade partners must stand closer than 500 units.
constexpr float kTradeRangeSquared = 250000.0f;

// A shop row lists ten (type, id) pairs in cells 1..20.
constexpr int kShopPairs = 10;

}  // namespace

PlayerRecord::PlayerRecord(ExchangeServices* services) : services_(services) {}

// Reads the live player's purse, not the snapshot this record inherits, so it follows every change
// made during the exchange. Without a local player it is 0.
int PlayerRecord::LocalMoney() const {
    const ActorStats* local = S().LocalStats();
    return local ? local->GetMoney() : 0;
}

bool PlayerRecord::ItemPrice(int type, int id, int* price) const {
    ItemRecord item = GetItemRecord(Rules(), type, id);
    if (!item) return false;
    *price = item.Num(6);
    return true;
}

bool PlayerRecord::Append(std::array<ItemPair, kListSize>& list, int32_t& count, ItemPair p) {
    if (count < 0 || count >= kListSize) return false;
    list[static_cast<size_t>(count++)] = p;
    return true;
}

// Order is not kept: removing a from [a, b, c] leaves [c, b]. The freed last slot is blanked,
// which also covers the case where the match is itself the last entry.
bool PlayerRecord::RemoveFirst(std::array<ItemPair, kListSize>& list, int32_t& count, ItemPair p) {
    for (int i = 0; i < count; ++i) {
        if (list[static_cast<size_t>(i)] == p) {
            list[static_cast<size_t>(i)] = list[static_cast<size_t>(count - 1)];
            list[static_cast<size_t>(--count)] = ItemPair{};
            return true;
        }
    }
    return false;
}

void PlayerRecord::ClearLists() {
    countA = countB = 0;
    listA.fill(ItemPair{});
    listB.fill(ItemPair{});
}

// ---------------------------------------------------------------- shop

int PlayerRecord::OpenShop(int n) {
    if (exchangeState != kNone) return 0;
    shopIndex = n;
    exchangeState = kShop;
    // The snapshot has to be taken before the first purchase or sale, since UndoShop restores
    // exactly this inventory and savedMoney.
    CopyLocalStats();
    S().OpenExchangeWindow();
    S().SetShopOpenFlag(1);
    savedMoney = LocalMoney();
    if (const GameDatabase* db = Rules()) {
        DbRecord row = db->Shops().Row(n);
        for (int k = 0; k < kShopPairs; ++k) {
            // Pair 0 sits in cells 1 and 2, pair 9 in cells 19 and 20. A type of 0 or less marks
            // an empty slot.
            const int type = row.Num(1 + 2 * k), id = row.Num(2 + 2 * k);
            if (type > 0) S().CreateItemIcon(type, id);
        }
    }
    ClearLists();
    // A partner can be set while the state is still kNone, from a request sent or received but not
    // yet answered. Entering the shop drops it and tells the other side.
    if (partner != kNoPartner) {
        S().SendTradeClose(partner);
        partner = kNoPartner;
    }
    return 1;
}

int PlayerRecord::ShopBuy(int icon) {
    if (exchangeState != kShop) return 0;
    int type = 0, id = 0, price = 0;
    if (!S().IconItem(icon, &type, &id) || !ItemPrice(type, id, &price)) return 0;
    // A full list could not report the purchase to the server: refuse it.
    if (countA >= kListSize) return 0;
    if (LocalMoney() < price) {
        S().ShowNotice(kStringNoMoney);
        return 0;
    }
    S().ChangeLocalAttribute(stats_id::kMoney, 2, price);
    // The bought item's icon is not made here: Update creates it once the pointer holds nothing.
    pendingIconType = type;
    pendingIconId = id;
    Append(listA, countA, ItemPair{type, id});
    return 1;
}

int PlayerRecord::ShopSell(int icon) {
    if (exchangeState != kShop) return 0;
    int type = 0, id = 0, price = 0;
    if (!S().IconItem(icon, &type, &id) || !ItemPrice(type, id, &price)) return 0;
    if (countB >= kListSize) return 0;
    // The purse is stated, not added to: the server refuses money adds
    // (it credits pick-ups itself).
    S().ChangeLocalAttribute(stats_id::kMoney, 0, LocalMoney() + ResalePrice(price));
    Append(listB, countB, ItemPair{type, id});
    return 1;
}

int PlayerRecord::ShopBuyBack(int icon) {
    if (exchangeState != kShop) return 0;
    int type = 0, id = 0, price = 0;
    if (!S().IconItem(icon, &type, &id) || !ItemPrice(type, id, &price)) return 0;
    const int cost = ResalePrice(price);
    // Only an item sold in this visit comes back, and only for its money.
    bool sold = false;
    for (int i = 0; i < countB && !sold; ++i) sold = listB[static_cast<size_t>(i)] == ItemPair{type, id};
    if (!sold || LocalMoney() < cost) {
        S().ShowNotice(kStringNoMoney);
        return 0;
    }
    S().ChangeLocalAttribute(stats_id::kMoney, 2, cost);
    // Dropping the entry cancels the sale, so ReportExchange will not name the item, and a pair
    // sold once can be bought back only once.
    RemoveFirst(listB, countB, ItemPair{type, id});
    return 1;
}

int PlayerRecord::FinishShop() {
    if (exchangeState != kShop) return 0;
    exchangeState = kNone;
    S().CloseExchangeWindow();
    // Items reach the server only here, after all buying and selling, so a buy-back inside the
    // visit leaves no trace in the messages.
    ReportExchange();
    S().SetShopOpenFlag(0);
    S().SaveProgress();
    return 1;
}

// Sends no item reports, because none went out during the visit. The money needs its own restore,
// since each purchase and sale changed it at once.
int PlayerRecord::UndoShop() {
    if (exchangeState != kShop) return 0;
    exchangeState = kNone;
    CommitStats();
    S().CloseExchangeWindow();
    S().SetShopOpenFlag(0);
    S().ChangeLocalAttribute(stats_id::kMoney, 0, savedMoney);
    return 1;
}

// ---------------------------------------------------------------- trade

int PlayerRecord::RequestTrade(int id) {
    if (exchangeState != kNone) return 0;
    float own[3] = {}, other[3] = {};
    std::string name;
    if (S().LocalPosition(own) && S().RemotePlayer(id, other, &name)) {
        const float dx = other[0] - own[0], dy = other[1] - own[1], dz = other[2] - own[2];
        // Compares squared distances, which avoids a square root. An offset of (300, 400, 0) gives
        // 90000 + 160000 = 250000, which is not below the limit, so exactly 500 units is already
        // too far.
        if (dx * dx + dy * dy + dz * dz < kTradeRangeSquared) {
            S().SendTradeRequest(id);
            // Remembered before any answer arrives, because the accept and decline paths look up
            // the other player through it. The state stays kNone until the trade opens.
            partner = id;
            S().ShowTradeWaiting();
            requestTimer = kRequestWait;
            return 1;
        }
    }
    S().ShowTradeUnavailable();
    return 0;
}

int PlayerRecord::OnTradeRequest(int id) {
    if (exchangeState != kNone) return 0;
    partner = id;
    // Only noted here; Update shows the dialog once the pointer is free.
    pendingRequest = 1;
    return 1;
}

int PlayerRecord::ShowTradeRequest() {
    if (exchangeState != kNone) return 0;
    float at[3] = {};
    std::string name;
    S().RemotePlayer(partner, at, &name);
    S().ShowTradeRequest(name);
    return 1;
}

int PlayerRecord::AcceptTrade() {
    if (exchangeState != kNone) return 0;
    S().SendTradeAccept(partner);
    return OpenTrade();
}

int PlayerRecord::OnTradeAccepted() {
    if (exchangeState != kNone) return 0;
    S().DropSelectedItem();
    S().HideTradeDialog();
    // Stops the countdown, so Update does not hide a dialog later during the open trade.
    requestTimer = 0.0f;
    return OpenTrade();
}

int PlayerRecord::DeclineTrade() {
    if (partner == kNoPartner) return 0;
    S().SendTradeDecline(partner);
    S().HideTradeDialog();
    partner = kNoPartner;
    return 1;
}

int PlayerRecord::OnTradeDeclined() {
    if (partner == kNoPartner) return 0;
    S().HideTradeDialog();
    requestTimer = 0.0f;
    float at[3] = {};
    std::string name;
    // The name must be looked up before partner is reset below.
    if (S().RemotePlayer(partner, at, &name)) S().ShowTradeDeclined(name);
    partner = kNoPartner;
    return 1;
}

int PlayerRecord::OnRequestWithdrawn() {
    S().HideTradeDialog();
    partner = kNoPartner;
    pendingRequest = 0;
    return 1;
}

int PlayerRecord::OpenTrade() {
    if (exchangeState != kNone) return 0;
    exchangeState = kTrade;
    CopyLocalStats();
    S().OpenExchangeWindow();
    S().AddWindowIcon(kMoneyIcon, "%sii260002");
    selfAgreed = partnerAgreed = 0;
    ClearLists();
    offeredMoney = 0;
    savedMoney = LocalMoney();
    return 1;
}

int PlayerRecord::OfferItem(int icon, int money) {
    if (exchangeState != kTrade) return 0;
    // A change to the offers voids both agreements, so each side has to agree again. The other
    // offer and withdraw methods do the same.
    selfAgreed = partnerAgreed = 0;
    if (icon == kMoneyOfferIcon) return S().SendTradeAddItem(partner, kMoneyType, kMoneyId, money) ? 1 : 0;
    int type = 0, id = 0;
    if (!S().IconItem(icon, &type, &id)) return 0;
    // Checked before the message goes out, so the Append below cannot fail after the partner has
    // been told of the item.
    if (countB >= kListSize) return 0;
    if (!S().SendTradeAddItem(partner, type, id, 1)) return 0;
    Append(listB, countB, ItemPair{type, id});
    return 1;
}

int PlayerRecord::WithdrawItem(int icon, int money) {
    if (exchangeState != kTrade) return 0;
    selfAgreed = partnerAgreed = 0;
    if (icon == kMoneyOfferIcon) return S().SendTradeRemoveItem(partner, kMoneyType, kMoneyId, money) ? 1 : 0;
    int type = 0, id = 0;
    if (!S().IconItem(icon, &type, &id)) return 0;
    if (!S().SendTradeRemoveItem(partner, type, id, 1)) return 0;
    RemoveFirst(listB, countB, ItemPair{type, id});
    return 1;
}

int PlayerRecord::OnItemOffered(int type, int id, int amount) {
    if (exchangeState != kTrade) return 0;
    selfAgreed = partnerAgreed = 0;
    if (type == kMoneyType) {
        // Money is kept as an amount, never as a list entry, and a negative amount counts as 0.
        offeredMoney = amount < 0 ? 0 : amount;
        return 1;
    }
    if (countA >= kListSize) return 0;
    if (S().CreateItemIcon(type, id) < 0) return 0;
    Append(listA, countA, ItemPair{type, id});
    return 1;
}

int PlayerRecord::OnItemWithdrawn(int type, int id, int amount) {
    if (exchangeState != kTrade) return 0;
    selfAgreed = partnerAgreed = 0;
    if (type == kMoneyType) {
        // The result stays at 0 or above: from 500, withdrawing 200 leaves 300 and withdrawing 600
        // leaves 0. A negative amount takes nothing off.
        offeredMoney = amount >= offeredMoney ? 0 : offeredMoney - (amount < 0 ? 0 : amount);
        return 1;
    }
    if (!S().RemovePartnerItem(type, id)) return 0;
    // The withdrawn item leaves the partner's list too, so the finished trade
    // neither gives nor reports it.
    RemoveFirst(listA, countA, ItemPair{type, id});
    return 1;
}

int PlayerRecord::AgreeTrade() {
    if (exchangeState != kTrade) return 0;
    for (int i = 0; i < countA; ++i) {
        const ItemPair& p = listA[static_cast<size_t>(i)];
        if (!S().HasRoomForItem(p.type, p.id)) {
            S().ShowNotice(kStringNoRoom);
            selfAgreed = 0;
            return 0;
        }
    }
    selfAgreed = 1;
    S().SendTradeReady(partner);
    // Whichever side agrees second triggers completion: here when the partner was first, in
    // OnPartnerAgreed when the local player was.
    if (partnerAgreed) return CompleteTrade();
    S().ShowNotice(kStringWaitPartner);
    return 1;
}

int PlayerRecord::OnPartnerAgreed() {
    if (exchangeState != kTrade) return 0;
    partnerAgreed = 1;
    if (selfAgreed) return CompleteTrade();
    return 1;
}

// Tests only partnerAgreed; AgreeTrade and OnPartnerAgreed make sure of selfAgreed before calling.
// The lists are read for both the hand-over and the report, and keep their entries until the next
// opening clears them.
int PlayerRecord::CompleteTrade() {
    if (exchangeState != kTrade || !partnerAgreed) return 0;
    exchangeState = kNone;
    ActorStats* local = S().LocalStats();
    for (int i = 0; i < countA; ++i) {
        const ItemPair& p = listA[static_cast<size_t>(i)];
        if (local) local->GiveItems(p.type, p.id, 1, true);
        S().RemovePartnerItem(p.type, p.id);
    }
    S().CloseExchangeWindow();
    S().RemoveWindowIcon(kMoneyIcon);
    ReportExchange();
    S().ShowNotice(kStringTradeDone);
    // The partner took its offered money out of its own purse when it put it
    // on the pointer; it arrives here, and the server's record follows the
    // change like any other of the local player's.
    if (offeredMoney > 0) S().ChangeLocalAttribute(stats_id::kMoney, 0, LocalMoney() + offeredMoney);
    offeredMoney = 0;
    selfAgreed = partnerAgreed = 0;
    partner = kNoPartner;
    S().SaveProgress();
    return 1;
}

// Leaves partner set, because CancelTrade still needs it to address its message. CancelTrade and
// OnTradeCancelled each clear it afterwards.
int PlayerRecord::AbortTrade() {
    if (exchangeState != kTrade) return 0;
    exchangeState = kNone;
    S().CloseExchangeWindow();
    S().RemoveWindowIcon(kMoneyIcon);
    S().ClearTradeWindowMarks();
    CommitStats();
    S().ChangeLocalAttribute(stats_id::kMoney, 0, savedMoney);
    S().ShowNotice(kStringTradeAborted);
    selfAgreed = partnerAgreed = 0;
    return 1;
}

int PlayerRecord::CancelTrade() {
    if (exchangeState != kTrade) return 0;
    AbortTrade();
    S().SendTradeCancel(partner);
    partner = kNoPartner;
    return 1;
}

int PlayerRecord::OnTradeCancelled() {
    if (exchangeState != kTrade) return 0;
    AbortTrade();
    partner = kNoPartner;
    return 1;
}

int PlayerRecord::CloseTradeWith(int id) {
    S().SendTradeClose(id);
    partner = kNoPartner;
    return 1;
}

// ---------------------------------------------------------------- support

void PlayerRecord::CopyLocalStats() {
    if (const ActorStats* local = S().LocalStats()) CopyInventory(*local);
}

// Writes the opening snapshot over the live inventory. The live one is cleared first and the icons
// are rebuilt last, so that they show the restored items. Does nothing without a local player.
void PlayerRecord::CommitStats() {
    ActorStats* local = S().LocalStats();
    if (local == nullptr) return;
    local->ClearInventory(true);
    local->CopyInventory(*this);
    S().CreateInventoryIcons();
}

void PlayerRecord::ReportExchange() {
    // List A goes out with code 1 and list B with code 2, one message per entry, so a pair listed
    // twice is sent twice.
    for (int i = 0; i < countA; ++i)
        S().SendSetItem(listA[static_cast<size_t>(i)].type, listA[static_cast<size_t>(i)].id, 1, 1);
    for (int i = 0; i < countB; ++i)
        S().SendSetItem(listB[static_cast<size_t>(i)].type, listB[static_cast<size_t>(i)].id, 2, 1);
}

void PlayerRecord::Update(float dt) {
    if (pendingRequest && S().HeldIcon() == 0) {
        ShowTradeRequest();
        pendingRequest = 0;
    }
    // Zero means not running, so the dialog is hidden once, on the step that crosses zero. Running
    // out leaves partner as it is and sends nothing.
    if (requestTimer > 0.0f) {
        requestTimer -= dt;
        if (requestTimer <= 0.0f) {
            requestTimer = 0.0f;
            S().HideTradeDialog();
        }
    }
    // Clearing the type afterwards makes this happen once per stored purchase.
    if (pendingIconType > 0 && S().HeldIcon() == 0) {
        S().CreateItemIcon(pendingIconType, pendingIconId);
        pendingIconType = pendingIconId = 0;
    }
}
