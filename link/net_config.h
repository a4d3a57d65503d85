// "netcfg.ini": the UDP port of games hosted for the local network (the port
// the local-network search queries). Read once at start-up into one
// program-wide value.
#pragma once

#include <cstdint>
#include <string_view>

namespace gamelink {

constexpr int kDefaultGameServerPort = 2222;

// The configured game-server port; 2222 unless the file sets it.
int GetGameServerPort();
void SetGameServerPort(int port);

class NetConfig {
  public:
    // Reads `fileName` ("netcfg.ini" when null).
    explicit NetConfig(const char* fileName = nullptr);
    virtual ~NetConfig() = default;

    // Reads the file; a missing file changes nothing.
    static void Load(const char* fileName);
    // Applies the file's text (lines of at most 255 characters).
    static void LoadText(std::string_view text);
};

}  // namespace gamelink
