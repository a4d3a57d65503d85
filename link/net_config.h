// "netcfg.ini": the UDP port of games hosted for the local network (the port
// the local-network search queries). The client reads it once at start-up
// into the NetConfig its program context owns and hands the port to the
// network glue.
#pragma once

#include <cstdint>
#include <string_view>

namespace gamelink {

constexpr int kDefaultGameServerPort = 2222;

class NetConfig {
  public:
    // The defaults; nothing is read.
    NetConfig() = default;

    // Reads `fileName` ("netcfg.ini" when null); a missing file changes nothing.
    void Load(const char* fileName);
    // Applies the file's text (lines of at most 255 characters).
    void LoadText(std::string_view text);

    // The configured game-server port; 2222 unless the file sets it.
    int GameServerPort() const { return gameServerPort_; }
    void SetGameServerPort(int port) { gameServerPort_ = port; }

  private:
    void ApplyLine(std::string_view line);

    int gameServerPort_ = kDefaultGameServerPort;
};

}  // namespace gamelink
