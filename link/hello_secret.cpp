/*
 * Turns a password into a hex text bound to one challenge key, and checks a presented text by
 * building the expected one again. Both ends must produce identical bytes, so the key's
 * little-endian order, the label and the lower-case digits are part of the protocol.
 */
#include "link/hello_secret.h"

#include <sodium.h>

#include <cstdlib>

namespace gamelink {
namespace {

void EnsureSodium() {
    // Thread-safe and idempotent; without it nothing here is safe to use.
    if (sodium_init() < 0) {
        std::abort();
    }
}

}  // namespace

void Sha256(const void* data, size_t length, uint8_t out[32]) {
    EnsureSodium();
    crypto_hash_sha256(out, static_cast<const unsigned char*>(data), length);
}

void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length, uint8_t out[32]) {
    EnsureSodium();
    // The stepwise interface takes a key of any length, which the 4-byte challenge key needs.
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, static_cast<const unsigned char*>(key), keyLength);
    crypto_auth_hmacsha256_update(&state, static_cast<const unsigned char*>(data), length);
    crypto_auth_hmacsha256_final(&state, out);
    // The state is derived from the key, so it is wiped before the stack space is reused.
    sodium_memzero(&state, sizeof state);
}

std::string HelloSecretText(uint32_t challengeKey, std::string_view secret) {
    // Keyed with the challenge, over a fixed label and the secret, so the same
    // password gives a different text for every key.
    const uint8_t key[4] = {static_cast<uint8_t>(challengeKey), static_cast<uint8_t>(challengeKey >> 8),
                            static_cast<uint8_t>(challengeKey >> 16),
                            static_cast<uint8_t>(challengeKey >> 24)};
    std::string message = "varnholt-room-password:";
    message.append(secret);
    uint8_t mac[32];
    HmacSha256(key, sizeof key, message.data(), message.size(), mac);
    static const char kHex[] = "0123456789abcdef";
    std::string text(kHelloSecretTextLength, '0');
    for (int i = 0; i < 32; ++i) {
        // The high half comes first: 0xA7 becomes "a7", and 32 bytes fill the 64 characters.
        text[2 * i] = kHex[mac[i] >> 4];
        text[2 * i + 1] = kHex[mac[i] & 15];
    }
    return text;
}

bool CheckHelloSecret(uint32_t challengeKey, std::string_view presented, std::string_view secret) {
    const std::string expected = HelloSecretText(challengeKey, secret);
    // sodium_memcmp reads expected.size() bytes from both sides, so a shorter text must be turned
    // away first.
    if (presented.size() != expected.size()) return false;
    return sodium_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

}  // namespace gamelink
