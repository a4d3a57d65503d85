// Both ends of the link's handshake on loopback, fed what an attacker on the
// network could send. The first byte picks the road:
//   0: the rest as one datagram to the server, from an address it knows nothing of;
//   1: a first hello and its real challenge, then the rest as the body of the
//      keyed hello that answers it (the name, the public key, the password digest);
//   2: a client's first hello, then the rest as the server's answer to it, its
//      nonce echoed (so it reaches the key derivation), then as a plain datagram.
#include <platform/net.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "link/hello_gate.h"
#include "link/link_packet.h"
#include "link/session_client.h"
#include "link/test_game_server.h"

namespace {

using gamelink::HelloHead;
using gamelink::LinkPacket;
using plat::NetAddress;
using plat::NetSocket;

constexpr uint32_t kWaitMs = 200;

struct Rig {
    gamelink::TestGameServer server;
    NetSocket peer;
    NetAddress peerAt, serverAt;
    Rig() {
        server.Open(0);
        serverAt = NetAddress(NetAddress::kLoopback, server.GetLocalAddress().port);
        peer.Create(NetSocket::kUdp);
        peer.SetNonBlocking(true);
        peer.Bind(NetAddress(NetAddress::kLoopback, 0));
        peer.GetLocalAddress(&peerAt);
    }
    // The next datagram to `at`, or false.
    static bool Next(NetSocket& at, LinkPacket* p) {
        NetAddress from;
        if (!at.CanRead(kWaitMs)) return false;
        const int r = at.ReceiveFrom(p->ReceiveBuffer(), LinkPacket::kMaxDatagram, &from);
        return r > 0 && p->ParseReceived(static_cast<size_t>(r));
    }
    void Drain() {
        LinkPacket p;
        NetAddress from;
        while (peer.ReceiveFrom(p.ReceiveBuffer(), LinkPacket::kMaxDatagram, &from) > 0) {
        }
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void ToServer(Rig& rig, const uint8_t* data, size_t size) {
    rig.peer.SendTo(data, size, rig.serverAt);
    rig.server.Update();
    rig.Drain();
}

void AnswerOwnChallenge(Rig& rig, const uint8_t* data, size_t size) {
    // A port of its own each time: the server answers one port a few times a second.
    NetSocket own;
    NetAddress ownAt;
    if (!own.Create(NetSocket::kUdp) || !own.Bind(NetAddress(NetAddress::kLoopback, 0)) ||
        !own.GetLocalAddress(&ownAt))
        return;
    LinkPacket hello;
    hello.type = gamelink::kPacketHello;
    hello.senderPort = ownAt.port;
    HelloHead head;
    head.nonce[0] = static_cast<uint8_t>(size);
    head.Write(hello);
    const uint8_t zeros[gamelink::kChallengePayloadBytes] = {};
    hello.Append(zeros, gamelink::kChallengePayloadBytes - HelloHead::kBytes);
    own.SendTo(hello.Datagram(), hello.Size(), rig.serverAt);
    rig.server.Update();
    LinkPacket challenge;
    if (!Rig::Next(own, &challenge) || challenge.type != gamelink::kPacketChallenge || !head.Read(challenge))
        return;
    LinkPacket keyed;
    keyed.type = gamelink::kPacketHello;
    keyed.flags = size > 0 ? data[0] : 0;
    keyed.senderPort = ownAt.port;
    head.Write(keyed);
    if (size > 1) keyed.Append(data + 1, size - 1);
    own.SendTo(keyed.Datagram(), keyed.Size(), rig.serverAt);
    rig.server.Update();
    // The admitted client's hello once more, as when its accept is lost.
    own.SendTo(keyed.Datagram(), keyed.Size(), rig.serverAt);
    rig.server.Update();
}

void AnswerClient(Rig& rig, const uint8_t* data, size_t size) {
    gamelink::SessionClient client;
    if (!client.Connect(rig.peerAt, "0105", "pw")) return;
    client.Update();
    LinkPacket hello;
    HelloHead asked;
    if (!Rig::Next(rig.peer, &hello) || !asked.Read(hello)) return;
    const NetAddress clientAt(NetAddress::kLoopback, client.GetLocalAddress().port);
    LinkPacket answer;
    answer.type = gamelink::kPacketChallenge;
    answer.Append(data, size < 4 ? size : 4);
    answer.Append(asked.cookie, sizeof asked.cookie);
    answer.Append(asked.nonce, sizeof asked.nonce);
    if (size > 4) answer.Append(data + 4, size - 4);
    rig.peer.SendTo(answer.Datagram(), answer.Size(), clientAt);
    if (size <= LinkPacket::kMaxDatagram) rig.peer.SendTo(data, size, clientAt);
    for (int i = 0; i < 3; ++i) client.Update();
    client.Disconnect();
    rig.Drain();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Rig& rig = TheRig();
    if (!rig.server.IsRunning()) return 0;
    switch (data[0] % 3) {
        case 0:
            ToServer(rig, data + 1, size - 1);
            break;
        case 1:
            AnswerOwnChallenge(rig, data + 1, size - 1);
            break;
        default:
            AnswerClient(rig, data + 1, size - 1);
            break;
    }
    return 0;
}
