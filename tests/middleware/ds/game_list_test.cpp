// The replicated game list: a server-side list brought to a client's copy
// through real list-update messages (encoded and decoded as on the wire).
#include <gtest/gtest.h>

#include <vector>

#include "middleware/ds/gds_transport.h"
#include "middleware/ds/gsy_game_list.h"
#include "test_support.h"

namespace {
// Two updater systems play the server and the client. What the server sends goes through
// link_.send, which stores encoded bytes in wire_; Deliver decodes those bytes and hands them to
// the client. The two lists therefore share no objects, and a field missing from the encoding
// would show up as a difference.
class GameListTest : public ::testing::Test {
  protected:
    GameListTest() : server_(nullptr), client_(nullptr) {
        // The client's system brings the creators for the list messages; without them in factory_,
        // Deliver could not decode anything.
        factory_.Merge(client_.Factory());
        link_.id = 0;
        link_.send = [this](GDsMsg& m) {
            auto packet = GDsEncodeMsg(m);
            // A message that does not fit is reported to the sender by false and is not queued.
            if (!packet) return false;
            // The bytes are copied because the packet is destroyed when this function returns.
            wire_.push_back(std::vector<uint8_t>(packet->Data(), packet->Data() + packet->Size()));
            return true;
        };
    }
    // Delivers every message sent so far to the client's copy.
    int Deliver() {
        int n = 0;
        for (auto& bytes : wire_) {
            auto packet = std::make_unique<GNwPacket>(static_cast<int32_t>(bytes.size()));
            std::copy(bytes.begin(), bytes.end(), packet->Data());
            GDsMsg* msg = GDsDecodeMsg(factory_, std::move(packet));
            // An undecodable message is skipped and not counted, so the result is the number of
            // messages applied.
            if (!msg) continue;
            client_.HandleMsg(msg, nullptr);
            // The decoded message belongs to this loop, so it is released once the client has
            // handled it.
            msg->Release();
            ++n;
        }
        wire_.clear();
        return n;
    }
    // The owner's id doubles as the game's key: the game made with id 11 is found under 11 on both
    // sides. A failed ASSERT here leaves only this helper, and the test itself goes on.
    void Create(int32_t id, const char* name) {
        GSyListClient owner;
        owner.id = id;
        owner.name = name;
        GameListEntry record;
        record.name = name;
        record.values[0] = 3;
        record.values[4] = 1000;
        record.address = GDsAddress("10.0.0.1", 2222);
        ASSERT_EQ(server_.CreateGame(owner, record), 0);
    }
    // Gives null for a key the client does not hold, so tests can check for absence. The pointer
    // lasts only as long as the client keeps that entry, so it is looked up afresh after each
    // Deliver.
    const GameListEntry* OnClient(int32_t key) {
        auto it = client_.ItemsList().find(key);
        return it == client_.ItemsList().end() ? nullptr : it->second.get();
    }

