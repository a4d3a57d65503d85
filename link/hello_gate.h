// What the server keeps of a handshake before the client has proved that it
// receives at its address: nothing but a secret. The challenge's cookie is a
// keyed hash of the sender's address and port, a time slot and the nonce of
// the client's hello, so the keyed hello can be checked later without a
// table, and no flood from any number of addresses fills or evicts anything.
// Server thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "link/link_packet.h"
#include "link/net_socket.h"
#include "link/session_keys.h"

namespace gamelink {

constexpr size_t kHelloNonceBytes = 16;
constexpr size_t kHelloCookieBytes = 16;

// Every hello and every challenge begins with: u32 key (0 in a first hello),
// the cookie (zeros in a first hello) and the client's nonce.
struct HelloHead {
    static constexpr size_t kBytes = 4 + kHelloCookieBytes + kHelloNonceBytes;

    uint32_t key = 0;
    uint8_t cookie[kHelloCookieBytes] = {};
    uint8_t nonce[kHelloNonceBytes] = {};

    bool Read(LinkPacket& packet);
    bool Write(LinkPacket& packet) const;
};

// A challenge is the head and the server's public key. A first hello is
// padded to the same size, so the server never answers an address that has
// not shown it receives with more bytes than came from it.
constexpr size_t kChallengePayloadBytes = HelloHead::kBytes + kLinkPublicKeyBytes;

class HelloCookies {
  public:
    // A cookie answers hellos for at least one slot and at most two.
    static constexpr uint32_t kSlotMs = 2500;

    HelloCookies();
    ~HelloCookies();
    HelloCookies(const HelloCookies&) = delete;
    HelloCookies& operator=(const HelloCookies&) = delete;

    // A fresh secret: every cookie made before stops answering.
    void Rekey();
    // The key and cookie of a challenge to `sender` now, for `head.nonce`.
    void Make(const NetAddress& sender, uint32_t nowMs, HelloHead* head) const;
    // Whether `head` carries a key and cookie made for `sender` and its nonce
    // in this slot or the one before (compared in constant time).
    bool Check(const NetAddress& sender, uint32_t nowMs, const HelloHead& head) const;

  private:
    void MakeForSlot(const NetAddress& sender, uint32_t slot, HelloHead* head) const;
    uint8_t secret_[32] = {};
};

// How often one address and port is challenged: a few hellos a second, with a
// short burst. Fixed-size and hashed under a secret, so a flood from many
// sources only shares buckets, never grows the table or chooses whom it
// shares with.
class HelloRateLimit {
  public:
    static constexpr uint32_t kBuckets = 65536;
    static constexpr uint32_t kIntervalMs = 125;
    static constexpr uint32_t kBurst = 8;

    HelloRateLimit();
    void Rekey();
    // True (and one answer spent) when `sender` may be answered now.
    bool Allow(const NetAddress& sender, uint32_t nowMs);

  private:
    uint64_t seed_ = 0;
    // Per bucket, the time its next answer is due (a virtual schedule).
    std::unique_ptr<uint32_t[]> due_;
};

// Cookies that already reached a decision, while they could still answer: a
// captured keyed hello replayed from its own address and port is not decided
// again. Only senders that proved their address get here; when more come
// than the ring holds, the oldest are forgotten.
class SpentCookies {
  public:
    static constexpr size_t kSize = 1024;

    // True when the cookie was spent already; otherwise spends it.
    bool Spend(const uint8_t cookie[kHelloCookieBytes], uint32_t nowMs);
    void Clear();

  private:
    struct Entry {
        uint8_t cookie[kHelloCookieBytes] = {};
        uint32_t at = 0;
        bool used = false;
    };
    Entry ring_[kSize];
    size_t next_ = 0;
};

}  // namespace gamelink
