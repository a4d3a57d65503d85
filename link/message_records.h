// The fixed-field game messages as named records. Each record lists its
// fields once, in wire order (`Fields`); `ReadRecord` and `ToMessage` do the
// positional work for every record against the catalogue's table, so a
// handler reads `r.slot` and a sender fills `.slot`, and the widths stay in
// the one table of game_messages.cpp. The wire form does not depend on this
// file: a record only names what the table already carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

#include "characters/actor_stats.h"
#include "link/game_messages.h"

namespace gamelink {

// Whom a record change applies to (u3). Other values reach a client too and
// change nothing there.
enum class RecordScope : uint8_t {
    // The values leave gaps, and record_field::Take casts the raw number without a range check. A
    // received scope can therefore hold 1, 3, 5, 6 or 7, so a switch over it needs a path for
    // numbers that have no name here.
    kSender = 0,    // the sending player's copies only
    kEveryone = 2,  // every player
    kSide = 4,      // every player on the sender's side
};

// A u1 field the catalogue calls a flag.
using Flag = bool;

// Each record's `kCode` is typed by its direction.
constexpr MsgDirection DirectionOf(ServerMsg) {
    // The parameter is unnamed because its value is not used: the enum type of R::kCode alone
    // picks the overload at compile time. ReadRecord relies on this to ask FindMessageShape for
    // the right direction, so a kCode of the wrong enum type would be looked up on the wrong side.
    return MsgDirection::kServerToClient;
}
constexpr MsgDirection DirectionOf(ClientMsg) {
    return MsgDirection::kClientToServer;
}

// ---- server to client

// The five record-change relays: scope and sender first, then the change.
struct MsgAttrChanged {
    static constexpr ServerMsg kCode = kMsgAttrChanged;
    // Empty braces start the enum at zero, which is kSender, so a record filled without a scope
    // addresses the narrowest audience.
    RecordScope scope{};
    uint32_t sender = 0;
    int attr = 0;
    RecordOp op{};
    int value = 0;
    // S is the record type, const or not. ReadRecord passes a mutable record and gets references
    // it can assign through; ToMessage passes a const one and gets const references. The tuple
    // holds references and not copies, so it must not outlive the record.
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.scope, s.sender, s.attr, s.op, s.value);
    }
};
struct MsgFlagChanged {
    static constexpr ServerMsg kCode = kMsgFlagChanged;
    RecordScope scope{};
    uint32_t sender = 0;
    // Three names in one declaration are still three wire fields. Fields ties six members in all
    // here, and ReadRecord refuses the message unless the catalogue's entry counts six too.
    int a = 0, b = 0, c = 0;  // the table entry
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.scope, s.sender, s.a, s.b, s.c, s.value);
    }
};
struct MsgItemChanged {
    static constexpr ServerMsg kCode = kMsgItemChanged;
    RecordScope scope{};
    uint32_t sender = 0;
    int type = 0, id = 0;
    RecordOp op{};
    int count = 0;
    template <class S>
    static auto Fields(S& s) {
        // Only this tuple sets the wire positions; the order in which the members are declared has
        // no effect on them.
        return std::tie(s.scope, s.sender, s.type, s.id, s.op, s.count);
    }
};
struct MsgEquipChanged {
    static constexpr ServerMsg kCode = kMsgEquipChanged;
    RecordScope scope{};
    uint32_t sender = 0;
    int slot = 0, type = 0, id = 0, count = 0;
    template <class S>
    static auto Fields(S& s) {
        // Slot, type, id and count are all int, so swapping two of them here would still compile
        // and would pass the kind check in Take wherever both places are unsigned. The values
        // would simply land in the wrong members, so compare any change of order with the
        // catalogue.
        return std::tie(s.scope, s.sender, s.slot, s.type, s.id, s.count);
    }
};
struct MsgMoneyChanged {
    static constexpr ServerMsg kCode = kMsgMoneyChanged;
    RecordScope scope{};
    uint32_t sender = 0;
    RecordOp op{};
    // Put casts to uint32_t, so -1 becomes 4294967295 in the message, and Take casts it back. Both
    // are plain casts; neither extends a sign from a field narrower than 32 bits.
    int amount = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.scope, s.sender, s.op, s.amount);
    }
};

