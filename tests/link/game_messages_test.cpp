/*
 * Checks the wire form of the messages that a game client and server exchange, by writing them
 * into a BitPacket and reading the finished bytes back. Messages with a fixed field list are
 * driven from the shape table, so a shape added there is round-tripped without new test code,
 * though the catalogue test needs an entry for it. The other messages go through record functions
 * of their own. Reading takes the message code off first and then hands the packet to the matching
 * body reader. Round trips show that writer and reader agree; the catalogue, golden bytes and
 * malformed cases pin what they agree on.
 */
#include "link/game_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "characters/actor_stats.h"
#include "gamedata/actor_action.h"
#include "link/player_update_message.h"
#include "link/snapshot_message.h"

using namespace gamelink;

namespace {

// Finishes the packet, then copies out what would be sent. The last of these bytes is not data: it
// counts the bits in use in the byte before it, with 0 for a full one, as the golden bytes below
// show. No test writes to a packet after this call.
std::vector<uint8_t> Bytes(BitPacket& p) {
    EXPECT_TRUE(p.Finish());
    return std::vector<uint8_t>(p.Data(), p.Data() + p.SendSize());
}

std::unique_ptr<BitPacket> Reader(const std::vector<uint8_t>& bytes) {
    return BitPacket::FromBytes(bytes.data(), bytes.size());
}

std::shared_ptr<ActorStats> Profile() {
    auto s = std::make_shared<ActorStats>();
    s->SetName("Lan Feng");
    s->SetFilename("m011");
    s->Set(stats_id::kPoints, 777);
    return s;
}

// Values that fill every bit of each field, so a width error shows.
FieldValue Filled(const FieldShape& f, int salt) {
    // The salt picks the variant: callers pass 0 and 1, which between them reach both item widths
    // and both the absent and the present optional position.
    FieldValue v;
    switch (f.kind) {
        case FieldKind::kUnsigned:
        case FieldKind::kDir8:
            // The pattern is masked to the field's width: for a u10 with salt 0, 0xA5A5A5A5 keeps
            // 0x1A5, or 421. Salt 1 flips the lowest bit, so a u1 field is written as 1 and then
            // as 0. A 32-bit width takes the full mask directly, because shifting a 32-bit 1 by 32
            // is undefined.
            v.u = (0xA5A5A5A5u ^ static_cast<uint32_t>(salt)) &
                  ((f.bits >= 32) ? 0xFFFFFFFFu : ((1u << f.bits) - 1));
            break;
        case FieldKind::kSigned:
            v.s = -3;
            break;
        case FieldKind::kFloat:
            v.f = -3.0f + static_cast<float>(salt);
            break;
        case FieldKind::kText:
            // For a text field, bits is the width of its length count. 63 characters is the most
            // that six bits can count; the other text fields get a short name.
            v.text = f.bits == 6 ? std::string(63, 'x') : "door1";
            break;
        case FieldKind::kPos:
            v.pos = {1.5f, -2.25f, 1e6f};
            break;
        case FieldKind::kItem:
            // Type 26 is money, whose 20-bit amount goes up to 1048575, so 1000000 fits; type 5
            // carries the largest 13-bit id, 8191 = 2^13 - 1.
            v.item = salt % 2 ? ItemRef{26, 1000000} : ItemRef{5, 8191};
            break;
        case FieldKind::kOptPos:
            v.u = salt % 2;
            if (v.u) v.pos = {7, 8, 9};
            break;
        case FieldKind::kProfile:
            v.profile = Profile();
            break;
    }
    return v;
}

// Compares just the member that the field's kind uses. The ASSERT in the profile case leaves this
// function, not the calling test, so the caller goes on to the next field.
void ExpectSameValue(const FieldShape& f, const FieldValue& a, const FieldValue& b, const char* name) {
    switch (f.kind) {
        case FieldKind::kUnsigned:
        case FieldKind::kDir8:
        case FieldKind::kOptPos:
            EXPECT_EQ(a.u, b.u) << name;
            if (f.kind == FieldKind::kOptPos && a.u) {
                EXPECT_EQ(a.pos, b.pos) << name;
            }
            break;
        case FieldKind::kSigned:
            EXPECT_EQ(a.s, b.s) << name;
            break;
        case FieldKind::kFloat:
            EXPECT_EQ(a.f, b.f) << name;
            break;
        case FieldKind::kText:
            EXPECT_EQ(a.text, b.text) << name;
            break;
        case FieldKind::kPos:
            EXPECT_EQ(a.pos, b.pos) << name;
            break;
        case FieldKind::kItem:
            EXPECT_EQ(a.item, b.item) << name;
            break;
        case FieldKind::kProfile:
            // The pointers differ after a round trip, so the contents are compared, against the
            // constants set in Profile() and not against a. The pointer is checked first because
            // the next lines dereference it.
            ASSERT_TRUE(b.profile) << name;
            EXPECT_EQ(b.profile->Name(), "Lan Feng") << name;
            EXPECT_EQ(b.profile->Word(stats_id::kPoints), 777) << name;
            break;
    }
}

}  // namespace

