/*
 * Packs typed fields into a byte buffer bit by bit and reads them back in the same order. Numbers
 * go out as a tag, their width, the value and an end marker; strings as a tag, a length,
 * byte-aligned characters and the marker. Readers step over tags, widths and markers, so they must
 * make the same sequence of calls with the same widths as the writer. Reading and writing share
 * one position: after writing, go back with SetPosition(0), which keeps the length, or Reset,
 * which clears it.
 */
#include "middleware/util/gut_stream.h"

#include <bit>
#include <cstring>
#include <vector>

#include "middleware/util/gut_log.h"

namespace {
constexpr int kTagInt = 0;
constexpr int kTagFloat = 2;
constexpr int kTagString = 3;
constexpr int kEndMarker = 5;
constexpr int kStringLengthBits = 11;  // bits of 1024
constexpr int kMaxStringField = 1024;  // characters + terminating zero

// Lets the stream own its memory through the same holder pointer that Attach uses, so Free and
// Detach need no separate case for allocated buffers.
class OwnedBytes : public GUtBufferHolder {
  public:
    explicit OwnedBytes(size_t n) : bytes(n, 0) {}
    std::vector<uint8_t> bytes;
};
}  // namespace

GUtMemoryStream::GUtMemoryStream(int32_t sizeBytes, int ownsBuffer)
    : GUtStream(GUT_STREAM_MEMORY), ownsBuffer_(ownsBuffer) {
    if (sizeBytes < 0) {
        GUtTheLog().WriteText("GUtMemoryStream: creating a bitstream with size < 0\n");
        return;
    }
    // Size 0 leaves the stream without a buffer, and bit reads and writes then fail with an
    // overflow until Allocate or Attach supplies one.
    if (sizeBytes >= 1) Allocate(sizeBytes);
}

GUtMemoryStream::~GUtMemoryStream() = default;

void GUtMemoryStream::Allocate(int32_t sizeBytes) {
    Free();
    if (sizeBytes < 1) return;
    auto owned = std::make_unique<OwnedBytes>(static_cast<size_t>(sizeBytes));
    // buffer_ points into the vector's storage, so the vector must not be resized while the stream
    // uses it.
    buffer_ = owned->bytes.data();
    holder_ = std::move(owned);
    size_ = 8u * static_cast<uint32_t>(sizeBytes);
}

void GUtMemoryStream::Free() {
    holder_.reset();
    buffer_ = nullptr;
    position_ = length_ = size_ = 0;
}

void GUtMemoryStream::Attach(uint8_t* buffer, uint32_t sizeBytes, std::unique_ptr<GUtBufferHolder> holder) {
    if (buffer_) {
        GUtTheLog().WriteText("GUtMemoryStream: warning, attach buffer with current buffer non-null\n");
    }
    // Memory the stream owned is released here rather than leaked.
    holder_ = std::move(holder);
    if (sizeBytes == 0xFFFFFFFFu) sizeBytes = 65536;
    if (sizeBytes > 0x1FFFFFFFu) sizeBytes = 0x1FFFFFFFu;  // the size is counted in 32-bit bits
    buffer_ = buffer;
    size_ = buffer ? 8u * sizeBytes : 0;
    // Attached bytes do not count as length. CopyTo takes its amount from length_, so a caller
    // that wants to copy received data must call SetLength first.
    position_ = length_ = 0;
}

uint8_t* GUtMemoryStream::Detach(std::unique_ptr<GUtBufferHolder>* owner) {
    uint8_t* out = buffer_;
    if (holder_) {
        if (owner) {
            *owner = std::move(holder_);
        } else {
            holder_.reset();
            out = nullptr;
        }
    }
    buffer_ = nullptr;
    position_ = length_ = size_ = 0;
    return out;
}

int GUtMemoryStream::Reset() {
    position_ = 0;
    length_ = 0;
    return 0;
}

int GUtMemoryStream::AlignToByte() {
    const uint32_t aligned = (position_ + 7u) & ~7u;
    const uint32_t byteIndex = aligned / 8;
    if (byteIndex >= size_) return -1;
    position_ = aligned;
    return static_cast<int>(byteIndex);
}