    CGameListUpdaterSys server_;
    CGameListUpdaterSys client_;
    GUtSerializableFactory factory_;
    GSyListClient link_;
    std::vector<std::vector<uint8_t>> wire_;
};

TEST_F(GameListTest, CreateUpdateAndDeleteReachTheClientInOrder) {
    Create(11, "first");
    Create(12, "second");
    server_.AdvanceState();
    server_.RequestList(link_);
    ASSERT_EQ(Deliver(), 1);
    ASSERT_NE(OnClient(11), nullptr);
    EXPECT_STREQ(OnClient(12)->name.CStr(), "second");
    EXPECT_EQ(OnClient(11)->values[4], 1000);
    EXPECT_EQ(OnClient(11)->address.Port(), 2222);

    GameListEntry* e = server_.Find(11);
    e->members = {7, 8, 9};
    e->name = "renamed";
    // The record was edited directly through the pointer from Find, so the list has to be told
    // that it changed.
    server_.Touch(*e);
    server_.AdvanceState();
    server_.RemoveGame(12);
    server_.RequestList(link_);
    Deliver();
    EXPECT_STREQ(OnClient(11)->name.CStr(), "renamed");
    // The test does not set memberCount: it follows from the three members {7, 8, 9}. Game values
    // count from 1, so value 3 is values[2].
    EXPECT_EQ(OnClient(11)->memberCount, 3);
    EXPECT_EQ(OnClient(11)->values[2], 3);  // the member count also travels as game value 3
    EXPECT_EQ(OnClient(12), nullptr);
    // The link's key set tracks what this client holds, so the removed 12 has to leave it as well.
    EXPECT_EQ(link_.keys, (std::set<int32_t>{11}));
}

// Forty records with long names exceed one message, so a single request queues several. Finding
// all 40 on the client shows that no record is lost where the list is divided.
TEST_F(GameListTest, ALongListIsSplitAndEveryMessageIsApplied) {
    for (int32_t id = 1; id <= 40; ++id) Create(id, "a game with a long enough name");
    server_.RequestList(link_);
    EXPECT_GT(Deliver(), 1);
    EXPECT_EQ(client_.ItemsList().size(), 40u);
}

TEST_F(GameListTest, CreationIsRefusedBeforeLoginAndTwiceForOneClient) {
    GSyListClient anonymous;
    int32_t reply = -1;
    // The cast relies on a creation result being what is sent through this link here. `reply`
    // starts at -1, so a result that was not sent would be noticed.
    anonymous.send = [&reply](GDsMsg& m) {
        reply = static_cast<CreateGameResultMsg&>(m).result;
        return true;
    };
    // The result is both returned and sent to the client: 3 while the client has no id, 0 for a
    // created game, 2 when the client already has one.
    EXPECT_EQ(server_.CreateGame(anonymous, GameListEntry{}), 3);
    EXPECT_EQ(reply, 3);
    anonymous.id = 5;
    EXPECT_EQ(server_.CreateGame(anonymous, GameListEntry{}), 0);
    EXPECT_EQ(server_.CreateGame(anonymous, GameListEntry{}), 2);
    GameListEntry other;
    other.serverId = 6;  // not this client's game
    other.name = "hijack";
    // Client 5 names game 6, so the update is dropped and game 5 keeps the empty name it was
    // created with.
    server_.UpdateGameInfo(anonymous, other);
    EXPECT_STREQ(server_.Find(5)->name.CStr(), "");
}

// Hostile record streams: each is applied as far as it is sound and never
// reads outside the message.
struct RecordCase {
    const char* what;
    std::vector<std::pair<int32_t, int>> fields;  // (value, width); width 0 = text
    // Expected answer of UpdateFromServer: true only if the stream is read through to its end
    // record.
    bool complete;
    size_t items;
};

TEST(GameListRecords, HostileRecordStreamsStopCleanly) {
    // A record opens with two one-bit fields: 0,0 for a create and 1,1 for an update, each
    // followed by a 32-bit key; 1,0 ends the stream. The first case is read to its end but adds
    // nothing, since key 99 is unknown. The second stores key 4 and then runs out of data, hence
    // false with one item. The third stops inside the body, so key 4 is not stored.
    const std::vector<RecordCase> cases = {
        {"update of a key the client does not hold",
         {{1, 1},
          {1, 1},
          {99, 32},
          {0, 0},
          {1, 8},
          {1, 8},
          {1, 8},
          {1, 32},
          {1, 10},
          {1, 32},
          {1, 8},
          {0, 0},
          {2, 16},
          {1, 1},
          {0, 1}},
         true,
         0},
        {"create without an end record",
         {{0, 1},
          {0, 1},
          {4, 32},
          {0, 0},
          {1, 8},
          {1, 8},
          {1, 8},
          {1, 32},
          {1, 10},
          {1, 32},
          {1, 8},
          {0, 0},
          {5, 16}},
         false,
         1},
        {"record cut inside its body", {{0, 1}, {0, 1}, {4, 32}, {0, 0}, {1, 8}}, false, 0},
        {"nothing at all", {}, false, 0},
    };
    for (const RecordCase& c : cases) {
        // A fresh list for each case, so the item count comes from this stream alone.
        CGameListUpdaterSys list(nullptr);
        GUtMemoryStream s(256);
        for (auto [v, w] : c.fields) {
            if (w == 0) {
                s.WriteString("x", 32);
            } else {
                s.WriteInt(v, w);
            }
        }
        GUtMemoryStream in;
        // Copied into a buffer of exactly the payload size, so the reader's limit is the end of
        // the written data and not the end of the 256-byte stream.
        std::vector<uint8_t> bytes(s.Buffer(), s.Buffer() + s.PayloadBytes());
        in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
        std::set<int32_t> keys;
        EXPECT_EQ(list.UpdateFromServer(list.ItemsList(), keys, in), c.complete) << c.what;
        EXPECT_EQ(list.ItemsList().size(), c.items) << c.what;
    }
}
}  // namespace
