// The server end of the session link: one UDP port that answers handshakes,
// keeps a record and a reliable channel per client, answers pings and
// discovery queries, times out silent clients and hands user data to its
// owner. Everything runs on the server thread; GetClientPing and
// GetClientCount are safe to call from the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "link/hello_gate.h"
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
    // The highest packet number opened from this client: only a newer one
    // may move the record to another address or port.
    uint32_t newestNumber = 0;
    // Its plain hellos waiting for the next step (a few at most).
    int queuedHellos = 0;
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
    // A challenge answers hellos from one address and port for at most this
    // long, and decides one of them.
    static constexpr uint32_t kChallengeLifetimeMs = 2 * HelloCookies::kSlotMs;
    // Datagrams that opened, or wait for a decision, kept between steps at most.
    static constexpr size_t kMaxArrivals = 4096;
    // Of those, keyed hellos and queries from senders without a record.
    static constexpr size_t kMaxStrangerArrivals = 64;

    TestGameServer();
    virtual ~TestGameServer();
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    // Opens the UDP port (0: any free port).
    bool Open(uint16_t port);
    // Tells every live client (leave, reason 1), frees the records, closes.
    void Close();
    // One step: the per-client checks, then every datagram that arrived,
    // the socket read to its end first.
    void Update();
    bool IsRunning() const { return running_; }
    // Reads every datagram pending now: what cannot open under a client's
    // keys, or is not a hello or a query, is dropped at once; first hellos
    // are challenged at once; the rest waits for the next Update. Between
    // steps a server keeps calling this, so a flood cannot push its clients'
    // packets out of the socket's buffer.
    void Intake();
    // Waits up to `milliseconds` of real time (or until `stop` says so,
    // looked at every few milliseconds), reading what arrives meanwhile.
    void ReadWhileWaiting(uint32_t milliseconds, const std::function<bool()>& stop);
    // Whether datagrams read before wait for the next Update.
    bool HasArrivals() const { return !arrivals_.empty(); }

    // Admits the sender of the keyed hello being decided (under the key its
    // challenge carried). -1 when the server is full or no hello from it is
    // being decided. Players behind one address are limited only by seats.
    int AddClient(const NetAddress& sender, const NetAddress& headerAddress);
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
    struct Arrival {
        std::unique_ptr<LinkPacket> packet;
        NetAddress from;
        int clientId = -1;  // -1 a sender without a record, -2 a record since removed
        bool stranger = false;
        // A plain hello from a client's address: the accept again while the
        // client is live, else taken as a newcomer's.
        bool hello = false;
    };
    // Reads and sorts one datagram: 1 one was read, 0 nothing pending, -1 a
    // socket error.
    int ReadOne();
    // A sealed packet from a client's address, or from a new address that
    // it opens for (the client's port or address changed): the record, the
    // packet opened. Null when it opens for nobody.
    ServerClientRecord* OpenSealed(LinkPacket& packet, const NetAddress& sender);
    ServerClientRecord* FindMovedClient(LinkPacket& packet, const NetAddress& sender);
    void MoveClient(ServerClientRecord& record, const NetAddress& to, uint16_t senderPort);
    void Queue(const NetAddress& from, int clientId, bool hello = false);
    void SendToClient(ServerClientRecord& record, LinkPacket& packet);
    ServerClientRecord* FindByAddress(const NetAddress& sender);
    // True when the hello carries a cookie this server made for the sender
    // (its keyed hello, to be decided); otherwise it is answered with a
    // challenge, at a bounded rate and only when it is at least as long.
    bool ScreenHello(LinkPacket& packet, const NetAddress& sender, uint32_t now);
    void DecideHello(LinkPacket& packet, const NetAddress& sender, uint32_t now);
    // A plain hello from a connected client's address: the accept again, but
    // only for the very hello that was admitted; nothing reaches the channel.
    void AnswerRepeatedHello(ServerClientRecord& record, LinkPacket& packet);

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
    // Drawn at every open; the challenge carries its public half.
    LinkKeyPair keyPair_;
    HelloCookies cookies_;
    HelloRateLimit rateLimit_;
    SpentCookies spent_;
    // What the intake kept for the next step, in arrival order, and the
    // packets to read into.
    std::deque<Arrival> arrivals_;
    size_t strangerArrivals_ = 0;
    std::vector<std::unique_ptr<LinkPacket>> spare_;
    std::unique_ptr<LinkPacket> incoming_;
    // An information reply may be no longer than the query it answers.
    size_t replyLimit_ = 0;
    // The keyed hello being decided in OnConnectRequest, and a channel that
    // holds its session keys to seal a refusal.
    bool deciding_ = false;
    NetAddress decidingAddress_;
    uint32_t decidingKey_ = 0;
    uint8_t decidingPublicKey_[kLinkPublicKeyBytes] = {};
    LinkSessionKeys decidingKeys_;
    ReliableChannel decidingChannel_;
    LinkPacket outgoing_;
};

}  // namespace gamelink