// The code field has six bits, so each direction could hold 64 codes and uses 51. The directions
// number their messages apart: code 3 is MsgPlayerUpdate from a client and MsgEntityLeave from the
// server, so a lookup needs the direction too.
TEST(GameMessages, CodeSpacesMatchTheCatalogue) {
    const auto& client = MessageShapes(MsgDirection::kClientToServer);
    const auto& server = MessageShapes(MsgDirection::kServerToClient);
    EXPECT_EQ(client.size(), 51u);
    EXPECT_EQ(server.size(), 51u);
    for (int code : {0, 5, 15, 54, 63})
        EXPECT_EQ(FindMessageShape(MsgDirection::kClientToServer, code), nullptr) << code;
    for (int code : {1, 2, 14, 16, 18, 40, 57, 63}) {
        EXPECT_EQ(FindMessageShape(MsgDirection::kServerToClient, code), nullptr) << code;
    }
    EXPECT_STREQ(FindMessageShape(MsgDirection::kClientToServer, 3)->name, "MsgPlayerUpdate");
    EXPECT_STREQ(FindMessageShape(MsgDirection::kServerToClient, 3)->name, "MsgEntityLeave");
    // Exactly these travel unreliably.
    for (const auto* s : client) {
        EXPECT_EQ(s->reliable, s->code != kMsgPlayerUpdate && s->code != kMsgSyncRequests) << s->name;
    }
    for (const auto* s : server) {
        EXPECT_EQ(s->reliable,
                  s->code != kMsgWorldSnapshot && s->code != kMsgSyncReply && s->code != kMsgGameEvents)
            << s->name;
    }
}

// Every fixed-field message of both directions: written, read back field for
// field, and written again to the same bytes.
TEST(GameMessages, EveryFixedMessageRoundTripsBitForBit) {
    for (MsgDirection dir : {MsgDirection::kClientToServer, MsgDirection::kServerToClient}) {
        for (const MessageShape* shape : MessageShapes(dir)) {
            // Custom messages are not walked field by field here; they are built with functions of
            // their own, like WriteJoinGame or WritePlayerUpdateHead.
            if (shape->custom) continue;
            for (int salt = 0; salt < 2; ++salt) {
                GameMessage m;
                m.code = shape->code;
                for (size_t i = 0; i < shape->fieldCount; ++i)
                    m.values.push_back(Filled(shape->fields[i], salt));
                BitPacket p(kServerPacketBytes);
                ASSERT_TRUE(WriteGameMessage(p, dir, m)) << shape->name;
                EXPECT_EQ(p.SendOptions(), shape->reliable ? 1u : 0u);
                const auto bytes = Bytes(p);
                auto r = Reader(bytes);
                int code = -1;
                ASSERT_TRUE(ReadMessageCode(*r, &code));
                ASSERT_EQ(code, shape->code);
                GameMessage back;
                ASSERT_TRUE(ReadGameMessageBody(*r, dir, code, &back)) << shape->name;
                for (size_t i = 0; i < shape->fieldCount; ++i) {
                    ExpectSameValue(shape->fields[i], m.values[i], back.values[i], shape->name);
                }
                // Writing the values just read must give the same bytes. This also covers the
                // parts of a sent profile that ExpectSameValue does not compare.
                BitPacket again(kServerPacketBytes);
                ASSERT_TRUE(WriteGameMessage(again, dir, back));
                EXPECT_EQ(Bytes(again), bytes) << shape->name;
            }
        }
    }
}

