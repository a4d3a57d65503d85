#include "link/hello_secret.h"

#include <cstring>
#include <vector>

namespace gamelink {
namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t Rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

void Block(uint32_t h[8], const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = (static_cast<uint32_t>(p[4 * i]) << 24) | (static_cast<uint32_t>(p[4 * i + 1]) << 16) |
               (static_cast<uint32_t>(p[4 * i + 2]) << 8) | p[4 * i + 3];
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 =
            k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

}  // namespace

void Sha256(const void* data, size_t length, uint8_t out[32]) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = length;
    while (left >= 64) {
        Block(h, p);
        p += 64;
        left -= 64;
    }
    uint8_t tail[128] = {};
    if (left) std::memcpy(tail, p, left);
    tail[left] = 0x80;
    const size_t tailLen = left < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i) tail[tailLen - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    Block(h, tail);
    if (tailLen == 128) Block(h, tail + 64);
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<uint8_t>(h[i] >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(h[i] >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(h[i] >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(h[i]);
    }
}

void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length, uint8_t out[32]) {
    uint8_t k[64] = {};
    if (keyLength > 64) {
        Sha256(key, keyLength, k);
    } else if (keyLength) {
        std::memcpy(k, key, keyLength);
    }
    std::vector<uint8_t> inner(64 + length);
    for (int i = 0; i < 64; ++i) inner[i] = k[i] ^ 0x36;
    if (length) std::memcpy(inner.data() + 64, data, length);
    uint8_t innerHash[32];
    Sha256(inner.data(), inner.size(), innerHash);
    uint8_t outer[64 + 32];
    for (int i = 0; i < 64; ++i) outer[i] = k[i] ^ 0x5c;
    std::memcpy(outer + 64, innerHash, 32);
    Sha256(outer, sizeof outer, out);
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
        text[2 * i] = kHex[mac[i] >> 4];
        text[2 * i + 1] = kHex[mac[i] & 15];
    }
    return text;
}

bool CheckHelloSecret(uint32_t challengeKey, std::string_view presented, std::string_view secret) {
    const std::string expected = HelloSecretText(challengeKey, secret);
    if (presented.size() != expected.size()) return false;
    uint8_t diff = 0;
    for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<uint8_t>(presented[i] ^ expected[i]);
    return diff == 0;
}

}  // namespace gamelink