int GUtMemoryStream::WriteBits(uint32_t value, int n) {
    // The sum is formed in 64 bits so that a position near the 32-bit limit cannot wrap around and
    // pass the check.
    if (n < 0 || n > 32 || !buffer_ || static_cast<uint64_t>(position_) + static_cast<uint64_t>(n) > size_) {
        GUtTheLog().WriteText("Error, GUtMemoryStream WriteInt overflow\n");
        SetError(GUT_STREAM_OVERFLOW);
        return 0;
    }
    uint32_t pos = position_;
    int left = n;
    // Each pass fills the rest of one byte, low bits of value first. Writing 11 (binary 1011) in 4
    // bits at position 6 puts 11 into bits 6 and 7 of byte 0, then 10 into bits 0 and 1 of byte 1.
    // The mask keeps neighbouring bits and drops value bits above n.
    while (left > 0) {
        const int bit = static_cast<int>(pos & 7u);
        const int take = (8 - bit) < left ? (8 - bit) : left;
        const uint32_t mask = ((1u << take) - 1u) << bit;
        uint8_t& b = buffer_[pos >> 3];
        b = static_cast<uint8_t>((b & ~mask) | ((value << bit) & mask));
        value >>= take;
        pos += static_cast<uint32_t>(take);
        left -= take;
    }
    position_ = pos;
    // Length is the furthest position written, so going back to rewrite an earlier field does not
    // shorten the data.
    if (position_ > length_) length_ = position_;
    return 1;
}

int GUtMemoryStream::ReadBits(uint32_t& out, int n) {
    if (n < 0 || n > 32 || !buffer_ || static_cast<uint64_t>(position_) + static_cast<uint64_t>(n) >= size_) {
        GUtTheLog().WriteText("Error, GUtMemoryStream ReadInt overflow\n");
        SetError(GUT_STREAM_OVERFLOW);
        return 0;
    }
    uint32_t pos = position_;
    uint32_t value = 0;
    int got = 0;
    while (got < n) {
        const int bit = static_cast<int>(pos & 7u);
        const int take = (8 - bit) < (n - got) ? (8 - bit) : (n - got);
        const uint32_t part = (static_cast<uint32_t>(buffer_[pos >> 3]) >> bit) & ((1u << take) - 1u);
        // Earlier pieces are the lower bits, so each new piece moves up by the number of bits
        // already read.
        value |= part << got;
        pos += static_cast<uint32_t>(take);
        got += take;
    }
    // The output and the position change only on success.
    out = value;
    position_ = pos;
    return 1;
}

// An 8-bit integer takes 3 + 6 + 8 + 3 = 20 bits. The result reports the value step alone; Error()
// also shows a failure of the steps around it.
int GUtMemoryStream::WriteInt(int32_t value, int width) {
    WriteBits(kTagInt, 3);
    WriteBits(static_cast<uint32_t>(width), 6);
    const int r = WriteBits(static_cast<uint32_t>(value), width);
    WriteBits(kEndMarker, 3);
    return r;
}

int GUtMemoryStream::WriteFloat(float value, int width) {
    WriteBits(kTagFloat, 3);
    WriteBits(static_cast<uint32_t>(width), 6);
    // The raw bit pattern is stored from its low end, so only width 32 keeps the sign and
    // exponent.
    const int r = WriteBits(std::bit_cast<uint32_t>(value), width);
    WriteBits(kEndMarker, 3);
    return r;
}

int GUtMemoryStream::ReadInt(int32_t& out, int width) {
    uint32_t ignored = 0;
    uint32_t value = 0;
    ReadBits(ignored, 3);
    ReadBits(ignored, 6);
    const int r = ReadBits(value, width);
    ReadBits(ignored, 3);
    // There is no sign extension: -1 written with width 8 comes back as 255, so negative numbers
    // need width 32.
    if (r) out = static_cast<int32_t>(value);
    return r;
}

int GUtMemoryStream::ReadFloat(float& out, int width) {
    uint32_t ignored = 0;
    uint32_t value = 0;
    ReadBits(ignored, 3);
    ReadBits(ignored, 6);
    const int r = ReadBits(value, width);
    ReadBits(ignored, 3);
    if (r) out = std::bit_cast<float>(value);
    return r;
}

