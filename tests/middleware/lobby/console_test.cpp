// The console client's slash commands and its ping, without a network.
#include <gtest/gtest.h>

#include "middleware/lobby/lobby_client_app.h"
#include "test_support.h"

namespace {
// The capture is restarted before a command whose output is checked, so that older output cannot
// satisfy the search.
TEST(LobbyConsole, CommandsCompareUpperCasedAndCheckTheirArguments) {
    LobbyClientApp app;
    mwtest::StartCapture();
    EXPECT_TRUE(app.ExecuteCommand("/tometa"));
    EXPECT_NE(mwtest::Captured().find("[request sent]"), std::string::npos);
    EXPECT_EQ(app.Connections().GetStubType(), GDS_STUB_META);

    mwtest::StartCapture();
    // The result tells whether the command was recognised, not whether it succeeded: choice 5 is
    // refused in the log, yet the answer is true.
    EXPECT_TRUE(app.ExecuteCommand("/TOSERVER 5"));
    EXPECT_NE(mwtest::Captured().find("[Incorrect choice]"), std::string::npos);

    mwtest::StartCapture();
    EXPECT_TRUE(app.ExecuteCommand("/SETPASSWD swordfish"));
    EXPECT_TRUE(app.ExecuteCommand("/SETNAME alice"));
    // Covers both commands above: the password must not appear in the log, while the name is
    // echoed.
    const std::string log = mwtest::Captured();
    EXPECT_EQ(log.find("swordfish"), std::string::npos);
    EXPECT_NE(log.find("[Setting Name: alice]"), std::string::npos);
    EXPECT_EQ(app.AccountName(), GUtString("alice"));

    EXPECT_FALSE(app.ExecuteCommand("/LOADSAVEGAME 3"));
    EXPECT_FALSE(app.ExecuteCommand("/NOSUCHTHING"));
    EXPECT_FALSE(app.ExecuteCommand(""));
}

TEST(LobbyConsole, APingGoesOutOnlyWhenTheTicksPassAnHour) {
    LobbyClientApp app;
    mwtest::StartCapture();
    for (int t : {1000, 1000, 1000}) app.SendPing(t);
    app.SendPing(600);  // exactly 3600: not yet
    EXPECT_EQ(mwtest::Captured().find("Sending Ping"), std::string::npos);
    // The sum is now 3601. The limit of 3600 has to be passed, not just reached.
    app.SendPing(1);
    EXPECT_NE(mwtest::Captured().find("Sending Ping"), std::string::npos);
}

// The stub type of the sender decides, so the same list is ignored from a server stub and taken
// from a meta stub. An accepted list replaces the old one entirely, which is why an empty one
// clears it and logs "[No Server]".
TEST(LobbyConsole, AServiceListIsTakenOnlyFromTheMetaServer) {
    LobbyClientApp app;
    GDsMServiceList list;
    GDsStub meta;
    meta.stubType = GDS_STUB_META;
    GDsStub server;
    server.stubType = GDS_STUB_SERVER;
    list.servers.push_back({3, GDsAddress("127.0.0.1", 9000), "one"});
    app.HandleMsg(&list, &server);
    EXPECT_TRUE(app.ServerList().empty());
    app.HandleMsg(&list, &meta);
    EXPECT_EQ(app.ServerList().size(), 1u);
    list.servers.clear();
    mwtest::StartCapture();
    app.HandleMsg(&list, &meta);
    EXPECT_TRUE(app.ServerList().empty());
    EXPECT_NE(mwtest::Captured().find("[No Server]"), std::string::npos);
}
}  // namespace
