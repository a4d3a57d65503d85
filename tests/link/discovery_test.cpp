// The game-information record and the two searches on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/game_info.h"
#include "link/server_list.h"
#include "link/session_client.h"
#include "link/test_game_server.h"
#include "tests/link/link_rig.h"

using namespace gamelink;

namespace {

GameInfoDescription SampleGame() {
    GameInfoDescription g;
    g.gameNumber = 1234;
    g.levelNumber = 12;
    g.gameName = "Courtyard";
    g.password = true;
    g.firstOption = false;
    g.flagD = true;
    g.flagB = false;
    g.maxPlayers = 3;
    g.timeLimit = 2;
    g.optionA = 5;
    g.optionC = 1;
    return g;
}

// Packed bytes of a record (undoing the escape by hand).
std::vector<uint8_t> Unescape(const std::string& text) {
    std::vector<uint8_t> b(text.begin(), text.end());
    const size_t n = b[4];
    for (size_t i = n; i < b.size(); ++i) b[b[i]] = 0;
    b.resize(n);
    return b;
}

}  // namespace

TEST(GameInfoRecord, RoundTripsGameAndPlayers) {
    const std::vector<GameInfoPlayer> players = {{"Lan", 12, 3, 1}, {"Mei", 45, 7, 0xFFFFF}};
    const std::string text = WriteGameInfoRecord(2, &players, SampleGame(), true);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(0, 4), "Q7gM");
    EXPECT_EQ(text.find('\0'), std::string::npos);

    uint32_t game = 0, level = 0;
    int count = 0;
    GameChoices ch;
    std::vector<GameInfoPlayer> back;
    ASSERT_TRUE(ReadGameInfoRecord(text.c_str(), &game, &count, &level, &ch, &back));
    EXPECT_EQ(game, 1234u);
    EXPECT_EQ(level, 12u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ch.gameName, "Courtyard");
    const uint32_t codes[8] = {61005, 61010, 61012, 61015, 61023, 61025, 61026, 61031};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ch.codes[i], codes[i]) << i;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].name, "Mei");
    EXPECT_EQ(back[1].level, 45u);
    EXPECT_EQ(back[1].kind, 7u);
    EXPECT_EQ(back[1].attribute306, 0xFFFFFu);
}

TEST(GameInfoRecord, ZeroBytesTravelAsDollarsWithTheirPositions) {
    GameInfoDescription g = SampleGame();
    g.gameNumber = 0x0100;  // packed byte 5 = 0x00, byte 6 = 0x01
    g.levelNumber = 0;
    const std::string text = WriteGameInfoRecord(0, nullptr, g, true);
    const std::vector<uint8_t> packed = Unescape(text);
    const size_t n = packed.size();
    EXPECT_EQ(static_cast<uint8_t>(text[4]), n);
    EXPECT_EQ(text[5], '$');
    ASSERT_GT(text.size(), n);
    EXPECT_EQ(static_cast<uint8_t>(text[n]), 5) << "the first appended position names byte 5";
    uint32_t game = 0;
    ASSERT_TRUE(ReadGameInfoRecord(text.c_str(), &game, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(game, 0x0100u);

    // Every zero became '$': the text carries none before its terminator.
    EXPECT_EQ(std::strlen(text.c_str()), text.size());
}

TEST(GameInfoRecord, InvalidRecordsAreRefused) {
    GameInfoDescription single = SampleGame();
    single.maxPlayers = 1;  // a single-player chapter is never listed
    const std::string good = WriteGameInfoRecord(0, nullptr, SampleGame(), true);
    std::string badPosition = good + std::string(1, '\x02');
    std::string shortBody = good;
    shortBody[4] = 6;  // claims six packed bytes: the body ends early
    const std::string cases[] = {
        WriteGameInfoRecord(0, nullptr, single, true),
        "Q7gX" + good.substr(4),
        std::string(256, 'Q'),
        "Q7g",
        badPosition,
        shortBody,
    };
    for (const std::string& t : cases) {
        GameChoices ch;
        EXPECT_FALSE(ReadGameInfoRecord(t.c_str(), nullptr, nullptr, nullptr, &ch, nullptr)) << t;
    }
    // A 3-bit option outside 1..5 keeps the caller's code.
    GameInfoDescription odd = SampleGame();
    odd.timeLimit = 7;
    GameChoices ch;
    ch.codes[3] = 424242;
    ASSERT_TRUE(ReadGameInfoRecord(WriteGameInfoRecord(0, nullptr, odd, true).c_str(), nullptr, nullptr,
                                   nullptr, &ch, nullptr));
    EXPECT_EQ(ch.codes[3], 424242u);
}

TEST(GameInfoRecord, LongRecordsAreShortenedToFit) {
    // Many zero bytes and long names: the escaped text must stay within 255.
    GameInfoDescription g = SampleGame();
    g.gameName = std::string(31, 'N');
    std::vector<GameInfoPlayer> players;
    for (int i = 0; i < 7; ++i) players.push_back({std::string(31, static_cast<char>('a' + i)), 0, 0, 0});
    char out[kGameInfoCapacity];
    const size_t len = WriteGameInfoRecord(7, &players, g, true, out, sizeof out);
    ASSERT_GT(len, 0u);
    EXPECT_LE(len, 255u);
    EXPECT_EQ(std::strlen(out), len);
    std::vector<GameInfoPlayer> back;
    int count = 0;
    ASSERT_TRUE(ReadGameInfoRecord(out, nullptr, &count, nullptr, nullptr, &back));
    EXPECT_EQ(count, 7);
    EXPECT_LT(back.size(), 7u);
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i].name, players[i].name);
}

