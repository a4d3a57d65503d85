#include "link/bit_packet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gamelink {
namespace {

constexpr float kTwoPi = 6.2831855f;

// Up to four bytes as one little-endian field: the bits they make in a row.
uint32_t Gather(const uint8_t* bytes, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return v;
}

using bitfield::LoadWord;
using bitfield::LowMask;
using bitfield::StoreWord;

// Buffers are at most 64 KB of bits so every bit index fits a u32 with room.
constexpr size_t kMaxBytes = 1u << 16;

float DirectionAngle(uint32_t q, int n) {
    return static_cast<float>(q) * kTwoPi / static_cast<float>(LowMask(n));
}

}  // namespace

BitPacket::DirectionTable::DirectionTable() {
    for (int n = 1; n <= kTabledDirectionBits; ++n)
        for (uint32_t q = 0; q <= LowMask(n); ++q) {
            x[n][q] = std::cos(DirectionAngle(q, n));
            y[n][q] = std::sin(DirectionAngle(q, n));
        }
}

const BitPacket::DirectionTable BitPacket::kDirections;

// ---------------------------------------------------------------- BitBuffer

BitBuffer::BitBuffer(const uint8_t* data, size_t count) {
    AttachRead(data, count);
}

BitBuffer::BitBuffer(size_t byteCount) {
    Allocate(byteCount);
}

void BitBuffer::AttachRead(const uint8_t* data, size_t count) {
    tailAt_ = kNoTail;
    owned_.reset();
    wdata_ = nullptr;
    rdata_ = data;
    if (!data) count = 0;
    if (count > kMaxBytes) count = kMaxBytes;
    capacity_ = static_cast<uint32_t>(count * 8);
    appendEnd_ = 0;
    SetReadLimit(capacity_);
    length_ = capacity_;
    cursor_ = 0;
    bad_ = false;
}

void BitBuffer::Allocate(size_t byteCount) {
    if (byteCount > kMaxBytes) byteCount = kMaxBytes;
    tailAt_ = kNoTail;
    owned_.reset();
    wdata_ = nullptr;
    if (byteCount >= 1) {
        owned_ = std::make_unique<uint8_t[]>(byteCount);  // value-initialised: zeroed
        wdata_ = owned_.get();
    }
    rdata_ = wdata_;
    capacity_ = static_cast<uint32_t>(byteCount * 8);
    appendEnd_ = wdata_ && byteCount >= 8 ? static_cast<uint32_t>(byteCount - 7) * 8 : 0;
    SetReadLimit(capacity_);
    cursor_ = 0;
    length_ = 0;
    tail_ = 0;
    tailAt_ = 0;
    bad_ = false;
}

// Every write the fast path leaves: a refusal, a field in the last 8 bytes
// or one over bits already written (a field patched after later ones).
bool BitBuffer::PutBitsSlow(uint32_t value, int n) {
    tailAt_ = kNoTail;
    if (n < 0 || n > 32 || !wdata_ || cursor_ + static_cast<uint32_t>(n) > capacity_) {
        bad_ = true;
        return false;
    }
    const uint32_t byte = cursor_ >> 3;
    if (byte + 8 <= capacity_ >> 3) {
        const int bit = static_cast<int>(cursor_ & 7);
        const uint64_t mask = static_cast<uint64_t>(LowMask(n)) << bit;
        const uint64_t field = static_cast<uint64_t>(value) << bit & mask;
        StoreWord(wdata_ + byte, (LoadWord(wdata_ + byte) & ~mask) | field);
    } else {
        WriteTail(value, n);
    }
    cursor_ += static_cast<uint32_t>(n);
    if (cursor_ > length_) length_ = cursor_;
    // Back at the end of what is written: appends may take the fast path.
    if (cursor_ == length_ && cursor_ < capacity_) {
        tail_ = static_cast<uint8_t>(wdata_[cursor_ >> 3] & ((1u << (cursor_ & 7)) - 1u));
        tailAt_ = cursor_;
    }
    return true;
}

// The byte-by-byte form for the buffer's last bytes; the cursor stays put.
void BitBuffer::WriteTail(uint32_t value, int n) {
    uint32_t c = cursor_;
    int left = n;
    while (left > 0) {
        const int bit = static_cast<int>(c & 7);
        const int chunk = (8 - bit) < left ? (8 - bit) : left;
        const uint8_t mask = static_cast<uint8_t>(((1u << chunk) - 1u) << bit);
        uint8_t& b = wdata_[c >> 3];
        b = static_cast<uint8_t>((b & ~mask) | ((value << bit) & mask));
        value = chunk >= 32 ? 0 : (value >> chunk);
        c += static_cast<uint32_t>(chunk);
        left -= chunk;
    }
}

