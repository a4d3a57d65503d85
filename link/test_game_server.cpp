#include "link/test_game_server.h"

#include <platform/sys.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "link/hello_secret.h"
#include "link/session_client.h"

namespace gamelink {
namespace {

constexpr int kMaxReadsPerStep = 512;

}  // namespace

TestGameServer::TestGameServer()
    : clients_(std::make_unique<std::optional<ServerClientRecord>[]>(kMaxClients + 1)) {}

size_t AddressKeyHash::operator()(uint64_t key) const {
    // A 64-bit finaliser over the seeded key: every bit of address and port
    // reaches every bit of the bucket index.
    uint64_t x = key ^ seed;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return static_cast<size_t>(x);
}

TestGameServer::~TestGameServer() {
    Close();
}

bool TestGameServer::Open(uint16_t port) {
    if (running_) Close();
    if (sodium_init() < 0) {
        plat::DebugPrintf("Error: TestGameServer::Open(), the random source is not available\n");
        return false;
    }
    challenges_.clear();
    lastCheckTime_ = 0;
    keyPair_.Generate();
    {
        AddressKeyHash hash;
        randombytes_buf(&hash.seed, sizeof hash.seed);
        std::lock_guard lock(clientsMutex_);
        // Room for every client from the start: the table is never rebuilt in play.
        byAddress_ = decltype(byAddress_)(kMaxClients, hash);
    }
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
        ForEachClient([this](ServerClientRecord& rec) {
            if (rec.dead) return;
            outgoing_.Reset();
            outgoing_.type = kPacketLeave;
            outgoing_.AppendU32(kReasonServerClosed);
            SendSealed(outgoing_, rec.address, rec.channel);
        });
    }
    {
        std::lock_guard lock(clientsMutex_);
        for (int id = 1; id <= kMaxClients; ++id) clients_[id].reset();
        byAddress_.clear();
        clientCount_.store(0);
    }
    challenges_.clear();
    socket_.Close();
    running_ = false;
}

uint32_t TestGameServer::NewChallengeKey() const {
    // From the system's random source: not guessable from the clock, and the
    // game's own generator is left alone.
    uint32_t key = 0;
    while (key == 0) randombytes_buf(&key, sizeof key);
    return key;
}

TestGameServer::Challenge* TestGameServer::FindChallenge(const NetAddress& sender, uint32_t now) {
    std::erase_if(challenges_, [now](const Challenge& c) { return now - c.issuedAt > kChallengeLifetimeMs; });
    for (Challenge& c : challenges_) {
        if (c.address == sender) return &c;
    }
    return nullptr;
}

bool TestGameServer::CheckConnectSecret(const NetAddress& sender, const NetAddress&,
                                        std::string_view presented, std::string_view secret) const {
    if (!deciding_ || sender != decidingAddress_) return false;
    return CheckHelloSecret(decidingKey_, presented, secret);
}

void TestGameServer::SendRaw(LinkPacket& packet, const NetAddress& to) {
    packet.senderPort = localAddress_.port;
    socket_.SendTo(packet.Datagram(), packet.Size(), to);
}

void TestGameServer::SendSealed(LinkPacket& packet, const NetAddress& to, ReliableChannel& channel) {
    packet.senderPort = localAddress_.port;
    if (channel.Seal(packet)) socket_.SendTo(packet.Datagram(), packet.Size(), to);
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
    // A refusal answers a keyed hello: the client takes it only sealed under
    // that hello's keys.
    if (deciding_ && address == decidingAddress_) {
        SendSealed(outgoing_, address, decidingChannel_);
    } else {
        SendRaw(outgoing_, address);
    }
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
    ForEachClient([&](ServerClientRecord& rec) { SendTo(rec.id, data, length, sendOptions); });
}

void TestGameServer::SendInfoReply(const NetAddress& address, uint32_t stamp, const char* text) {
    outgoing_.Reset();
    outgoing_.type = kPacketInfoReply;
    outgoing_.AppendU32(stamp);
    outgoing_.AppendText(text);
    SendRaw(outgoing_, address);
}

const ServerClientRecord* TestGameServer::FindClient(int id) const {
    if (id < 1 || id > kMaxClients || !clients_[id]) return nullptr;
    return &*clients_[id];
}

ServerClientRecord* TestGameServer::FindClient(int id) {
    return const_cast<ServerClientRecord*>(std::as_const(*this).FindClient(id));
}