// Answers to the blocking queries.
struct MsgMonsterState {
    static constexpr ServerMsg kCode = kMsgMonsterState;
    // The answer carries the state alone and not the group asked about, so the record by itself
    // cannot tell which query it belongs to. The asker has to keep that link.
    int state = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.state);
    }
};
struct MsgGlobalValue {
    static constexpr ServerMsg kCode = kMsgGlobalValue;
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.value);
    }
};
struct MsgObjectState {
    static constexpr ServerMsg kCode = kMsgObjectState;
    // As an int and not a Flag, this accepts an unsigned field of any width and keeps the number
    // as received; a Flag would demand a one-bit field.
    int granted = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.granted);
    }
};
struct MsgItemGroupState {
    static constexpr ServerMsg kCode = kMsgItemGroupState;
    int state = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.state);
    }
};
struct MsgTradeAddItemReply {
    static constexpr ServerMsg kCode = kMsgTradeAddItemReply;
    // This is an int, while the client's own answer in TradeResult uses a Flag. The two have
    // separate codes, and ReadRecord checks each against its own catalogue entry.
    int accepted = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.accepted);
    }
};
struct MsgTradeRemoveItemReply {
    static constexpr ServerMsg kCode = kMsgTradeRemoveItemReply;
    int accepted = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.accepted);
    }
};

// Player-side notices.
struct MsgItemPickedUp {
    static constexpr ServerMsg kCode = kMsgItemPickedUp;
    // The client's MsgPickUpItem carries the ground id alone; this record adds who picked the item
    // up.
    uint32_t picker = 0;
    int groundId = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.picker, s.groundId);
    }
};
struct MsgRaceVarChanged {
    static constexpr ServerMsg kCode = kMsgRaceVarChanged;
    uint32_t player = 0;
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.player, s.value);
    }
};
struct MsgEquipSetChanged {
    static constexpr ServerMsg kCode = kMsgEquipSetChanged;
    uint32_t player = 0;
    int set = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.player, s.set);
    }
};
struct MsgModeChoiceNotify {
    static constexpr ServerMsg kCode = kMsgModeChoiceNotify;
    uint32_t player = 0;
    int choice = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.player, s.choice);
    }
};
struct MsgChatRelay {
    static constexpr ServerMsg kCode = kMsgChatRelay;
    uint32_t sender = 0;
    // The text is copied whole in both directions, with no length limit applied at the record
    // level. An empty text still takes its place in the value list.
    std::string text{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.sender, s.text);
    }
};

// Script changes of the world, by name.
struct MsgMonsterGroupCleared {
    static constexpr ServerMsg kCode = kMsgMonsterGroupCleared;
    std::string group{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.group);
    }
};
struct MsgMonsterChanged {
    static constexpr ServerMsg kCode = kMsgMonsterChanged;
    std::string group{};
    int state = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.group, s.state);
    }
};
struct MsgGlobalChanged {
    static constexpr ServerMsg kCode = kMsgGlobalChanged;
    int index = 0;
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.index, s.value);
    }
};
struct MsgNpcShown {
    static constexpr ServerMsg kCode = kMsgNpcShown;
    std::string npc{};
    // A Flag fits an unsigned field of exactly one bit. If the catalogue widened this place,
    // ReadRecord would return nothing for these messages until the member became an int or an
    // enum.
    Flag shown = false;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.npc, s.shown);
    }
};
struct MsgNpcWeaponShown {
    static constexpr ServerMsg kCode = kMsgNpcWeaponShown;
    std::string npc{};
    Flag shown = false;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.npc, s.shown);
    }
};
struct MsgObjectShown {
    static constexpr ServerMsg kCode = kMsgObjectShown;
    std::string object{};
    int state = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.object, s.state);
    }
};
struct MsgObjectPosed {
    static constexpr ServerMsg kCode = kMsgObjectPosed;
    std::string object{};
    int pose = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.object, s.pose);
    }
};
struct MsgTrapNotify {
    static constexpr ServerMsg kCode = kMsgTrapNotify;
    std::string trap{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.trap);
    }
};
struct MsgTeleportAllNotify {
    static constexpr ServerMsg kCode = kMsgTeleportAllNotify;
    std::string marker{};
    // This position has no presence mark, unlike the optional one in MsgNpcPositionChanged, so a
    // handler cannot tell a default position from one that was set on purpose.
    Vec3f pos{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.marker, s.pos);
    }
};
struct MsgAutoChanged {
    static constexpr ServerMsg kCode = kMsgAutoChanged;
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.value);
    }
};
struct MsgBlockChanged {
    static constexpr ServerMsg kCode = kMsgBlockChanged;
    std::string marker{};
    Flag blocked = false;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.marker, s.blocked);
    }
};
struct MsgNpcPositionChanged {
    static constexpr ServerMsg kCode = kMsgNpcPositionChanged;
    std::string text{};  // the NPC and its target marker, as the script gave them
    // Absence is a state of its own, distinct from a position at the origin: presence travels in
    // the value's u and the coordinates in its pos. A handler must test the optional before it
    // reads the coordinates.
    std::optional<Vec3f> pos{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.text, s.pos);
    }
};
struct MsgRaceStarted {
    static constexpr ServerMsg kCode = kMsgRaceStarted;
    // A float member matches only a kFloat field. Changing it to int here alone would still
    // compile, but ReadRecord would then return nothing for this message.
    float startTime = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.startTime);
    }
};
struct MsgRaceEnded {
    static constexpr ServerMsg kCode = kMsgRaceEnded;
    int result = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.result);
    }
};
struct MsgTimerSet {
    static constexpr ServerMsg kCode = kMsgTimerSet;
    int timer = 0;
    int seconds = 0;
    std::string label{};
    // The member stays in Fields even though receivers ignore it. Without it the tuple would have
    // three elements instead of four, the count would no longer match the message, and ReadRecord
    // would refuse the timer altogether.
    int flag = 0;  // the script command's; receivers do not use it
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.timer, s.seconds, s.label, s.flag);
    }
};
struct MsgTimerStopped {
    static constexpr ServerMsg kCode = kMsgTimerStopped;
    int timer = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.timer);
    }
};
struct MsgTriggerEffectNotify {
    static constexpr ServerMsg kCode = kMsgTriggerEffectNotify;
    std::string marker{};
    int effect = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.marker, s.effect);
    }
};

