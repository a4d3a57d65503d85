// Lobby messages on the wire: round trips and hostile inputs.
#include "middleware/lobby/lobby_msgs.h"

#include <gtest/gtest.h>

#include <vector>

#include "middleware/ds/gds_transport.h"
#include "test_support.h"

namespace {
class LobbyMsgTest : public ::testing::Test {
  protected:
    LobbyMsgTest() { BuildLobbyFactory(factory_); }
    // Null means that the message did not fit or could not be decoded. The cast is unchecked: it
    // relies on factory_ building the same type for the id that T was encoded with.
    template <class T>
    T* RoundTrip(T& msg) {
        auto packet = GDsEncodeMsg(msg);
        if (!packet) return nullptr;
        return static_cast<T*>(GDsDecodeMsg(factory_, std::move(packet)));
    }
    // A packet whose payload is `bits` written by hand.
    GDsMsg* FromFields(const std::vector<std::pair<int32_t, int>>& fields) {
        auto packet = std::make_unique<GNwPacket>(256);
        GUtMemoryStream s;
        s.Attach(packet->Payload(), 256);
        for (auto [v, w] : fields) s.WriteInt(v, w);
        // Cuts the packet down to the bytes written, so the decoder meets the real end of the data
        // and not the rest of the 256 bytes.
        packet->SetSize(s.PayloadBytes());
        // The stream only borrows the packet's payload, so it lets go before the packet is moved
        // away.
        s.Detach();
        return GDsDecodeMsg(factory_, std::move(packet));
    }
    GUtSerializableFactory factory_;
};

TEST_F(LobbyMsgTest, ReportOnlineSortsCollapsesAndCapsAtSixtyThree) {
    ReportOnlineMsg m;
    m.players = {7, 3, 7};
    auto* back = RoundTrip(m);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->players, (std::set<int32_t>{3, 7}));

    // The set now holds 72 numbers: 3, 7 and 1000 to 1069. The count travels in six bits, which
    // hold at most 63, so the 63 lowest are sent and 3 is still the first.
    for (int32_t i = 0; i < 70; ++i) m.players.insert(1000 + i);
    mwtest::StartCapture();
    back = RoundTrip(m);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->players.size(), 63u);
    EXPECT_EQ(*back->players.begin(), 3);
    EXPECT_NE(mwtest::Captured().find("only the first 63"), std::string::npos);
}

TEST_F(LobbyMsgTest, LoginResultAndSaveListRoundTrip) {
    LoginResultMsg r;
    r.result = 0;
    r.accountNumber = 123456;
    r.lobbyUser = 42;
    r.echo = GDsAddress("127.0.0.1", 9000);
    // Filled in descending order, 15 down to 0, so a reversed or sorted list would fail the check
    // on the first slot.
    for (int i = 0; i < 16; ++i) r.slots.push_back(15 - i);
    r.saveSlotCount = 4;
    auto* rb = RoundTrip(r);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->lobbyUser, 42);
    EXPECT_EQ(rb->echo, r.echo);
    EXPECT_EQ(rb->slots.front(), 15);
    EXPECT_EQ(rb->saveSlotCount, 4);

    SaveGameListMsg list;
    SaveListEntry e;
    e.id = 9;
    e.name = "hero";
    e.values[0] = 12;
    // Two equal entries must both arrive. The second is the one checked, because it is read
    // correctly only if the first was consumed to its exact length.
    list.entries = {e, e};
    auto* lb = RoundTrip(list);
    ASSERT_NE(lb, nullptr);
    ASSERT_EQ(lb->entries.size(), 2u);
    EXPECT_STREQ(lb->entries[1].name.CStr(), "hero");
    // An empty list is a valid message: it decodes to an object with no entries, not to null.
    list.entries.clear();
    lb = RoundTrip(list);
    ASSERT_NE(lb, nullptr);
    EXPECT_TRUE(lb->entries.empty());
}

TEST_F(LobbyMsgTest, CountsFromAHostileServerEndWithTheData) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int>> fields;
    };
    // The first field is the 16-bit message id. A count larger than the data behind it, a body
    // that ends early and an id the factory does not know all give null, so a caller does not
    // receive a half-filled message.
    const std::vector<Case> cases = {
        {"save list claims two billion entries", {{10011, 16}, {0x7FFFFFFF, 32}, {1, 32}}},
        {"report claims 63 numbers, carries one", {{10008, 16}, {63, 6}, {5, 32}}},
        {"login result cut after the result", {{10004, 16}, {0, 3}}},
        {"unknown message id", {{9999, 16}, {1, 32}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromFields(c.fields), nullptr) << c.what;
    }
}
}  // namespace