int TestGameServer::GetClientPing(int id) const {
    std::lock_guard lock(clientsMutex_);
    const ServerClientRecord* rec = FindClient(id);
    return rec ? rec->ping : 0;
}

ServerClientRecord* TestGameServer::FindByAddress(const NetAddress& sender) {
    // The real source address and port: the sender-port field of the header
    // is whatever the sender chose to write. Only a live record answers: one
    // that has left keeps its entry only until a newcomer from its address
    // takes it over or the record is freed.
    auto it = byAddress_.find(AddressKey(sender));
    if (it == byAddress_.end()) return nullptr;
    ServerClientRecord* rec = FindClient(it->second);
    return rec && !rec->dead && rec->address == sender ? rec : nullptr;
}

void TestGameServer::RemoveClient(ServerClientRecord& record) {
    std::lock_guard lock(clientsMutex_);
    // The entry may already name a newcomer from the same address and port.
    auto it = byAddress_.find(AddressKey(record.address));
    if (it != byAddress_.end() && it->second == record.id) byAddress_.erase(it);
    clients_[record.id].reset();
    clientCount_.fetch_sub(1);
}

int TestGameServer::AddClient(const NetAddress& sender, const NetAddress& headerAddress) {
    if (!deciding_ || sender != decidingAddress_) return -1;
    if (clientCount_.load() >= kMaxClients) {
        Kick(sender, kReasonServerFull);
        return -1;
    }
    if (ServerClientRecord* existing = FindByAddress(sender)) return existing->id;
    if (maxPerAddress_ > 0) {
        int fromAddress = 0;
        ForEachClient([&](const ServerClientRecord& rec) {
            fromAddress += (!rec.dead && rec.address.address == sender.address);
        });
        if (fromAddress >= maxPerAddress_) {
            plat::DebugPrintf("TestGameServer: %s already holds %d clients, refused\n",
                              sender.ToText().c_str(), fromAddress);
            Kick(sender, kReasonServerFull);
            return -1;
        }
    }
    // The lowest free id (there is one: fewer than kMaxClients are held).
    int id = 1;
    while (clients_[id]) ++id;
    ServerClientRecord* rec = nullptr;
    {
        std::lock_guard lock(clientsMutex_);
        rec = &clients_[id].emplace();
        // A record that left from this address and port may still hold the
        // entry until it is freed: the newcomer takes it over.
        byAddress_[AddressKey(sender)] = id;
        clientCount_.fetch_add(1);
    }
    rec->address = sender;
    rec->headerAddress = headerAddress;
    rec->id = id;
    rec->lastReceiveTime = plat::Milliseconds();
    rec->channel.SetSocket(&socket_);
    rec->channel.SetKey(decidingKey_);
    rec->channel.SetSessionKeys(decidingKeys_);
    std::copy(decidingPublicKey_, decidingPublicKey_ + kLinkPublicKeyBytes, rec->publicKey);
    rec->challengeKey = decidingKey_;
    rec->dead = false;
    outgoing_.Reset();
    outgoing_.type = kPacketAccept;
    outgoing_.AppendU32(static_cast<uint32_t>(id));
    SendSealed(outgoing_, sender, rec->channel);
    OnClientAdded(id);
    return id;
}

