/*
 * Turns game messages into bits and back for both directions between client and server. A table
 * built on first use gives a message code its name, its reliability and, for plain messages, its
 * list of fields; WriteGameMessage and ReadGameMessageBody work from that list. Messages marked
 * custom cannot be described that way and need functions of their own, such as those further down.
 * Writing starts with BeginMessage, which empties the packet and writes the code; reading starts
 * with ReadMessageCode, after which the caller picks the body reader. Writer and reader of a
 * message must agree bit for bit, since the wire carries no field tags.
 */
#include "link/game_messages.h"

#include <algorithm>
#include <initializer_list>

#include "characters/actor_stats.h"
#include "gamedata/actor_action.h"
#include "link/player_profile.h"

namespace gamelink {
namespace {

using K = FieldKind;

// An unsigned field of n bits. WriteField cuts the value to that width, so U(3) carries 0 to 7.
constexpr FieldShape U(int n) {
    return {K::kUnsigned, static_cast<uint8_t>(n)};
}
// Text with an n-bit length in front, so n also sets the longest text: 31 bytes for Str(5), 63 for
// Str(6).
constexpr FieldShape Str(int n) {
    return {K::kText, static_cast<uint8_t>(n)};
}
constexpr FieldShape kF32{K::kFloat, 32};
// Zero bits marks a field whose width is decided by its own read and write functions instead of
// the shape.
constexpr FieldShape kPosF{K::kPos, 0};
constexpr FieldShape kDir{K::kDir8, 8};
constexpr FieldShape kItemF{K::kItem, 0};
constexpr FieldShape kOptPosF{K::kOptPos, 0};
constexpr FieldShape kProfileF{K::kProfile, 0};

// The order of the list is the order on the wire, and its length becomes the number of values
// WriteGameMessage demands. The list must fit in MessageShape::fields.
MessageShape Fixed(uint8_t code, const char* name, std::initializer_list<FieldShape> fields,
                   bool reliable = true) {
    MessageShape s;
    s.code = code;
    s.name = name;
    s.reliable = reliable;
    for (const FieldShape& f : fields) s.fields[s.fieldCount++] = f;
    return s;
}

// A shape without fields: it still gives BeginMessage the reliability, while WriteGameMessage and
// ReadGameMessageBody refuse the code.
MessageShape Custom(uint8_t code, const char* name, bool reliable = true) {
    MessageShape s;
    s.code = code;
    s.name = name;
    s.reliable = reliable;
    s.custom = true;
    return s;
}

// The pointer lists and the code arrays point into the two vectors, so the vectors must not change
// after the constructor. A copied Tables object would still point into the one it was copied from.
struct Tables {
    std::vector<MessageShape> client;
    std::vector<MessageShape> server;
    std::vector<const MessageShape*> clientList;
    std::vector<const MessageShape*> serverList;
    const MessageShape* clientByCode[64] = {};
    const MessageShape* serverByCode[64] = {};