TEST(GameInfoRecord, VersionTextsAndRows) {
    EXPECT_EQ(GameVersionText(1234), "2.34");
    EXPECT_EQ(GameVersionText(105), "1.05");
    EXPECT_EQ(GameVersionText(7), "0.07");

    struct View : GameListView {
        std::vector<FoundGameRow> rows;
        std::string LevelName(uint32_t level) override { return "Level " + std::to_string(level); }
        std::string GameString(int id) override { return id == 51 ? "Y" : "N"; }
        void AddGameRow(const FoundGameRow& row) override { rows.push_back(row); }
        void KeepRows(const std::vector<int>&) override {}
        void ClearRows() override { rows.clear(); }
    } view;
    GameChoices ch;
    ASSERT_TRUE(ReadGameInfoRecord(WriteGameInfoRecord(1, nullptr, SampleGame(), true).c_str(), nullptr,
                                   nullptr, nullptr, &ch, nullptr));
    AddFoundGameRow(view, 4, 12, 1234, ch, 1, 33);
    ASSERT_EQ(view.rows.size(), 1u);
    const FoundGameRow& r = view.rows[0];
    EXPECT_EQ(r.key, 4);
    EXPECT_EQ(r.gameName, "Courtyard");
    EXPECT_EQ(r.levelName, "Level 12");
    EXPECT_EQ(r.maxPlayers, 3);
    EXPECT_EQ(r.versionText, "2.34");
    EXPECT_EQ(r.passwordText, "Y");
    EXPECT_EQ(r.optionText, "N");
    EXPECT_EQ(r.roundTrip, 33u);
}

TEST(StreamSessionClient, IndexOutsideTheListLeavesTheAddress) {
    StreamSessionClient list;
    list.AddServerAddress(NetAddress(1, 2));
    NetAddress a(9, 9);
    EXPECT_FALSE(list.GetServerAddress(1, &a));
    EXPECT_FALSE(list.GetServerAddress(-1, &a));
    EXPECT_EQ(a, NetAddress(9, 9));
    EXPECT_TRUE(list.GetServerAddress(0, &a));
    EXPECT_EQ(a, NetAddress(1, 2));
    list.ClearServerList();
    EXPECT_EQ(list.GetServerCount(), 0);
}

namespace {

// Answers only the query text it is hosted for, with its record.
class InfoServer : public TestGameServer {
  public:
    std::string query = kLanQuery;
    std::string record;
    std::atomic<int> answered{0};

  protected:
    void OnInfoQuery(const NetAddress& sender, uint32_t stamp, const char* text) override {
        if (query != text) return;
        ++answered;
        SendInfoReply(sender, stamp, record.c_str());
    }
};

class SearchClient : public SessionClient {
  public:
    int notices = 0;

  protected:
    void OnGameInfo() override { ++notices; }
};

struct Servers {
    linkrig::VirtualClock clock;
    std::vector<std::unique_ptr<InfoServer>> servers;
    std::vector<std::unique_ptr<linkrig::ServerThread>> threads;

