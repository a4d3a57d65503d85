// Where the lobby is: "netcfg.ini" keys over the built-in defaults.
#include "middleware/lobby/lobby_config.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {
TEST(LobbyConfig, TheMetaServerAndNewsHostComeFromTheFileWithSaneDefaults) {
    const LobbyConfig d = DefaultLobbyConfig();
    EXPECT_EQ(d.metaServer, GDsAddress("127.0.0.1", 8251));
    struct Case {
        const char* text;
        GDsAddress meta;
        const char* news;
    };
    // Keys match in any case, and a space or '=' may separate key and value. An address without a
    // port keeps 8251, and GAMESERVERPORT does not change it. Port 99999 is above the maximum of
    // 65535, so the whole address falls back to the default, as do hosts containing a slash.
    const Case cases[] = {
        {"LOBBYSERVER 10.1.2.3\r\nGAMESERVERPORT 2222\r\n", GDsAddress("10.1.2.3", 8251), "127.0.0.1"},
        {"lobbyserver=lobby.example:9000\nNEWSSERVER news.example\n", GDsAddress("lobby.example", 9000),
         "news.example"},
        {"LOBBYSERVER 10.0.0.1:99999\n", d.metaServer, "127.0.0.1"},
        {"LOBBYSERVER ../../etc\nNEWSSERVER a/b\n", d.metaServer, "127.0.0.1"},
        {"", d.metaServer, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        LobbyConfig cfg = DefaultLobbyConfig();
        ApplyLobbyConfigText(c.text, cfg);
        EXPECT_EQ(cfg.metaServer, c.meta) << c.text;
        EXPECT_EQ(cfg.newsHost, c.news) << c.text;
    }
    // A file that cannot be found gives the defaults, not an error.
    EXPECT_EQ(LoadLobbyConfig("no-such-netcfg.ini").metaServer, d.metaServer);
}
}  // namespace
