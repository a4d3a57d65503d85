/*
 * Lets the exchange logic act on the running world without knowing its parts: players come from
 * the stage, icons and dialogs from the front end, and trade messages go out over the link. These
 * parts are tested on each use, and a missing one turns the call into nothing or into a neutral
 * answer. An item on offer exists twice, as a record in the icon table and as an icon in the shop
 * window, so taking one away has to touch both.
 */
#include "game/world/world_exchange.h"

#include <cstdio>

#include "characters/actor.h"
#include "characters/actor_stats.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/held_item.h"
#include "game/world/world_link.h"
#include "scene/scene_facade.h"
#include "screens/front_end.h"
#include "screens/ingame/hud.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/shop_screen.h"
#include "screens/ingame/trade_dialog.h"
#include "screens/item_icons.h"

namespace {

// The in-game windows of the world's front end; null while none are made,
// and then the exchange shows nothing.
InGameScreenContext* Screens(GameWorld& world) {
    FrontEnd* front = world.Front();
    return front != nullptr ? front->GameScreens() : nullptr;
}

}  // namespace

// The icon methods below reach the table through this virtual call, so an override changes the
// table for all of them.
ItemIconTable* WorldExchangeServices::Icons() {
    FrontEnd* front = world_.Front();
    return front != nullptr ? front->icons.get() : nullptr;
}

// ---------------------------------------------------------------- world

ActorStats* WorldExchangeServices::LocalStats() {
    return world_.LocalStats();
}

void WorldExchangeServices::ChangeLocalAttribute(int id, int op, int value) {
    ActorStats* s = world_.LocalStats();
    if (s == nullptr) return;
    // The change is made locally first and reported only if ChangeAttr accepts it, so the server
    // does not hear of a refused one. Without a link an accepted change stays local.
    if (s->ChangeAttr(id, op, value) && link_ != nullptr) link_->SendSetAttr(0, id, op, value);
}

void WorldExchangeServices::ShowNotice(int stringIndex) {
    world_.Notice().ShowString(stringIndex);
}

void WorldExchangeServices::SetShopOpenFlag(int on) {
    if (InGameScreenContext* cx = Screens(world_)) ShopScreen::SetShopOpen(*cx, on);
}

void WorldExchangeServices::SaveProgress() {
    world_.SaveProgress(0);
}

void WorldExchangeServices::DropSelectedItem() {
    world_.HeldItems().DropHeldIcon();
}

int WorldExchangeServices::HeldIcon() {
    InGameScreenContext* cx = Screens(world_);
    return cx != nullptr ? Hud::GetHeldIcon(*cx) : 0;
}

bool WorldExchangeServices::LocalPosition(float* xyz) {
    const Stage* stage = world_.CurrentStage();
    if (stage == nullptr || !stage->Player()) return false;
    // `xyz` is meaningful only when this returns true; the pose read can fail even with a player
    // on the stage.
    return SceneNodeHandle(stage->Player()->Node()).GetWorldPose(xyz, nullptr, nullptr) != 0;
}

