/*
 * Forwards what the world wants to tell or ask the server to the NetGameClient behind Client(),
 * method for method as NetClientLinkHooks does, so a change to one usually concerns the other. The
 * pointer is fetched anew on each call and not kept, and is tested before use. Without a client,
 * sends vanish silently and queries fall back to 0, or to -1 where a group is given by name.
 * SyncWithServer alone leaves a result behind, in waitFailed_.
 */
#include "game/net/net_client_world_link.h"

#include <string>

#include "game/net/net_game_client.h"

namespace gamelink {

namespace {

// The world numbers its item groups; the wire names them.
std::string GroupName(int group) {
    // Plain decimal text without padding: 3 becomes "3", not "03". Both numbered group calls use
    // it, so a set and a later query name the same group.
    return std::to_string(group);
}

}  // namespace

// The conversion to int drops the fraction rather than rounding: 59.9 seconds start a timer of 59.
void NetClientWorldLink::SendSetTimer(int n, float seconds, const char* label, int value) {
    if (NetGameClient* c = Client()) c->SendSetTimer(n, static_cast<int>(seconds), label, value);
}
void NetClientWorldLink::SendStopTimer(int n) {
    if (NetGameClient* c = Client()) c->SendStopTimer(n);
}
// The time stays a float here, unlike the seconds of SendSetTimer.
void NetClientWorldLink::SendStartRace(float time) {
    if (NetGameClient* c = Client()) c->SendStartRace(time);
}
void NetClientWorldLink::SendEndRace(int value) {
    if (NetGameClient* c = Client()) c->SendEndRace(value);
}
void NetClientWorldLink::SendReleaseObject(int slot) {
    if (NetGameClient* c = Client()) c->SendReleaseObject(slot);
}
// The null test comes first, so the client is asked only if there is one; the result is exactly 1
// or 0.
int NetClientWorldLink::QueryObject(int slot) {
    NetGameClient* c = Client();
    return c != nullptr && c->QueryObject(slot) ? 1 : 0;
}
void NetClientWorldLink::SendSetItemGroup(int group, int value) {
    if (NetGameClient* c = Client()) c->SendSetItemGroup(GroupName(group).c_str(), value);
}
// The 0 returned without a client looks the same as a group whose value is 0.
int NetClientWorldLink::QueryItemGroup(int group) {
    NetGameClient* c = Client();
    return c != nullptr ? c->QueryItemGroup(GroupName(group).c_str()) : 0;
}
void NetClientWorldLink::SendSetGlobal(int n, int value) {
    if (NetGameClient* c = Client()) c->SendSetGlobal(n, value);
}
int NetClientWorldLink::QueryGlobal(int n) {
    NetGameClient* c = Client();
    return c != nullptr ? c->QueryGlobal(n) : 0;
}
// The position is passed as a bare pointer, with no length or null check here.
void NetClientWorldLink::SendDropItem(int type, int id, const float* position3, int amount) {
    if (NetGameClient* c = Client()) c->SendDropItem(type, id, position3, amount);
}
void NetClientWorldLink::SendPickUpItem(int dropId) {
    if (NetGameClient* c = Client()) c->SendPickUpItem(dropId);
}
void NetClientWorldLink::SendSetAttr(int scope, int id, int op, int value) {
    if (NetGameClient* c = Client()) c->SendSetAttr(scope, id, op, value);
}
void NetClientWorldLink::SendSetItem(int scope, int type, int id, int op, int count) {
    if (NetGameClient* c = Client()) c->SendSetItem(scope, type, id, op, count);
}
// The flag describes only the latest call: a failed sync sets it, and the next successful one, or
// a call with no client, clears it.
void NetClientWorldLink::SyncWithServer() {
    NetGameClient* c = Client();
    waitFailed_ = c != nullptr && !c->SyncWithServer();
}
// cc keeps its odd name because c is the client pointer inside the if and would hide a parameter
// of that name.
void NetClientWorldLink::SendSetFlag(int scope, int a, int b, int cc, int value) {
    if (NetGameClient* c = Client()) c->SendSetFlag(scope, a, b, cc, value);
}
void NetClientWorldLink::SendSetMoney(int scope, int op, int value) {
    if (NetGameClient* c = Client()) c->SendSetMoney(scope, op, value);
}
void NetClientWorldLink::SendSetEquip(int scope, int slot, int type, int id, int count) {
    if (NetGameClient* c = Client()) c->SendSetEquip(scope, slot, type, id, count);
}
void NetClientWorldLink::SendSetRaceVar(int points) {
    if (NetGameClient* c = Client()) c->SendSetRaceVar(points);
}
void NetClientWorldLink::SendModeChoice(int choice) {
    if (NetGameClient* c = Client()) c->SendModeChoice(choice);
}
void NetClientWorldLink::SendSetMonster(const char* group, int state) {
    if (NetGameClient* c = Client()) c->SendSetMonster(group, state);
}
// The fallback is -1 and not 0, which keeps a missing client apart from a group in state 0.
int NetClientWorldLink::QueryMonster(const char* group) {
    NetGameClient* c = Client();
    return c != nullptr ? c->QueryMonster(group) : -1;
}
void NetClientWorldLink::SendSetItemGroupByName(const char* group, int state) {
    if (NetGameClient* c = Client()) c->SendSetItemGroup(group, state);
}
// Asks the same client method as QueryItemGroup but with the caller's own text, and differs in its
// fallback of -1.
int NetClientWorldLink::QueryItemGroupByName(const char* group) {
    NetGameClient* c = Client();
    return c != nullptr ? c->QueryItemGroup(group) : -1;
}
// The delay is already a whole number, so nothing is cut off as it is in SendSetTimer.
void NetClientWorldLink::SendTimeItem(int delay, int type, int id, const char* place, int amount) {
    if (NetGameClient* c = Client()) c->SendTimeItem(delay, type, id, place, amount);
}
void NetClientWorldLink::SendShowNpc(const char* name, int shown, int region) {
    if (NetGameClient* c = Client()) c->SendShowNpc(name, shown, region);
}
void NetClientWorldLink::SendShowNpcWeapon(const char* name, int shown, int region) {
    if (NetGameClient* c = Client()) c->SendShowNpcWeapon(name, shown, region);
}
// Character and marker travel together in one string, so the client's separate second argument is
// passed as null.
void NetClientWorldLink::SendSetNpcPosition(const char* npcAndMarker) {
    if (NetGameClient* c = Client()) c->SendSetNpcPosition(npcAndMarker, nullptr);
}
void NetClientWorldLink::SendShowObject(const char* text, int state, int region) {
    if (NetGameClient* c = Client()) c->SendShowObject(text, state, region);
}
void NetClientWorldLink::SendObjectPose(const char* text, int pose, int region) {
    if (NetGameClient* c = Client()) c->SendObjectPose(text, pose, region);
}
void NetClientWorldLink::SendTrap(const char* name, int region) {
    if (NetGameClient* c = Client()) c->SendTrap(name, region);
}
void NetClientWorldLink::SendSetBlock(const char* name, int blocked, int region) {
    if (NetGameClient* c = Client()) c->SendSetBlock(name, blocked, region);
}
void NetClientWorldLink::SendTeleportAll(const char* marker, const float* position3) {
    if (NetGameClient* c = Client()) c->SendTeleportAll(marker, position3);
}
void NetClientWorldLink::SendSetAuto(int n) {
    if (NetGameClient* c = Client()) c->SendSetAuto(n);
}
void NetClientWorldLink::SendChat(const char* text) {
    if (NetGameClient* c = Client()) c->SendChat(text);
}
// The calls up to SendTradeClose forward one step of a trade each. No order between them is
// enforced here, and no trade state is kept.
void NetClientWorldLink::SendTradeRequest(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeRequest(partner);
}
void NetClientWorldLink::SendTradeAccept(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeAccept(partner);
}
void NetClientWorldLink::SendTradeDecline(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeDecline(partner);
}
void NetClientWorldLink::SendTradeReady(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeReady(partner);
}
void NetClientWorldLink::SendTradeCancel(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeCancel(partner);
}
void NetClientWorldLink::SendTradeClose(int partner) {
    if (NetGameClient* c = Client()) c->SendTradeClose(partner);
}
// Adding and removing trade items are the only trade calls with a result. A 0 may come from the
// client or from having none.
int NetClientWorldLink::SendTradeAddItem(int partner, int type, int id, int count) {
    NetGameClient* c = Client();
    return c != nullptr ? c->SendTradeAddItem(partner, type, id, count) : 0;
}
int NetClientWorldLink::SendTradeRemoveItem(int partner, int type, int id, int count) {
    NetGameClient* c = Client();
    return c != nullptr ? c->SendTradeRemoveItem(partner, type, id, count) : 0;
}
// Like the sends, this is dropped when there is no client; nothing is stored for a later one.
void NetClientWorldLink::PushItemUse(int type, int id) {
    if (NetGameClient* c = Client()) c->PushItemUse(type, id);
}
void NetClientWorldLink::SendChangeEquipSet(int set) {
    if (NetGameClient* c = Client()) c->SendChangeEquipSet(set);
}

}  // namespace gamelink