bool BitBuffer::GetBitsSlow(uint32_t* out, int n) {
    if (n < 0 || n > 32 || !rdata_ || cursor_ + static_cast<uint32_t>(n) > readLimit_) {
        bad_ = true;
        return false;
    }
    const uint32_t v = ReadTail(n);
    cursor_ += static_cast<uint32_t>(n);
    if (out) *out = v;
    return true;
}

// The bytes the field covers, at most five, gathered into one word: the
// reader has checked that they all lie before the end.
uint32_t BitBuffer::ReadTail(int n) const {
    const uint32_t first = cursor_ >> 3;
    const int bit = static_cast<int>(cursor_ & 7);
    const int count = (bit + n + 7) >> 3;
    uint64_t word = 0;
    for (int i = 0; i < count; ++i)
        word |= static_cast<uint64_t>(rdata_[first + static_cast<uint32_t>(i)]) << (8 * i);
    return static_cast<uint32_t>(word >> bit) & LowMask(n);
}

bool BitBuffer::CopyTo(BitBuffer& dest) const {
    const size_t bytes = ByteCount();
    const uint32_t startByte = dest.cursor_ >> 3;
    if (!dest.wdata_ || (static_cast<size_t>(startByte) + bytes) * 8 > dest.capacity_ ||
        dest.cursor_ + length_ > dest.capacity_) {
        dest.bad_ = true;
        return false;
    }
    if (bytes) std::memcpy(dest.wdata_ + startByte, rdata_, bytes);
    dest.tailAt_ = kNoTail;
    dest.cursor_ += length_;
    dest.length_ = dest.cursor_;
    return true;
}

int32_t BitBuffer::AlignToByte() {
    const uint32_t aligned = (cursor_ + 7) & ~7u;
    if (aligned > capacity_) return -1;
    cursor_ = aligned;
    return static_cast<int32_t>(aligned >> 3);
}

// ---------------------------------------------------------------- BitPacket

BitPacket::BitPacket(size_t capacityBytes) : BitBuffer(capacityBytes) {}

BitPacket::BitPacket(const uint8_t* data, size_t count) : BitBuffer(data, count) {
    SetReceived(data, count);
}

std::unique_ptr<BitPacket> BitPacket::FromBytes(const uint8_t* data, size_t count) {
    return std::unique_ptr<BitPacket>(new BitPacket(data, count));
}

void BitPacket::AttachReceived(const uint8_t* data, size_t count) {
    AttachRead(data, count);
    SetReceived(data, count);
}

void BitPacket::SetReceived(const uint8_t* data, size_t count) {
    finished_ = 1;
    sendOptions_ = 0;
    // Data bits = 8 (N - 2) + (c, or 8 when c is 0). A closing byte above 7 or
    // a count that leaves a negative length cannot come from Finish.
    // Worked out from the arguments, not read back from the members just set.
    const uint8_t* d = count <= kMaxBytes ? data : nullptr;
    if (!d || count == 0) {
        bitLength_ = 0;
        SetReadLimit(0);
        bad_ = true;
        return;
    }
    const uint32_t c = d[count - 1];
    const int64_t bits = static_cast<int64_t>(c ? c : 8) + 8 * static_cast<int64_t>(count) - 16;
    if (c > 7 || bits < 0) {
        bitLength_ = 0;
        SetReadLimit(0);
        bad_ = true;
        return;
    }
    bitLength_ = static_cast<int32_t>(bits);
    SetReadLimit(static_cast<uint32_t>(bits));
}

bool BitPacket::PutSlow(uint32_t value, int n) {
    const bool wasBad = bitLength_ < 0;
    const bool ok = PutBits(value, n);
    bitLength_ = !ok || wasBad ? -1 : static_cast<int32_t>(Cursor());
    if (bitLength_ < 0) StopFastAppend();
    return ok;
}

// A second call, a refused write, or a cursor moved away from the end.
bool BitPacket::FinishSlow() {
    if (finished_) return !bad_ && bitLength_ >= 0;
    finished_ = 1;
    if (bad_ || bitLength_ < 0) return false;
    const uint32_t v = static_cast<uint32_t>(bitLength_) % 8;
    if (AlignToByte() < 0) {
        bad_ = true;
        bitLength_ = -1;
        return false;
    }
    return Put(v, 8);
}

size_t BitPacket::SendSize() const {
    if (!finished_ || bad_ || bitLength_ < 0) return 0;
    return ByteCount();
}