    Tables() {
        // A row's field list also fixes the order of the values in a GameMessage. Changing a width
        // here changes writer and reader together, but a client and a server with different tables
        // can no longer talk to each other.
        client = {
            Custom(kMsgJoinGame, "MsgJoinGame"),
            Custom(kMsgPlayerEnter, "MsgPlayerEnter"),
            Custom(kMsgPlayerUpdate, "MsgPlayerUpdate", false),
            Fixed(kMsgClientReady, "MsgClientReady", {}),
            Fixed(kMsgSetAttr, "MsgSetAttr", {U(3), U(10), U(2), U(20)}),
            Fixed(kMsgSetFlag, "MsgSetFlag", {U(3), U(7), U(3), U(3), U(2)}),
            Fixed(kMsgSetItem, "MsgSetItem", {U(3), U(5), U(13), U(2), U(7)}),
            Fixed(kMsgSetEquip, "MsgSetEquip", {U(3), U(4), U(5), U(13), U(7)}),
            Fixed(kMsgSetMoney, "MsgSetMoney", {U(3), U(2), U(20)}),
            Fixed(kMsgQueryMonster, "MsgQueryMonster", {Str(5)}),
            Fixed(kMsgSetMonster, "MsgSetMonster", {Str(5), U(2)}),
            Fixed(kMsgQueryGlobal, "MsgQueryGlobal", {U(6)}),
            Fixed(kMsgSetGlobal, "MsgSetGlobal", {U(6), U(8)}),
            Fixed(kMsgPickUpItem, "MsgPickUpItem", {U(12)}),
            Fixed(kMsgDropItem, "MsgDropItem", {kItemF, kPosF}),
            Fixed(kMsgSetRaceVar, "MsgSetRaceVar", {U(20)}),
            Fixed(kMsgTimeItem, "MsgTimeItem", {U(6), kItemF, Str(5)}),
            Fixed(kMsgQueryObject, "MsgQueryObject", {U(6)}),
            Fixed(kMsgReleaseObject, "MsgReleaseObject", {U(6)}),
            Fixed(kMsgShowNpc, "MsgShowNpc", {Str(5), U(1), U(8)}),
            Fixed(kMsgShowNpcWeapon, "MsgShowNpcWeapon", {Str(5), U(1), U(8)}),
            Fixed(kMsgShowObject, "MsgShowObject", {Str(5), U(1), U(8)}),
            Fixed(kMsgObjectPose, "MsgObjectPose", {Str(5), U(1), U(8)}),
            Fixed(kMsgTrap, "MsgTrap", {Str(5), U(8)}),
            Fixed(kMsgTeleportAll, "MsgTeleportAll", {Str(5), kPosF}),
            Fixed(kMsgSetAuto, "MsgSetAuto", {U(4)}),
            Fixed(kMsgSetBlock, "MsgSetBlock", {Str(5), U(1), U(8)}),
            Fixed(kMsgSetNpcPosition, "MsgSetNpcPosition", {Str(5), kOptPosF}),
            Fixed(kMsgChangeEquipSet, "MsgChangeEquipSet", {U(2)}),
            Fixed(kMsgStartRace, "MsgStartRace", {kF32}),
            Fixed(kMsgEndRace, "MsgEndRace", {U(8)}),
            Custom(kMsgSyncRequests, "MsgSyncRequests", false),
            Fixed(kMsgSceneStateAck, "MsgSceneStateAck", {}),
            Fixed(kMsgSetTimer, "MsgSetTimer", {U(5), U(10), Str(5), U(1)}),
            Fixed(kMsgStopTimer, "MsgStopTimer", {U(5)}),
            Fixed(kMsgSetItemGroup, "MsgSetItemGroup", {Str(5), U(1)}),
            Fixed(kMsgQueryItemGroup, "MsgQueryItemGroup", {Str(5)}),
            Fixed(kMsgChat, "MsgChat", {Str(6)}),
            Fixed(kMsgTradeRequest, "MsgTradeRequest", {U(16)}),
            Fixed(kMsgTradeAccept, "MsgTradeAccept", {U(16)}),
            Fixed(kMsgTradeDecline, "MsgTradeDecline", {U(16)}),
            Fixed(kMsgTradeReady, "MsgTradeReady", {U(16)}),
            Fixed(kMsgTradeCancel, "MsgTradeCancel", {U(16)}),
            Fixed(kMsgTradeAddItem, "MsgTradeAddItem", {U(16), kItemF}),
            Fixed(kMsgTradeRemoveItem, "MsgTradeRemoveItem", {U(16), kItemF}),
            Fixed(kMsgTradeAddItemResult, "MsgTradeAddItemResult", {U(16), U(1)}),
            Fixed(kMsgTradeRemoveItemResult, "MsgTradeRemoveItemResult", {U(16), U(1)}),
            Fixed(kMsgTriggerEffect, "MsgTriggerEffect", {Str(5), U(3)}),
            Fixed(kMsgTradeClose, "MsgTradeClose", {U(16)}),
            Fixed(kMsgModeChoice, "MsgModeChoice", {U(4)}),
            Fixed(kMsgPlayerTableQuery, "MsgPlayerTableQuery", {}),
        };
        // Codes are looked up separately for each direction, so a server row may share its number
        // with a client row without a clash.
        server = {
            Custom(kMsgGameStart, "MsgGameStart"),
            Fixed(kMsgEntityLeave, "MsgEntityLeave", {U(16)}),
            Fixed(kMsgEntityEnter, "MsgEntityEnter", {U(16), U(2), U(10), U(8), kPosF, kDir, kProfileF}),
            Custom(kMsgEntityList, "MsgEntityList"),
            Custom(kMsgWorldSnapshot, "MsgWorldSnapshot", false),
            Fixed(kMsgAttrChanged, "MsgAttrChanged", {U(3), U(16), U(10), U(2), U(20)}),
            Fixed(kMsgFlagChanged, "MsgFlagChanged", {U(3), U(16), U(7), U(3), U(3), U(2)}),
            Fixed(kMsgItemChanged, "MsgItemChanged", {U(3), U(16), U(5), U(13), U(2), U(7)}),
            Fixed(kMsgEquipChanged, "MsgEquipChanged", {U(3), U(16), U(4), U(5), U(13), U(7)}),
            Fixed(kMsgMoneyChanged, "MsgMoneyChanged", {U(3), U(16), U(2), U(20)}),
            Fixed(kMsgMonsterState, "MsgMonsterState", {U(2)}),
            Fixed(kMsgGlobalValue, "MsgGlobalValue", {U(8)}),
            Fixed(kMsgItemPickedUp, "MsgItemPickedUp", {U(16), U(12)}),
            Fixed(kMsgRaceVarChanged, "MsgRaceVarChanged", {U(16), U(20)}),
            Fixed(kMsgObjectState, "MsgObjectState", {U(1)}),
            Fixed(kMsgMonsterGroupCleared, "MsgMonsterGroupCleared", {Str(5)}),
            Fixed(kMsgNpcShown, "MsgNpcShown", {Str(5), U(1)}),
            Fixed(kMsgNpcWeaponShown, "MsgNpcWeaponShown", {Str(5), U(1)}),
            Fixed(kMsgObjectShown, "MsgObjectShown", {Str(5), U(1)}),
            Fixed(kMsgObjectPosed, "MsgObjectPosed", {Str(5), U(1)}),
            Fixed(kMsgTrapNotify, "MsgTrapNotify", {Str(5)}),
            Fixed(kMsgTeleportAllNotify, "MsgTeleportAllNotify", {Str(5), kPosF}),
            Fixed(kMsgAutoChanged, "MsgAutoChanged", {U(4)}),
            Fixed(kMsgBlockChanged, "MsgBlockChanged", {Str(5), U(1)}),
            Fixed(kMsgNpcPositionChanged, "MsgNpcPositionChanged", {Str(5), kOptPosF}),
            Custom(kMsgSceneStateMore, "MsgSceneStateMore"),
            Custom(kMsgSceneState, "MsgSceneState"),
            Fixed(kMsgEquipSetChanged, "MsgEquipSetChanged", {U(16), U(2)}),
            Fixed(kMsgRaceStarted, "MsgRaceStarted", {kF32}),
            Fixed(kMsgRaceEnded, "MsgRaceEnded", {U(8)}),
            Custom(kMsgSyncReply, "MsgSyncReply", false),
            Fixed(kMsgGlobalChanged, "MsgGlobalChanged", {U(6), U(8)}),
            Fixed(kMsgMonsterChanged, "MsgMonsterChanged", {Str(5), U(2)}),
            Fixed(kMsgTimerSet, "MsgTimerSet", {U(5), U(10), Str(5), U(1)}),
            Fixed(kMsgTimerStopped, "MsgTimerStopped", {U(5)}),
            Fixed(kMsgItemGroupState, "MsgItemGroupState", {U(1)}),
            Fixed(kMsgChatRelay, "MsgChatRelay", {U(16), Str(6)}),
            Custom(kMsgGameEvents, "MsgGameEvents", false),
            Fixed(kMsgTradeRequested, "MsgTradeRequested", {U(16)}),
            Fixed(kMsgTradeAccepted, "MsgTradeAccepted", {U(16)}),
            Fixed(kMsgTradeDeclined, "MsgTradeDeclined", {U(16)}),
            Fixed(kMsgTradeReadyNotify, "MsgTradeReadyNotify", {U(16)}),
            Fixed(kMsgTradeCancelled, "MsgTradeCancelled", {U(16)}),
            Fixed(kMsgTradeItemAdded, "MsgTradeItemAdded", {U(16), kItemF}),
            Fixed(kMsgTradeItemRemoved, "MsgTradeItemRemoved", {U(16), kItemF}),
            Fixed(kMsgTradeAddItemReply, "MsgTradeAddItemReply", {U(1)}),
            Fixed(kMsgTradeRemoveItemReply, "MsgTradeRemoveItemReply", {U(1)}),
            Fixed(kMsgTradeClosed, "MsgTradeClosed", {U(16)}),
            Fixed(kMsgTriggerEffectNotify, "MsgTriggerEffectNotify", {Str(5), U(3)}),
            Fixed(kMsgModeChoiceNotify, "MsgModeChoiceNotify", {U(16), U(4)}),
            Custom(kMsgPlayerTableReply, "MsgPlayerTableReply"),
        };
        // Runs after the vector is complete, because adding a row could move the elements and
        // leave the stored pointers dangling. A code must be below 64 to index the array, and of
        // two rows with the same code the later one would win the lookup.
        for (const MessageShape& s : client) {
            clientByCode[s.code] = &s;
            clientList.push_back(&s);
        }
        for (const MessageShape& s : server) {
            serverByCode[s.code] = &s;
            serverList.push_back(&s);
        }
    }
};

// Built on the first call; C++ lets one thread construct a local static while others wait. The
// result is const from then on, so shape pointers handed out stay valid and can be read from
// several threads.
const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

// Text that is too long is cut and not refused: a 40-byte name under a 5-bit length goes out as
// length 31 and its first 31 bytes.
bool WriteTextField(BitPacket& packet, const std::string& text, int lengthBits) {
    const size_t maxLen = (size_t{1} << lengthBits) - 1;
    const size_t len = std::min(text.size(), maxLen);
    return packet.WriteBits(static_cast<uint32_t>(len), lengthBits) &&
           packet.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), len);
}

