// "netcfg.ini": the UDP port of games hosted for the local network (the port
// the local-network search queries). The client reads it once at start-up
// into the NetConfig its program context owns and hands the port to the
// network glue.
#pragma once

#include <cstdint>
#include <string_view>

namespace gamelink {

constexpr int kDefaultGameServerPort = 2222;
// The game's link time-out, for its client and the server it hosts: long,
// so a player paused in a menu or a loading screen keeps the game.
constexpr uint32_t kGameLinkTimeoutMs = 1200000;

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
    // The link time-out the program's client and hosted server get; the
    // file does not set it.
    uint32_t LinkTimeoutMs() const { return linkTimeoutMs_; }
    void SetLinkTimeoutMs(uint32_t milliseconds) { linkTimeoutMs_ = milliseconds; }

  private:
    void ApplyLine(std::string_view line);

    int gameServerPort_ = kDefaultGameServerPort;
    uint32_t linkTimeoutMs_ = kGameLinkTimeoutMs;
};

}  // namespace gamelink
