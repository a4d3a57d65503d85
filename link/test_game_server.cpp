#include "link/test_game_server.h"

#include <platform/sys.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "link/hello_secret.h"
#include "link/session_client.h"

namespace gamelink {
namespace {

// Datagrams one intake call reads at most: past this the caller's loop comes
// round again, so even a flood faster than we read cannot hold a step forever.
constexpr int kMaxReadsPerIntake = 65536;
// How often a waiting server looks whether it should stop.
constexpr uint32_t kWaitSliceMs = 10;
// Records a sealed packet from a new address is tried against at most: a
// forgery costs a few failed opens, never one per client.
constexpr int kMaxMoveCandidates = 4;
constexpr int kReceiveBufferBytes = 4 << 20;
// A client's plain hellos kept for the next step at most.
constexpr int kMaxQueuedHellos = 4;

uint32_t SealNumberOf(const LinkPacket& p) {
    if (p.PayloadLength() < LinkPacket::kSealBytes) return 0;
    const uint8_t* t = p.Payload() + p.PayloadLength() - LinkPacket::kSealBytes;
    return static_cast<uint32_t>(t[0]) | (static_cast<uint32_t>(t[1]) << 8) |
           (static_cast<uint32_t>(t[2]) << 16) | (static_cast<uint32_t>(t[3]) << 24);
}

}  // namespace

TestGameServer::TestGameServer()
    : clients_(std::make_unique<std::optional<ServerClientRecord>[]>(kMaxClients + 1)),
      incoming_(std::make_unique<LinkPacket>()) {}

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
    lastCheckTime_ = 0;
    keyPair_.Generate();
    cookies_.Rekey();
    rateLimit_.Rekey();
    spent_.Clear();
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
    // Room for what arrives while the thread is not scheduled: a flood then
    // fills the buffer, not the players' packets' place in it. The system
    // may give less; the server works with what it gets.
    socket_.SetReceiveBufferSize(kReceiveBufferBytes);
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
    arrivals_.clear();
    strangerArrivals_ = 0;
    socket_.Close();
    running_ = false;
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
    // To an address that has not shown it receives, never more than it sent.
    if (replyLimit_ != 0 && outgoing_.Size() > replyLimit_) return;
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
    // What it sent and still waits in the intake is no newcomer's.
    for (Arrival& a : arrivals_)
        if (a.clientId == record.id) a.clientId = a.hello ? -1 : -2;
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
    Intake();
    while (running_ && !arrivals_.empty()) {
        Arrival a = std::move(arrivals_.front());
        arrivals_.pop_front();
        if (a.stranger) --strangerArrivals_;
        ServerClientRecord* rec = a.clientId > 0 ? FindClient(a.clientId) : nullptr;
        if (a.hello && rec) --rec->queuedHellos;
        if (a.hello && rec && !rec->dead) {
            AnswerRepeatedHello(*rec, *a.packet);
        } else if (a.hello || a.clientId == -1) {
            // The client it came from left in the meantime: a newcomer's hello.
            OnPacket(*a.packet, a.from, -1);
        } else if (rec && !rec->dead && rec->channel.CheckOrder(*a.packet)) {
            OnPacket(*a.packet, a.from, rec->id);
        }
        spare_.push_back(std::move(a.packet));
    }
}

void TestGameServer::Intake() {
    for (int reads = 0; reads < kMaxReadsPerIntake && running_; ++reads) {
        if (ReadOne() <= 0) break;
    }
}

void TestGameServer::ReadWhileWaiting(uint32_t milliseconds, const std::function<bool()>& stop) {
    // Real time, as a sleep would be: the link's clock may be a test's.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stop()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        const uint32_t slice = static_cast<uint32_t>(std::min<int64_t>(left, kWaitSliceMs));
        if (running_ && socket_.CanRead(slice)) {
            Intake();
        } else if (!running_) {
            plat::SleepMs(slice);
        }
    }
}