// Keeps the lowest n bits, so an oversized value wraps: Low(300, 8) is 44. The test for 32 is
// needed because shifting a 32-bit value by 32 is undefined.
uint32_t Low(uint32_t v, int n) {
    return n >= 32 ? v : (v & ((1u << n) - 1u));
}

// Widens an n-bit two's complement number, with n at least 1. For n = 5 the value 31 becomes 31 ^
// 16 = 15, then 15 - 16 = -1, while 7 becomes 23 - 16 = 7.
int32_t SignExtend(uint32_t v, int n) {
    if (n >= 32) return static_cast<int32_t>(v);
    const uint32_t sign = 1u << (n - 1);
    return static_cast<int32_t>((v ^ sign) - sign);
}

// Writes one value by the kind in its shape; the caller must have filled the member of FieldValue
// that belongs to that kind. ReadField has to mirror each case.
bool WriteField(BitPacket& p, const FieldShape& f, const FieldValue& v) {
    switch (f.kind) {
        case K::kUnsigned:
        case K::kDir8:
            return p.WriteBits(Low(v.u, f.bits), f.bits);
        case K::kSigned:
            return p.WriteBits(Low(static_cast<uint32_t>(v.s), f.bits), f.bits);
        case K::kFloat:
            return p.WriteFloatBits(v.f, 32);
        case K::kText:
            return WriteTextField(p, v.text, f.bits);
        case K::kPos:
            return WritePos(p, v.pos);
        case K::kItem:
            return WriteItem(p, v.item);
        case K::kOptPos:
            // `u` serves as the presence flag here: zero sends a single 0 bit, and any other value
            // sends a 1 bit followed by the position.
            if (!p.WriteBits(v.u ? 1 : 0, 1)) return false;
            return v.u ? WritePos(p, v.pos) : true;
        case K::kProfile:
            // A message that needs a profile cannot be sent without one, so a null pointer fails
            // the write.
            return v.profile && WritePlayerProfile(p, *v.profile);
    }
    return false;
}

// Fills the member of FieldValue that WriteField would take for the same kind. After a failure the
// value may be half filled, which is why ReadGameMessageBody reads into a message of its own.
bool ReadField(BitPacket& p, const FieldShape& f, FieldValue* v) {
    switch (f.kind) {
        case K::kUnsigned:
        case K::kDir8:
            return p.ReadBits(&v->u, f.bits);
        case K::kSigned: {
            uint32_t raw = 0;
            if (!p.ReadBits(&raw, f.bits)) return false;
            v->s = SignExtend(raw, f.bits);
            return true;
        }
        case K::kFloat:
            return p.ReadFloatBits(&v->f, 32);
        case K::kText:
            return ReadText(p, &v->text, f.bits);
        case K::kPos:
            return ReadPos(p, &v->pos);
        case K::kItem:
            return ReadItem(p, &v->item);
        case K::kOptPos:
            if (!p.ReadBits(&v->u, 1)) return false;
            return v->u ? ReadPos(p, &v->pos) : true;
        case K::kProfile: {
            // The stats are attached to the value after the whole profile has been read, so a
            // failed read frees them here.
            auto stats = std::make_shared<ActorStats>();
            if (!ReadPlayerProfile(p, stats.get())) return false;
            v->profile = std::move(stats);
            return true;
        }
    }
    return false;
}

}  // namespace

// The range check protects the 64-entry arrays. A code inside the range but without a row also
// gives null, so callers need one test for both cases.
const MessageShape* FindMessageShape(MsgDirection direction, int code) {
    if (code < 0 || code >= 64) return nullptr;
    const Tables& t = GetTables();
    return direction == MsgDirection::kClientToServer ? t.clientByCode[code] : t.serverByCode[code];
}

