// The session's packet keys: each end draws a key pair, the challenge carries
// the server's public key and the keyed hello the client's, and both ends
// derive one key per direction from them. Someone who only sees the
// handshake learns neither key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gamelink {

constexpr size_t kLinkPublicKeyBytes = 32;
constexpr size_t kLinkSecretKeyBytes = 32;
constexpr size_t kLinkSessionKeyBytes = 32;

struct LinkKeyPair {
    uint8_t publicKey[kLinkPublicKeyBytes] = {};
    uint8_t secretKey[kLinkSecretKeyBytes] = {};

    LinkKeyPair() = default;
    ~LinkKeyPair();
    LinkKeyPair(const LinkKeyPair&) = delete;
    LinkKeyPair& operator=(const LinkKeyPair&) = delete;
    // A fresh pair from the system's random source.
    void Generate();
};

// `send` seals what this end sends, `receive` opens what the peer sent.
struct LinkSessionKeys {
    uint8_t send[kLinkSessionKeyBytes] = {};
    uint8_t receive[kLinkSessionKeyBytes] = {};

    LinkSessionKeys() = default;
    ~LinkSessionKeys();
    LinkSessionKeys(const LinkSessionKeys& other);
    LinkSessionKeys& operator=(const LinkSessionKeys& other);
    void Wipe();
};

// False when the peer's public key is unusable (a point of small order).
bool DeriveClientKeys(const LinkKeyPair& own, const uint8_t serverPublic[kLinkPublicKeyBytes],
                      LinkSessionKeys* out);
bool DeriveServerKeys(const LinkKeyPair& own, const uint8_t clientPublic[kLinkPublicKeyBytes],
                      LinkSessionKeys* out);

// Which packet numbers were already taken: the newest and the 1024 before it.
// Anything older, anything seen, and number 0 (never sent) are refused, so no
// captured packet acts twice however it is resent.
class ReplayWindow {
  public:
    static constexpr uint32_t kSize = 1024;

    // Whether `number` would be taken; changes nothing.
    bool Fresh(uint32_t number) const;
    // Records `number` (only after its packet was authenticated).
    void Take(uint32_t number);
    void Reset();

  private:
    uint32_t newest_ = 0;
    uint64_t seen_[kSize / 64] = {};  // bit (n % kSize) for the numbers newest-1023..newest
};

}  // namespace gamelink
