// Arbitrary datagram payloads from a connected client that has joined and
// entered: every handler must drop what it cannot read, never crash or
// write outside its records.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "characters/actor_stats.h"
#include "link/game_messages.h"
#include "server/local_game_server.h"

namespace {

class FuzzServer : public gameserver::LocalGameServer {
  public:
    FuzzServer() : LocalGameServer(105) {}
    void Feed(int clientId, const uint8_t* data, size_t size) { OnMessage(clientId, data, size); }
};

void SendBuilt(FuzzServer& s, int clientId, gamelink::BitPacket& p) {
    if (p.Finish()) s.Feed(clientId, p.Data(), p.SendSize());
}

FuzzServer& Server() {
    static FuzzServer* server = [] {
        auto* s = new FuzzServer();
        for (int id : {1, 2}) {
            gamelink::BitPacket p(gamelink::kClientPacketBytes);
            gamelink::JoinSettings join;
            if (gamelink::WriteJoinGame(p, join)) SendBuilt(*s, id, p);
            gamelink::PlayerEnterRecord e;
            e.scene = 1;
            e.profile = std::make_shared<ActorStats>();
            e.profile->SetFilename("m011");
            if (gamelink::WritePlayerEnter(p, e)) SendBuilt(*s, id, p);
        }
        gamelink::BitPacket ready(gamelink::kClientPacketBytes);
        if (gamelink::BeginMessage(ready, gamelink::MsgDirection::kClientToServer,
                                   gamelink::kMsgClientReady)) {
            SendBuilt(*s, 1, ready);
        }
        return s;
    }();
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzServer& s = Server();
    // The first byte picks the sender: a player, another player, or a client
    // that never entered.
    const int sender = size > 0 ? 1 + data[0] % 3 : 1;
    if (size > 0) {
        ++data;
        --size;
    }
    s.Feed(sender, data, size);
    s.Tick();
    return 0;
}