// The shapes come in the order of the table rows, not sorted by code.
const std::vector<const MessageShape*>& MessageShapes(MsgDirection direction) {
    const Tables& t = GetTables();
    return direction == MsgDirection::kClientToServer ? t.clientList : t.serverList;
}

// An index past the end yields a shared empty string. It is static because the function returns a
// reference, which must outlive the call.
const std::string& GameMessage::Text(size_t i) const {
    static const std::string empty;
    return i < values.size() ? values[i].text : empty;
}

// The width of the id depends on the type: 20 bits for money, where the id field has to hold
// larger numbers, and 13 bits (up to 8191) otherwise.
bool WriteItem(BitPacket& packet, const ItemRef& item) {
    if (!packet.WriteBits(Low(item.type, 5), 5)) return false;
    // Uses the masked type, the one the reader will see, so both ends choose the same width even
    // if the caller's type has higher bits set.
    const int bits = Low(item.type, 5) == kMoneyItemType ? 20 : 13;
    return packet.WriteBits(Low(item.id, bits), bits);
}

// The type has to be read first because it decides how many bits the id takes. The caller's item
// changes only when both parts were read.
bool ReadItem(BitPacket& packet, ItemRef* item) {
    ItemRef r;
    if (!packet.ReadBits(&r.type, 5)) return false;
    if (!packet.ReadBits(&r.id, r.type == kMoneyItemType ? 20 : 13)) return false;
    *item = r;
    return true;
}

bool WritePos(BitPacket& packet, const Vec3f& pos) {
    return packet.WriteFloatBits(pos.x, 32) && packet.WriteFloatBits(pos.y, 32) &&
           packet.WriteFloatBits(pos.z, 32);
}

// Reads into a local so that a message ending after one or two coordinates leaves the caller's
// position as it was.
bool ReadPos(BitPacket& packet, Vec3f* pos) {
    Vec3f r;
    if (!packet.ReadFloatBits(&r.x, 32) || !packet.ReadFloatBits(&r.y, 32) ||
        !packet.ReadFloatBits(&r.z, 32)) {
        return false;
    }
    *pos = r;
    return true;
}

// Six bits can name 64 actions, but a number that ActionFromId does not accept fails the read, so
// later code that branches on the action does not meet it.
bool ReadAction(BitPacket& packet, uint32_t* action) {
    uint32_t n = 0;
    if (!packet.ReadBits(&n, 6) || !ActionFromId(n)) return false;
    *action = n;
    return true;
}

// Goes through the overload above, so the cast is applied only to a number that passed the
// ActionFromId test.
bool ReadAction(BitPacket& packet, ActorAction* action) {
    uint32_t n = 0;
    if (!ReadAction(packet, &n)) return false;
    *action = static_cast<ActorAction>(n);
    return true;
}

// Counterpart of WriteTextField. The length is counted in bytes and nothing looks for a
// terminator, so the text may contain zero bytes. Widths outside 1 to 8 are refused, which bounds
// the allocation below.
bool ReadText(BitPacket& packet, std::string* text, int lengthBits) {
    uint32_t len = 0;
    if (lengthBits <= 0 || lengthBits > 8 || !packet.ReadBits(&len, lengthBits)) return false;
    // At most 255 bytes; a length past the message's end is refused by the read.
    std::string out(len, '\0');
    if (len > 0 && !packet.ReadBytes(reinterpret_cast<uint8_t*>(out.data()), len)) return false;
    *text = std::move(out);
    return true;
}

// Signed on purpose of the comparisons: a cursor beyond the end gives a negative count, so the
// loops that ask for at least 9 or 16 bits stop.
int32_t RemainingBits(const BitPacket& packet) {
    return packet.BitLength() - static_cast<int32_t>(packet.Cursor());
}

// Must come before any other write of a message, since it clears the packet. The reliability comes
// from the table, so callers do not choose it.
bool BeginMessage(BitPacket& packet, MsgDirection direction, int code) {
    const MessageShape* shape = FindMessageShape(direction, code);
    if (!shape) return false;
    // The shape is checked before the reset, so an unknown code leaves the packet's content alone.
    packet.Reset();
    packet.SetReliable(shape->reliable);
    return packet.WriteBits(static_cast<uint32_t>(code), kMsgCodeBits);
}

// For messages whose shape lists fields. The number of values must match the shape exactly, and
// this is checked before the packet is touched. If a field fails later, the packet holds a partial
// message and must not be sent.
bool WriteGameMessage(BitPacket& packet, MsgDirection direction, const GameMessage& message) {
    const MessageShape* shape = FindMessageShape(direction, message.code);
    if (!shape || shape->custom || message.values.size() != shape->fieldCount) return false;
    if (!BeginMessage(packet, direction, message.code)) return false;
    for (size_t i = 0; i < shape->fieldCount; ++i) {
        if (!WriteField(packet, shape->fields[i], message.values[i])) return false;
    }
    return !packet.IsBad();
}

// Leaves the cursor at the first bit of the body, where ReadGameMessageBody and the separate body
// readers expect it.
bool ReadMessageCode(BitPacket& packet, int* code) {
    uint32_t c = 0;
    if (!packet.ReadBits(&c, kMsgCodeBits)) return false;
    *code = static_cast<int>(c);
    return true;
}

// Expects the code already consumed by ReadMessageCode. The caller's message is replaced after the
// last check, so a refused body leaves it unchanged.
bool ReadGameMessageBody(BitPacket& packet, MsgDirection direction, int code, GameMessage* message) {
    const MessageShape* shape = FindMessageShape(direction, code);
    if (!shape || shape->custom) return false;
    GameMessage m;
    m.code = static_cast<uint8_t>(code);
    m.values.resize(shape->fieldCount);
    for (size_t i = 0; i < shape->fieldCount; ++i) {
        if (!ReadField(packet, shape->fields[i], &m.values[i])) return false;
    }
    // Padding of the last byte never reaches the bit length; anything beyond
    // the fields is a malformed message.
    if (packet.IsBad() || RemainingBits(packet) != 0) return false;
    *message = std::move(m);
    return true;
}