// The fields of every fixed-layout message, in the catalogue's own notation:
// a width slip would still round-trip, so the table is checked against it.
TEST(GameMessages, FixedLayoutsFollowTheCatalogue) {
    // Fields stand in wire order: uN is an unsigned number of N bits, strN a text whose length
    // count has N bits. Both directions share this one map, so a message name may occur just once
    // across them; std::map would silently drop a second entry with the same key.
    const std::map<std::string, std::string> catalogue = {
        // client to server
        {"MsgClientReady", ""},
        {"MsgSetAttr", "u3 u10 u2 u20"},
        {"MsgSetFlag", "u3 u7 u3 u3 u2"},
        {"MsgSetItem", "u3 u5 u13 u2 u7"},
        {"MsgSetEquip", "u3 u4 u5 u13 u7"},
        {"MsgSetMoney", "u3 u2 u20"},
        {"MsgQueryMonster", "str5"},
        {"MsgSetMonster", "str5 u2"},
        {"MsgQueryGlobal", "u6"},
        {"MsgSetGlobal", "u6 u8"},
        {"MsgPickUpItem", "u12"},
        {"MsgDropItem", "item pos"},
        {"MsgSetRaceVar", "u20"},
        {"MsgTimeItem", "u6 item str5"},
        {"MsgQueryObject", "u6"},
        {"MsgReleaseObject", "u6"},
        {"MsgShowNpc", "str5 u1 u8"},
        {"MsgShowNpcWeapon", "str5 u1 u8"},
        {"MsgShowObject", "str5 u1 u8"},
        {"MsgObjectPose", "str5 u1 u8"},
        {"MsgTrap", "str5 u8"},
        {"MsgTeleportAll", "str5 pos"},
        {"MsgSetAuto", "u4"},
        {"MsgSetBlock", "str5 u1 u8"},
        {"MsgSetNpcPosition", "str5 optpos"},
        {"MsgChangeEquipSet", "u2"},
        {"MsgStartRace", "f32"},
        {"MsgEndRace", "u8"},
        {"MsgSceneStateAck", ""},
        {"MsgSetTimer", "u5 u10 str5 u1"},
        {"MsgStopTimer", "u5"},
        {"MsgSetItemGroup", "str5 u1"},
        {"MsgQueryItemGroup", "str5"},
        {"MsgChat", "str6"},
        {"MsgTradeRequest", "u16"},
        {"MsgTradeAccept", "u16"},
        {"MsgTradeDecline", "u16"},
        {"MsgTradeReady", "u16"},
        {"MsgTradeCancel", "u16"},
        {"MsgTradeAddItem", "u16 item"},
        {"MsgTradeRemoveItem", "u16 item"},
        {"MsgTradeAddItemResult", "u16 u1"},
        {"MsgTradeRemoveItemResult", "u16 u1"},
        {"MsgTriggerEffect", "str5 u3"},
        {"MsgTradeClose", "u16"},
        {"MsgModeChoice", "u4"},
        {"MsgPlayerTableQuery", ""},
        // server to client
        {"MsgEntityLeave", "u16"},
        {"MsgEntityEnter", "u16 u2 u10 u8 pos dir8 profile"},
        {"MsgAttrChanged", "u3 u16 u10 u2 u20"},
        {"MsgFlagChanged", "u3 u16 u7 u3 u3 u2"},
        {"MsgItemChanged", "u3 u16 u5 u13 u2 u7"},
        {"MsgEquipChanged", "u3 u16 u4 u5 u13 u7"},
        {"MsgMoneyChanged", "u3 u16 u2 u20"},
        {"MsgMonsterState", "u2"},
        {"MsgGlobalValue", "u8"},
        {"MsgItemPickedUp", "u16 u12"},
        {"MsgRaceVarChanged", "u16 u20"},
        {"MsgObjectState", "u1"},
        {"MsgMonsterGroupCleared", "str5"},
        {"MsgNpcShown", "str5 u1"},
        {"MsgNpcWeaponShown", "str5 u1"},
        {"MsgObjectShown", "str5 u1"},
        {"MsgObjectPosed", "str5 u1"},
        {"MsgTrapNotify", "str5"},
        {"MsgTeleportAllNotify", "str5 pos"},
        {"MsgAutoChanged", "u4"},
        {"MsgBlockChanged", "str5 u1"},
        {"MsgNpcPositionChanged", "str5 optpos"},
        {"MsgEquipSetChanged", "u16 u2"},
        {"MsgRaceStarted", "f32"},
        {"MsgRaceEnded", "u8"},
        {"MsgGlobalChanged", "u6 u8"},
        {"MsgMonsterChanged", "str5 u2"},
        {"MsgTimerSet", "u5 u10 str5 u1"},
        {"MsgTimerStopped", "u5"},
        {"MsgItemGroupState", "u1"},
        {"MsgChatRelay", "u16 str6"},
        {"MsgTradeRequested", "u16"},
        {"MsgTradeAccepted", "u16"},
        {"MsgTradeDeclined", "u16"},
        {"MsgTradeReadyNotify", "u16"},
        {"MsgTradeCancelled", "u16"},
        {"MsgTradeItemAdded", "u16 item"},
        {"MsgTradeItemRemoved", "u16 item"},
        {"MsgTradeAddItemReply", "u1"},
        {"MsgTradeRemoveItemReply", "u1"},
        {"MsgTradeClosed", "u16"},
        {"MsgTriggerEffectNotify", "str5 u3"},
        {"MsgModeChoiceNotify", "u16 u4"},
    };
    // The width appears only for the number and text kinds. For f32, pos, dir8, item, optpos and
    // profile the table's bits value is not compared here.
    auto notation = [](const FieldShape& f) -> std::string {
        switch (f.kind) {
            case FieldKind::kUnsigned:
                return "u" + std::to_string(f.bits);
            case FieldKind::kSigned:
                return "s" + std::to_string(f.bits);
            case FieldKind::kFloat:
                return "f32";
            case FieldKind::kText:
                return "str" + std::to_string(f.bits);
            case FieldKind::kPos:
                return "pos";
            case FieldKind::kDir8:
                return "dir8";
            case FieldKind::kItem:
                return "item";
            case FieldKind::kOptPos:
                return "optpos";
            case FieldKind::kProfile:
                return "profile";
        }
        // Reached by a kind without a case above; the question mark matches no entry, so the
        // layout check fails until the notation knows the kind.
        return "?";
    };
    size_t checked = 0;
    for (MsgDirection dir : {MsgDirection::kClientToServer, MsgDirection::kServerToClient}) {
        for (const MessageShape* shape : MessageShapes(dir)) {
            if (shape->custom) continue;
            // The fields are joined with single spaces, so the four of MsgSetAttr give u3 u10 u2
            // u20. A message without fields gives an empty text and still needs its entry.
            std::string fields;
            for (size_t i = 0; i < shape->fieldCount; ++i)
                fields += (i ? " " : "") + notation(shape->fields[i]);
            const auto it = catalogue.find(shape->name);
            ASSERT_NE(it, catalogue.end()) << shape->name << " is not in the catalogue";
            EXPECT_EQ(fields, it->second) << shape->name;
            ++checked;
        }
    }
    // The loop catches a shape without an entry; this count catches the reverse, an entry with no
    // shape built for it.
    EXPECT_EQ(checked, catalogue.size()) << "every fixed message of the catalogue is built";
}

