/*
 * Draws key pairs, derives one session key per direction from them through libsodium's key
 * exchange, and tracks which packet numbers were already used. Each end generates its pair first;
 * the client or server derivation then combines that pair with the peer's public key. The replay
 * window works apart from the keys: Fresh asks, Take records and Reset forgets every number.
 */
#include "link/session_keys.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

namespace gamelink {
namespace {

void EnsureKeySource() {
    // Thread-safe and idempotent; without it no key is safe to draw.
    if (sodium_init() < 0) std::abort();
}

}  // namespace

// libsodium writes by its own sizes into arrays sized by our constants, so a mismatch would
// overrun them.
static_assert(crypto_kx_PUBLICKEYBYTES == kLinkPublicKeyBytes);
static_assert(crypto_kx_SECRETKEYBYTES == kLinkSecretKeyBytes);
static_assert(crypto_kx_SESSIONKEYBYTES == kLinkSessionKeyBytes);

LinkKeyPair::~LinkKeyPair() {
    // Unlike a plain memset, sodium_memzero is not optimised away on memory about to die.
    sodium_memzero(secretKey, sizeof secretKey);
}

void LinkKeyPair::Generate() {
    EnsureKeySource();
    crypto_kx_keypair(publicKey, secretKey);
}

LinkSessionKeys::~LinkSessionKeys() {
    Wipe();
}

LinkSessionKeys::LinkSessionKeys(const LinkSessionKeys& other) {
    *this = other;
}

LinkSessionKeys& LinkSessionKeys::operator=(const LinkSessionKeys& other) {
    std::memcpy(send, other.send, sizeof send);
    std::memcpy(receive, other.receive, sizeof receive);
    return *this;
}

void LinkSessionKeys::Wipe() {
    sodium_memzero(send, sizeof send);
    sodium_memzero(receive, sizeof receive);
}

bool DeriveClientKeys(const LinkKeyPair& own, const uint8_t serverPublic[kLinkPublicKeyBytes],
                      LinkSessionKeys* out) {
    EnsureKeySource();
    // libsodium fills the receive key first, then the send key. The server call mirrors this, so
    // one end's send equals the other's receive.
    return crypto_kx_client_session_keys(out->receive, out->send, own.publicKey, own.secretKey,
                                         serverPublic) == 0;
}

bool DeriveServerKeys(const LinkKeyPair& own, const uint8_t clientPublic[kLinkPublicKeyBytes],
                      LinkSessionKeys* out) {
    EnsureKeySource();
    return crypto_kx_server_session_keys(out->receive, out->send, own.publicKey, own.secretKey,
                                         clientPublic) == 0;
}

bool ReplayWindow::Fresh(uint32_t number) const {
    if (number == 0) return false;
    if (number > newest_) return true;
    // With newest_ at 2000, number 977 is 1023 behind and still judged by its bit, while 976 is
    // refused.
    if (newest_ - number >= kSize) return false;
    const uint32_t bit = number % kSize;
    return (seen_[bit / 64] & (uint64_t{1} << (bit % 64))) == 0;
}

void ReplayWindow::Take(uint32_t number) {
    if (!Fresh(number)) return;
    if (number > newest_) {
        // Clear the bits of the numbers skipped over: they are new again in
        // the window's ring (one clear of the whole ring when the jump is long).
        if (number - newest_ >= kSize) {
            std::memset(seen_, 0, sizeof seen_);
        } else {
            for (uint32_t n = newest_ + 1; n != number; ++n) {
                const uint32_t b = n % kSize;
                seen_[b / 64] &= ~(uint64_t{1} << (b % 64));
            }
        }
        newest_ = number;
    }
    const uint32_t bit = number % kSize;
    seen_[bit / 64] |= uint64_t{1} << (bit % 64);
}

void ReplayWindow::Reset() {
    newest_ = 0;
    std::memset(seen_, 0, sizeof seen_);
}

}  // namespace gamelink