// ---- Join and game start ----

bool WriteJoinGame(BitPacket& p, const JoinSettings& j) {
    // A join without settings ends after the presence bit. With settings, an empty name and no
    // password, the body is 61 bits long.
    if (!BeginMessage(p, MsgDirection::kClientToServer, kMsgJoinGame)) return false;
    if (!p.WriteBits(j.present ? 1 : 0, 1)) return false;
    if (!j.present) return !p.IsBad();
    p.WriteBits(j.gameNumber, 32);
    p.WriteBits(Low(j.level, 7), 7);
    WriteTextField(p, j.gameName, 5);
    p.WriteBits(j.hasPassword ? 1 : 0, 1);
    // The text follows only when the bit before it is 1, so an empty password that is set differs
    // on the wire from no password.
    if (j.hasPassword) WriteTextField(p, j.password, 5);
    p.WriteBits(Low(j.firstGame, 1), 1);
    p.WriteBits(Low(j.maxPlayers, 3), 3);
    p.WriteBits(Low(j.timeOption, 3), 3);
    p.WriteBits(Low(j.option1, 3), 3);
    p.WriteBits(Low(j.optionFlag, 1), 1);
    p.WriteBits(Low(j.option2, 3), 3);
    p.WriteBits(Low(j.secondOptionFlag, 1), 1);
    // The writes above are not tested one by one; this check of the packet's state stands for
    // them, as in several writers below.
    return !p.IsBad();
}

bool ReadJoinGame(BitPacket& p, JoinSettings* out) {
    JoinSettings j;
    uint32_t present = 0;
    if (!p.ReadBits(&present, 1)) return false;
    j.present = present != 0;
    if (j.present) {
        uint32_t hasPassword = 0;
        if (!p.ReadBits(&j.gameNumber, 32) || !p.ReadBits(&j.level, 7) || !ReadText(p, &j.gameName, 5) ||
            !p.ReadBits(&hasPassword, 1)) {
            return false;
        }
        j.hasPassword = hasPassword != 0;
        if (j.hasPassword && !ReadText(p, &j.password, 5)) return false;
        if (!p.ReadBits(&j.firstGame, 1) || !p.ReadBits(&j.maxPlayers, 3) || !p.ReadBits(&j.timeOption, 3) ||
            !p.ReadBits(&j.option1, 3) || !p.ReadBits(&j.optionFlag, 1) || !p.ReadBits(&j.option2, 3) ||
            !p.ReadBits(&j.secondOptionFlag, 1)) {
            return false;
        }
    }
    // Leftover bits mean that the two ends disagree about the layout, so the message is refused
    // even though its fields could be read.
    if (p.IsBad() || RemainingBits(p) != 0) return false;
    *out = std::move(j);
    return true;
}

namespace {
// Widths of the eight settings in the order SettingsWords returns them, 20 bits together. The
// 2-bit entries hold a yes/no word of 1 or 2. WriteGameStart and ReadGameStart share this table.
constexpr int kSettingsBits[8] = {2, 2, 3, 3, 3, 2, 3, 2};
}

// Turns join settings into the words of the game start message. Flags become 1 for set and 2 for
// clear, so no flag is sent as 0. The player limit is sent less one: a password and 4 players give
// 1 and 3 for the first and third words.
std::array<uint32_t, 8> SettingsWords(const JoinSettings& j) {
    return {2u - (j.hasPassword ? 1u : 0u),
            2u - Low(j.firstGame, 1),
            Low(j.maxPlayers - 1u, 3),
            Low(j.timeOption, 3),
            Low(j.option1, 3),
            2u - Low(j.optionFlag, 1),
            Low(j.option2, 3),
            2u - Low(j.secondOptionFlag, 1)};
}

// Seat, level, settings, time limit and the count of globals take 2 + 7 + 20 + 32 + 6 = 67 bits;
// then comes one byte for each global.
bool WriteGameStart(BitPacket& p, const GameStartRecord& s) {
    if (!BeginMessage(p, MsgDirection::kServerToClient, kMsgGameStart)) return false;
    p.WriteBits(Low(s.seat, 2), 2);
    p.WriteBits(Low(s.level, 7), 7);
    for (int i = 0; i < 8; ++i) p.WriteBits(Low(s.settings[i], kSettingsBits[i]), kSettingsBits[i]);
    p.WriteFloatBits(s.timeLimit, 32);
    // The count has 6 bits, so globals after the first 63 are left out and the message still
    // succeeds.
    const size_t n = std::min<size_t>(s.globals.size(), 63);
    p.WriteBits(static_cast<uint32_t>(n), 6);
    for (size_t i = 0; i < n; ++i) p.WriteBits(s.globals[i], 8);
    return !p.IsBad();
}

bool ReadGameStart(BitPacket& p, GameStartRecord* out) {
    GameStartRecord s;
    if (!p.ReadBits(&s.seat, 2) || !p.ReadBits(&s.level, 7)) return false;
    for (int i = 0; i < 8; ++i) {
        if (!p.ReadBits(&s.settings[i], kSettingsBits[i])) return false;
    }
    uint32_t n = 0;
    if (!p.ReadFloatBits(&s.timeLimit, 32) || !p.ReadBits(&n, 6)) return false;
    // The count comes from the wire, so each value is checked as it is read and a count larger
    // than the data ends in a refusal.
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = 0;
        if (!p.ReadBits(&v, 8)) return false;
        s.globals.push_back(static_cast<uint8_t>(v));
    }
    if (p.IsBad() || RemainingBits(p) != 0) return false;
    *out = std::move(s);
    return true;
}

// ---- Player enter and update ----

