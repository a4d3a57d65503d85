/*
 * Builds, parses, scrambles, checksums and seals a datagram inside one fixed buffer, with the
 * header in front of the payload. A sender appends data, applies any scramble or checksum, and
 * seals last; a receiver fills ReceiveBuffer, calls ParseReceived, then Open, and undoes the other
 * steps before reading. Header fields live in members and reach the buffer through Datagram.
 * Appends go to payloadLength_ and reads start at readCursor_, which stays at or below it.
 */
#include "link/link_packet.h"

#include <sodium.h>

#include <cstring>

namespace gamelink {
namespace {

// Fixed for every build that must talk to another.
constexpr uint32_t kChecksumSeed = 0x5A17C3E1u;
constexpr int32_t kChecksumAddend = 7;

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

void LinkPacket::Reset() {
    type = kPacketUntyped;
    flags = 0;
    sequence = 0;
    ack = 0;
    senderPort = 0;
    payloadLength_ = 0;
    readCursor_ = 0;
}

void LinkPacket::Truncate(size_t length) {
    if (length < payloadLength_) payloadLength_ = static_cast<uint16_t>(length);
    if (readCursor_ > payloadLength_) readCursor_ = payloadLength_;
}

// The buffer's header is stale until this runs, so call it again after changing a field or the
// payload length. The pointer is to the packet's own storage, with Size() bytes to send.
const uint8_t* LinkPacket::Datagram() {
    bytes_[0] = type;
    bytes_[1] = flags;
    PutU16(bytes_ + 2, sequence);
    PutU16(bytes_ + 4, ack);
    PutU16(bytes_ + 6, senderPort);
    PutU16(bytes_ + 8, payloadLength_);
    return bytes_;
}

bool LinkPacket::ParseReceived(size_t size) {
    readCursor_ = 0;
    if (size < kHeaderSize || size > kMaxDatagram) {
        // A zero length makes later reads fail instead of returning leftovers. When the length
        // check further down fails, the header fields have already been overwritten.
        payloadLength_ = 0;
        return false;
    }
    type = bytes_[0];
    flags = bytes_[1];
    sequence = GetU16(bytes_ + 2);
    ack = GetU16(bytes_ + 4);
    senderPort = GetU16(bytes_ + 6);
    const uint16_t len = GetU16(bytes_ + 8);
    // The sealed flag chooses the limit: 1420 bytes on the wire, which Open brings back to at most
    // 1400.
    const size_t most = (flags & kFlagSealed) ? kMaxPayload + kSealBytes : kMaxPayload;
    if (len > most || size != kHeaderSize + len) {
        payloadLength_ = 0;
        return false;
    }
    payloadLength_ = len;
    return true;
}

namespace {

constexpr size_t kTagBytes = crypto_aead_chacha20poly1305_ietf_ABYTES;
static_assert(LinkPacket::kSealBytes == 4 + kTagBytes);

// The packet number in the nonce: each direction has its own key, so the
// number alone keeps every nonce of a key unique.
void NonceOf(uint32_t number, uint8_t nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES]) {
    // The number fills the first four bytes, lowest first, and the other eight stay zero.
    std::memset(nonce, 0, crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
    for (int i = 0; i < 4; ++i) nonce[i] = static_cast<uint8_t>(number >> (8 * i));
}

}  // namespace

bool LinkPacket::Seal(const uint8_t key[32], uint32_t number) {
    const size_t plain = payloadLength_;
    if (plain > kMaxPayload) return false;
    flags |= kFlagSealed;
    // Flag and length are set before the header is written, so the tag covers them in the form the
    // receiver will see.
    payloadLength_ = static_cast<uint16_t>(plain + kSealBytes);
    Datagram();  // the header as sent is what the tag covers
    // A 100-byte payload becomes 120: the number at 100 to 103, the tag at 104 to 119. The number
    // is not in the tagged data, but a changed one gives another nonce and the tag fails.
    uint8_t* trailer = Payload() + plain;
    for (int i = 0; i < 4; ++i) trailer[i] = static_cast<uint8_t>(number >> (8 * i));
    uint8_t nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    NonceOf(number, nonce);
    crypto_aead_chacha20poly1305_ietf_encrypt_detached(Payload(), trailer + 4, nullptr, Payload(), plain,
                                                       bytes_, kHeaderSize, nullptr, nonce, key);
    return true;
}

bool LinkPacket::Open(const uint8_t key[32], uint32_t* number) {
    // The length test also keeps the subtraction below from wrapping.
    if (!(flags & kFlagSealed) || payloadLength_ < kSealBytes) return false;
    const size_t plain = payloadLength_ - kSealBytes;
    const uint8_t* trailer = Payload() + plain;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(trailer[i]) << (8 * i);
    uint8_t nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    NonceOf(n, nonce);
    // The tag is checked against the header bytes as they arrived, so Datagram must not rewrite
    // them with changed fields between ParseReceived and this call.
    if (crypto_aead_chacha20poly1305_ietf_decrypt_detached(Payload(), nullptr, Payload(), plain, trailer + 4,
                                                           bytes_, kHeaderSize, nonce, key) != 0) {
        return false;
    }
    payloadLength_ = static_cast<uint16_t>(plain);
    flags &= static_cast<uint8_t>(~kFlagSealed);
    readCursor_ = 0;
    *number = n;
    return true;
}

bool LinkPacket::Append(const void* data, size_t n) {
    // Comparing with the room left avoids overflow in a sum. It relies on payloadLength_ being at
    // most 1400, so append before Seal, not after.
    if (n > kMaxPayload - payloadLength_) return false;
    if (n) std::memcpy(Payload() + payloadLength_, data, n);
    payloadLength_ = static_cast<uint16_t>(payloadLength_ + n);
    return true;
}

bool LinkPacket::AppendU32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return Append(b, 4);
}

bool LinkPacket::AppendText(const char* text) {
    if (!text) text = "";
    // The terminator counts: "abc" takes 4 bytes, and a text that does not fit is refused whole.
    return Append(text, std::strlen(text) + 1);
}

bool LinkPacket::Read(void* out, size_t n) {
    // Testing n first keeps payloadLength_ - n from wrapping. With length 10 and cursor 8, n = 2
    // passes (8 > 8 is false) and n = 3 is refused (8 > 7).
    if (n > payloadLength_ || readCursor_ > payloadLength_ - n) return false;
    if (n) std::memcpy(out, Payload() + readCursor_, n);
    readCursor_ += n;
    return true;
}

bool LinkPacket::ReadU32(uint32_t* out) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    *out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// Returns a pointer into the packet, good only until the payload is changed or the packet reused.
const char* LinkPacket::ReadText() {
    if (readCursor_ >= payloadLength_) return "";
    char* start = reinterpret_cast<char*>(Payload() + readCursor_);
    const size_t left = payloadLength_ - readCursor_;
    const void* nul = std::memchr(start, 0, left);
    if (nul) {
        readCursor_ += static_cast<size_t>(static_cast<const char*>(nul) - start) + 1;
    } else {
        // The write stays inside the payload at the cost of its last character: an unterminated
        // "abc" reads as "ab".
        Payload()[payloadLength_ - 1] = 0;
        readCursor_ = payloadLength_;
    }
    return start;
}

// Options and flags use different bits (marker is 2 here but 0x08 in the header), hence the
// mapping. This only sets flags; the payload is transformed by Scramble and AppendChecksum.
void LinkPacket::SetSendOptions(uint32_t options) {
    if (options & kSendReliable) flags |= kFlagReliable;
    if (options & kSendMarker) flags |= kFlagMarker;
    if (options & kSendScrambled) flags |= kFlagScrambled;
    if (options & kSendChecksummed) flags |= kFlagChecksummed;
}

void LinkPacket::XorWithKey(uint8_t* data, size_t n, uint32_t key) {
    // Key bytes are remainders that keep the sign of the key taken as a signed
    // value, with division truncating toward zero: the same on both ends.
    int32_t k = static_cast<int32_t>(key);
    uint8_t kb[4];
    for (uint8_t& b : kb) {
        // Key 0xFFFFFFFF is -1: the remainder -1 gives 0xFF and the quotient is 0, so the bytes
        // are FF 00 00 00, not four times FF. A positive key such as 0x01020304 gives plain 04 03
        // 02 01.
        b = static_cast<uint8_t>(k % 256);
        k /= 256;
    }
    for (size_t i = 0; i < n; ++i) data[i] ^= kb[i % 4];
}

// Covers the payload as it stands, so append first: bytes added later would stay plain and be
// garbled by Unscramble.
void LinkPacket::Scramble(uint32_t key) {
    XorWithKey(Payload(), payloadLength_, key);
    flags |= kFlagScrambled;
}

void LinkPacket::Unscramble(uint32_t key) {
    XorWithKey(Payload(), payloadLength_, key);
    flags &= static_cast<uint8_t>(~kFlagScrambled);
}

uint32_t LinkPacket::ChecksumOf(const uint8_t* data, size_t n) {
    uint32_t sum = kChecksumSeed;
    for (size_t i = 0; i < n; ++i) {
        // Bytes count as signed and are weighted by position, so swapping two different bytes
        // changes the sum. For 01 FF the terms are (1 + 7) * 1 + 0 = 8 and (-1 + 7) * 2 + 1 = 13,
        // added to the seed modulo 2^32.
        const int32_t b = static_cast<int8_t>(data[i]);
        sum += static_cast<uint32_t>(b + kChecksumAddend) * static_cast<uint32_t>(i + 1) +
               static_cast<uint32_t>(i);
    }
    return sum;
}

uint32_t LinkPacket::Checksum() const {
    return ChecksumOf(Payload(), payloadLength_);
}

bool LinkPacket::AppendChecksum() {
    // Tested before anything is altered, so a refusal leaves the payload intact and the final
    // append has room.
    if (static_cast<size_t>(payloadLength_) + 4 > kMaxPayload) return false;
    // Taken over the plain payload, then used as the XOR key; the checksum itself is appended
    // unscrambled so the receiver can read it.
    const uint32_t c = Checksum();
    XorWithKey(Payload(), payloadLength_, c);
    return AppendU32(c);
}

bool LinkPacket::VerifyChecksum() {
    if (payloadLength_ < 4) return false;
    const uint8_t* t = Payload() + payloadLength_ - 4;
    const uint32_t c = static_cast<uint32_t>(t[0]) | (static_cast<uint32_t>(t[1]) << 8) |
                       (static_cast<uint32_t>(t[2]) << 16) | (static_cast<uint32_t>(t[3]) << 24);
    // The checksum must be cut off before the XOR and the sum, since neither covered it when sent.
    // The packet stays stripped and unscrambled even on false, so call this once per packet.
    payloadLength_ = static_cast<uint16_t>(payloadLength_ - 4);
    if (readCursor_ > payloadLength_) readCursor_ = payloadLength_;
    XorWithKey(Payload(), payloadLength_, c);
    return Checksum() == c;
}

}  // namespace gamelink
