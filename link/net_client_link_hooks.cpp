/*
 * Forwards each hook call to the one client held in client_, which must be valid for as long as
 * the hooks are called. Most arguments pass through unchanged; only timer seconds, item group
 * numbers and the object query's result are converted on the way.
 */
#include "link/net_client_link_hooks.h"

#include <string>

#include "link/net_game_client.h"

namespace gamelink {

namespace {

// The world numbers its item groups; the wire names them.
std::string GroupName(int group) { return std::to_string(group); }

}  // namespace

void NetClientLinkHooks::SendSetTimer(int n, float seconds, const char* label, int value) {
    // The cast drops the fraction toward zero, so 2.9 seconds are sent as 2.
    client_->SendSetTimer(n, static_cast<int>(seconds), label, value);
}
void NetClientLinkHooks::SendStopTimer(int n) { client_->SendStopTimer(n); }
void NetClientLinkHooks::SendStartRace(float time) { client_->SendStartRace(time); }
void NetClientLinkHooks::SendEndRace(int value) { client_->SendEndRace(value); }
void NetClientLinkHooks::SendReleaseObject(int slot) { client_->SendReleaseObject(slot); }
// The client's answer is reduced to 1 or 0 for callers that expect an int.
int NetClientLinkHooks::QueryObject(int slot) { return client_->QueryObject(slot) ? 1 : 0; }
void NetClientLinkHooks::SendSetItemGroup(int group, int value) {
    // Group 12 is sent as the text "12". The temporary string lives until the call returns, so the
    // pointer is valid only during it.
    client_->SendSetItemGroup(GroupName(group).c_str(), value);
}
int NetClientLinkHooks::QueryItemGroup(int group) { return client_->QueryItemGroup(GroupName(group).c_str()); }
void NetClientLinkHooks::SendSetGlobal(int n, int value) { client_->SendSetGlobal(n, value); }
int NetClientLinkHooks::QueryGlobal(int n) { return client_->QueryGlobal(n); }
void NetClientLinkHooks::SendDropItem(int type, int id, const float* position3, int amount) {
    client_->SendDropItem(type, id, position3, amount);
}
void NetClientLinkHooks::SendSetAttr(int scope, int id, int op, int value) {
    client_->SendSetAttr(scope, id, op, value);
}
void NetClientLinkHooks::SendSetItem(int scope, int type, int id, int op, int count) {
    client_->SendSetItem(scope, type, id, op, count);
}
void NetClientLinkHooks::SyncWithServer() { client_->SyncWithServer(); }
void NetClientLinkHooks::PushItemUse(int type, int id) { client_->PushItemUse(type, id); }
void NetClientLinkHooks::SendChangeEquipSet(int set) { client_->SendChangeEquipSet(set); }

}  // namespace gamelink