bool WritePlayerEnter(BitPacket& p, const PlayerEnterRecord& e) {
    // The profile is tested first, so a record without one fails before the packet is cleared.
    if (!e.profile || !BeginMessage(p, MsgDirection::kClientToServer, kMsgPlayerEnter)) return false;
    p.WriteBits(e.lobbyId, 32);
    p.WriteBits(Low(e.scene, 8), 8);
    WritePos(p, e.pos);
    p.WriteBits(Low(e.facing, 8), 8);
    p.WriteBits(Low(e.action, 6), 6);
    p.WriteBits(Low(e.frame, 8), 8);
    p.WriteBits(Low(e.weapon, 4), 4);
    WritePos(p, e.cameraPos);
    WritePos(p, e.cameraFront);
    p.WriteBits(Low(e.fieldOfView, 7), 7);
    p.WriteFloatBits(e.farPlane, 32);
    if (!WritePlayerProfile(p, *e.profile)) return false;
    return !p.IsBad();
}

// Reads the fields in the order WritePlayerEnter wrote them. ReadAction also refuses an action
// number that is not accepted, which the writer does not test.
bool ReadPlayerEnter(BitPacket& p, PlayerEnterRecord* out) {
    PlayerEnterRecord e;
    if (!p.ReadBits(&e.lobbyId, 32) || !p.ReadBits(&e.scene, 8) || !ReadPos(p, &e.pos) ||
        !p.ReadBits(&e.facing, 8) || !ReadAction(p, &e.action) || !p.ReadBits(&e.frame, 8) ||
        !p.ReadBits(&e.weapon, 4) || !ReadPos(p, &e.cameraPos) || !ReadPos(p, &e.cameraFront) ||
        !p.ReadBits(&e.fieldOfView, 7) || !p.ReadFloatBits(&e.farPlane, 32)) {
        return false;
    }
    // The profile is the last and longest part, so it is allocated after the fixed fields have
    // proved readable.
    e.profile = std::make_shared<ActorStats>();
    if (!ReadPlayerProfile(p, e.profile.get())) return false;
    if (p.IsBad() || RemainingBits(p) != 0) return false;
    *out = std::move(e);
    return true;
}

// Writes a fixed part of 140 bits and then a tail that depends on the action. The reader gets the
// same two steps as ReadPlayerUpdateFixed and ReadPlayerUpdateAction, and the order of the
// branches must match there, because the first matching test decides the layout.
bool WritePlayerUpdateHead(BitPacket& p, const PlayerUpdateHead& h) {
    if (!BeginMessage(p, MsgDirection::kClientToServer, kMsgPlayerUpdate)) return false;
    p.WriteBits(Low(h.scene, 8), 8);
    WritePos(p, h.pos);
    p.WriteBits(Low(h.facing, 8), 8);
    p.WriteBits(Low(h.frame, 8), 8);
    p.WriteBits(Low(h.action, 6), 6);
    p.WriteBits(Low(h.serial, 8), 8);
    p.WriteBits(Low(h.weapon, 4), 4);
    p.WriteBits(Low(h.stance, 2), 2);
    // Picks the tail by the masked action, since that is the number the reader will branch on.
    const int32_t a = static_cast<int32_t>(Low(h.action, 6));
    if (a == kActJump || a == kActFall) {
        p.WriteFloatBits(h.verticalSpeed, 32);
        p.WriteFloatBits(h.jumpHeight, 32);
    } else if (IsHoldAction(a)) {
        p.WriteBits(Low(h.heldIndex, 8), 8);
        // Index 255 stands for no held object and ends the tail. Otherwise one flag bit follows,
        // and a position if the flag is set, so the tail takes 8, 9 or 105 bits.
        if (Low(h.heldIndex, 8) != 255) {
            p.WriteBits(Low(h.holdFlag, 1), 1);
            if (Low(h.holdFlag, 1)) WritePos(p, h.heldPos);
        }
    } else if (a == kActEmote) {
        p.WriteBits(Low(h.clip, 7), 7);
    } else if (a == kActLaunchEffects) {
        p.WriteBits(Low(h.effect, 8), 8);
    } else if (a == kActAttack1 || a == kActStanceChange) {
        p.WriteBits(Low(h.stance2, 2), 2);
    } else if (IsTargetAttack(a)) {
        // The 2-bit count is stored less one, so one to four targets fit and an empty list cannot
        // be expressed. By now the fixed part is already in the packet, so after this failure it
        // must not be sent.
        if (h.targets.empty() || h.targets.size() > 4) return false;
        p.WriteBits(Low(h.stance2, 2), 2);
        p.WriteBits(static_cast<uint32_t>(h.targets.size() - 1), 2);
        for (uint16_t t : h.targets) p.WriteBits(t, 16);
    } else if (IsReactionToAttacker(a)) {
        p.WriteBits(Low(h.attacker, 16), 16);
    }
    return !p.IsBad();
}

// Fills the caller's head directly, so a failed read can leave it partly changed. It must succeed
// before ReadPlayerUpdateAction runs, which depends on the action stored here.
bool ReadPlayerUpdateFixed(BitPacket& p, PlayerUpdateHead* h) {
    return p.ReadBits(&h->scene, 8) && ReadPos(p, &h->pos) && p.ReadBits(&h->facing, 8) &&
           p.ReadBits(&h->frame, 8) && ReadAction(p, &h->action) && p.ReadBits(&h->serial, 8) &&
           p.ReadBits(&h->weapon, 4) && p.ReadBits(&h->stance, 2);
}

