// A hostile lobby or meta server: arbitrary bytes as the payload of one
// received packet, built through the client's factories and handed to the
// game's lobby client as if its server or meta stub had delivered it. The
// first byte picks the stub.
#include <memory>
#include <vector>

#include "fuzz_quiet.h"
#include "game/net/lobby_client.h"
#include "middleware/ds/gds_transport.h"

namespace {
LobbyClient* g_client = nullptr;
GUtSerializableFactory* g_meta = nullptr;
GDsStub* g_serverStub = nullptr;
GDsStub* g_metaStub = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietMiddlewareLog();
    g_client = new LobbyClient(DefaultLobbyConfig());
    g_client->SetReplyTimeout(0.0);
    g_meta = new GUtSerializableFactory();
    g_meta->Merge(GDsServiceMsgFactory::Instance());
    g_serverStub = new GDsStub();
    g_serverStub->stubType = GDS_STUB_SERVER;
    g_metaStub = new GDsStub();
    g_metaStub->stubType = GDS_STUB_META;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 20000) return 0;
    const bool fromMeta = data[0] & 1;
    auto packet = std::make_unique<GNwPacket>(static_cast<int32_t>(size - 1));
    if (!packet->HasBuffer()) return 0;
    std::copy(data + 1, data + size, packet->Payload());
    packet->SetSize(static_cast<uint32_t>(size - 1));
    GUtSerializableFactory& factory = fromMeta ? *g_meta : g_client->LobbyFactory();
    if (GDsMsg* msg = GDsDecodeMsg(factory, std::move(packet))) {
        msg->inUse_ = 1;
        g_client->HandleMsg(msg, fromMeta ? g_metaStub : g_serverStub);
        msg->Release();
    }
    return 0;
}