bool WorldExchangeServices::RemotePlayer(int id, float* xyz, std::string* name) {
    const Stage* stage = world_.CurrentStage();
    if (stage == nullptr || id < 0) return false;
    for (const auto& actor : stage->Cast().RemotePlayers()) {
        // The list can hold empty slots, so each entry is tested before its id is compared.
        if (!actor || actor->Identity().NetId() != id) continue;
        if (SceneNodeHandle(actor->Node()).GetWorldPose(xyz, nullptr, nullptr) == 0) return false;
        if (name != nullptr) {
            // Cleared first, so a player without a party record gives true with an empty name. The
            // loop does not stop at a match: if two records carried the id, the later name would
            // stay.
            name->clear();
            for (const auto& r : stage->Cast().PartyRecords()) {
                if (r && r->Word(stats_id::kOwnerId) == id) *name = r->Name();
            }
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- icons and the window

bool WorldExchangeServices::IconItem(int icon, int* type, int* id) {
    const ItemIconTable* icons = Icons();
    // Without a table `type` and `id` are left as the caller had them.
    return icons != nullptr && icons->GetIconItem(icon, type, id);
}

int WorldExchangeServices::CreateItemIcon(int type, int id) {
    ItemIconTable* icons = Icons();
    if (icons == nullptr) return -1;
    // The grid place is written here only because the call hands it back; the caller gets just the
    // icon, or -1 without a table.
    int row = 0, column = 0;
    return icons->CreateItemIcon(type, id, false, &row, &column, true, false);
}

bool WorldExchangeServices::HasRoomForItem(int type, int id) {
    ItemIconTable* icons = Icons();
    // With no icon table there is no grid to run out of, so the answer is yes and the exchange is
    // not held up.
    return icons == nullptr || icons->HasRoomForItem(type, id);
}

void WorldExchangeServices::CreateInventoryIcons() {
    ItemIconTable* icons = Icons();
    if (icons != nullptr && world_.LocalStats() != nullptr)
        icons->CreateInventoryIcons(*world_.LocalStats(), false);
}

void WorldExchangeServices::OpenExchangeWindow() {
    InGameScreenContext* cx = Screens(world_);
    if (cx == nullptr) return;
    // Set before Open, so that whatever Open reads from the shop state already finds an exchange
    // under way.
    cx->Shop().exchangeActive = 1;
    ShopScreen::Open(*cx);
}

void WorldExchangeServices::CloseExchangeWindow() {
    InGameScreenContext* cx = Screens(world_);
    if (cx == nullptr) return;
    // Cleared before Close for the same reason: the closing code no longer sees an active
    // exchange.
    cx->Shop().exchangeActive = 0;
    ShopScreen::Close(*cx);
}

void WorldExchangeServices::AddWindowIcon(int icon, const char* image) {
    const FrontEnd* front = world_.Front();
    char name[40];
    std::snprintf(name, sizeof name, image != nullptr ? image : "%sii260002",
                  front != nullptr ? front->iconPrefix : "");
    // The 38 here and the empty prefix above only fill the locals. Without a front end Screens
    // gives null, and no icon is added.
    const int cell = front != nullptr ? front->cellSize : 38;
    // The partner's money lies in the grid's last row, one cell.
    if (InGameScreenContext* cx = Screens(world_))
        ShopScreen::AddItemIcon(*cx, name, cell, cell, icon, 1, 1, 7, 5);
}

void WorldExchangeServices::RemoveWindowIcon(int icon) {
    if (InGameScreenContext* cx = Screens(world_)) ShopScreen::RemoveItemIcon(*cx, icon);
}

bool WorldExchangeServices::RemovePartnerItem(int type, int id) {
    ItemIconTable* icons = Icons();
    if (icons == nullptr) return false;
    for (int n = 0; n < kItemIconRecords; ++n) {
        const ItemIconRecord& r = icons->Record(n);
        // An icon of -1 marks an unused record. The exchange mark has to match as well, so an
        // unmarked item of the same type and id is left alone. Only the first match goes: of two
        // equal items on offer, one call removes one.
        if (r.icon == -1 || !r.exchange || r.type != type || r.id != id) continue;
        // Taken out once, so that the window and the table work on the same icon even if the
        // record changes between the two calls.
        const int icon = r.icon;
        if (InGameScreenContext* cx = Screens(world_)) ShopScreen::RemoveItemIcon(*cx, icon);
        // Runs with or without a window, so the record does not outlive the offer when no screens
        // are made.
        icons->FreeRecord(icon);
        return true;
    }
    return false;
}

void WorldExchangeServices::ClearTradeWindowMarks() {
    ItemIconTable* icons = Icons();
    if (icons == nullptr) return;
    for (int n = 0; n < kItemIconRecords; ++n) {
        const ItemIconRecord& r = icons->Record(n);
        // Only the mark is taken off; the records and their icons stay in the table.
        if (r.icon != -1 && r.exchange) icons->SetExchangeIcon(r.icon, false);
    }
}

// ---------------------------------------------------------------- trade dialogs

void WorldExchangeServices::ShowTradeWaiting() {
    if (InGameScreenContext* cx = Screens(world_)) TradeScreen::ShowWaiting(*cx);
}
void WorldExchangeServices::ShowTradeUnavailable() {
    if (InGameScreenContext* cx = Screens(world_)) TradeScreen::ShowUnavailable(*cx);
}
void WorldExchangeServices::ShowTradeRequest(const std::string& partnerName) {
    InGameScreenContext* cx = Screens(world_);
    if (cx == nullptr) return;
    // The name is filled in first, so the dialog does not appear with the previous partner's.
    TradeScreen::SetRequestNameText(*cx, partnerName.c_str());
    TradeScreen::ShowRequest(*cx);
}
void WorldExchangeServices::ShowTradeDeclined(const std::string& partnerName) {
    if (InGameScreenContext* cx = Screens(world_)) TradeScreen::ShowDeclined(*cx, partnerName.c_str());
}
void WorldExchangeServices::HideTradeDialog() {
    if (InGameScreenContext* cx = Screens(world_)) TradeScreen::Hide(*cx);
}

// ---------------------------------------------------------------- game link

void WorldExchangeServices::SendTradeRequest(int partner) {
    if (link_ != nullptr) link_->SendTradeRequest(partner);
}
void WorldExchangeServices::SendTradeAccept(int partner) {
    if (link_ != nullptr) link_->SendTradeAccept(partner);
}
void WorldExchangeServices::SendTradeDecline(int partner) {
    if (link_ != nullptr) link_->SendTradeDecline(partner);
}
void WorldExchangeServices::SendTradeClose(int partner) {
    if (link_ != nullptr) link_->SendTradeClose(partner);
}
void WorldExchangeServices::SendTradeCancel(int partner) {
    if (link_ != nullptr) link_->SendTradeCancel(partner);
}
void WorldExchangeServices::SendTradeReady(int partner) {
    if (link_ != nullptr) link_->SendTradeReady(partner);
}
int WorldExchangeServices::SendTradeAddItem(int partner, int type, int id, int count) {
    // Unlike the plain sends above, the offers return a result that the caller has to look at; 0
    // is also what a missing link gives.
    return link_ != nullptr ? link_->SendTradeAddItem(partner, type, id, count) : 0;
}
int WorldExchangeServices::SendTradeRemoveItem(int partner, int type, int id, int count) {
    return link_ != nullptr ? link_->SendTradeRemoveItem(partner, type, id, count) : 0;
}

void WorldExchangeServices::SendSetItem(int type, int id, int op, int count) {
    // Only reports the change. Unlike ChangeLocalAttribute, nothing is altered in the local record
    // here.
    if (link_ != nullptr) link_->SendSetItem(0, type, id, op, count);
}
