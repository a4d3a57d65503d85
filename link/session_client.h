// The client end of the session link: one UDP socket, a challenge handshake
// with one game server, pings, user data in both directions, silence
// time-outs, and the discovery searches (broadcast and direct queries).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/hello_gate.h"
#include "link/link_packet.h"
#include "link/net_socket.h"
#include "link/reliable_channel.h"
#include "link/session_keys.h"

namespace gamelink {

// Reasons a link ends with.
enum LinkReason : int {
    kReasonSocketError = 0,
    kReasonServerClosed = 1,
    kReasonClientLeft = 2,
    kReasonSilence = 3,
    kReasonServerFull = 128,
    kReasonWrongPassword = 129,
    kReasonWrongVersion = 130,
};

enum SessionState : int {
    kSessionIdle = 0,
    kSessionConnecting = 1,
    kSessionConnected = 2,
    kSessionBroadcastSearch = 3,
    kSessionDirectSearch = 4,
};

// The two discovery query texts.
inline constexpr const char* kLanQuery = "Q7GameServer00 Dev.";
inline constexpr const char* kOnlineQuery = "Q7GameServer01 Dev.";

class SessionClient {
  public:
    struct FoundGame {
        NetAddress address;
        uint32_t roundTrip = 0;
        std::string record;
        uint32_t lastSeen = 0;  // millisecond clock of the last answer
        // Names this game for as long as it stays listed, whatever its place:
        // never reused by this client, below 2^31.
        int key = 0;
        // A query has gone to it since its last answer, first at askedAt.
        bool awaiting = false;
        uint32_t askedAt = 0;
    };

    SessionClient();
    virtual ~SessionClient();
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    // A UDP socket with broadcasting allowed, non-blocking, on an ephemeral
    // port; handed to the channel.
    bool OpenSocket();
    // Starts the handshake with `server` under `name`. When `secret` is given
    // (the room password, possibly empty) the hello carries its keyed digest
    // after the name, never the secret itself. Refuses the broadcast and the
    // zero address. Non-zero on success. The keyed hello carries this end's
    // public key; from the challenge on, only packets sealed under the keys
    // derived with the server's are taken.
    int Connect(const NetAddress& server, const char* name, const char* secret = nullptr);
    // Only while connected: a user-data packet with the options' flags.
    bool SendUserData(const void* data, size_t length, uint32_t sendOptions);
    void Disconnect();
    // One pump step; returns the result of the last receive.
    int Update();
    uint32_t GetPing() const { return averageRoundTrip_; }
    // Silence after which this end gives the link up (twice this for an
    // unanswered connect).
    void SetLinkTimeout(uint32_t milliseconds) { linkTimeout_ = milliseconds; }
    uint32_t LinkTimeout() const { return linkTimeout_; }

    int GetState() const { return state_; }
    int GetClientId() const { return clientId_; }
    int GetReason() const { return reason_; }
    bool IsEnded() const { return ended_; }
    const NetAddress& GetServerAddress() const { return serverAddress_; }
    const NetAddress& GetLocalAddress() const { return localAddress_; }
    const ReliableChannel& GetChannel() const { return channel_; }

    // Discovery.
    void BroadcastQuery(uint16_t port, const char* queryText);
    // A new list while a direct search runs replaces the list but keeps the
    // games found at addresses it still holds, with their places and keys.
    void QueryServers(const std::vector<NetAddress>* servers, const char* queryText);
    int GetFoundGameCount() const { return static_cast<int>(foundGames_.size()); }
    bool GetFoundGame(int index, NetAddress* address, uint32_t* roundTrip, std::string* record) const;
    // The key of found game `index` (-1 outside the list), and the index of
    // the game with `key` (-1 when it is no longer listed).
    int GetFoundGameKey(int index) const;
    int FindFoundGame(int key) const;
    // Where the local-network search sends its queries: 255.255.255.255 in
    // the game; tests point it at the loopback address.
    void SetSearchBroadcastAddress(uint32_t address) { searchBroadcast_ = address; }
    // The local address the next socket binds to (0, any, in the game; tests
    // give each client its own loopback address).
    void SetLocalBindAddress(uint32_t address) { bindAddress_ = address; }

  protected:
    virtual void OnTaggedData(uint16_t tag, const uint8_t* data, size_t length);
    virtual void OnReceive(const uint8_t* data, size_t length);
    virtual void OnConnected(int clientId);
    virtual void OnLinkState(int reason);
    virtual void OnDisconnected(int reason);
    virtual void OnGameInfo();
    virtual void HandlePacket(LinkPacket& packet);

    // Sending directly (hello, leave, queries) and through the channel.
    void SendRaw(LinkPacket& packet);
    void SendPacket(LinkPacket& packet);
    void EndLink(int reason);
    NetSocket& Socket() { return socket_; }

  private:
    // 1 delivered, 2 consumed without delivery (keep reading), 0 nothing
    // pending, -1 rejected (stop reading for this step).
    int ReceivePacket();
    void SendHello();
    // A new nonce and no challenge: the next hello asks afresh.
    void RestartHandshake();
    // A challenge from the server's address while connecting: its key and
    // public key for the next hello. Never touches the channel.
    void TakeChallenge(LinkPacket& packet);
    void SearchStep(uint32_t now);
    void AddFoundGame(LinkPacket& packet, const NetAddress& from, uint32_t now);
    void SendQuery(const NetAddress& to, uint32_t now);
    void DirectQueryPass(uint32_t now);
    // Notes a query to a found game (all of them for a broadcast) and drops
    // the games that have left a query unanswered for too long.
    void MarkAsked(const NetAddress* to, uint32_t now);
    void DropSilentGames(uint32_t now);

    NetAddress serverAddress_;
    NetAddress localAddress_;
    int state_ = kSessionIdle;
    int clientId_ = -1;
    bool ended_ = true;
    bool serverLeft_ = false;  // the link ended by the server's own leave
    int reason_ = 0;
    uint32_t linkTimeout_ = kDefaultLinkTimeoutMs;
    NetSocket socket_;
    ReliableChannel channel_;
    uint32_t challengeKey_ = 0;
    // This handshake's nonce: a challenge that does not echo it answers
    // someone else's hello (or nobody's) and is ignored.
    uint8_t nonce_[kHelloNonceBytes] = {};
    uint8_t cookie_[kHelloCookieBytes] = {};
    uint32_t challengeTakenAt_ = 0;
    uint8_t serverPublicKey_[kLinkPublicKeyBytes] = {};
    // The challenge the keys were last derived for: a new challenge gets a
    // new key pair, so no two handshakes share session keys.
    bool keysFresh_ = false;
    LinkKeyPair keyPair_;
    std::string name_;
    bool hasSecret_ = false;
    std::string secret_;

    std::string queryText_;
    uint16_t searchPort_ = 0;
    uint32_t searchBroadcast_ = NetAddress::kBroadcast;
    uint32_t bindAddress_ = 0;
    std::vector<NetAddress> queryList_;
    size_t queryIndex_ = 0;

    uint32_t lastSendTime_ = 0;
    uint32_t lastReceiveTime_ = 0;
    uint32_t lastPingTime_ = 0;
    uint32_t connectStart_ = 0;
    uint32_t averageRoundTrip_ = 0;
    std::vector<FoundGame> foundGames_;
    int nextFoundKey_ = 0;
    bool foundGameNotice_ = false;

    LinkPacket scratch_;
    LinkPacket outgoing_;
    NetAddress lastFrom_;
};

}  // namespace gamelink