// Reads the tail that belongs to h->action. Fields that this action does not carry keep their
// earlier values, so use a fresh head or look only at the fields of the current action. Leftover
// bits are not refused here, which lets the caller go on reading from the cursor.
bool ReadPlayerUpdateAction(BitPacket& p, PlayerUpdateHead* h) {
    const int32_t a = static_cast<int32_t>(h->action);
    if (a == kActJump || a == kActFall)
        return p.ReadFloatBits(&h->verticalSpeed, 32) && p.ReadFloatBits(&h->jumpHeight, 32);
    if (IsHoldAction(a)) {
        if (!p.ReadBits(&h->heldIndex, 8)) return false;
        if (h->heldIndex == 255) return true;
        if (!p.ReadBits(&h->holdFlag, 1)) return false;
        return h->holdFlag ? ReadPos(p, &h->heldPos) : true;
    }
    if (a == kActEmote) return p.ReadBits(&h->clip, 7);
    if (a == kActLaunchEffects) return p.ReadBits(&h->effect, 8);
    if (a == kActAttack1 || a == kActStanceChange) return p.ReadBits(&h->stance2, 2);
    if (IsTargetAttack(a)) {
        uint32_t n = 0;
        if (!p.ReadBits(&h->stance2, 2) || !p.ReadBits(&n, 2)) return false;
        // Without this a head used for several updates would collect the targets of all of them.
        h->targets.clear();
        // Runs to n inclusive because the count was stored less one: 0 reads one target and 3
        // reads four.
        for (uint32_t i = 0; i <= n; ++i) {
            uint32_t t = 0;
            if (!p.ReadBits(&t, 16)) return false;
            h->targets.push_back(static_cast<uint16_t>(t));
        }
        return true;
    }
    if (IsReactionToAttacker(a)) return p.ReadBits(&h->attacker, 16);
    // An action outside the groups above has no tail, so there is nothing more to read.
    return true;
}

bool WriteCamera(BitPacket& p, const CameraRecord& c) {
    return WritePos(p, c.pos) && WritePos(p, c.front);
}

bool ReadCamera(BitPacket& p, CameraRecord* c) {
    return ReadPos(p, &c->pos) && ReadPos(p, &c->front);
}

// ---- Entities ----

bool WriteEntityRecord(BitPacket& p, const EntityRecord& e, uint16_t receiverId) {
    // This id marks the start of scene states in an entity list, so an entity that used it would
    // be misread by DecodeEntityList.
    if (e.id == kEntitySceneStates) return false;
    p.WriteBits(e.id, 16);
    // Seat, scene and profile go out only for other players. Player ids are below 0x4000, as
    // 0xC000 tests the top two bits: 0x0005 gets the long form, 0x4005 the short one. The
    // receiver's own entity is short as well, so both ends must use the same receiver id.
    const bool player = e.id != receiverId && !(e.id & 0xC000);
    if (player) p.WriteBits(Low(e.seat, 2), 2);
    p.WriteBits(Low(e.character, 10), 10);
    if (player) p.WriteBits(Low(e.scene, 8), 8);
    WritePos(p, e.pos);
    p.WriteBits(Low(e.facing, 8), 8);
    if (player && (!e.profile || !WritePlayerProfile(p, *e.profile))) return false;
    return !p.IsBad();
}

// The caller reads the id and stores it in `e` beforehand, because the id decides which fields
// follow. The test has to equal the one in WriteEntityRecord; in the short form seat, scene and
// profile are left as they were.
bool ReadEntityRecord(BitPacket& p, EntityRecord* e, uint16_t receiverId) {
    const bool player = e->id != receiverId && !(e->id & 0xC000);
    if (player && !p.ReadBits(&e->seat, 2)) return false;
    if (!p.ReadBits(&e->character, 10)) return false;
    if (player && !p.ReadBits(&e->scene, 8)) return false;
    if (!ReadPos(p, &e->pos) || !p.ReadBits(&e->facing, 8)) return false;
    if (player) {
        e->profile = std::make_shared<ActorStats>();
        if (!ReadPlayerProfile(p, e->profile.get())) return false;
    }
    return !p.IsBad();
}

// Takes 9 bits plus 8 for each byte of the name, so 9 is the smallest record. DecodeSceneStates
// relies on that number.
bool WriteSceneStateRecord(BitPacket& p, const SceneStateRecord& r) {
    return p.WriteBits(Low(r.kind, 3), 3) && WriteTextField(p, r.name, 5) && p.WriteBits(Low(r.flag, 1), 1);
}

bool ReadSceneStateRecord(BitPacket& p, SceneStateRecord* r) {
    SceneStateRecord out;
    if (!p.ReadBits(&out.kind, 3) || !ReadText(p, &out.name, 5) || !p.ReadBits(&out.flag, 1)) return false;
    *r = std::move(out);
    return true;
}

// Scene states have no count on the wire; they run to the end of the message. Whatever is sent
// with them must therefore come before them.
std::optional<std::vector<SceneStateRecord>> DecodeSceneStates(BitPacket& p) {
    std::vector<SceneStateRecord> records;
    // Fewer than 9 bits cannot hold a record, not even one with an empty name, so they end the
    // list without an error.
    while (RemainingBits(p) >= 9) {
        SceneStateRecord r;
        if (!ReadSceneStateRecord(p, &r)) return std::nullopt;
        records.push_back(std::move(r));
    }
    return records;
}

// Reads a series of blocks, each opened by a 2-bit kind. Object and movable blocks carry a count
// and can be followed by more blocks, and their entries are appended to what earlier blocks gave.
std::optional<SceneStateMessage> DecodeSceneStateMessage(BitPacket& p) {
    SceneStateMessage m;
    // A states block takes the rest of the message, so the loop ends after it. An empty states
    // block still sets hasStates, which tells it apart from a message without one.
    while (RemainingBits(p) >= 2 && !m.hasStates) {
        uint32_t kind = 0, n = 0;
        if (!p.ReadBits(&kind, 2)) return std::nullopt;
        if (kind == kSceneBlockObjects) {
            if (!p.ReadBits(&n, 7)) return std::nullopt;
            for (uint32_t i = 0; i < n; ++i) {
                SceneObjectState o;
                // The slot is not sent; it is the place within the block, so the sender has to
                // list hidden objects too. A block of 3 objects with one shown takes 7 + 3 * 2 +
                // 96 = 109 bits.
                o.slot = i;
                if (!p.ReadBits(&o.shown, 1) || !p.ReadBits(&o.keep, 1)) return std::nullopt;
                if (o.shown && !ReadPos(p, &o.pos)) return std::nullopt;
                m.objects.push_back(o);
            }
        } else if (kind == kSceneBlockStates) {
            auto states = DecodeSceneStates(p);
            if (!states) return std::nullopt;
            m.hasStates = true;
            m.states = std::move(*states);
        } else if (kind == kSceneBlockMovables) {
            if (!p.ReadBits(&n, 8)) return std::nullopt;
            for (uint32_t i = 0; i < n; ++i) {
                Vec3f pos;
                if (!ReadPos(p, &pos)) return std::nullopt;
                m.movables.push_back(pos);
            }
        }
    }
    return m;
}

