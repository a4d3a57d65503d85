// The room password never crosses the network: the hello carries, in its
// place, a digest of it keyed with the challenge key the server sent, and the
// server checks the same digest. SHA-256 based HMAC; 64 lower-case hex digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gamelink {

constexpr size_t kHelloSecretTextLength = 64;

// The text a client sends after its connection name's open part.
std::string HelloSecretText(uint32_t challengeKey, std::string_view secret);
// True when `presented` is the text HelloSecretText gives for the secret
// (compared in constant time).
bool CheckHelloSecret(uint32_t challengeKey, std::string_view presented, std::string_view secret);

// SHA-256 and HMAC-SHA-256, exposed for the tests.
void Sha256(const void* data, size_t length, uint8_t out[32]);
void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length, uint8_t out[32]);

}  // namespace gamelink
