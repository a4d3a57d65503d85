// The server end of the session link: one UDP port that answers handshakes,
// keeps a record and a reliable channel per client, answers pings and
// discovery queries, times out silent clients and hands user data to its
// owner. Everything runs on the server thread; GetClientPing and
// GetClientCount are safe to call from the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "link/link_packet.h"
#include "link/net_socket.h"
#include "link/reliable_channel.h"
#include "link/session_keys.h"

namespace gamelink {

struct ServerClientRecord {
    NetAddress address;        // where its datagrams come from: address and port
    NetAddress headerAddress;  // address 0, port from the sender-port field (informative only)
    int id = -1;
    int ping = 50;
    uint32_t lastReceiveTime = 0;
    ReliableChannel channel;
    // The public key of its keyed hello: a repeated hello is answered only
    // when it is that same hello.
    uint8_t publicKey[kLinkPublicKeyBytes] = {};
    uint32_t challengeKey = 0;
    bool dead = true;
    int reason = 0;
};

// Hashes an address-and-port key under a seed.
struct AddressKeyHash {
    uint64_t seed = 0;
    size_t operator()(uint64_t key) const;
};

class TestGameServer {
  public:
    static constexpr int kMaxClients = 256;
    // A challenge answers one hello from one address and port, once, within
    // this time.
    static constexpr uint32_t kChallengeLifetimeMs = 5000;
    // Handshakes under way at most, in all and from one address.
    static constexpr size_t kMaxPendingChallenges = 256;
    static constexpr size_t kMaxPendingPerAddress = 8;

    TestGameServer();
    virtual ~TestGameServer();
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    // Opens the UDP port (0: any free port).
    bool Open(uint16_t port);
    // Tells every live client (leave, reason 1), frees the records, closes.
    void Close();
    void Update();
    bool IsRunning() const { return running_; }

    // Admits the sender of the keyed hello being decided (under the key its
    // challenge carried). -1 when the server is full, the sender's address
    // already holds its share of clients, or no hello from it is being decided.
    int AddClient(const NetAddress& sender, const NetAddress& headerAddress);
    // Clients one IP address may hold at once (so one host cannot take every
    // seat of a game); 0 lifts the limit.
    void SetMaxClientsPerAddress(int count) { maxPerAddress_ = count; }
    // Silence after which a client is removed. Safe from any thread: a
    // running server reads it on its own.
    void SetLinkTimeout(uint32_t milliseconds) {
        linkTimeout_.store(milliseconds, std::memory_order_relaxed);
    }
    uint32_t LinkTimeout() const { return linkTimeout_.load(std::memory_order_relaxed); }
    void Kick(const NetAddress& address, uint32_t reason);
    bool SendTo(int clientId, const void* data, size_t length, uint32_t sendOptions);
    void Broadcast(const void* data, size_t length, uint32_t sendOptions);
    void SendInfoReply(const NetAddress& address, uint32_t stamp, const char* text);

    // Server thread only.
    ServerClientRecord* FindClient(int id);
    const ServerClientRecord* FindClient(int id) const;
    // Safe from any thread.
    int GetClientPing(int id) const;
    int GetClientCount() const { return clientCount_.load(); }

    NetSocket& GetSocket() { return socket_; }
    const NetAddress& GetLocalAddress() const { return localAddress_; }

    // The password check of a keyed hello, while it is being decided: whether
    // `presented` is the digest a client that knows `secret` sends under the
    // key of the challenge this sender answered.
    bool CheckConnectSecret(const NetAddress& sender, const NetAddress& headerAddress,
                            std::string_view presented, std::string_view secret) const;

  protected:
    virtual void OnClientAdded(int clientId);
    virtual void OnClientLeft(int clientId, int reason);
    // Decides on a keyed hello; the default admits through AddClient.
    virtual int OnConnectRequest(const NetAddress& sender, const NetAddress& headerAddress, const char* name);
    virtual void OnTaggedData(int clientId, uint16_t tag, const uint8_t* data, size_t length);
    virtual void OnMessage(int clientId, const uint8_t* data, size_t length);
    virtual void OnInfoQuery(const NetAddress& sender, uint32_t stamp, const char* queryText);
    virtual void OnPacket(LinkPacket& packet, const NetAddress& sender, int clientId);

    void SendRaw(LinkPacket& packet, const NetAddress& to);
    // Seals with the channel's session key, then sends directly.
    void SendSealed(LinkPacket& packet, const NetAddress& to, ReliableChannel& channel);

  private:
    // 1 a packet to act on, 2 dropped (keep reading), 0 nothing pending, -1
    // a socket error.
    int Receive(NetAddress* sender, int* clientId);
    void SendToClient(ServerClientRecord& record, LinkPacket& packet);
    ServerClientRecord* FindByAddress(const NetAddress& sender);
    void HandleHello(LinkPacket& packet, const NetAddress& sender);
    // A plain hello from a connected client's address: the accept again, but
    // only for the very hello that was admitted; nothing reaches the channel.
    void AnswerRepeatedHello(ServerClientRecord& record);
    // The unexpired challenge of a sender, or null.
    struct Challenge {
        NetAddress address;
        uint32_t key = 0;
        uint32_t issuedAt = 0;
    };
    Challenge* FindChallenge(const NetAddress& sender, uint32_t now);
    uint32_t NewChallengeKey() const;

    // The records by id (1..kMaxClients), in one block: a datagram's record
    // is found by index, and neighbouring records share no allocation
    // headers. Slot 0 stays empty.
    std::unique_ptr<std::optional<ServerClientRecord>[]> clients_;
    // The live record's id by address and port: one hashed look-up per
    // datagram. The hash is keyed afresh at every open, so no sender can
    // choose ports that pile into one bucket.
    static uint64_t AddressKey(const NetAddress& a) { return uint64_t{a.address} << 16 | a.port; }
    std::unordered_map<uint64_t, int, AddressKeyHash> byAddress_;
    // Calls `f(record)` for every record, in id order.
    template <typename F>
    void ForEachClient(F&& f) {
        for (int id = 1; id <= kMaxClients; ++id)
            if (clients_[id]) f(*clients_[id]);
    }
    // Frees a record's slot and its address entry (under the lock).
    void RemoveClient(ServerClientRecord& record);
    // Guards changes of the map and of the pings against main-thread reads.
    mutable std::mutex clientsMutex_;
    std::atomic<int> clientCount_{0};
    std::atomic<uint32_t> linkTimeout_{kDefaultLinkTimeoutMs};
    bool running_ = false;
    NetSocket socket_;
    NetAddress localAddress_;
    uint32_t lastCheckTime_ = 0;
    std::vector<Challenge> challenges_;
    // Drawn at every open; the challenge carries its public half.
    LinkKeyPair keyPair_;
    // The keyed hello being decided in OnConnectRequest, and a channel that
    // holds its session keys to seal a refusal.
    bool deciding_ = false;
    NetAddress decidingAddress_;
    uint32_t decidingKey_ = 0;
    uint8_t decidingPublicKey_[kLinkPublicKeyBytes] = {};
    LinkSessionKeys decidingKeys_;
    ReliableChannel decidingChannel_;
    int maxPerAddress_ = 2;
    LinkPacket scratch_;
    LinkPacket outgoing_;
};

}  // namespace gamelink