// Trade relays: each names the other player.
template <ServerMsg code>
struct TradeNotice {
    // The code is a template argument, so each alias below is a distinct type with its own
    // catalogue lookup. ReadRecord<MsgTradeAccepted> returns nothing for a message that carries
    // kMsgTradeRequested, although the layouts are the same.
    static constexpr ServerMsg kCode = code;
    uint32_t partner = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.partner);
    }
};
using MsgTradeRequested = TradeNotice<kMsgTradeRequested>;
using MsgTradeAccepted = TradeNotice<kMsgTradeAccepted>;
using MsgTradeDeclined = TradeNotice<kMsgTradeDeclined>;
using MsgTradeReadyNotify = TradeNotice<kMsgTradeReadyNotify>;
using MsgTradeCancelled = TradeNotice<kMsgTradeCancelled>;
using MsgTradeClosed = TradeNotice<kMsgTradeClosed>;

// Extends the layout of TradeNotice with the item. An ItemRef takes a single place in the value
// list, under the kind kItem, so these records have two fields however many members ItemRef itself
// has.
template <ServerMsg code>
struct TradeOffer {
    static constexpr ServerMsg kCode = code;
    uint32_t partner = 0;
    ItemRef item{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.partner, s.item);
    }
};
using MsgTradeItemAdded = TradeOffer<kMsgTradeItemAdded>;
using MsgTradeItemRemoved = TradeOffer<kMsgTradeItemRemoved>;

// ---- client to server

