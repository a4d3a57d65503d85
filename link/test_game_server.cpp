#include "link/test_game_server.h"

#include <platform/sys.h>

#include <cstdio>
#include <random>

#include "link/hello_secret.h"
#include "link/session_client.h"

namespace gamelink {
namespace {

constexpr int kMaxReadsPerStep = 512;

}  // namespace

TestGameServer::TestGameServer() = default;

TestGameServer::~TestGameServer() {
    Close();
}

bool TestGameServer::Open(uint16_t port) {
    if (running_) Close();
    // Keys must not be guessable from the clock, and drawing them must not
    // disturb the game's own generator.
    std::random_device rd;
    for (uint32_t& k : keys_) {
        do {
            k = (static_cast<uint32_t>(rd()) << 16) ^ static_cast<uint32_t>(rd());
        } while (k == 0);
    }
    lastCheckTime_ = 0;
    if (!socket_.Create(NetSocket::kUdp) || !socket_.SetBroadcast(true) || !socket_.SetNonBlocking(true) ||
        !socket_.Bind(NetAddress(0, port)) || !socket_.GetLocalAddress(&localAddress_)) {
        plat::DebugPrintf("Error: TestGameServer::Open(), cannot open UDP port %u (errno %d)\n", port,
                          socket_.LastError());
        Close();
        return false;
    }
    running_ = true;
    return true;
}

void TestGameServer::Close() {
    if (socket_.IsOpen()) {
        for (auto& [id, rec] : clients_) {
            if (rec->dead) continue;
            outgoing_.Reset();
            outgoing_.type = kPacketLeave;
            outgoing_.AppendU32(kReasonServerClosed);
            SendRaw(outgoing_, rec->address);
        }
    }
    {
        std::lock_guard lock(clientsMutex_);
        clients_.clear();
        clientCount_.store(0);
    }
    socket_.Close();
    running_ = false;
}

int TestGameServer::AddressSlot(const NetAddress& sender, const NetAddress& headerAddress) const {
    uint32_t h = sender.address * 2654435761u;
    h ^= (static_cast<uint32_t>(sender.port) << 16 | headerAddress.port) * 2246822519u;
    h ^= h >> 15;
    return static_cast<int>(h % kKeyCount);
}

bool TestGameServer::CheckConnectSecret(const NetAddress& sender, const NetAddress& headerAddress,
                                        std::string_view presented, std::string_view secret) const {
    return CheckHelloSecret(keys_[AddressSlot(sender, headerAddress)], presented, secret);
}

void TestGameServer::SendRaw(LinkPacket& packet, const NetAddress& to) {
    packet.senderPort = localAddress_.port;
    socket_.SendTo(packet.Datagram(), packet.Size(), to);
}

void TestGameServer::SendToClient(ServerClientRecord& record, LinkPacket& packet) {
    if (record.dead) return;
    packet.senderPort = localAddress_.port;
    if (record.channel.Send(packet, record.address) < 0) {
        record.dead = true;
        record.reason = kReasonSocketError;
    }
}

void TestGameServer::Kick(const NetAddress& address, uint32_t reason) {
    outgoing_.Reset();
    outgoing_.type = kPacketLeave;
    outgoing_.AppendU32(reason);
    SendRaw(outgoing_, address);
}

bool TestGameServer::SendTo(int clientId, const void* data, size_t length, uint32_t sendOptions) {
    if (!running_ || !data || length == 0) return false;
    ServerClientRecord* rec = FindClient(clientId);
    if (!rec) return false;
    outgoing_.Reset();
    outgoing_.type = kPacketUserData;
    outgoing_.SetSendOptions(sendOptions);
    if (!outgoing_.Append(data, length)) return false;
    SendToClient(*rec, outgoing_);
    return !rec->dead;
}

void TestGameServer::Broadcast(const void* data, size_t length, uint32_t sendOptions) {
    for (auto& [id, rec] : clients_) SendTo(id, data, length, sendOptions);
}

void TestGameServer::SendInfoReply(const NetAddress& address, uint32_t stamp, const char* text) {
    outgoing_.Reset();
    outgoing_.type = kPacketInfoReply;
    outgoing_.AppendU32(stamp);
    outgoing_.AppendText(text);
    SendRaw(outgoing_, address);
}

ServerClientRecord* TestGameServer::FindClient(int id) {
    auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : it->second.get();
}

int TestGameServer::GetClientPing(int id) const {
    std::lock_guard lock(clientsMutex_);
    auto it = clients_.find(id);
    return it == clients_.end() ? 0 : it->second->ping;
}

ServerClientRecord* TestGameServer::FindByAddress(const NetAddress& sender, uint16_t headerPort) {
    for (auto& [id, rec] : clients_) {
        if (!rec->dead && rec->address.address == sender.address && rec->headerAddress.port == headerPort) {
            return rec.get();
        }
    }
    return nullptr;
}

int TestGameServer::AddClient(const NetAddress& sender, const NetAddress& headerAddress) {
    if (static_cast<int>(clients_.size()) >= kMaxClients) return -1;
    int id = 1;
    for (const auto& entry : clients_) {
        if (entry.first != id) break;
        ++id;
    }
    auto rec = std::make_unique<ServerClientRecord>();
    rec->address = sender;
    rec->headerAddress = headerAddress;
    rec->id = id;
    rec->lastReceiveTime = plat::Milliseconds();
    rec->channel.SetSocket(&socket_);
    rec->channel.SetKey(keys_[AddressSlot(sender, headerAddress)]);
    rec->dead = false;
    {
        std::lock_guard lock(clientsMutex_);
        clients_.emplace(id, std::move(rec));
        clientCount_.fetch_add(1);
    }
    outgoing_.Reset();
    outgoing_.type = kPacketAccept;
    outgoing_.AppendU32(static_cast<uint32_t>(id));
    SendRaw(outgoing_, sender);
    OnClientAdded(id);
    return id;
}

void TestGameServer::Update() {
    if (!running_) return;
    const uint32_t now = plat::Milliseconds();
    if (now - lastCheckTime_ > 200) {
        lastCheckTime_ = now;
        for (auto it = clients_.begin(); it != clients_.end();) {
            ServerClientRecord& rec = *it->second;
            rec.channel.ResendPass(300);
            if (!rec.dead && now - rec.lastReceiveTime > GetLinkTimeout()) {
                rec.dead = true;
                rec.reason = kReasonSilence;
            }
            if (rec.dead) {
                const int id = rec.id;
                const int reason = rec.reason;
                OnClientLeft(id, reason);
                std::lock_guard lock(clientsMutex_);
                it = clients_.erase(it);
                clientCount_.fetch_sub(1);
            } else {
                ++it;
            }
        }
    }
    for (int reads = 0; reads < kMaxReadsPerStep && running_; ++reads) {
        NetAddress sender;
        int clientId = -1;
        const int r = Receive(&sender, &clientId);
        if (r == 1) {
            OnPacket(scratch_, sender, clientId);
        } else if (r != 2) {
            break;
        }
    }
}

int TestGameServer::Receive(NetAddress* sender, int* clientId) {
    scratch_.Reset();
    const int r = socket_.ReceiveFrom(scratch_.ReceiveBuffer(), LinkPacket::kMaxDatagram, sender);
    if (r == 0) return 0;
    if (r < 0) return -1;
    // A malformed datagram is dropped whoever it seems to come from: a forged
    // source address must not be able to remove a client.
    if (!scratch_.ParseReceived(static_cast<size_t>(r))) return 2;
    *clientId = -1;
    ServerClientRecord* rec = FindByAddress(*sender, scratch_.senderPort);
    if (!rec) return 1;
    if (!ReliableChannel::TransformIncoming(scratch_, rec->channel.GetKey())) return 2;
    rec->lastReceiveTime = plat::Milliseconds();
    rec->address = *sender;
    if (!rec->channel.CheckOrder(scratch_)) return 2;
    *clientId = rec->id;
    return 1;
}

void TestGameServer::OnPacket(LinkPacket& packet, const NetAddress& sender, int clientId) {
    ServerClientRecord* rec = clientId >= 0 ? FindClient(clientId) : nullptr;
    switch (packet.type) {
        case kPacketHello: {
            if (rec) {
                outgoing_.Reset();
                outgoing_.type = kPacketAccept;
                outgoing_.AppendU32(static_cast<uint32_t>(rec->id));
                SendRaw(outgoing_, sender);
                return;
            }
            const NetAddress header(0, packet.senderPort);
            const uint32_t key = keys_[AddressSlot(sender, header)];
            // The key must arrive as sent in our challenge, which only the
            // holder of the sender's address has seen.
            uint32_t echoed = 0;
            if (packet.ReadU32(&echoed) && echoed == key) {
                if (packet.flags & kFlagScrambled) {
                    LinkPacket::XorWithKey(packet.Payload() + 4, packet.PayloadLength() - 4u, key);
                }
                const char* name = packet.ReadText();
                OnConnectRequest(sender, header, name);
                return;
            }
            outgoing_.Reset();
            outgoing_.type = kPacketChallenge;
            outgoing_.AppendU32(key);
            SendRaw(outgoing_, sender);
            return;
        }
        case kPacketLeave:
            if (rec) {
                rec->dead = true;
                rec->reason = kReasonClientLeft;
            }
            return;
        case kPacketPing: {
            uint32_t clock = 0, rtt = 0;
            if (!rec || !packet.ReadU32(&clock) || !packet.ReadU32(&rtt)) return;
            {
                std::lock_guard lock(clientsMutex_);
                rec->ping = static_cast<int>(rtt > 0x7FFFFFFF ? 0x7FFFFFFF : rtt);
            }
            outgoing_.Reset();
            outgoing_.type = kPacketPingReply;
            outgoing_.AppendU32(clock);
            outgoing_.AppendU32(plat::Milliseconds());
            SendToClient(*rec, outgoing_);
            return;
        }
        case kPacketInfoQuery: {
            uint32_t stamp = 0;
            if (!packet.ReadU32(&stamp)) return;
            OnInfoQuery(sender, stamp, packet.ReadText());
            return;
        }
        case kPacketUserData:
            if (!rec) return;
            if (packet.flags & kFlagTagged) {
                if (packet.PayloadLength() < 2) return;
                const uint8_t* p = packet.Payload();
                OnTaggedData(rec->id, static_cast<uint16_t>(p[0] | (p[1] << 8)), p + 2,
                             packet.PayloadLength() - 2u);
            } else {
                OnMessage(rec->id, packet.Payload(), packet.PayloadLength());
            }
            return;
        default:
            return;
    }
}

void TestGameServer::OnClientAdded(int) {}
void TestGameServer::OnClientLeft(int, int) {}

int TestGameServer::OnConnectRequest(const NetAddress& sender, const NetAddress& headerAddress, const char*) {
    return AddClient(sender, headerAddress);
}

void TestGameServer::OnTaggedData(int, uint16_t, const uint8_t*, size_t) {}
void TestGameServer::OnMessage(int, const uint8_t*, size_t) {}

void TestGameServer::OnInfoQuery(const NetAddress& sender, uint32_t stamp, const char*) {
    char text[64];
    std::snprintf(text, sizeof text, "TestGameServer %d clients\n", GetClientCount());
    SendInfoReply(sender, stamp, text);
}

}  // namespace gamelink
