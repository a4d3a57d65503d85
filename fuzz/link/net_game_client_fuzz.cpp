// Arbitrary bytes as a message from the game server, fed to the protocol
// client's dispatcher over a world that only records what it is told. The
// client lives across inputs so later messages meet a joined client.
#include <cstddef>
#include <cstdint>

#include "game/net/net_game_client.h"
#include "tests/game/net/recording_net_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RecordingNetWorld* world = new RecordingNetWorld;
    static gamelink::NetGameClient* client = new gamelink::NetGameClient(world);
    world->calls.clear();
    client->OnReceive(data, size);
    return 0;
}
