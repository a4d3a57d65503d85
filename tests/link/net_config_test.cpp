/*
 * Checks how NetConfig takes the game server port from text and from a file. A new configuration
 * starts at 2222, and a valid GAMESERVERPORT line replaces that, the last valid one winning.
 * Comments, other keys and malformed values leave the port as it was.
 */
#include "link/net_config.h"

#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cstdio>
#include <string>

using gamelink::NetConfig;

TEST(NetConfig, ReadsTheGameServerPort) {
    struct Case {
        const char* text;
        int port;
    };
    const Case cases[] = {
        {"GAMESERVERPORT 2400\n", 2400},
        {"gameserverport=2400", 2400},
        {"GameServerPort = 2401\r\n", 2401},
        {"\tGAMESERVERPORT\t2402 trailing words\n", 2402},
        {"  ;GAMESERVERPORT 1\n", 2222},
        {"LOBBYSERVER lobby.example\nGAMESERVERPORT 3000\nGAMESERVERPORT 3001\n", 3001},
        {"GAMESERVERPORTX 4000\n", 2222},
        {"\n\n   \n", 2222},
        // Malformed values keep the port (with a log line) instead of 0.
        {"GAMESERVERPORT abc\n", 2222},
        {"GAMESERVERPORT 99999\n", 2222},
        {"GAMESERVERPORT 0\n", 2222},
        {"GAMESERVERPORT 12ab\n", 2222},
        {"GAMESERVERPORT\n", 2222},
        {"GAMESERVERPORT 3000\nGAMESERVERPORT x\n", 3000},
    };
    for (const Case& c : cases) {
        // A new object per case, so an expected 2222 really is the default and not left over from
        // the case before.
        NetConfig config;
        config.LoadText(c.text);
        EXPECT_EQ(config.GameServerPort(), c.port) << c.text;
    }
}

TEST(NetConfig, MissingFileKeepsTheDefaultAndAFileIsRead) {
    NetConfig missing;
    missing.Load("/nonexistent/netcfg.ini");
    EXPECT_EQ(missing.GameServerPort(), 2222);

    const std::string path = testing::TempDir() + "netcfg_test.ini";
    // The first key has no value, which must not keep the line after it from being read.
    const std::string text = "LOBBYSERVER \nGAMESERVERPORT 2500\n";
    ASSERT_TRUE(plat::WriteFileAtomic(path, text.data(), text.size()));
    NetConfig cfg;
    cfg.Load(path.c_str());
    EXPECT_EQ(cfg.GameServerPort(), 2500);
    // Loading the second object must not change the first, so the port can't be shared state.
    EXPECT_EQ(missing.GameServerPort(), 2222) << "each configuration keeps its own port";
    plat::RemoveFile(path);
}