struct MsgSetAttr {
    static constexpr ClientMsg kCode = kMsgSetAttr;
    // A client does not name itself in a change. The relay MsgAttrChanged has the same fields with
    // the sender inserted after the scope, and the flag, item, equip and money pairs follow the
    // same pattern.
    RecordScope scope{};
    int attr = 0;
    RecordOp op{};
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.scope, s.attr, s.op, s.value);
    }
};
struct MsgSetFlag {
    static constexpr ClientMsg kCode = kMsgSetFlag;
    RecordScope scope{};
    int a = 0, b = 0, c = 0;
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.scope, s.a, s.b, s.c, s.value);
    }
};
struct MsgSetItem {
    static constexpr ClientMsg kCode = kMsgSetItem;
    RecordScope scope{};
    int type = 0, id = 0;
    RecordOp op{};
    int count = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.scope, s.type, s.id, s.op, s.count);
    }
};
struct MsgSetEquip {
    static constexpr ClientMsg kCode = kMsgSetEquip;
    RecordScope scope{};
    // With scope kSide, slot 1, type 2, id 3 and count 1, ToMessage produces five values whose u
    // members are 4, 1, 2, 3 and 1.
    int slot = 0, type = 0, id = 0, count = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.scope, s.slot, s.type, s.id, s.count);
    }
};
struct MsgSetMoney {
    static constexpr ClientMsg kCode = kMsgSetMoney;
    RecordScope scope{};
    RecordOp op{};
    int amount = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.scope, s.op, s.amount);
    }
};
struct MsgQueryMonster {
    static constexpr ClientMsg kCode = kMsgQueryMonster;
    std::string group{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.group);
    }
};
struct MsgSetMonster {
    static constexpr ClientMsg kCode = kMsgSetMonster;
    std::string group{};
    int state = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.group, s.state);
    }
};
struct MsgQueryGlobal {
    static constexpr ClientMsg kCode = kMsgQueryGlobal;
    // MsgGlobalValue does not repeat this index, so its reader must remember what was asked.
    // MsgGlobalChanged carries both index and value and can be applied without a pending query.
    int index = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.index);
    }
};
struct MsgSetGlobal {
    static constexpr ClientMsg kCode = kMsgSetGlobal;
    int index = 0;
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.index, s.value);
    }
};
struct MsgPickUpItem {
    static constexpr ClientMsg kCode = kMsgPickUpItem;
    int groundId = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.groundId);
    }
};
struct MsgDropItem {
    static constexpr ClientMsg kCode = kMsgDropItem;
    ItemRef item{};
    // A sender that leaves the position out still sends the default of Vec3f{}, and nothing in the
    // message marks it as missing.
    Vec3f pos{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.item, s.pos);
    }
};
struct MsgSetRaceVar {
    static constexpr ClientMsg kCode = kMsgSetRaceVar;
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.value);
    }
};
struct MsgTimeItem {
    static constexpr ClientMsg kCode = kMsgTimeItem;
    int delay = 0;
    ItemRef item{};
    std::string place{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.delay, s.item, s.place);
    }
};
struct MsgQueryObject {
    static constexpr ClientMsg kCode = kMsgQueryObject;
    int slot = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.slot);
    }
};
struct MsgReleaseObject {
    static constexpr ClientMsg kCode = kMsgReleaseObject;
    int slot = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.slot);
    }
};

// A script change of a named thing in one scene (the server keeps it for
// that scene's later visitors).
template <ClientMsg code>
struct SceneChange {
    static constexpr ClientMsg kCode = code;
    std::string name{};
    // One int serves all five aliases, including those that mean yes or no, because Take accepts
    // an unsigned field of any width for it. Where the catalogue gives a single bit, only the
    // lowest bit survives: 2 would arrive as 0, so such senders must pass 0 or 1.
    int value = 0;  // shown, state, pose or blocked
    // The scene goes to the server only. MsgNpcShown, MsgNpcWeaponShown, MsgObjectShown,
    // MsgObjectPosed and MsgBlockChanged have no such member, so a client cannot tell from the
    // record which scene a change was meant for.
    int scene = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.name, s.value, s.scene);
    }
};
using MsgShowNpc = SceneChange<kMsgShowNpc>;
using MsgShowNpcWeapon = SceneChange<kMsgShowNpcWeapon>;
using MsgShowObject = SceneChange<kMsgShowObject>;
using MsgObjectPose = SceneChange<kMsgObjectPose>;
using MsgSetBlock = SceneChange<kMsgSetBlock>;