void TestGameServer::Queue(const NetAddress& from, int clientId, bool hello) {
    if (arrivals_.size() >= kMaxArrivals) return;
    if (clientId < 0) {
        if (strangerArrivals_ >= kMaxStrangerArrivals) return;
        ++strangerArrivals_;
    }
    std::unique_ptr<LinkPacket> next;
    if (!spare_.empty()) {
        next = std::move(spare_.back());
        spare_.pop_back();
    } else {
        next = std::make_unique<LinkPacket>();
    }
    arrivals_.push_back(
        Arrival{std::exchange(incoming_, std::move(next)), from, clientId, clientId < 0, hello});
}

int TestGameServer::ReadOne() {
    LinkPacket& p = *incoming_;
    p.Reset();
    // The sender is filled only when a datagram was read: an empty datagram
    // reads as 0 bytes but is not "nothing pending".
    NetAddress sender(0, 0);
    const int r = socket_.ReceiveFrom(p.ReceiveBuffer(), LinkPacket::kMaxDatagram, &sender);
    if (r == 0 && sender == NetAddress(0, 0)) return 0;
    if (r < 0) return -1;
    // A malformed datagram is dropped whoever it seems to come from: a forged
    // source address must not be able to remove a client.
    if (r == 0 || !p.ParseReceived(static_cast<size_t>(r))) return 1;
    if (p.flags & kFlagSealed) {
        ServerClientRecord* rec = OpenSealed(p, sender);
        if (!rec || !ReliableChannel::TransformIncoming(p, rec->channel.GetKey())) return 1;
        rec->lastReceiveTime = plat::Milliseconds();
        Queue(sender, rec->id);
        return 1;
    }
    // A connected client seals everything but a repeated hello; anything else
    // unsealed from its address is not its own. Its hello waits its turn
    // behind what the client sent before (a leave, say).
    if (ServerClientRecord* rec = FindByAddress(sender)) {
        if (p.type == kPacketHello && rec->queuedHellos < kMaxQueuedHellos) {
            ++rec->queuedHellos;
            Queue(sender, rec->id, true);
        }
        return 1;
    }
    const uint32_t now = plat::Milliseconds();
    if (p.type == kPacketHello) {
        if (ScreenHello(p, sender, now)) Queue(sender, -1);
    } else if (p.type == kPacketInfoQuery && rateLimit_.Allow(sender, now)) {
        Queue(sender, -1);
    }
    return 1;
}

ServerClientRecord* TestGameServer::OpenSealed(LinkPacket& packet, const NetAddress& sender) {
    const uint32_t number = SealNumberOf(packet);
    if (ServerClientRecord* rec = FindByAddress(sender)) {
        if (!rec->channel.Open(packet)) return nullptr;
        rec->newestNumber = std::max(rec->newestNumber, number);
        return rec;
    }
    return FindMovedClient(packet, sender);
}

ServerClientRecord* TestGameServer::FindMovedClient(LinkPacket& packet, const NetAddress& sender) {
    // A router may give a client a new source port (or the client a new
    // address) mid-game. Its header still names the port its socket is bound
    // to: only records with that port are tried, a few at most.
    const uint32_t number = SealNumberOf(packet);
    int tried = 0;
    for (int id = 1; id <= kMaxClients && tried < kMaxMoveCandidates; ++id) {
        if (!clients_[id]) continue;
        ServerClientRecord& rec = *clients_[id];
        if (rec.dead || rec.headerAddress.port != packet.senderPort) continue;
        ++tried;
        if (!rec.channel.Open(packet)) continue;
        // Only a packet newer than any seen moves the record: a late copy of
        // an old one (a capture replayed from elsewhere cannot open twice
        // anyway) leaves the client where its newest packets come from.
        if (number > rec.newestNumber) {
            rec.newestNumber = number;
            MoveClient(rec, sender, packet.senderPort);
        }
        return &rec;
    }
    return nullptr;
}

