#include "link/session_client.h"

#include <platform/sys.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>

#include "link/game_info.h"
#include "link/hello_secret.h"

namespace gamelink {
namespace {

// Datagrams read in one pump step at most, so a flood cannot hold the frame.
constexpr int kMaxReadsPerStep = 256;
constexpr uint32_t kHelloIntervalMs = 250;
// A keyed hello unanswered this long starts the handshake again: its answer
// (an accept or a refusal) was lost, or the server was opened again.
constexpr uint32_t kHandshakeRestartMs = 3000;
// A query is padded to the longest reply it may bring, so a server answers
// no forged source with more than it received.
constexpr size_t kQueryPayloadBytes = 4 + kGameInfoCapacity;
constexpr uint32_t kMaxRoundTripMs = 3000;
// Found games kept at most; how long a found game may leave a query
// unanswered before it leaves the list; how old its last answer must be
// before the direct search asks it again.
constexpr size_t kMaxFoundGames = 64;
constexpr uint32_t kFoundGameLifetimeMs = 10000;
constexpr uint32_t kFoundGameRefreshMs = 2000;
constexpr int kFoundKeyMask = 0x7FFFFFFF;

}  // namespace

SessionClient::SessionClient() = default;

SessionClient::~SessionClient() {
    Disconnect();
}

bool SessionClient::OpenSocket() {
    socket_.Close();
    if (!socket_.Create(NetSocket::kUdp) || !socket_.SetBroadcast(true) || !socket_.SetNonBlocking(true) ||
        !socket_.Bind(NetAddress(bindAddress_, 0))) {
        plat::DebugPrintf("Error: SessionClient::OpenSocket(), cannot open a UDP socket (errno %d)\n",
                          socket_.LastError());
        Disconnect();
        return false;
    }
    channel_.SetSocket(&socket_);
    // Only the bound port matters to the link; the host's name is not looked
    // up, so opening a socket never waits on a resolver.
    if (!socket_.GetLocalAddress(&localAddress_)) localAddress_.Clear();
    return true;
}

int SessionClient::Connect(const NetAddress& server, const char* name, const char* secret) {
    if (state_ != kSessionIdle) Disconnect();
    if (server.address == 0 || server.IsBroadcast() || server.port == 0) {
        plat::DebugPrintf("Error: SessionClient::Connect(), no usable server address\n");
        ended_ = true;
        reason_ = kReasonSocketError;
        return 0;
    }
    state_ = kSessionConnecting;
    ended_ = false;
    if (!OpenSocket()) {
        ended_ = true;
        reason_ = kReasonSocketError;
        return 0;
    }
    serverAddress_ = server;
    name_ = name ? name : "";
    hasSecret_ = secret != nullptr;
    secret_ = secret ? secret : "";
    lastSendTime_ = lastReceiveTime_ = lastPingTime_ = 0;
    averageRoundTrip_ = 0;
    connectStart_ = plat::Milliseconds();
    RestartHandshake();
    clientId_ = -1;
    reason_ = 0;
    serverLeft_ = false;
    return 1;
}

bool SessionClient::SendUserData(const void* data, size_t length, uint32_t sendOptions) {
    if (state_ != kSessionConnected || !data || length == 0) return false;
    outgoing_.Reset();
    outgoing_.type = kPacketUserData;
    outgoing_.SetSendOptions(sendOptions);
    if (!outgoing_.Append(data, length)) return false;
    SendPacket(outgoing_);
    return !ended_;
}

void SessionClient::Disconnect() {
    if (state_ == kSessionConnected) {
        for (int i = 0; i < 3; ++i) {
            outgoing_.Reset();
            outgoing_.type = kPacketLeave;
            outgoing_.senderPort = localAddress_.port;
            if (!channel_.Seal(outgoing_)) break;
            SendRaw(outgoing_);
            plat::SleepMs(20);
        }
    }
    foundGames_.clear();
    socket_.Close();
    channel_.Reset();
    state_ = kSessionIdle;
    ended_ = true;
}

void SessionClient::EndLink(int reason) {
    ended_ = true;
    reason_ = reason;
}

void SessionClient::SendRaw(LinkPacket& packet) {
    if (state_ == kSessionIdle) return;
    // A sealed packet's header is fixed: its sender port was set before.
    if (!(packet.flags & kFlagSealed)) packet.senderPort = localAddress_.port;
    lastSendTime_ = plat::Milliseconds();
    if (socket_.SendTo(packet.Datagram(), packet.Size(), serverAddress_) < 0) EndLink(kReasonSocketError);
}

void SessionClient::SendPacket(LinkPacket& packet) {
    if (state_ == kSessionIdle) return;
    packet.senderPort = localAddress_.port;
    lastSendTime_ = plat::Milliseconds();
    if (channel_.Send(packet, serverAddress_) < 0) EndLink(kReasonSocketError);
}

void SessionClient::RestartHandshake() {
    if (sodium_init() < 0) std::abort();
    randombytes_buf(nonce_, sizeof nonce_);
    std::fill(std::begin(cookie_), std::end(cookie_), uint8_t{0});
    challengeKey_ = 0;
    keysFresh_ = false;
    lastSendTime_ = 0;
}

void SessionClient::SendHello() {
    if (challengeKey_ != 0 && !keysFresh_) {
        LinkSessionKeys keys;
        keyPair_.Generate();
        if (!DeriveClientKeys(keyPair_, serverPublicKey_, &keys)) {
            // Not a key the server could have sent: ask for a new challenge.
            challengeKey_ = 0;
        } else {
            channel_.SetSessionKeys(keys);
            keysFresh_ = true;
        }
    }
    outgoing_.Reset();
    outgoing_.type = kPacketHello;
    HelloHead head;
    head.key = challengeKey_;
    std::copy(std::begin(cookie_), std::end(cookie_), head.cookie);
    std::copy(std::begin(nonce_), std::end(nonce_), head.nonce);
    head.Write(outgoing_);
    if (challengeKey_ == 0) {
        // As long as the challenge it asks for: the server answers nothing
        // shorter, so it cannot be made to reflect more than it receives.
        const uint8_t zeros[kChallengePayloadBytes - HelloHead::kBytes] = {};
        outgoing_.Append(zeros, sizeof zeros);
    } else {
        outgoing_.Append(keyPair_.publicKey, kLinkPublicKeyBytes);
        std::string text = name_;
        if (hasSecret_) text += HelloSecretText(challengeKey_, secret_);
        outgoing_.AppendText(text.c_str());
        // The head stays readable: the server checks its cookie before
        // anything else. The rest is scrambled.
        LinkPacket::XorWithKey(outgoing_.Payload() + HelloHead::kBytes,
                               outgoing_.PayloadLength() - HelloHead::kBytes, challengeKey_);
        outgoing_.flags |= kFlagScrambled;
    }
    SendRaw(outgoing_);
}

void SessionClient::TakeChallenge(LinkPacket& packet) {
    HelloHead head;
    uint8_t serverPublic[kLinkPublicKeyBytes];
    if (state_ != kSessionConnecting || !head.Read(packet) || head.key == 0 ||
        !packet.Read(serverPublic, sizeof serverPublic)) {
        return;
    }
    // Only the answer to this handshake's own hello: a forger who did not
    // see it cannot know the nonce, so it cannot replace our keys.
    if (sodium_memcmp(head.nonce, nonce_, sizeof nonce_) != 0) return;
    // The same challenge again (the server answers every plain hello) keeps
    // the keys already derived for it.
    if (head.key == challengeKey_ && std::equal(head.cookie, head.cookie + kHelloCookieBytes, cookie_) &&
        std::equal(serverPublic, serverPublic + kLinkPublicKeyBytes, serverPublicKey_))
        return;
    challengeKey_ = head.key;
    std::copy(head.cookie, head.cookie + kHelloCookieBytes, cookie_);
    std::copy(serverPublic, serverPublic + kLinkPublicKeyBytes, serverPublicKey_);
    challengeTakenAt_ = plat::Milliseconds();
    keysFresh_ = false;
    channel_.SetKey(head.key);
    lastSendTime_ = 0;  // the keyed hello goes out at the next update
}

int SessionClient::Update() {
    if (state_ == kSessionIdle) return 0;
    const uint32_t now = plat::Milliseconds();
    switch (state_) {
        case kSessionConnecting:
            if (challengeKey_ != 0 && now - challengeTakenAt_ > kHandshakeRestartMs) RestartHandshake();
            if (now - lastSendTime_ > kHelloIntervalMs) SendHello();
            if (now - connectStart_ > 2 * linkTimeout_) EndLink(kReasonSilence);
            if (ended_) {
                const int reason = reason_;
                state_ = kSessionIdle;
                Disconnect();
                OnLinkState(reason);
                return 0;
            }
            break;
        case kSessionConnected:
            channel_.ResendPass(300);
            if (now - lastPingTime_ > 4000 || now - lastSendTime_ >= 1001) {
                if (lastReceiveTime_ != 0 && now - lastReceiveTime_ > linkTimeout_) {
                    EndLink(kReasonSilence);
                } else {
                    outgoing_.Reset();
                    outgoing_.type = kPacketPing;
                    outgoing_.AppendU32(now);
                    outgoing_.AppendU32(averageRoundTrip_);
                    SendPacket(outgoing_);
                    lastPingTime_ = now;
                }
            }
            if (ended_) {
                const int reason = reason_;
                // Whatever ended the link here (silence, a socket error), the
                // server is told, so it does not keep our record until its own
                // time-out; a server that left has forgotten us already.
                if (serverLeft_) state_ = kSessionIdle;
                Disconnect();
                OnDisconnected(reason);
                return 0;
            }
            break;
        case kSessionBroadcastSearch:
        case kSessionDirectSearch:
            SearchStep(now);
            break;
        default:
            break;
    }
    int r = 0;
    for (int reads = 0; reads < kMaxReadsPerStep && state_ != kSessionIdle; ++reads) {
        r = ReceivePacket();
        if (r == 1) {
            HandlePacket(scratch_);
        } else if (r != 2) {
            break;
        }
    }
    return r;
}

int SessionClient::ReceivePacket() {
    if (state_ == kSessionIdle) return 0;
    scratch_.Reset();
    NetAddress from = lastFrom_;
    bool sealed = false;
    const int r = channel_.ReceiveFrom(scratch_, &from, &sealed);
    if (r == 0) return 0;
    if (r == ReliableChannel::kRejected) return 2;  // a broken datagram is dropped, whoever sent it
    if (r < 0) return -1;
    lastFrom_ = from;
    const uint32_t now = plat::Milliseconds();
    if (state_ == kSessionBroadcastSearch || state_ == kSessionDirectSearch) {
        if (scratch_.type == kPacketInfoReply) AddFoundGame(scratch_, from, now);
        return 2;
    }
    // Only the server's datagrams (its address and its port) may touch the
    // channel: anything else could acknowledge our queue or move our
    // sequences.
    if (from != serverAddress_) return 2;
    // Past the challenge, the server seals everything it sends (the channel
    // has opened it under the session key, once): an unsealed packet, a leave
    // above all, is someone else's, whatever its source address says. A
    // challenge is the one packet that cannot be sealed; it is taken apart
    // from the channel, so its header acknowledges nothing.
    if (!sealed) {
        if (scratch_.type == kPacketChallenge) TakeChallenge(scratch_);
        return 2;
    }
    lastReceiveTime_ = now;
    if (!channel_.CheckOrder(scratch_)) return 2;
    return 1;
}

void SessionClient::HandlePacket(LinkPacket& packet) {
    const uint32_t now = plat::Milliseconds();
    switch (packet.type) {
        case kPacketAccept: {
            uint32_t id = 0;
            if (state_ != kSessionConnecting || !packet.ReadU32(&id)) return;
            clientId_ = static_cast<int>(id);
            state_ = kSessionConnected;
            lastPingTime_ = 0;
            OnConnected(clientId_);
            return;
        }
        case kPacketLeave: {
            uint32_t reason = kReasonServerClosed;
            packet.ReadU32(&reason);
            serverLeft_ = true;
            EndLink(static_cast<int>(reason));
            return;
        }
        case kPacketPingReply: {
            uint32_t echoed = 0;
            if (!packet.ReadU32(&echoed)) return;
            const uint32_t rtt = now - echoed;
            if (rtt > kMaxRoundTripMs) return;
            averageRoundTrip_ = averageRoundTrip_ == 0 ? rtt : (averageRoundTrip_ + 2 * rtt) / 3;
            return;
        }
        case kPacketUserData: {
            if (state_ != kSessionConnected) return;
            if (packet.flags & kFlagTagged) {
                if (packet.PayloadLength() < 2) return;
                const uint8_t* p = packet.Payload();
                OnTaggedData(static_cast<uint16_t>(p[0] | (p[1] << 8)), p + 2, packet.PayloadLength() - 2u);
            } else {
                OnReceive(packet.Payload(), packet.PayloadLength());
            }
            return;
        }
        default:
            return;
    }
}

void SessionClient::OnTaggedData(uint16_t, const uint8_t*, size_t) {}
void SessionClient::OnReceive(const uint8_t*, size_t) {}
void SessionClient::OnConnected(int) {}
void SessionClient::OnLinkState(int) {}
void SessionClient::OnDisconnected(int) {}
void SessionClient::OnGameInfo() {}

// ---------------------------------------------------------------- discovery

void SessionClient::BroadcastQuery(uint16_t port, const char* queryText) {
    if (state_ != kSessionIdle) Disconnect();
    if (!OpenSocket()) return;
    foundGames_.clear();
    searchPort_ = port;
    queryText_ = queryText ? queryText : "";
    state_ = kSessionBroadcastSearch;
    ended_ = false;
    foundGameNotice_ = true;
    lastSendTime_ = 0;
}

void SessionClient::QueryServers(const std::vector<NetAddress>* servers, const char* queryText) {
    if (!servers) return;
    if (state_ == kSessionDirectSearch) {
        // The lobby sends a new list whenever any of its games changes: the
        // games found that it still lists keep their places and keys, so
        // the rows a player is choosing from do not vanish under the pointer.
        std::erase_if(foundGames_, [servers](const FoundGame& g) {
            return std::find(servers->begin(), servers->end(), g.address) == servers->end();
        });
    } else {
        if (state_ != kSessionIdle) Disconnect();
        if (!OpenSocket()) return;
        foundGames_.clear();
    }
    queryText_ = queryText ? queryText : "";
    queryList_ = *servers;
    queryIndex_ = 0;
    state_ = kSessionDirectSearch;
    ended_ = false;
    foundGameNotice_ = true;
    lastSendTime_ = 0;
}

void SessionClient::SendQuery(const NetAddress& to, uint32_t now) {
    outgoing_.Reset();
    outgoing_.type = kPacketInfoQuery;
    outgoing_.senderPort = localAddress_.port;
    outgoing_.AppendU32(now);
    outgoing_.AppendText(queryText_.c_str());
    if (outgoing_.PayloadLength() < kQueryPayloadBytes) {
        const uint8_t zeros[kQueryPayloadBytes] = {};
        outgoing_.Append(zeros, kQueryPayloadBytes - outgoing_.PayloadLength());
    }
    socket_.SendTo(outgoing_.Datagram(), outgoing_.Size(), to);
}

void SessionClient::SearchStep(uint32_t now) {
    DropSilentGames(now);
    if (state_ == kSessionBroadcastSearch) {
        if (now - lastSendTime_ < 1001) return;
        SendQuery(NetAddress(searchBroadcast_, searchPort_), now);
        MarkAsked(nullptr, now);
        lastSendTime_ = now;
    } else {
        // The last send time may lie in the future (the rest after a long list).
        if (static_cast<int32_t>(now - lastSendTime_) < 501) return;
        if (queryList_.empty()) return;
        DirectQueryPass(now);
    }
    if (foundGameNotice_) {
        foundGameNotice_ = false;
        OnGameInfo();
    }
}

void SessionClient::DirectQueryPass(uint32_t now) {
    const size_t n = queryList_.size();
    if (queryIndex_ >= n) queryIndex_ = 0;
    int sent = 0;
    for (; queryIndex_ < n && sent < 20; ++queryIndex_) {
        const NetAddress& a = queryList_[queryIndex_];
        // A game already found is asked again once its answer grows old:
        // often enough to see it is still there, seldom enough not to flood it.
        const auto found = std::find_if(foundGames_.begin(), foundGames_.end(),
                                        [&a](const FoundGame& g) { return g.address == a; });
        if (found != foundGames_.end() && now - found->lastSeen < kFoundGameRefreshMs) continue;
        SendQuery(a, now);
        MarkAsked(&a, now);
        ++sent;
    }
    lastSendTime_ = (n > 20 && queryIndex_ >= n) ? now + 3000 : now;
}

void SessionClient::MarkAsked(const NetAddress* to, uint32_t now) {
    for (FoundGame& g : foundGames_) {
        if ((to == nullptr || g.address == *to) && !g.awaiting) {
            g.awaiting = true;
            g.askedAt = now;
        }
    }
}

void SessionClient::DropSilentGames(uint32_t now) {
    // Only a game that was asked and kept silent leaves: one the search has
    // not come back to yet (a long list's rest) stays where it is.
    const size_t before = foundGames_.size();
    std::erase_if(foundGames_,
                  [now](const FoundGame& g) { return g.awaiting && now - g.askedAt > kFoundGameLifetimeMs; });
    if (foundGames_.size() != before) foundGameNotice_ = true;
}

void SessionClient::AddFoundGame(LinkPacket& packet, const NetAddress& from, uint32_t now) {
    uint32_t stamp = 0;
    if (!packet.ReadU32(&stamp)) return;
    const char* text = packet.ReadText();
    const uint32_t rtt = now - stamp;
    if (rtt > kMaxRoundTripMs) return;
    // A direct search takes answers only from the servers it asked.
    if (state_ == kSessionDirectSearch &&
        std::find(queryList_.begin(), queryList_.end(), from) == queryList_.end()) {
        return;
    }
    for (FoundGame& g : foundGames_) {
        if (g.address == from) {
            g.roundTrip = (g.roundTrip + rtt) / 2;
            g.record = text;
            g.lastSeen = now;
            g.awaiting = false;
            return;
        }
    }
    if (foundGames_.size() >= kMaxFoundGames) return;
    FoundGame g{from, rtt, text, now};
    g.key = nextFoundKey_;
    nextFoundKey_ = (nextFoundKey_ + 1) & kFoundKeyMask;
    foundGames_.push_back(std::move(g));
    foundGameNotice_ = true;
}

bool SessionClient::GetFoundGame(int index, NetAddress* address, uint32_t* roundTrip,
                                 std::string* record) const {
    if (index < 0 || index >= static_cast<int>(foundGames_.size())) return false;
    const FoundGame& g = foundGames_[static_cast<size_t>(index)];
    if (address) *address = g.address;
    if (roundTrip) *roundTrip = g.roundTrip;
    if (record) *record = g.record;
    return true;
}

int SessionClient::GetFoundGameKey(int index) const {
    if (index < 0 || index >= static_cast<int>(foundGames_.size())) return -1;
    return foundGames_[static_cast<size_t>(index)].key;
}

int SessionClient::FindFoundGame(int key) const {
    for (size_t i = 0; i < foundGames_.size(); ++i) {
        if (foundGames_[i].key == key) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace gamelink
