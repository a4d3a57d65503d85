// Hosting a LAN game from the game options screen by injected pointer input:
// the in-process server starts on a loopback port with the screen's options,
// a second glue finds it by discovery on 127.0.0.1; a host whose port is
// taken reports why and leaves nothing running.
#include <platform/sys.h>

#include <functional>

#include "game/net/net_game_client.h"
#include "game/net/net_glue.h"
#include "link/net_config.h"
#include "server/local_game_server.h"
#include "tests/screens/frontend/options_screens_fixture.h"

using namespace screens_test;
using netglue::NetGlue;

namespace {

constexpr uint32_t kLoopback = gamelink::NetAddress::kLoopback;

// Tests done before the clock, so a condition that already holds succeeds without a pump. The
// unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10 it
// gives 32. The short sleep leaves the server's thread time to run.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump, uint32_t ms = 10000) {
    const uint32_t start = plat::Milliseconds();
    while (!done()) {
        if (plat::Milliseconds() - start > ms) return false;
        pump();
        plat::SleepMs(2);
    }
    return true;
}

class OptionsHostingTest : public OptionsScreensTest {
  protected:
    void SetUp() override {
        OptionsScreensTest::SetUp();
        // A port no one holds right now becomes the game port.
        gameserver::LocalGameServer probe(1);
        // Opening on port 0 lets the system pick a free port, which is read back below. The probe
        // must be closed before a test hosts, or it would hold the port itself.
        ASSERT_TRUE(probe.Open(true, 0));
        port_ = probe.GetLocalAddress().port;
        probe.Close();
        host_.SetGameServerPort(port_);
        // What the main menu's LAN button does to the glue.
        host_.SetSearchAddress(kLoopback);
        host_.SetNetMode(netglue::kModeLocal);
        // Routes the screen's hosting request to the real glue in place of the fake's canned
        // answer. The failure text is emptied on success, so a stale reason cannot remain in it.
        fe_->host = [this](const GameCreateOptions& options, int level, std::string* failure) {
            const bool ok = host_.HostGame(options, level);
            *failure = ok ? std::string() : host_.HostFailureText();
            return ok;
        };
    }
    void TearDown() override {
        host_.ShutdownLocalServer();
        OptionsScreensTest::TearDown();
    }
    // The level is chosen before the options are clicked because it decides which of them can be
    // used: on level 11 a click on 61025 has no effect. A null password leaves the password box
    // untouched.
    void HostFromScreen(int level, std::initializer_list<int> clicks, const char* password) {
        ShowGameOptions();
        ChooseLevel(level);
        for (int id : clicks) Click(Option(id));
        Enter(Words().gameOptions[GameOptionsScreen::kName], "Dojo");
        if (password) Enter(Words().gameOptions[GameOptionsScreen::kPassword], password);
        Click(Option(GameOptionsScreen::kOk));
    }

    uint16_t port_ = 0;
    NetGlue host_;
};

}  // namespace

TEST_F(OptionsHostingTest, HostedGameRunsWithTheScreensOptionsAndIsFoundByDiscovery) {
    HostFromScreen(11, {61005, 61012, 61016, 61021, 61025, 61028, 61032}, "sesame");
    ASSERT_NE(host_.Server(), nullptr);
    EXPECT_TRUE(host_.Server()->IsThreadRunning());
    EXPECT_EQ(host_.Server()->GetLocalAddress().port, port_);
    // Pumping the host's glue is enough here, since the server runs on its own thread.
    ASSERT_TRUE(PumpUntil([&] { return host_.Client()->GameStarted(); }, [&] { host_.UpdateNetwork(); }))
        << "the host joins its own server on 127.0.0.1";
    EXPECT_TRUE(fe_->noticeTexts.empty());

    // A separate glue stands for another player. It shares nothing with the host but the port and
    // the loopback address, so what it learns about the game comes from the discovery answer.
    NetGlue guest;
    guest.SetGameServerPort(port_);
    guest.SetSearchAddress(kLoopback);
    guest.SetBindAddress(kLoopback);
    guest.SetNetMode(netglue::kModeLocal);
    ASSERT_EQ(guest.RequestGameList(), 1) << "the search on 127.0.0.1 finds the hosted game";
    std::string address;
    EXPECT_TRUE(guest.GetFoundGameInfo(0, &address, nullptr, nullptr));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(guest.GetFoundGameValue(0), 11);
    EXPECT_TRUE(guest.FoundGameHasPassword(0));
    guest.ShutdownLocalServer();

    // The server's own mapping: two-way choices 1 and 0, players as the limit.
    host_.Server()->Stop();
    const gameserver::GameDescription& d = host_.Server()->Description();
    EXPECT_EQ(d.level, 11);
    EXPECT_EQ(d.gameName, "Dojo");
    EXPECT_TRUE(d.hasPassword);
    EXPECT_NE(d.password, "sesame") << "the typed password never goes on the wire";
    EXPECT_EQ(d.firstGame, 0u);
    // 61012 is the second choice of its group but stands for 3 players. 61016, 61021 and 61028 are
    // each the third of theirs, which gives the 3 expected in timeOption, option1 and option2.
    EXPECT_EQ(d.maxPlayers, 3);
    EXPECT_EQ(d.timeOption, 3);
    EXPECT_EQ(d.option1, 3u);
    EXPECT_EQ(d.optionFlag, 1u) << "level 11 withdraws option 6: the click on 61025 did nothing";
    EXPECT_EQ(d.option2, 3u);
    EXPECT_EQ(d.secondOptionFlag, 0u);
}

// The squatter keeps the chosen port bound, so the hosting attempt fails inside the real server.
// The screen must pass on the glue's own reason once, and the client must still exist without
// having started a game.
TEST_F(OptionsHostingTest, APortInUseIsReportedAndNothingIsLeftRunning) {
    gameserver::LocalGameServer squatter(1);
    ASSERT_TRUE(squatter.Open(true, port_));
    HostFromScreen(12, {}, nullptr);
    ASSERT_EQ(fe_->hosted.size(), 1u);
    ASSERT_EQ(fe_->noticeTexts.size(), 1u);
    EXPECT_EQ(fe_->noticeTexts[0], host_.HostFailureText());
    EXPECT_FALSE(host_.HostFailureText().empty());
    EXPECT_EQ(host_.Server(), nullptr) << "no server is left half-built";
    ASSERT_NE(host_.Client(), nullptr);
    EXPECT_FALSE(host_.Client()->GameStarted());
    EXPECT_EQ(host_.NetMode(), netglue::kModeLocal);
    EXPECT_EQ(Text(Words().gameOptions[GameOptionsScreen::kName]), "Dojo") << "the typed name stays";

    // Once the port is free the same screen hosts at once.
    squatter.Close();
    // Nothing is typed or chosen again: the second attempt uses what the screen kept, which is why
    // the last recorded options must still carry the name Dojo.
    Click(Option(GameOptionsScreen::kOk));
    ASSERT_NE(host_.Server(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return host_.Client()->GameStarted(); }, [&] { host_.UpdateNetwork(); }));
    EXPECT_STREQ(fe_->hosted.back().options.name, "Dojo");
}