    InfoServer& Add(const std::string& query, const std::string& record) {
        servers.push_back(std::make_unique<InfoServer>());
        InfoServer& s = *servers.back();
        s.query = query;
        s.record = record;
        EXPECT_TRUE(s.Open(0));
        threads.push_back(std::make_unique<linkrig::ServerThread>(s));
        threads.back()->Start();
        return s;
    }
    ~Servers() {
        for (auto& t : threads) t->Stop();
    }
    bool Pump(SessionClient& c, const std::function<bool()>& done, uint32_t limitMs) {
        for (uint32_t t = 0; t <= limitMs; t += 10) {
            c.Update();
            if (done()) return true;
            plat::SleepMs(1);
            clock.AdvanceMs(10);
        }
        return false;
    }
};

}  // namespace

TEST(Discovery, LanSearchListsTheLocalServerOnce) {
    Servers rig;
    const std::string record = WriteGameInfoRecord(1, nullptr, SampleGame(), true);
    InfoServer& lan = rig.Add(kLanQuery, record);
    SearchClient c;
    c.SetSearchBroadcastAddress(NetAddress::kLoopback);
    c.BroadcastQuery(lan.GetLocalAddress().port, kLanQuery);
    ASSERT_EQ(c.GetState(), kSessionBroadcastSearch);
    // Several query rounds: still one entry.
    ASSERT_TRUE(rig.Pump(
        c, [&] { return lan.answered.load() >= 3; }, 5000));
    rig.Pump(
        c, [] { return false; }, 50);
    ASSERT_EQ(c.GetFoundGameCount(), 1);
    NetAddress at;
    uint32_t rtt = 99999;
    std::string got;
    ASSERT_TRUE(c.GetFoundGame(0, &at, &rtt, &got));
    EXPECT_EQ(at, NetAddress(NetAddress::kLoopback, lan.GetLocalAddress().port));
    EXPECT_EQ(got, record);
    EXPECT_LE(rtt, 3000u);
    EXPECT_GE(c.notices, 2);  // the opening notice and the one for the new game
    EXPECT_FALSE(c.GetFoundGame(1, &at, &rtt, &got));

    c.Disconnect();
    EXPECT_EQ(c.GetFoundGameCount(), 0);
}

TEST(Discovery, DirectQueriesReachEveryListedServer) {
    Servers rig;
    InfoServer& a = rig.Add(kOnlineQuery, "record A");
    InfoServer& b = rig.Add(kOnlineQuery, "record B");
    InfoServer& lanOnly = rig.Add(kLanQuery, "lan only");
    NetSocket dead;  // a listed server that never answers
    NetAddress deadAt;
    ASSERT_TRUE(dead.Create(NetSocket::kUdp));
    ASSERT_TRUE(dead.Bind(NetAddress(NetAddress::kLoopback, 0)));
    ASSERT_TRUE(dead.GetLocalAddress(&deadAt));
    const std::vector<NetAddress> list = {NetAddress(NetAddress::kLoopback, a.GetLocalAddress().port), deadAt,
                                          NetAddress(NetAddress::kLoopback, b.GetLocalAddress().port),
                                          NetAddress(NetAddress::kLoopback, lanOnly.GetLocalAddress().port)};
    SearchClient c;
    c.QueryServers(&list, kOnlineQuery);
    ASSERT_TRUE(rig.Pump(
        c, [&] { return c.GetFoundGameCount() == 2; }, 3000));
    std::vector<std::string> records;
    for (int i = 0; i < c.GetFoundGameCount(); ++i) {
        std::string r;
        c.GetFoundGame(i, nullptr, nullptr, &r);
        records.push_back(r);
    }
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, (std::vector<std::string>{"record A", "record B"}));
    EXPECT_EQ(lanOnly.answered.load(), 0);
    // A server just found is not asked again at once; the silent one still is.
    const int askedA = a.answered.load();
    rig.Pump(
        c, [] { return false; }, 1500);
    EXPECT_LE(a.answered.load(), askedA + 1);

    // An empty list sends nothing.
    const std::vector<NetAddress> none;
    SearchClient idle;
    idle.QueryServers(&none, kOnlineQuery);
    rig.Pump(
        idle, [] { return false; }, 1200);
    EXPECT_EQ(idle.GetFoundGameCount(), 0);
    EXPECT_EQ(idle.notices, 0);
}

