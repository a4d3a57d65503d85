/*
 * Passes the game's network requests on to the NetGameClient that Client() returns. Each method
 * fetches that pointer once and tests it, so with no client a send does nothing and a query
 * returns a fixed value. That value is -1 for the two queries that take a group name and 0 for the
 * other calls that return a number. Arguments mostly go through unchanged; the exceptions are the
 * timer's seconds and numbered item groups. The only state written here is waitFailed_, set by
 * SyncWithServer.
 */
#include "game/net/net_client_link_hooks.h"

#include <string>

#include "game/net/net_game_client.h"

namespace gamelink {

namespace {

// The world numbers its item groups; the wire names them.
std::string GroupName(int group) { return std::to_string(group); }

}  // namespace

// The client takes whole seconds, so the fraction is cut off: 2.9 is sent as 2, and anything below
// 1 as 0.
void NetClientLinkHooks::SendSetTimer(int n, float seconds, const char* label, int value) {
    if (NetGameClient* c = Client()) c->SendSetTimer(n, static_cast<int>(seconds), label, value);
}
void NetClientLinkHooks::SendStopTimer(int n) {
    if (NetGameClient* c = Client()) c->SendStopTimer(n);
}
void NetClientLinkHooks::SendStartRace(float time) {
    if (NetGameClient* c = Client()) c->SendStartRace(time);
}
void NetClientLinkHooks::SendEndRace(int value) {
    if (NetGameClient* c = Client()) c->SendEndRace(value);
}
void NetClientLinkHooks::SendReleaseObject(int slot) {
    if (NetGameClient* c = Client()) c->SendReleaseObject(slot);
}
// Reduces the client's answer to 1 or 0; no client counts as 0.
int NetClientLinkHooks::QueryObject(int slot) {
    NetGameClient* c = Client();
    return c != nullptr && c->QueryObject(slot) ? 1 : 0;
}
// Group 12 is sent as the text "12". The temporary string lives until the call returns, so the
// pointer is good only during the call.
void NetClientLinkHooks::SendSetItemGroup(int group, int value) {
    if (NetGameClient* c = Client()) c->SendSetItemGroup(GroupName(group).c_str(), value);
}
// Without a client this gives 0, while QueryItemGroupByName gives -1.
int NetClientLinkHooks::QueryItemGroup(int group) {
    NetGameClient* c = Client();
    return c != nullptr ? c->QueryItemGroup(GroupName(group).c_str()) : 0;
}
void NetClientLinkHooks::SendSetGlobal(int n, int value) {
    if (NetGameClient* c = Client()) c->SendSetGlobal(n, value);
}
// A result of 0 can mean a global that is 0 or no client at all.
int NetClientLinkHooks::QueryGlobal(int n) {
    NetGameClient* c = Client();
    return c != nullptr ? c->QueryGlobal(n) : 0;
}
void NetClientLinkHooks::SendDropItem(int type, int id, const float* position3, int amount) {
    if (NetGameClient* c = Client()) c->SendDropItem(type, id, position3, amount);
}
void NetClientLinkHooks::SendPickUpItem(int dropId) {
    if (NetGameClient* c = Client()) c->SendPickUpItem(dropId);
}
void NetClientLinkHooks::SendSetAttr(int scope, int id, int op, int value) {
    if (NetGameClient* c = Client()) c->SendSetAttr(scope, id, op, value);
}
void NetClientLinkHooks::SendSetItem(int scope, int type, int id, int op, int count) {
    if (NetGameClient* c = Client()) c->SendSetItem(scope, type, id, op, count);
}
// Each call overwrites waitFailed_. It becomes true only when a client exists and its sync returns
// false; with no client there was nothing to wait for, and it is cleared.
void NetClientLinkHooks::SyncWithServer() {
    NetGameClient* c = Client();
    waitFailed_ = c != nullptr && !c->SyncWithServer();
}
// The fourth parameter cannot be named c: the pointer declared in the if would hide it, and the
// pointer would be passed in its place.
void NetClientLinkHooks::SendSetFlag(int scope, int a, int b, int cc, int value) {
    if (NetGameClient* c = Client()) c->SendSetFlag(scope, a, b, cc, value);
}
void NetClientLinkHooks::SendSetMoney(int scope, int op, int value) {
    if (NetGameClient* c = Client()) c->SendSetMoney(scope, op, value);
}
void NetClientLinkHooks::SendSetEquip(int scope, int slot, int type, int id, int count) {
    if (NetGameClient* c = Client()) c->SendSetEquip(scope, slot, type, id, count);
}
void NetClientLinkHooks::SendSetRaceVar(int points) {
    if (NetGameClient* c = Client()) c->SendSetRaceVar(points);
}
void NetClientLinkHooks::SendModeChoice(int choice) {
    if (NetGameClient* c = Client()) c->SendModeChoice(choice);
}
void NetClientLinkHooks::SendSetMonster(const char* group, int state) {
    if (NetGameClient* c = Client()) c->SendSetMonster(group, state);
}
// No client gives -1, so a caller can tell it from a state of 0.
int NetClientLinkHooks::QueryMonster(const char* group) {
    NetGameClient* c = Client();
    return c != nullptr ? c->QueryMonster(group) : -1;
}
// Ends in the same client call as SendSetItemGroup, so the name "7" and the number 7 address the
// same group.
void NetClientLinkHooks::SendSetItemGroupByName(const char* group, int state) {
    if (NetGameClient* c = Client()) c->SendSetItemGroup(group, state);
}
int NetClientLinkHooks::QueryItemGroupByName(const char* group) {
    NetGameClient* c = Client();
    return c != nullptr ? c->QueryItemGroup(group) : -1;
}
void NetClientLinkHooks::SendTimeItem(int delay, int type, int id, const char* place, int amount) {
    if (NetGameClient* c = Client()) c->SendTimeItem(delay, type, id, place, amount);
}
// Here and in the calls below, text pointers are handed on as they came, with no null check or
// copy in this class.
void NetClientLinkHooks::SendShowNpc(const char* name, int shown, int region) {
    if (NetGameClient* c = Client()) c->SendShowNpc(name, shown, region);
}
void NetClientLinkHooks::SendShowNpcWeapon(const char* name, int shown, int region) {
    if (NetGameClient* c = Client()) c->SendShowNpcWeapon(name, shown, region);
}
// The one text argument carries both the character and the marker; the client's second argument is
// left null.
void NetClientLinkHooks::SendSetNpcPosition(const char* npcAndMarker) {
    if (NetGameClient* c = Client()) c->SendSetNpcPosition(npcAndMarker, nullptr);
}
void NetClientLinkHooks::SendShowObject(const char* text, int state, int region) {
    if (NetGameClient* c = Client()) c->SendShowObject(text, state, region);
}
void NetClientLinkHooks::SendObjectPose(const char* text, int pose, int region) {
    if (NetGameClient* c = Client()) c->SendObjectPose(text, pose, region);
}
void NetClientLinkHooks::SendTrap(const char* name, int region) {
    if (NetGameClient* c = Client()) c->SendTrap(name, region);
}
void NetClientLinkHooks::SendSetBlock(const char* name, int blocked, int region) {
    if (NetGameClient* c = Client()) c->SendSetBlock(name, blocked, region);
}
void NetClientLinkHooks::SendTeleportAll(const char* marker, const float* position3) {
    if (NetGameClient* c = Client()) c->SendTeleportAll(marker, position3);
}
void NetClientLinkHooks::SendSetAuto(int n) {
    if (NetGameClient* c = Client()) c->SendSetAuto(n);
}
void NetClientLinkHooks::SendChat(const char* text) {
    if (NetGameClient* c = Client()) c->SendChat(text);
}
// The six trade messages from here to SendTradeClose carry only the partner and return nothing, so
// the caller does not learn whether a client was there to send them.
void NetClientLinkHooks::SendTradeRequest(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeRequest(partner);
}
void NetClientLinkHooks::SendTradeAccept(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeAccept(partner);
}
void NetClientLinkHooks::SendTradeDecline(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeDecline(partner);
}
void NetClientLinkHooks::SendTradeReady(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeReady(partner);
}
void NetClientLinkHooks::SendTradeCancel(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeCancel(partner);
}
void NetClientLinkHooks::SendTradeClose(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeClose(partner);
}
// Unlike the trade messages above, the two item calls return the client's own answer, or 0 when
// there is no client.
int NetClientLinkHooks::SendTradeAddItem(int partner, int type, int id, int count) {
    NetGameClient* c = Client();
    return c != nullptr ? c->SendTradeAddItem(partner, type, id, count) : 0;
}
int NetClientLinkHooks::SendTradeRemoveItem(int partner, int type, int id, int count) {
    NetGameClient* c = Client();
    return c != nullptr ? c->SendTradeRemoveItem(partner, type, id, count) : 0;
}
void NetClientLinkHooks::PushItemUse(int type, int id) {
    if (NetGameClient* c = Client()) c->PushItemUse(type, id);
}
// The set number is not checked here; it goes to the client as given.
void NetClientLinkHooks::SendChangeEquipSet(int set) {
    if (NetGameClient* c = Client()) c->SendChangeEquipSet(set);
}

}  // namespace gamelink