void TestGameServer::Update() {
    if (!running_) return;
    const uint32_t now = plat::Milliseconds();
    if (now - lastCheckTime_ > 200) {
        lastCheckTime_ = now;
        const uint32_t timeout = LinkTimeout();
        ForEachClient([&](ServerClientRecord& rec) {
            rec.channel.ResendPass(300);
            if (!rec.dead && now - rec.lastReceiveTime > timeout) {
                rec.dead = true;
                rec.reason = kReasonSilence;
            }
            if (rec.dead) {
                OnClientLeft(rec.id, rec.reason);
                RemoveClient(rec);
            }
        });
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
    // The sender is filled only when a datagram was read: an empty datagram
    // reads as 0 bytes but is not "nothing pending".
    *sender = NetAddress(0, 0);
    const int r = socket_.ReceiveFrom(scratch_.ReceiveBuffer(), LinkPacket::kMaxDatagram, sender);
    if (r == 0 && *sender == NetAddress(0, 0)) return 0;
    if (r < 0) return -1;
    // A malformed datagram is dropped whoever it seems to come from: a forged
    // source address must not be able to remove a client.
    if (r == 0 || !scratch_.ParseReceived(static_cast<size_t>(r))) return 2;
    *clientId = -1;
    ServerClientRecord* rec = FindByAddress(*sender);
    if (!rec) return 1;
    // A connected client seals everything but a repeated hello; anything else
    // from its address, or a packet that opened once already, is not its own.
    if (!(scratch_.flags & kFlagSealed)) {
        if (scratch_.type == kPacketHello) AnswerRepeatedHello(*rec);
        return 2;
    }
    if (!rec->channel.Open(scratch_)) return 2;
    if (!ReliableChannel::TransformIncoming(scratch_, rec->channel.GetKey())) return 2;
    rec->lastReceiveTime = plat::Milliseconds();
    if (!rec->channel.CheckOrder(scratch_)) return 2;
    *clientId = rec->id;
    return 1;
}

void TestGameServer::OnPacket(LinkPacket& packet, const NetAddress& sender, int clientId) {
    ServerClientRecord* rec = clientId >= 0 ? FindClient(clientId) : nullptr;
    switch (packet.type) {
        case kPacketHello:
            // A client never seals a hello: one from a client is taken apart
            // from the channel (Receive), and only unknown senders get here.
            if (!rec) HandleHello(packet, sender);
            return;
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

void TestGameServer::HandleHello(LinkPacket& packet, const NetAddress& sender) {
    const uint32_t now = plat::Milliseconds();
    Challenge* challenge = FindChallenge(sender, now);
    // The key must come back as sent in the challenge to this very address and
    // port; the challenge is spent by the answer, so a captured hello cannot
    // be replayed from elsewhere or later.
    uint32_t echoed = 0;
    if (challenge && packet.ReadU32(&echoed) && sodium_memcmp(&echoed, &challenge->key, sizeof echoed) == 0) {
        const uint32_t key = challenge->key;
        challenges_.erase(challenges_.begin() + (challenge - challenges_.data()));
        if (packet.flags & kFlagScrambled) {
            LinkPacket::XorWithKey(packet.Payload() + 4, packet.PayloadLength() - 4u, key);
        }
        // Without a usable public key there is nothing to seal the answer
        // with: the hello is dropped and the client asks again.
        if (!packet.Read(decidingPublicKey_, kLinkPublicKeyBytes) ||
            !DeriveServerKeys(keyPair_, decidingPublicKey_, &decidingKeys_)) {
            return;
        }
        const char* name = packet.ReadText();
        decidingChannel_.Reset();
        decidingChannel_.SetSessionKeys(decidingKeys_);
        deciding_ = true;
        decidingAddress_ = sender;
        decidingKey_ = key;
        OnConnectRequest(sender, NetAddress(0, packet.senderPort), name);
        deciding_ = false;
        decidingKey_ = 0;
        decidingKeys_.Wipe();
        decidingChannel_.Reset();
        return;
    }
    if (!challenge) {
        size_t fromAddress = 0;
        for (const Challenge& c : challenges_) fromAddress += c.address.address == sender.address;
        if (fromAddress >= kMaxPendingPerAddress) return;
        // A full table drops its oldest handshake rather than refusing all new ones.
        if (challenges_.size() >= kMaxPendingChallenges) challenges_.erase(challenges_.begin());
        challenges_.push_back(Challenge{sender, NewChallengeKey(), now});
        challenge = &challenges_.back();
    }
    outgoing_.Reset();
    outgoing_.type = kPacketChallenge;
    outgoing_.AppendU32(challenge->key);
    outgoing_.Append(keyPair_.publicKey, kLinkPublicKeyBytes);
    SendRaw(outgoing_, sender);
}

void TestGameServer::AnswerRepeatedHello(ServerClientRecord& record) {
    // The keyed hello that was admitted, sent again because its accept was
    // lost; a blind forger does not know the public key it carries.
    uint32_t echoed = 0;
    uint8_t publicKey[kLinkPublicKeyBytes];
    if (!scratch_.ReadU32(&echoed) || echoed != record.challengeKey) return;
    if (scratch_.flags & kFlagScrambled) {
        LinkPacket::XorWithKey(scratch_.Payload() + 4, scratch_.PayloadLength() - 4u, echoed);
    }
    if (!scratch_.Read(publicKey, sizeof publicKey) ||
        sodium_memcmp(publicKey, record.publicKey, sizeof publicKey) != 0) {
        return;
    }
    outgoing_.Reset();
    outgoing_.type = kPacketAccept;
    outgoing_.AppendU32(static_cast<uint32_t>(record.id));
    SendSealed(outgoing_, record.address, record.channel);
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