// A long list is queried 20 addresses a pass, 501 ms apart; after the pass
// that reaches its end the search rests 3.5 s before it starts over.
TEST(Discovery, LongListsGoOutTwentyAtATimeThenRest) {
    linkrig::VirtualClock clock;
    constexpr int kListed = 25;
    std::vector<std::unique_ptr<NetSocket>> silent;
    std::vector<NetAddress> list;
    for (int i = 0; i < kListed; ++i) {
        silent.push_back(std::make_unique<NetSocket>());
        NetSocket& s = *silent.back();
        ASSERT_TRUE(s.Create(NetSocket::kUdp) && s.SetNonBlocking(true));
        ASSERT_TRUE(s.Bind(NetAddress(NetAddress::kLoopback, 0)));
        NetAddress at;
        ASSERT_TRUE(s.GetLocalAddress(&at));
        list.push_back(at);
    }
    // Queries that have arrived at each listed address since the last look;
    // loopback delivery is waited for, never timed.
    auto arrived = [&](int expectedTotal) {
        std::vector<int> got(kListed, 0);
        int total = 0;
        uint8_t buf[1500];
        for (int tries = 0; tries < 2000 && total < expectedTotal; ++tries) {
            for (int i = 0; i < kListed; ++i) {
                NetAddress from;
                while (silent[static_cast<size_t>(i)]->ReceiveFrom(buf, sizeof buf, &from) > 0) {
                    ++got[static_cast<size_t>(i)];
                    ++total;
                }
            }
            if (total < expectedTotal) plat::SleepMs(1);
        }
        // Anything more would already be here: the client sent it in the same call.
        plat::SleepMs(20);
        for (int i = 0; i < kListed; ++i) {
            NetAddress from;
            while (silent[static_cast<size_t>(i)]->ReceiveFrom(buf, sizeof buf, &from) > 0)
                ++got[static_cast<size_t>(i)];
        }
        return got;
    };
    std::vector<int> firstTwenty(kListed, 0), lastFive(kListed, 0), none(kListed, 0);
    for (int i = 0; i < kListed; ++i) (i < 20 ? firstTwenty : lastFive)[static_cast<size_t>(i)] = 1;

    SessionClient c;
    c.QueryServers(&list, kOnlineQuery);
    c.Update();
    EXPECT_EQ(arrived(20), firstTwenty);
    clock.AdvanceMs(500);
    c.Update();
    EXPECT_EQ(arrived(0), none) << "passes are at least 501 ms apart";
    clock.AdvanceMs(1);
    c.Update();
    EXPECT_EQ(arrived(5), lastFive);
    clock.AdvanceMs(3500);
    c.Update();
    EXPECT_EQ(arrived(0), none) << "the end of a long list rests 3.5 s";
    clock.AdvanceMs(1);
    c.Update();
    EXPECT_EQ(arrived(20), firstTwenty) << "then the list starts over";
}

// The local-network search asks at once, then once every 1001 ms.
TEST(Discovery, BroadcastQueriesAreOneSecondApart) {
    linkrig::VirtualClock clock;
    NetSocket listener;
    NetAddress at;
    ASSERT_TRUE(listener.Create(NetSocket::kUdp) && listener.SetNonBlocking(true));
    ASSERT_TRUE(listener.Bind(NetAddress(NetAddress::kLoopback, 0)));
    ASSERT_TRUE(listener.GetLocalAddress(&at));
    auto queries = [&](int expected) {
        int n = 0;
        uint8_t buf[1500];
        NetAddress from;
        for (int tries = 0; tries < 2000 && n < expected; ++tries) {
            while (listener.ReceiveFrom(buf, sizeof buf, &from) > 0) ++n;
            if (n < expected) plat::SleepMs(1);
        }
        plat::SleepMs(20);
        while (listener.ReceiveFrom(buf, sizeof buf, &from) > 0) ++n;
        return n;
    };
    SessionClient c;
    c.SetSearchBroadcastAddress(NetAddress::kLoopback);
    c.BroadcastQuery(at.port, kLanQuery);
    c.Update();
    EXPECT_EQ(queries(1), 1);
    clock.AdvanceMs(1000);
    c.Update();
    EXPECT_EQ(queries(0), 0);
    clock.AdvanceMs(1);
    c.Update();
    EXPECT_EQ(queries(1), 1);
}