// A text longer than its length field can count is cut to 2^bits - 1 bytes,
// and every field after it still reads as written.
TEST(GameMessages, OverlongTextIsCutToWhatItsFieldCounts) {
    for (MsgDirection dir : {MsgDirection::kClientToServer, MsgDirection::kServerToClient}) {
        for (const MessageShape* shape : MessageShapes(dir)) {
            if (shape->custom) continue;
            GameMessage m;
            m.code = shape->code;
            bool hasText = false;
            for (size_t i = 0; i < shape->fieldCount; ++i) {
                m.values.push_back(Filled(shape->fields[i], 1));
                if (shape->fields[i].kind != FieldKind::kText) continue;
                // One character more than the count can hold: 32 for a five-bit length, 64 for a
                // six-bit one. Stored uncut, 32 in five bits would become 0, and the characters
                // would be read as the fields that follow.
                m.values.back().text = std::string(size_t{1} << shape->fields[i].bits, 'y');
                hasText = true;
            }
            if (!hasText) continue;
            BitPacket p(kServerPacketBytes);
            ASSERT_TRUE(WriteGameMessage(p, dir, m)) << shape->name;
            const auto bytes = Bytes(p);
            auto r = Reader(bytes);
            int code = -1;
            ASSERT_TRUE(ReadMessageCode(*r, &code));
            GameMessage back;
            ASSERT_TRUE(ReadGameMessageBody(*r, dir, code, &back)) << shape->name;
            for (size_t i = 0; i < shape->fieldCount; ++i) {
                const FieldShape& f = shape->fields[i];
                if (f.kind == FieldKind::kText) {
                    EXPECT_EQ(back.values[i].text, std::string((size_t{1} << f.bits) - 1, 'y'))
                        << shape->name;
                } else {
                    ExpectSameValue(f, m.values[i], back.values[i], shape->name);
                }
            }
        }
    }
}

