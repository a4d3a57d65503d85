/*
 * Issues and checks handshake cookies, paces how often a sender is answered, and remembers cookies
 * already used. A cookie is recomputed rather than looked up: Make hashes sender, time slot and
 * nonce under secret_, and Check runs the same MakeForSlot again and compares. HelloRateLimit
 * holds a due time per hash bucket, while SpentCookies scans a ring of recent entries. Callers
 * supply the clock as nowMs.
 */
#include "link/hello_gate.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

namespace gamelink {
namespace {

void EnsureRandom() {
    // Thread-safe and idempotent; without it no secret is safe to draw.
    if (sodium_init() < 0) std::abort();
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Reads in wire order and stops at the first field that does not fit, so after false the head may
// be partly filled.
bool HelloHead::Read(LinkPacket& packet) {
    return packet.ReadU32(&key) && packet.Read(cookie, sizeof cookie) && packet.Read(nonce, sizeof nonce);
}

bool HelloHead::Write(LinkPacket& packet) const {
    return packet.AppendU32(key) && packet.Append(cookie, sizeof cookie) &&
           packet.Append(nonce, sizeof nonce);
}

HelloCookies::HelloCookies() {
    Rekey();
}

HelloCookies::~HelloCookies() {
    sodium_memzero(secret_, sizeof secret_);
}

void HelloCookies::Rekey() {
    EnsureRandom();
    randombytes_buf(secret_, sizeof secret_);
}

// Reads head->nonce, which must be set beforehand, and overwrites key and cookie.
void HelloCookies::MakeForSlot(const NetAddress& sender, uint32_t slot, HelloHead* head) const {
    uint8_t input[4 + 2 + 4 + kHelloNonceBytes];
    PutU32(input, sender.address);
    input[4] = static_cast<uint8_t>(sender.port);
    input[5] = static_cast<uint8_t>(sender.port >> 8);
    PutU32(input + 6, slot);
    std::memcpy(input + 10, head->nonce, kHelloNonceBytes);
    // One 20-byte hash gives both values: bytes 0 to 15 are the cookie and 16 to 19 the key, so
    // both depend on the same sender, slot and nonce.
    uint8_t mac[kHelloCookieBytes + 4];
    crypto_generichash(mac, sizeof mac, input, sizeof input, secret_, sizeof secret_);
    std::memcpy(head->cookie, mac, kHelloCookieBytes);
    // Key 0 means "no challenge yet": it is never handed out.
    const uint32_t key = GetU32(mac + kHelloCookieBytes);
    head->key = key ? key : 1;
}

void HelloCookies::Make(const NetAddress& sender, uint32_t nowMs, HelloHead* head) const {
    MakeForSlot(sender, nowMs / kSlotMs, head);
}

bool HelloCookies::Check(const NetAddress& sender, uint32_t nowMs, const HelloHead& head) const {
    const uint32_t slot = nowMs / kSlotMs;
    bool ok = false;
    // A cookie made at 4999 ms is in slot 1 and passes until 7499, the end of slot 2. In slot 0,
    // slot - 1 wraps to a number no real slot reaches.
    for (uint32_t s : {slot, slot - 1}) {
        HelloHead expected;
        std::memcpy(expected.nonce, head.nonce, kHelloNonceBytes);
        MakeForSlot(sender, s, &expected);
        const bool cookie = sodium_memcmp(expected.cookie, head.cookie, kHelloCookieBytes) == 0;
        ok = ok || (cookie && expected.key == head.key);
    }
    return ok;
}

HelloRateLimit::HelloRateLimit() : due_(std::make_unique<uint32_t[]>(kBuckets)) {
    Rekey();
}

void HelloRateLimit::Rekey() {
    EnsureRandom();
    randombytes_buf(&seed_, sizeof seed_);
    // Under a new seed senders map to other buckets, so the old due times would burden the wrong
    // ones.
    std::memset(due_.get(), 0, sizeof(uint32_t) * kBuckets);
}

bool HelloRateLimit::Allow(const NetAddress& sender, uint32_t nowMs) {
    uint8_t input[6];
    PutU32(input, sender.address);
    input[4] = static_cast<uint8_t>(sender.port);
    input[5] = static_cast<uint8_t>(sender.port >> 8);
    uint8_t key[crypto_shorthash_KEYBYTES] = {};
    std::memcpy(key, &seed_, sizeof seed_);
    uint8_t hash[crypto_shorthash_BYTES];
    crypto_shorthash(hash, input, sizeof input, key);
    uint32_t& due = due_[GetU32(hash) % kBuckets];
    constexpr uint32_t kTolerance = (kBurst - 1) * kIntervalMs;
    // Behind now, or further ahead than the schedule can ever run (a bucket
    // untouched since the clock wrapped): the bucket is full again.
    const int32_t ahead = static_cast<int32_t>(due - nowMs);
    if (ahead < 0 || ahead > static_cast<int32_t>(kTolerance + kIntervalMs)) due = nowMs;
    // The tolerance is 7 * 125 = 875 ms. Of calls at one instant on a full bucket, the eighth
    // finds due 875 ahead and passes, the ninth finds 1000 and is refused. A refusal leaves due
    // alone, so 125 ms later one more passes.
    if (due - nowMs > kTolerance) return false;
    due += kIntervalMs;
    return true;
}

bool SpentCookies::Spend(const uint8_t cookie[kHelloCookieBytes], uint32_t nowMs) {
    constexpr uint32_t kLifetime = 2 * HelloCookies::kSlotMs;
    for (const Entry& e : ring_) {
        // The unsigned difference stays right when the clock wraps. An entry counts for two slots
        // (5000 ms) from being spent, by which time Check no longer accepts that cookie.
        if (e.used && nowMs - e.at <= kLifetime && std::memcmp(e.cookie, cookie, kHelloCookieBytes) == 0)
            return true;
    }
    Entry& e = ring_[next_];
    next_ = (next_ + 1) % kSize;
    std::memcpy(e.cookie, cookie, kHelloCookieBytes);
    e.at = nowMs;
    e.used = true;
    return false;
}

void SpentCookies::Clear() {
    for (Entry& e : ring_) e.used = false;
    next_ = 0;
}

}  // namespace gamelink