namespace {

// The found list as a player sees it: each game's record and key, in order.
std::vector<std::pair<std::string, int>> FoundList(const SessionClient& c) {
    std::vector<std::pair<std::string, int>> list;
    for (int i = 0; i < c.GetFoundGameCount(); ++i) {
        std::string r;
        c.GetFoundGame(i, nullptr, nullptr, &r);
        list.emplace_back(r, c.GetFoundGameKey(i));
    }
    return list;
}

}  // namespace

// Found games that keep answering stay listed, in their places and under
// their keys, for as long as the search runs; one that falls silent leaves
// once it has left a query unanswered for 10 s, and the others keep theirs.
TEST(Discovery, FoundGamesStayInPlaceWhileTheyAnswer) {
    Servers rig;
    InfoServer& a = rig.Add(kOnlineQuery, "record A");
    InfoServer& b = rig.Add(kOnlineQuery, "record B");
    const NetAddress atA(NetAddress::kLoopback, a.GetLocalAddress().port);
    const NetAddress atB(NetAddress::kLoopback, b.GetLocalAddress().port);
    const std::vector<NetAddress> list = {atA, atB};
    SearchClient c;
    c.QueryServers(&list, kOnlineQuery);
    ASSERT_TRUE(rig.Pump(
        c, [&] { return c.GetFoundGameCount() == 2; }, 3000));
    const auto found = FoundList(c);
    EXPECT_NE(found[0].second, found[1].second);
    EXPECT_EQ(c.FindFoundGame(found[1].second), 1);

    // Each step lets the live servers answer what the client sent before the
    // clock moves on (two turns of a server's loop), so no answer is late.
    auto step = [&](int silent) {
        c.Update();
        for (size_t i = 0; i < 2; ++i) {
            if (static_cast<int>(i) == silent) continue;
            rig.threads[i]->Call([] {});
            rig.threads[i]->Call([] {});
        }
        rig.clock.AdvanceMs(100);
    };
    // 30 s of the search: every look at the list sees the same games in the
    // same order, and both keep being asked.
    const int askedA = a.answered.load(), askedB = b.answered.load();
    for (int t = 0; t < 300; ++t) {
        step(-1);
        ASSERT_EQ(FoundList(c), found) << "after " << t * 100 << " ms";
    }
    EXPECT_GE(a.answered.load(), askedA + 5);
    EXPECT_GE(b.answered.load(), askedB + 5);

    // The first game falls silent: the second keeps its key and moves up.
    const int silent = found[0].first == "record A" ? 0 : 1;
    rig.threads[static_cast<size_t>(silent)]->Stop();
    for (int t = 0; t < 150 && c.GetFoundGameCount() == 2; ++t) step(silent);
    EXPECT_EQ(FoundList(c), (std::vector<std::pair<std::string, int>>{found[1]}));
    EXPECT_EQ(c.FindFoundGame(found[0].second), -1);
    EXPECT_EQ(c.FindFoundGame(found[1].second), 0);
}

// A new list from the lobby keeps the games it still names, places and keys
// included, and drops the others.
TEST(Discovery, ANewListKeepsTheGamesItStillNames) {
    Servers rig;
    InfoServer& a = rig.Add(kOnlineQuery, "record A");
    InfoServer& b = rig.Add(kOnlineQuery, "record B");
    const NetAddress atA(NetAddress::kLoopback, a.GetLocalAddress().port);
    const NetAddress atB(NetAddress::kLoopback, b.GetLocalAddress().port);
    const std::vector<NetAddress> both = {atA, atB};
    SearchClient c;
    c.QueryServers(&both, kOnlineQuery);
    ASSERT_TRUE(rig.Pump(
        c, [&] { return c.GetFoundGameCount() == 2; }, 3000));
    const auto found = FoundList(c);
    const int keyOfB = found[0].first == "record B" ? found[0].second : found[1].second;

    const std::vector<NetAddress> onlyB = {atB};
    c.QueryServers(&onlyB, kOnlineQuery);
    EXPECT_EQ(FoundList(c), (std::vector<std::pair<std::string, int>>{{"record B", keyOfB}}));
    EXPECT_EQ(c.GetState(), kSessionDirectSearch);
}