struct MsgTrap {
    static constexpr ClientMsg kCode = kMsgTrap;
    std::string trap{};
    int scene = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.trap, s.scene);
    }
};
struct MsgTeleportAll {
    static constexpr ClientMsg kCode = kMsgTeleportAll;
    std::string marker{};
    Vec3f pos{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.marker, s.pos);
    }
};
struct MsgSetAuto {
    static constexpr ClientMsg kCode = kMsgSetAuto;
    int value = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.value);
    }
};
struct MsgSetNpcPosition {
    static constexpr ClientMsg kCode = kMsgSetNpcPosition;
    std::string text{};
    // An empty optional is sent with u = 0 and an untouched pos, a filled one with u = 1 and the
    // coordinates. Take tests u first, so the receiver gets std::nullopt back.
    std::optional<Vec3f> pos{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.text, s.pos);
    }
};
struct MsgChangeEquipSet {
    static constexpr ClientMsg kCode = kMsgChangeEquipSet;
    int set = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.set);
    }
};
struct MsgStartRace {
    static constexpr ClientMsg kCode = kMsgStartRace;
    float startTime = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.startTime);
    }
};
struct MsgEndRace {
    static constexpr ClientMsg kCode = kMsgEndRace;
    int result = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.result);
    }
};
struct MsgSetTimer {
    static constexpr ClientMsg kCode = kMsgSetTimer;
    int timer = 0;
    // The field holds whole seconds; NetClientLinkHooks cuts off the fraction before it calls the
    // client.
    int seconds = 0;
    std::string label{};
    int flag = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.timer, s.seconds, s.label, s.flag);
    }
};
struct MsgStopTimer {
    static constexpr ClientMsg kCode = kMsgStopTimer;
    int timer = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.timer);
    }
};
struct MsgSetItemGroup {
    static constexpr ClientMsg kCode = kMsgSetItemGroup;
    std::string group{};
    int state = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.group, s.state);
    }
};
struct MsgQueryItemGroup {
    static constexpr ClientMsg kCode = kMsgQueryItemGroup;
    std::string group{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.group);
    }
};
struct MsgChat {
    static constexpr ClientMsg kCode = kMsgChat;
    std::string text{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.text);
    }
};

// Counterpart of TradeNotice for the other direction. It is a separate template because its
// parameter is a ClientMsg, and that type makes DirectionOf return kClientToServer for the six
// aliases below.
template <ClientMsg code>
struct TradeStep {
    static constexpr ClientMsg kCode = code;
    uint32_t partner = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.partner);
    }
};
using MsgTradeRequest = TradeStep<kMsgTradeRequest>;
using MsgTradeAccept = TradeStep<kMsgTradeAccept>;
using MsgTradeDecline = TradeStep<kMsgTradeDecline>;
using MsgTradeReady = TradeStep<kMsgTradeReady>;
using MsgTradeCancel = TradeStep<kMsgTradeCancel>;
using MsgTradeClose = TradeStep<kMsgTradeClose>;

// The partner comes first and then the item, as in TradeOffer. The values do not show whether the
// item is added or removed; only the code does, so a handler must dispatch on the code before it
// chooses the record type.
template <ClientMsg code>
struct TradeItemStep {
    static constexpr ClientMsg kCode = code;
    uint32_t partner = 0;
    ItemRef item{};
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.partner, s.item);
    }
};
using MsgTradeAddItem = TradeItemStep<kMsgTradeAddItem>;
using MsgTradeRemoveItem = TradeItemStep<kMsgTradeRemoveItem>;

template <ClientMsg code>
struct TradeResult {
    static constexpr ClientMsg kCode = code;
    uint32_t partner = 0;
    // The default is a refusal, so a result sent without setting this member does not accept the
    // item change.
    Flag accepted = false;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.partner, s.accepted);
    }
};
using MsgTradeAddItemResult = TradeResult<kMsgTradeAddItemResult>;
using MsgTradeRemoveItemResult = TradeResult<kMsgTradeRemoveItemResult>;

struct MsgTriggerEffect {
    static constexpr ClientMsg kCode = kMsgTriggerEffect;
    std::string marker{};
    int effect = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.marker, s.effect);
    }
};
struct MsgModeChoice {
    static constexpr ClientMsg kCode = kMsgModeChoice;
    // The player is not part of the client's message; MsgModeChoiceNotify puts one in front of the
    // choice.
    int choice = 0;
    template <class S>
    static auto Fields(S& s) {
        return std::tie(s.choice);
    }
};

// ---- the positional work, once