int GUtMemoryStream::WriteString(const GUtString& s, int /*width*/) {
    WriteBits(kTagString, 3);
    const int length = s.Length() + 1;
    if (length > kMaxStringField) {
        GUtTheLog().WriteText("Error, GUtMemoryStream, String too long\n");
        SetError(GUT_STREAM_STRING_TOO_LONG);
        return 0;
    }
    const uint64_t afterLength = static_cast<uint64_t>(position_) + kStringLengthBits;
    // Characters start at the next whole byte so that memcpy can move them. For "hi" on an empty
    // stream the tag and length end at bit 14, the text starts at byte 2, its 3 bytes with the
    // zero end at bit 40, and the marker follows there.
    const uint64_t firstByte = (afterLength + 7) / 8;
    if (!buffer_ || afterLength + 8ull * static_cast<uint64_t>(length) >= size_ ||
        firstByte + static_cast<uint64_t>(length) > size_ / 8) {
        GUtTheLog().WriteText("Error, GUtMemoryStream WriteString overflow\n");
        SetError(GUT_STREAM_OVERFLOW);
        return 0;
    }
    WriteBits(static_cast<uint32_t>(length), kStringLengthBits);
    std::memcpy(buffer_ + firstByte, s.CStr(), static_cast<size_t>(length));  // includes the zero
    position_ = static_cast<uint32_t>(8 * (firstByte + static_cast<uint64_t>(length)));
    if (position_ > length_) length_ = position_;
    WriteBits(kEndMarker, 3);
    return 1;
}

int GUtMemoryStream::ReadString(GUtString& out, int /*width*/) {
    uint32_t ignored = 0;
    uint32_t length = 0;
    ReadBits(ignored, 3);
    if (!ReadBits(length, kStringLengthBits)) return 0;
    const uint32_t firstByte = (position_ + 7u) / 8u;
    const uint32_t bufferBytes = size_ / 8u;
    // The scan for the terminating zero stops at the length the field claims
    // and at the end of the buffer: a peer's string without its zero must not
    // take the read past either.
    const uint32_t available = firstByte < bufferBytes ? bufferBytes - firstByte : 0;
    const uint32_t limit = length < available ? length : available;
    uint32_t n = 0;
    bool terminated = false;
    for (; n < limit; ++n) {
        if (buffer_[firstByte + n] == 0) {
            terminated = true;
            break;
        }
    }
    // Here the buffer ended before the claimed length did; this is an overflow, not a mismatch.
    if (!terminated && limit < length) {
        GUtTheLog().WriteText("Error, GUtMemoryStream ReadInt overflow\n");
        SetError(GUT_STREAM_OVERFLOW);
        return 0;
    }
    // The zero must be the last byte the length counts: length 3 needs it at n = 2. An earlier
    // zero, no zero, or a length of 0 is a mismatch.
    if (!terminated || n + 1 != length) {
        GUtTheLog().WriteText("Error, string length mismatch\n");
        SetError(GUT_STREAM_LENGTH_MISMATCH);
        return 0;
    }
    out.AssignBytes(reinterpret_cast<const char*>(buffer_ + firstByte), static_cast<int>(n));
    position_ = 8u * (firstByte + n + 1u);
    ReadBits(ignored, 3);
    return 1;
}

int GUtMemoryStream::CopyTo(GUtMemoryStream& dest) {
    const uint32_t n = length_;
    // Rounds up to whole bytes: 20 bits give 3 bytes, and 16 bits also give 3, one more than the
    // data fills.
    uint32_t b = n / 8 + 1;
    // A full source has no byte after its data; never copy past its buffer.
    if (b > size_ / 8) b = size_ / 8;
    const uint32_t d = dest.position_ / 8;
    if (!dest.buffer_ || static_cast<uint64_t>(d) + b > dest.size_ / 8 ||
        static_cast<uint64_t>(dest.position_) + n > 0xFFFFFFFFull) {
        GUtTheLog().WriteText("GUtMemoryStream::CopyTo(), memory overflow\n");
        SetError(GUT_STREAM_OVERFLOW);
        return 0;
    }
    if (b) std::memmove(dest.buffer_ + d, buffer_, b);
    // Advances by bits, not by copied bytes. With dest at bit 16 and 20 source bits, bytes 2 to 4
    // are filled and the next write continues at bit 36, inside byte 4.
    dest.position_ += n;
    dest.length_ = dest.position_;
    return 1;
}