// Whole fields of up to four bytes while they fit, which lay down the same
// bits as byte after byte; a run that would not fit goes byte by byte, so a
// refusal leaves the cursor where the bytes stopped, as it always did.
bool BitPacket::WriteBytes(const uint8_t* bytes, size_t n) {
    bool ok = true;
    size_t i = 0;
    while (ok && i < n) {
        const size_t run = n - i < 4 ? n - i : 4;
        if (Cursor() + 8 * static_cast<uint64_t>(run) > Capacity()) break;
        ok = Put(Gather(bytes + i, run), static_cast<int>(8 * run));
        i += run;
    }
    for (; ok && i < n; ++i) ok = Put(bytes[i], 8);
    return ok;
}

bool BitPacket::ReadBytes(uint8_t* bytes, size_t n) {
    if (Cursor() + 8 * static_cast<uint64_t>(n) > readLimit_) {
        bad_ = true;
        return false;
    }
    ReadRuns(bytes, n, n);
    return true;
}

// Reads n bytes known to be there, four at a time, keeping the first `keep`.
void BitPacket::ReadRuns(uint8_t* bytes, size_t n, size_t keep) {
    size_t i = 0;
    for (; i + 4 <= keep; i += 4) {
        uint32_t v = 0;
        GetBits(&v, 32);
        for (size_t k = 0; k < 4; ++k, v >>= 8) bytes[i + k] = static_cast<uint8_t>(v);
    }
    while (i < n) {
        const size_t run = n - i < 4 ? n - i : 4;
        uint32_t v = 0;
        GetBits(&v, static_cast<int>(8 * run));
        for (size_t k = 0; k < run; ++k, ++i, v >>= 8)
            if (i < keep) bytes[i] = static_cast<uint8_t>(v);
    }
}

bool BitPacket::WriteString(const char* text, int lengthBits) {
    if (lengthBits <= 0 || lengthBits > 16) {
        TrackWrite(false);
        bad_ = true;
        return false;
    }
    const size_t maxLen = (size_t{1} << lengthBits) - 1;
    // Only as much of the text as the field can count is looked at.
    size_t len = 0;
    if (text) {
        while (len < maxLen && text[len] != '\0') ++len;  // the texts are short: no call for them
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    // When it all fits, the first bytes ride in one field with the length;
    // otherwise field by field, so a refusal stops where it always did.
    if (Cursor() + static_cast<uint64_t>(lengthBits) + 8 * static_cast<uint64_t>(len) <= Capacity()) {
        const size_t first = std::min<size_t>(len, static_cast<size_t>(32 - lengthBits) / 8);
        const uint32_t head = static_cast<uint32_t>(len) | Gather(bytes, first) << lengthBits;
        if (!Put(head, lengthBits + static_cast<int>(8 * first))) return false;
        return WriteBytes(bytes + first, len - first);
    }
    if (!Put(static_cast<uint32_t>(len), lengthBits)) return false;
    return WriteBytes(bytes, len);
}

bool BitPacket::ReadString(char* out, size_t capacity, int lengthBits) {
    uint32_t len = 0;
    if (lengthBits <= 0 || lengthBits > 16 || !GetBits(&len, lengthBits)) {
        bad_ = true;
        return false;
    }
    if (Cursor() + 8 * static_cast<uint64_t>(len) > readLimit_) {
        bad_ = true;
        return false;
    }
    // Bytes beyond the capacity (its last byte kept for the terminator) are
    // read and dropped.
    const size_t keep = out && capacity > 0 ? (len < capacity - 1 ? len : capacity - 1) : 0;
    ReadRuns(reinterpret_cast<uint8_t*>(out), len, keep);
    if (out && capacity > 0) out[keep] = '\0';
    return true;
}

uint32_t BitPacket::QuantiseDirection(float x, float y, int n) {
    float angle;
    if (x > 1.0f) {
        angle = 0.0f;
    } else if (x < -1.0f) {
        angle = 3.1415927f;
    } else {
        angle = std::acos(x);
    }
    if (y < 0.0f) angle = kTwoPi - angle;
    const float steps = static_cast<float>(LowMask(n));
    const float q = steps * angle * (1.0f / kTwoPi);
    if (!(q > 0.0f)) return 0;  // also catches NaN from a broken direction
    if (q >= steps) return LowMask(n);
    return static_cast<uint32_t>(q);
}

bool BitPacket::RefuseDirection() {
    TrackWrite(false);
    bad_ = true;
    return false;
}

bool BitPacket::ReadWideDirection(float* x, float* y, int n) {
    uint32_t q = 0;
    if (n <= 0 || n > 31 || !GetBits(&q, n)) {
        bad_ = true;
        return false;
    }
    const float angle = DirectionAngle(q, n);
    if (x) *x = std::cos(angle);
    if (y) *y = std::sin(angle);
    return true;
}

}  // namespace gamelink