namespace record_field {

// One field between the record and the message's value list; false when the
// record's type does not fit the kind the table gives that place.
template <class T>
bool Take(const FieldShape& f, const FieldValue& v, T* out) {
    // The exact type T selects the branch at compile time, and *out is written before the kind is
    // tested. After a mismatch *out holds a meaningless value, so the caller must discard the
    // record, as ReadRecord does.
    if constexpr (std::is_same_v<T, std::string>) {
        *out = v.text;
        return f.kind == FieldKind::kText;
    } else if constexpr (std::is_same_v<T, float>) {
        *out = v.f;
        return f.kind == FieldKind::kFloat;
    } else if constexpr (std::is_same_v<T, Vec3f>) {
        *out = v.pos;
        return f.kind == FieldKind::kPos;
    } else if constexpr (std::is_same_v<T, ItemRef>) {
        *out = v.item;
        return f.kind == FieldKind::kItem;
    } else if constexpr (std::is_same_v<T, std::optional<Vec3f>>) {
        *out = v.u ? std::optional<Vec3f>(v.pos) : std::nullopt;
        // The presence mark is v.u; when it is zero, v.pos is ignored whatever it contains.
        return f.kind == FieldKind::kOptPos;
    } else if constexpr (std::is_same_v<T, bool>) {
        *out = v.u != 0;
        // A bool is an integral type and would also fit the last branch. Its own branch comes
        // first so that the width is checked as well: otherwise an 8-bit field holding 2 would
        // quietly become true.
        return f.kind == FieldKind::kUnsigned && f.bits == 1;
    } else {
        // The condition depends on T, so it fires only when a record ties a member of an
        // unsupported type. Without it a double, for example, would be filled from v.u and the
        // mistake would show up only as wrong values.
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a field type the table has no kind for");
        *out = static_cast<T>(v.u);
        // The number is cast and not validated: an enum can receive a value without an enumerator,
        // and a narrow T loses the high bits. Fields of kind kDir8 are accepted because their
        // number is taken from v.u too.
        return f.kind == FieldKind::kUnsigned || f.kind == FieldKind::kDir8;
    }
}

// The reverse of Take, but without a FieldShape: it fills the part of v that belongs to T and
// cannot notice a mismatch with the catalogue. A new member type needs a branch in both functions,
// since here an unknown arithmetic type would fall through to the integer cast.
template <class T>
void Put(const T& in, FieldValue* v) {
    if constexpr (std::is_same_v<T, std::string>) {
        v->text = in;
    } else if constexpr (std::is_same_v<T, float>) {
        v->f = in;
    } else if constexpr (std::is_same_v<T, Vec3f>) {
        v->pos = in;
    } else if constexpr (std::is_same_v<T, ItemRef>) {
        v->item = in;
    } else if constexpr (std::is_same_v<T, std::optional<Vec3f>>) {
        v->u = in ? 1 : 0;
        // Dereferencing an empty optional is undefined behaviour, hence the test. When it is
        // empty, v->pos keeps what the new value started with.
        if (in) v->pos = *in;
    } else {
        // The writer keeps the field's low bits, as the senders always did.
        v->u = static_cast<uint32_t>(in);
    }
}

}  // namespace record_field

// The record a fixed message holds, or none when the message is another one
// or its values do not fit the record (which the round-trip test rules out).
template <class R>
std::optional<R> ReadRecord(const GameMessage& m) {
    const MessageShape* shape = FindMessageShape(DirectionOf(R::kCode), R::kCode);
    // The null test has to come before custom and fieldCount are read. The values must number
    // exactly fieldCount because the walk below indexes them by position. The code is compared but
    // not the direction in which m travelled, so the caller must pick a record type from the right
    // side.
    if (m.code != R::kCode || !shape || shape->custom || m.values.size() != shape->fieldCount)
        return std::nullopt;
    R r;
    // The tuple refers to the members of r, so the walk below fills r directly.
    auto fields = R::Fields(r);
    // The walk makes one step per tied member, so a record that lists more members than the
    // catalogue would index past the last entry of shape->fields and m.values.
    if (std::tuple_size_v<decltype(fields)> != shape->fieldCount) return std::nullopt;
    size_t i = 0;
    bool ok = true;
    // The comma fold visits the members from left to right, which keeps i in step with the tuple.
    // Take stands before "&& ok", so it runs for each member even after a failure, and ok stays
    // false once it is false. For MsgSetGlobal, i = 0 fills index from m.values[0], then i = 1
    // fills value from m.values[1].
    std::apply(
        [&](auto&... f) { ((ok = record_field::Take(shape->fields[i], m.values[i], &f) && ok, ++i), ...); },
        fields);
    // One misfit drops the whole record, so a handler does not see a partly valid one.
    if (!ok) return std::nullopt;
    return r;
}

// The message a record stands for, ready for WriteGameMessage.
template <class R>
GameMessage ToMessage(const R& r) {
    GameMessage m{R::kCode, {}};
    // Each step appends a fresh value and hands its address to Put, which is done with it before
    // the next append can move the elements. MsgSetGlobal with index 5 and value 9 gives
    // values[0].u = 5 and values[1].u = 9.
    std::apply([&](const auto&... f) { (record_field::Put(f, &m.values.emplace_back()), ...); },
               R::Fields(r));
    return m;
}

}  // namespace gamelink