// A round trip cannot notice writer and reader changing together, so these cases pin the literal
// bytes. A change that breaks them changes the format on the wire for both ends.
TEST(GameMessages, GoldenBytes) {
    struct Case {
        const char* what;
        MsgDirection dir;
        GameMessage message;
        std::vector<uint8_t> bytes;
    };
    auto msg = [](uint8_t code, std::vector<FieldValue> values) {
        return GameMessage{code, std::move(values)};
    };
    auto u = [](uint32_t v) {
        FieldValue f;
        f.u = v;
        return f;
    };
    auto text = [](const char* t) {
        FieldValue f;
        f.text = t;
        return f;
    };
    auto item = [](uint32_t type, uint32_t id) {
        FieldValue f;
        f.item = {type, id};
        return f;
    };
    // Bits fill each byte from the lowest up. MsgSetAttr starts with code 6 in the low six bits
    // and puts the two low bits of the following 2 above it: 6 + 2 * 64 = 0x86. The last byte is
    // the count of bits in use in the byte before it: 41 bits leave 1, the 44 bits of the chat
    // message leave 4, and the 40 bits of the item trade end on a full byte and give 0.
    const Case cases[] = {
        // u6 6, u3 2, u10 305, u2 1, u20 1000: 41 bits, one valid bit in the last byte.
        {"MsgSetAttr",
         MsgDirection::kClientToServer,
         msg(kMsgSetAttr, {u(2), u(305), u(1), u(1000)}),
         {0x86, 0x62, 0x0A, 0x7D, 0x00, 0x00, 0x01}},
        {"MsgChatRelay",
         MsgDirection::kServerToClient,
         msg(kMsgChatRelay, {u(3), text("hi")}),
         {0xEA, 0x00, 0x80, 0x80, 0x96, 0x06, 0x04}},
        // Money carries a 20-bit amount, any other item a 13-bit id.
        {"MsgTradeAddItem money",
         MsgDirection::kClientToServer,
         msg(kMsgTradeAddItem, {u(2), item(26, 123456)}),
         {0xAE, 0x00, 0x80, 0x06, 0x12, 0x0F, 0x07}},
        {"MsgTradeAddItem item",
         MsgDirection::kClientToServer,
         msg(kMsgTradeAddItem, {u(2), item(5, 8191)}),
         {0xAE, 0x00, 0x40, 0xF9, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        BitPacket p(kClientPacketBytes);
        ASSERT_TRUE(WriteGameMessage(p, c.dir, c.message)) << c.what;
        EXPECT_EQ(Bytes(p), c.bytes) << c.what;
    }
}

// Short messages, messages with bits to spare and codes a direction never
// sends are refused and leave the output as it was.
TEST(GameMessages, MalformedMessagesAreRefusedWhole) {
    struct Case {
        const char* what;
        MsgDirection dir;
        std::vector<std::pair<uint32_t, int>> bits;
    };
    // The chat text announces 63 characters and brings one, and the money item gives 13 bits where
    // type 26 calls for 20. The spare-byte case is a complete MsgSetAttr plus eight bits: a body
    // must use up the message exactly, not just find enough bits.
    const Case cases[] = {
        {"set attr without value", MsgDirection::kClientToServer, {{6, 6}, {2, 3}, {305, 10}, {1, 2}}},
        {"set attr with a spare byte",
         MsgDirection::kClientToServer,
         {{6, 6}, {2, 3}, {305, 10}, {1, 2}, {1000, 20}, {0xFF, 8}}},
        {"chat text longer than the message", MsgDirection::kClientToServer, {{40, 6}, {63, 6}, {'a', 8}}},
        {"money amount cut", MsgDirection::kClientToServer, {{17, 6}, {26, 5}, {5, 13}}},
        {"set global without value", MsgDirection::kClientToServer, {{14, 6}, {3, 6}}},
        {"code 5 from a client", MsgDirection::kClientToServer, {{5, 6}}},
        {"code 1 from the server", MsgDirection::kServerToClient, {{1, 6}, {0, 8}}},
        {"code 57 from the server", MsgDirection::kServerToClient, {{57, 6}}},
        {"entity enter without profile",
         MsgDirection::kServerToClient,
         {{4, 6}, {2, 16}, {1, 2}, {3, 10}, {4, 8}, {0, 32}, {0, 32}, {0, 32}, {9, 8}}},
    };
    for (const Case& c : cases) {
        BitPacket p(kClientPacketBytes);
        for (auto [v, n] : c.bits) p.WriteBits(v, n);
        const auto bytes = Bytes(p);
        auto r = Reader(bytes);
        int code = -1;
        ASSERT_TRUE(ReadMessageCode(*r, &code));
        GameMessage out;
        // No message can carry 99, as codes have six bits and end at 63. If it is still there
        // afterwards, the reader has stored nothing, even when the first fields read well before
        // the message ran out.
        out.code = 99;
        EXPECT_FALSE(ReadGameMessageBody(*r, c.dir, code, &out)) << c.what;
        EXPECT_EQ(out.code, 99) << c.what;
        EXPECT_TRUE(out.values.empty()) << c.what;
    }
}

// The message `p` holds, sent and received: its code reads, then `read`
// reads the rest.
namespace {
// The code's value is not compared, so the caller's choice of `read` decides which message is
// meant. `read` is not called when the code fails to read.
template <class Read>
bool ReadsBack(BitPacket& p, Read read) {
    const auto bytes = Bytes(p);
    auto r = Reader(bytes);
    int code = -1;
    return ReadMessageCode(*r, &code) && read(*r);
}
}  // namespace

// Six bits carry numbers past the action table (55..63). A message that
// carries one as an action or a hit reaction does not read, so neither the
// server nor a client acts on a number that names no action.
TEST(GameMessages, ActionNumbersPastTheTableDoNotRead) {
    // The number under test goes into one place of one message, and the rest stays acceptable.
    // False can come from the writer or the reader, so the checks with kActIdle and kActLast
    // matter: they show that the rest of the message does get through.
    auto enter = [](uint32_t n) {
        PlayerEnterRecord e;
        e.action = static_cast<ActorAction>(n);
        e.profile = Profile();
        BitPacket p(kClientPacketBytes);
        PlayerEnterRecord out;
        return WritePlayerEnter(p, e) && ReadsBack(p, [&](BitPacket& r) { return ReadPlayerEnter(r, &out); });
    };
    auto update = [](const PlayerUpdateRecord& u) {
        BitPacket p(kClientPacketBytes);
        return EncodePlayerUpdate(u, p) &&
               ReadsBack(p, [](BitPacket& r) { return DecodePlayerUpdate(r).has_value(); });
    };
    auto head = [&](uint32_t n) {
        PlayerUpdateRecord u;
        u.head.action = static_cast<ActorAction>(n);
        return update(u);
    };
    auto held = [&](uint32_t n) {
        PlayerUpdateRecord u;
        UpdateTagged t;
        t.tag = kUpdateTagHeldObject;
        t.held.action = static_cast<ActorAction>(n);
        u.tagged.push_back(t);
        return update(u);
    };
    auto snapshot = [](uint32_t local, int32_t entity, int32_t reaction) {
        WorldSnapshot s;
        s.local.action = static_cast<ActorAction>(local);
        SnapshotEntity e;
        e.record.kind = EntityKind::kPlayer;
        e.record.id = 2;
        e.record.action = static_cast<ActorAction>(entity);
        // With a count of 1 the first hit belongs to the message; the reaction has to be inside
        // the count to be tested.
        e.record.hitCount = 1;
        e.record.hits[0].reaction = static_cast<ActorAction>(reaction);
        s.entities.push_back(e);
        BitPacket p(kServerPacketBytes);
        return EncodeWorldSnapshot(s, p) &&
               ReadsBack(p, [](BitPacket& r) { return DecodeWorldSnapshot(r).has_value(); });
    };
    struct Case {
        const char* what;
        std::function<bool(uint32_t)> reads;
    };
    const Case cases[] = {
        {"player enter", enter},
        {"player update", head},
        {"held object report", held},
        {"own action in a snapshot", [&](uint32_t n) { return snapshot(n, kActWalk, kActHit1); }},
        {"entity action in a snapshot",
         [&](uint32_t n) { return snapshot(kActIdle, static_cast<int32_t>(n), kActHit1); }},
        {"hit reaction in a snapshot",
         [&](uint32_t n) { return snapshot(kActIdle, kActWalk, static_cast<int32_t>(n)); }},
    };
    // Both ends of the valid range read, and both ends of the gap do not: kActLast + 1 is 55, and
    // 63 is the last number six bits can hold.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.reads(kActIdle)) << c.what;
        EXPECT_TRUE(c.reads(kActLast)) << c.what;
        EXPECT_FALSE(c.reads(kActLast + 1)) << c.what;
        EXPECT_FALSE(c.reads(63)) << c.what;
    }
}

TEST(GameMessages, JoinAndGameStartRecords) {
    JoinSettings j;
    j.present = true;
    j.gameNumber = 0xDEADBEEF;
    j.level = 11;
    j.gameName = "Versus";
    j.hasPassword = true;
    j.password = "1234";
    j.firstGame = 1;
    j.maxPlayers = 3;
    j.timeOption = 2;
    j.option1 = 4;
    j.optionFlag = 1;
    j.option2 = 5;
    j.secondOptionFlag = 0;
    BitPacket p(kClientPacketBytes);
    ASSERT_TRUE(WriteJoinGame(p, j));
    auto bytes = Bytes(p);
    auto r = Reader(bytes);
    int code = -1;
    ASSERT_TRUE(ReadMessageCode(*r, &code));
    EXPECT_EQ(code, kMsgJoinGame);
    JoinSettings back;
    ASSERT_TRUE(ReadJoinGame(*r, &back));
    EXPECT_EQ(back.gameNumber, j.gameNumber);
    EXPECT_EQ(back.password, "1234");
    EXPECT_EQ(back.option2, 5u);
    const std::array<uint32_t, 8> words{1, 1, 2, 2, 4, 1, 5, 2};
    // The words are derived from the record read back, not from j, so they also check settings
    // that have no comparison of their own. The same array then serves as input for the game start
    // record.
    EXPECT_EQ(SettingsWords(back), words);

    // A plain joiner sends one bit.
    JoinSettings plain;
    BitPacket q(kClientPacketBytes);
    ASSERT_TRUE(WriteJoinGame(q, plain));
    // Seven bits in all: six for code 1 and a 0 for no settings, which gives 0x01, and then 7 as
    // the count of bits in use.
    EXPECT_EQ(Bytes(q), (std::vector<uint8_t>{0x01, 0x07}));

    GameStartRecord s;
    s.seat = 2;
    s.level = 11;
    s.settings = words;
    s.timeLimit = 300.0f;
    s.globals = {3, 7, 44};
    BitPacket g(kServerPacketBytes);
    ASSERT_TRUE(WriteGameStart(g, s));
    bytes = Bytes(g);
    r = Reader(bytes);
    ASSERT_TRUE(ReadMessageCode(*r, &code));
    EXPECT_EQ(code, kMsgGameStart);
    GameStartRecord sb;
    ASSERT_TRUE(ReadGameStart(*r, &sb));
    EXPECT_EQ(sb.seat, 2u);
    EXPECT_EQ(sb.settings, words);
    EXPECT_EQ(sb.timeLimit, 300.0f);
    EXPECT_EQ(sb.globals, s.globals);

    // Cut anywhere, the record is refused.
    for (size_t cut = 1; cut + 1 < bytes.size(); ++cut) {
        // Keeps the first `cut` data bytes. The loop stops short of size - 1, which would be the
        // full record, since the last element of bytes is the bit count.
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        // The original bit count was cut off with the tail; 0 takes its place and marks the last
        // kept byte as full.
        shorter.push_back(0);
        auto rs = Reader(shorter);
        int c = -1;
        GameStartRecord out;
        out.level = 99;
        if (ReadMessageCode(*rs, &c)) {
            EXPECT_FALSE(ReadGameStart(*rs, &out)) << cut;
        }
        EXPECT_EQ(out.level, 99u);
    }
}

TEST(GameMessages, PlayerEnterUpdateAndEntityRecords) {
    PlayerEnterRecord e;
    e.lobbyId = 0xFFFFFFFF;
    e.scene = 3;
    e.pos = {1, 2, 3};
    e.facing = 200;
    e.action = kActEmote;
    e.frame = 42;
    e.weapon = 7;
    e.cameraPos = {4, 5, 6};
    e.cameraFront = {0, 1, 0};
    e.fieldOfView = 60;
    e.farPlane = 5000;
    e.profile = Profile();
    BitPacket p(kClientPacketBytes);
    ASSERT_TRUE(WritePlayerEnter(p, e));
    auto bytes = Bytes(p);
    auto r = Reader(bytes);
    int code = -1;
    ASSERT_TRUE(ReadMessageCode(*r, &code));
    PlayerEnterRecord eb;
    ASSERT_TRUE(ReadPlayerEnter(*r, &eb));
    EXPECT_EQ(eb.pos, e.pos);
    EXPECT_EQ(eb.fieldOfView, 60u);
    EXPECT_EQ(eb.profile->Name(), "Lan Feng");

    // Action parts by action.
    struct UpdateCase {
        uint32_t action;
        std::vector<uint16_t> targets;
    };
    for (const UpdateCase& c :
         {UpdateCase{3, {}}, UpdateCase{12, {}}, UpdateCase{19, {}}, UpdateCase{20, {}}, UpdateCase{23, {}},
          UpdateCase{27, {5, 0x8003, 0x8004, 2}}, UpdateCase{44, {}}, UpdateCase{1, {}}}) {
        // The head is filled in completely for each case, and the action decides which of its
        // parts are sent. The targets, the camera and the remaining bits then tell whether writer
        // and reader chose the same parts.
        PlayerUpdateHead h;
        h.scene = 9;
        h.action = static_cast<ActorAction>(c.action);
        h.serial = 255;
        h.weapon = 3;
        h.stance = 2;
        h.verticalSpeed = 4.5f;
        h.jumpHeight = 60;
        h.heldIndex = 2;
        h.holdFlag = 1;
        h.heldPos = {1, 1, 1};
        h.clip = 100;
        h.effect = 77;
        h.stance2 = 1;
        h.targets = c.targets;
        h.attacker = 0x8001;
        BitPacket u(kClientPacketBytes);
        ASSERT_TRUE(WritePlayerUpdateHead(u, h)) << c.action;
        ASSERT_TRUE(WriteCamera(u, CameraRecord{{1, 2, 3}, {0, 1, 0}}));
        const auto ub = Bytes(u);
        auto ur = Reader(ub);
        PlayerUpdateHead hb;
        CameraRecord cam;
        ASSERT_TRUE(ReadMessageCode(*ur, &code));
        // The order matters: the fixed part puts the action into hb, and the action part needs it
        // to know what follows.
        ASSERT_TRUE(ReadPlayerUpdateFixed(*ur, &hb));
        ASSERT_TRUE(ReadPlayerUpdateAction(*ur, &hb)) << c.action;
        ASSERT_TRUE(ReadCamera(*ur, &cam)) << c.action;
        EXPECT_EQ(RemainingBits(*ur), 0) << c.action;
        EXPECT_EQ(hb.targets, c.targets);
        EXPECT_EQ(cam.pos, (Vec3f{1, 2, 3}));
    }

    // Entity records differ in length by id class.
    for (uint16_t id : {uint16_t{2}, uint16_t{7}, uint16_t{0x8005}, uint16_t{0x4003}}) {
        EntityRecord rec;
        rec.id = id;
        rec.seat = 1;
        rec.character = 600;
        rec.scene = 4;
        rec.pos = {9, 9, 9};
        rec.facing = 12;
        rec.profile = Profile();
        BitPacket l(kServerPacketBytes);
        // WriteEntityRecord adds a record to a message already begun, unlike WritePlayerEnter,
        // which starts its own. It is given the same last argument, 7, as the reader below.
        ASSERT_TRUE(BeginMessage(l, MsgDirection::kServerToClient, kMsgEntityList));
        ASSERT_TRUE(WriteEntityRecord(l, rec, 7));
        const auto lb = Bytes(l);
        auto lr = Reader(lb);
        ASSERT_TRUE(ReadMessageCode(*lr, &code));
        uint32_t readId = 0;
        // The id stands first and is read by the caller: ReadEntityRecord takes it from `back` and
        // uses it to tell which form of record follows.
        ASSERT_TRUE(lr->ReadBits(&readId, 16));
        EntityRecord back;
        back.id = static_cast<uint16_t>(readId);
        ASSERT_TRUE(ReadEntityRecord(*lr, &back, 7)) << id;
        EXPECT_EQ(RemainingBits(*lr), 0) << id;
        EXPECT_EQ(back.character, 600u);
        // Of the four ids only 2 brings a profile. 7 equals the last argument given to the write
        // and read calls and comes without one, as do the two ids with a high bit set.
        EXPECT_EQ(back.profile != nullptr, id == 2) << id;
    }
}

TEST(GameMessages, SceneStateAndPlayerTableRecords) {
    BitPacket p(kServerPacketBytes);
    ASSERT_TRUE(BeginMessage(p, MsgDirection::kServerToClient, kMsgSceneState));
    // The block kind is written once, in two bits, ahead of its records. No record count is
    // written here, so the end of the records is the end of the message.
    p.WriteBits(kSceneBlockStates, 2);
    const SceneStateRecord recs[] = {{2, "door1", 0}, {4, "trap", 1}};
    for (const auto& rec : recs) ASSERT_TRUE(WriteSceneStateRecord(p, rec));
    const auto bytes = Bytes(p);
    auto r = Reader(bytes);
    int code = -1;
    uint32_t block = 0;
    ASSERT_TRUE(ReadMessageCode(*r, &code));
    EXPECT_EQ(code, kMsgSceneState);
    ASSERT_TRUE(r->ReadBits(&block, 2));
    for (const auto& rec : recs) {
        SceneStateRecord back;
        ASSERT_TRUE(ReadSceneStateRecord(*r, &back));
        EXPECT_EQ(back, rec);
    }
    EXPECT_EQ(RemainingBits(*r), 0);

    // 0xFFFFF is twenty set bits and 511 is nine, so a narrower field would cut them. The reader
    // gets no row count from its caller and must find the end itself.
    const std::vector<PlayerTableEntry> table{{0, 1000, 7}, {99, 0xFFFFF, 511}};
    BitPacket t(kServerPacketBytes);
    ASSERT_TRUE(WritePlayerTableReply(t, table));
    const auto tb = Bytes(t);
    auto tr = Reader(tb);
    ASSERT_TRUE(ReadMessageCode(*tr, &code));
    std::vector<PlayerTableEntry> back;
    ASSERT_TRUE(ReadPlayerTableReply(*tr, &back));
    EXPECT_EQ(back, table);
}