void TestGameServer::MoveClient(ServerClientRecord& record, const NetAddress& to, uint16_t senderPort) {
    plat::DebugPrintf("TestGameServer: client %d moved from %s:%u to %s:%u\n", record.id,
                      record.address.ToText().c_str(), record.address.port, to.ToText().c_str(), to.port);
    {
        std::lock_guard lock(clientsMutex_);
        auto it = byAddress_.find(AddressKey(record.address));
        if (it != byAddress_.end() && it->second == record.id) byAddress_.erase(it);
        byAddress_[AddressKey(to)] = record.id;
    }
    record.address = to;
    record.headerAddress = NetAddress(0, senderPort);
    record.channel.Redirect(to);
}

void TestGameServer::OnPacket(LinkPacket& packet, const NetAddress& sender, int clientId) {
    ServerClientRecord* rec = clientId >= 0 ? FindClient(clientId) : nullptr;
    switch (packet.type) {
        case kPacketHello:
            // A client never seals a hello: one from a client is taken apart
            // from the channel (ReadOne), and only unknown senders get here.
            if (!rec && ScreenHello(packet, sender, plat::Milliseconds()))
                DecideHello(packet, sender, plat::Milliseconds());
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
            replyLimit_ = packet.Size();
            OnInfoQuery(sender, stamp, packet.ReadText());
            replyLimit_ = 0;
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

bool TestGameServer::ScreenHello(LinkPacket& packet, const NetAddress& sender, uint32_t now) {
    packet.Rewind();
    HelloHead head;
    // Shorter than the challenge would be: answering it would reflect more
    // than came, so it is not answered at all.
    if (packet.PayloadLength() < kChallengePayloadBytes || !head.Read(packet)) return false;
    if (head.key != 0 && cookies_.Check(sender, now, head)) return true;
    // A first hello, or a keyed one whose cookie is not (or no longer) ours:
    // a challenge for this nonce, from this slot.
    if (!rateLimit_.Allow(sender, now)) return false;
    cookies_.Make(sender, now, &head);
    outgoing_.Reset();
    outgoing_.type = kPacketChallenge;
    head.Write(outgoing_);
    outgoing_.Append(keyPair_.publicKey, kLinkPublicKeyBytes);
    SendRaw(outgoing_, sender);
    return false;
}

void TestGameServer::DecideHello(LinkPacket& packet, const NetAddress& sender, uint32_t now) {
    packet.Rewind();
    HelloHead head;
    if (!head.Read(packet)) return;
    // Each challenge decides one hello: a captured one replayed later from
    // the same address and port is not decided again.
    if (spent_.Spend(head.cookie, now)) return;
    if (packet.flags & kFlagScrambled) {
        LinkPacket::XorWithKey(packet.Payload() + HelloHead::kBytes,
                               packet.PayloadLength() - HelloHead::kBytes, head.key);
    }
    // Without a usable public key there is nothing to seal the answer
    // with: the hello is dropped and the client starts again.
    if (!packet.Read(decidingPublicKey_, kLinkPublicKeyBytes) ||
        !DeriveServerKeys(keyPair_, decidingPublicKey_, &decidingKeys_)) {
        return;
    }
    const char* name = packet.ReadText();
    decidingChannel_.Reset();
    decidingChannel_.SetSessionKeys(decidingKeys_);
    deciding_ = true;
    decidingAddress_ = sender;
    decidingKey_ = head.key;
    OnConnectRequest(sender, NetAddress(0, packet.senderPort), name);
    deciding_ = false;
    decidingKey_ = 0;
    decidingKeys_.Wipe();
    decidingChannel_.Reset();
}

void TestGameServer::AnswerRepeatedHello(ServerClientRecord& record, LinkPacket& packet) {
    // The keyed hello that was admitted, sent again because its accept was
    // lost; a blind forger does not know the public key it carries.
    HelloHead head;
    uint8_t publicKey[kLinkPublicKeyBytes];
    if (!head.Read(packet) || head.key != record.challengeKey) return;
    if (packet.flags & kFlagScrambled) {
        LinkPacket::XorWithKey(packet.Payload() + HelloHead::kBytes,
                               packet.PayloadLength() - HelloHead::kBytes, head.key);
    }
    if (!packet.Read(publicKey, sizeof publicKey) ||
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
