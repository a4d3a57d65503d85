// Where the lobby lives: the meta server's address and the news page's host,
// read from "netcfg.ini" ("LOBBYSERVER host[:port]", "NEWSSERVER host"), with
// built-in defaults so that a missing file still names a server.
#pragma once

#include <string>
#include <string_view>

#include "middleware/util/ds_framework_msgs.h"

constexpr int kLobbyMetaPort = 8251;

struct LobbyConfig {
    GDsAddress metaServer;
    std::string newsHost;
};

// The built-in values: the meta server on this machine, port 8251.
LobbyConfig DefaultLobbyConfig();
// Applies the keys found in a configuration text to `config`; a malformed
// value keeps the previous one with a log line.
void ApplyLobbyConfigText(std::string_view text, LobbyConfig& config);
// Reads the file (none: "netcfg.ini"); a missing file gives the defaults.
LobbyConfig LoadLobbyConfig(const char* fileName = nullptr);