// Reads the body with seat, scene and profile present whatever the id is, unlike ReadEntityRecord.
// The field order equals the MsgEntityEnter row of the server table, so the two descriptions must
// be changed together.
std::optional<EntityRecord> DecodeEntityEnter(BitPacket& p) {
    EntityRecord e;
    uint32_t id = 0;
    if (!p.ReadBits(&id, 16) || !p.ReadBits(&e.seat, 2) || !p.ReadBits(&e.character, 10) ||
        !p.ReadBits(&e.scene, 8) || !ReadPos(p, &e.pos) || !p.ReadBits(&e.facing, 8)) {
        return std::nullopt;
    }
    e.id = static_cast<uint16_t>(id);
    e.profile = std::make_shared<ActorStats>();
    if (!ReadPlayerProfile(p, e.profile.get())) return std::nullopt;
    return e;
}

// Writes the full form for any id, matching DecodeEntityEnter. A missing profile fails before the
// packet is cleared.
bool EncodeEntityEnter(const EntityRecord& e, BitPacket& p) {
    if (!e.profile || !BeginMessage(p, MsgDirection::kServerToClient, kMsgEntityEnter)) return false;
    p.WriteBits(e.id, 16);
    p.WriteBits(Low(e.seat, 2), 2);
    p.WriteBits(Low(e.character, 10), 10);
    p.WriteBits(Low(e.scene, 8), 8);
    WritePos(p, e.pos);
    p.WriteBits(Low(e.facing, 8), 8);
    return WritePlayerProfile(p, *e.profile) && !p.IsBad();
}

// The list has no count: items follow one another until fewer than 16 bits, too few for another
// id, are left. receiverId must be the id of the client the list was written for, or the short and
// long forms get mixed up.
std::optional<std::vector<EntityListItem>> DecodeEntityList(BitPacket& p, uint16_t receiverId) {
    std::vector<EntityListItem> items;
    while (RemainingBits(p) >= 16) {
        EntityListItem item;
        uint32_t id = 0;
        if (!p.ReadBits(&id, 16)) return std::nullopt;
        if (id == kEntitySceneStates) {
            // Consumes the rest of the message, so a scene-state item ends up as the last one in
            // the result.
            auto states = DecodeSceneStates(p);
            if (!states) return std::nullopt;
            item.sceneStates = true;
            item.states = std::move(*states);
        } else {
            item.entity.id = static_cast<uint16_t>(id);
            if (!ReadEntityRecord(p, &item.entity, receiverId)) return std::nullopt;
        }
        items.push_back(std::move(item));
    }
    if (p.IsBad()) return std::nullopt;
    return items;
}

// A scene-state item has to be the last in `items`, since the reader takes everything after its
// marker as scene states. A false result can leave the packet partly written.
bool EncodeEntityList(const std::vector<EntityListItem>& items, BitPacket& p, uint16_t receiverId) {
    if (!BeginMessage(p, MsgDirection::kServerToClient, kMsgEntityList)) return false;
    for (const EntityListItem& item : items) {
        if (item.sceneStates) {
            bool ok = p.WriteBits(kEntitySceneStates, 16);
            for (const SceneStateRecord& r : item.states) ok = ok && WriteSceneStateRecord(p, r);
            if (!ok) return false;
        } else if (!WriteEntityRecord(p, item.entity, receiverId)) {
            return false;
        }
    }
    return !p.IsBad();
}

// The count has 5 bits, and more than 31 entries are refused, not cut. An entry takes 8 + 20 + 9 =
// 37 bits, so a full table has a body of 5 + 31 * 37 = 1152 bits.
bool WritePlayerTableReply(BitPacket& p, const std::vector<PlayerTableEntry>& entries) {
    if (entries.size() > 31 || !BeginMessage(p, MsgDirection::kServerToClient, kMsgPlayerTableReply))
        return false;
    p.WriteBits(static_cast<uint32_t>(entries.size()), 5);
    for (const PlayerTableEntry& e : entries) {
        p.WriteBits(Low(e.key, 8), 8);
        p.WriteBits(Low(e.value, 20), 20);
        p.WriteBits(Low(e.bonus, 9), 9);
    }
    return !p.IsBad();
}

bool ReadPlayerTableReply(BitPacket& p, std::vector<PlayerTableEntry>* out) {
    uint32_t n = 0;
    if (!p.ReadBits(&n, 5)) return false;
    // At most 31 entries can be asked for, so the vector is sized before the data behind the count
    // is checked.
    std::vector<PlayerTableEntry> entries(n);
    for (PlayerTableEntry& e : entries) {
        if (!p.ReadBits(&e.key, 8) || !p.ReadBits(&e.value, 20) || !p.ReadBits(&e.bonus, 9)) return false;
    }
    if (RemainingBits(p) != 0) return false;
    *out = std::move(entries);
    return true;
}

// Starts the snapshot and leaves the packet open for what follows. The stamp wraps at 512, so 513
// goes out as 1, and stamps can be compared only with that wrap in mind.
bool WriteSnapshotHeader(BitPacket& p, uint32_t stamp, uint32_t scene) {
    if (!BeginMessage(p, MsgDirection::kServerToClient, kMsgWorldSnapshot)) return false;
    return p.WriteBits(Low(stamp, 9), 9) && p.WriteBits(Low(scene, 8), 8);
}

// Expects the message code already read, and leaves the cursor on the first bit after the header.
bool ReadSnapshotHeader(BitPacket& p, uint32_t* stamp, uint32_t* scene) {
    return p.ReadBits(stamp, 9) && p.ReadBits(scene, 8);
}

}  // namespace gamelink
