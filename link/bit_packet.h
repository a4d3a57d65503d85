// Bit-packed game messages: fields of chosen widths written least significant
// bit first, back to back, and the game message packet that closes with a byte
// giving the number of valid bits in its last data byte.
//
// All cursor and scratch state lives in the object, so the client and the
// server thread encode and decode at once with their own packets. A write that
// does not fit or a read past the valid bits is refused and marks the packet
// bad; a bad packet is never sent (Finish fails) and a reader that ends bad
// must drop the whole message.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace gamelink {

namespace bitfield {
inline uint32_t LowMask(int n) {
    return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u);
}
// Bits go least significant first, so a little-endian word read at a byte
// holds that byte's bits first; other hosts assemble the word byte by byte.
inline uint64_t LoadWord(const uint8_t* p) {
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, sizeof w);
    } else {
        for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
    }
    return w;
}
inline void StoreWord(uint8_t* p, uint64_t w) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &w, sizeof w);
    } else {
        for (int i = 0; i < 8; ++i, w >>= 8) p[i] = static_cast<uint8_t>(w);
    }
}
}  // namespace bitfield

class BitStream {
  public:
    virtual ~BitStream() = default;
    // Cursor and length back to 0.
    virtual void Reset() = 0;
    virtual bool WriteBits(uint32_t value, int n) = 0;
    // The low n bits of the float's 32-bit pattern.
    virtual bool WriteFloatBits(float value, int n) = 0;
    // Zero-extended; `out` is left unchanged when the read is refused.
    virtual bool ReadBits(uint32_t* out, int n) = 0;
    virtual bool ReadFloatBits(float* out, int n) = 0;
};

class BitBuffer : public BitStream {
  public:
    // A reader over the caller's bytes; nothing is owned or copied and writes
    // are refused.
    BitBuffer(const uint8_t* data, size_t count);
    // A zeroed buffer of its own of `byteCount` bytes (none below 1).
    explicit BitBuffer(size_t byteCount);
    ~BitBuffer() override = default;
    BitBuffer(const BitBuffer&) = delete;
    BitBuffer& operator=(const BitBuffer&) = delete;

    // The field calls are defined here so that callers holding the concrete
    // class get them inlined: a call per field cost more than the field.
    void Reset() override {
        cursor_ = 0;
        length_ = 0;
        tail_ = 0;
        tailAt_ = 0;
        bad_ = false;
    }
    bool WriteBits(uint32_t value, int n) override { return PutBits(value, n); }
    bool WriteFloatBits(float value, int n) override {
        return PutBits(std::bit_cast<uint32_t>(value) & bitfield::LowMask(n), n);
    }
    bool ReadBits(uint32_t* out, int n) override { return GetBits(out, n); }
    bool ReadFloatBits(float* out, int n) override {
        uint32_t u = 0;
        if (!GetBits(&u, n)) return false;
        if (out) *out = std::bit_cast<float>(u);
        return true;
    }
    // Copies this buffer's valid bytes into `dest` at the byte holding its
    // cursor, then moves its cursor on by this buffer's length.
    virtual bool CopyTo(BitBuffer& dest) const;

    // Moves the cursor to the next byte boundary and returns the byte index;
    // -1 without moving when that index lies past the buffer.
    int32_t AlignToByte();
    // Replaces the owned storage with `byteCount` zeroed bytes.
    void Allocate(size_t byteCount);

    uint32_t Cursor() const { return cursor_; }
    void SetCursor(uint32_t bit) { cursor_ = bit <= capacity_ ? bit : capacity_; }
    uint32_t Length() const { return length_; }
    uint32_t Capacity() const { return capacity_; }
    const uint8_t* Data() const { return rdata_; }
    // ceil(length / 8): the bytes that hold written data.
    size_t ByteCount() const { return (length_ + 7) / 8; }

    // Sticky: set by any refused write or read until Reset.
    bool IsBad() const { return bad_; }

  protected:
    // Turns this buffer into a reader over the caller's bytes.
    void AttachRead(const uint8_t* data, size_t count);

    // The common cases inline: a field appended with 8 bytes of room, and a
    // field read anywhere before the read limit. A field spans at most 5
    // bytes (7 + 32 bits), so one 64-bit word holds it whole.
    //
    // Appending, the bits past the field belong to no message yet: they are
    // cleared rather than read back, and the bits before the cursor in its
    // byte come from tail_ (reading the word the last append has just
    // stored stalls the processor). One compare says whether all that holds:
    // tailAt_ is the cursor only while the buffer is being appended to.
    bool PutBits(uint32_t value, int n) {
        const uint32_t cursor = cursor_;
        if (static_cast<unsigned>(n) > 32 || !CanAppendFast(cursor)) return PutBitsSlow(value, n);
        Append(value, n, cursor);
        return true;
    }
    bool CanAppendFast(uint32_t cursor) const { return cursor == tailAt_ && cursor < appendEnd_; }
    // Every member is read before the bytes are stored and written after:
    // a byte store may alias any member, and a member read after one must
    // wait for it, which chained one field's write behind the last.
    void Append(uint32_t value, int n, uint32_t cursor) {
        uint8_t* const data = wdata_;
        const uint32_t byte = cursor >> 3;
        const uint64_t word = tail_ | static_cast<uint64_t>(value & bitfield::LowMask(n)) << (cursor & 7);
        const uint32_t next = cursor + static_cast<uint32_t>(n);
        bitfield::StoreWord(data + byte, word);
        cursor_ = next;
        length_ = next;
        tailAt_ = next;
        tail_ = static_cast<uint8_t>(word >> ((next >> 3) - byte) * 8);
    }
    // Near the end the word is the buffer's last eight bytes, shifted: the
    // limit check has made sure the field lies inside them.
    bool GetBits(uint32_t* out, int n) {
        const uint32_t cursor = cursor_;
        if (static_cast<unsigned>(n) > 32 || cursor + static_cast<uint32_t>(n) >= readEnd_)
            return GetBitsSlow(out, n);
        const uint32_t byte = cursor >> 3;
        const uint32_t at = byte < lastWordAt_ ? byte : lastWordAt_;
        const uint32_t v =
            static_cast<uint32_t>(bitfield::LoadWord(rdata_ + at) >> ((cursor - at * 8) & 63)) &
            bitfield::LowMask(n);
        cursor_ = cursor + static_cast<uint32_t>(n);
        if (out) *out = v;
        return true;
    }

    // Reads stop at `bits` (the capacity, or a received packet's data bits).
    void SetReadLimit(uint32_t bits) {
        readLimit_ = bits;
        const uint32_t bytes = capacity_ >> 3;
        const bool words = rdata_ && bytes >= 8;
        readEnd_ = words ? bits + 1 : 0;
        lastWordAt_ = words ? bytes - 8 : 0;
    }
    // Appends take the careful path until the next Reset (a packet whose
    // write was refused keeps its length marked bad that way).
    void StopFastAppend() { tailAt_ = kNoTail; }

    uint32_t readLimit_ = 0;
    bool bad_ = false;

  private:
    bool PutBitsSlow(uint32_t value, int n);
    bool GetBitsSlow(uint32_t* out, int n);
    void WriteTail(uint32_t value, int n);
    uint32_t ReadTail(int n) const;

    std::unique_ptr<uint8_t[]> owned_;
    uint8_t* wdata_ = nullptr;
    const uint8_t* rdata_ = nullptr;
    // The members an append sets to the same value lie apart: side by side
    // the compiler stores them as one vector, which costs more than it saves.
    uint32_t cursor_ = 0;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
    // Appends at a cursor below this have 8 bytes of room (0: no buffer).
    uint32_t appendEnd_ = 0;
    // The byte holding bit tailAt_ as the last append stored it; any other
    // change to the bytes moves tailAt_ out of reach.
    static constexpr uint32_t kNoTail = 0xFFFFFFFFu;
    uint32_t tailAt_ = kNoTail;
    // Reads ending below this lie inside the read limit and the buffer has
    // a whole word to load (0: never); lastWordAt_ is where its last word
    // starts.
    uint32_t readEnd_ = 0;
    uint32_t lastWordAt_ = 0;
    uint8_t tail_ = 0;
};

class BitPacket final : public BitBuffer {
  public:
    // An empty packet for sending with a zeroed buffer of its own.
    explicit BitPacket(size_t capacityBytes);
    // A reader over one received message (closing byte included). A message
    // whose closing byte is impossible for its size is bad from the start.
    static std::unique_ptr<BitPacket> FromBytes(const uint8_t* data, size_t count);
    // The same, in place (no allocation): for receivers that keep one packet.
    void AttachReceived(const uint8_t* data, size_t count);

    void Reset() override {
        BitBuffer::Reset();
        SetReadLimit(Capacity());
        bitLength_ = 0;
        finished_ = 0;
    }
    bool WriteBits(uint32_t value, int n) override { return Put(value, n); }
    bool WriteFloatBits(float value, int n) override {
        return Put(std::bit_cast<uint32_t>(value) & bitfield::LowMask(n), n);
    }

    void SetReliable(bool reliable) { sendOptions_ = reliable ? 1u : 0u; }
    uint32_t SendOptions() const { return sendOptions_; }
    // The cursor after the last write (-1 once a write was refused); for a
    // received packet, the number of valid data bits.
    int32_t BitLength() const { return bitLength_; }
    bool IsFinished() const { return finished_ != 0; }

    // Appends the closing byte. A second call does nothing. False, and the
    // packet must not be sent, when any write was refused or the closing byte
    // does not fit.
    bool Finish() {
        // At the end of the data the padding (zeros) and the closing byte
        // go out as one field.
        if (finished_ || bad_ || bitLength_ < 0 || Cursor() != static_cast<uint32_t>(bitLength_))
            return FinishSlow();
        finished_ = 1;
        const uint32_t v = static_cast<uint32_t>(bitLength_) % 8;
        const int pad = static_cast<int>((8 - v) % 8);
        return Put(v << pad, pad + 8);
    }
    // The bytes to hand to the link (closing byte included), or 0 when the
    // packet is unfinished or bad.
    size_t SendSize() const;

    bool WriteBytes(const uint8_t* bytes, size_t n);
    bool ReadBytes(uint8_t* bytes, size_t n);
    bool WriteFloats(const float* values, size_t n) {
        bool ok = true;
        for (size_t i = 0; i < n && ok; ++i) ok = Put(std::bit_cast<uint32_t>(values[i]), 32);
        return ok;
    }
    bool ReadFloats(float* values, size_t n) {
        if (Cursor() + 32 * static_cast<uint64_t>(n) > readLimit_) {
            bad_ = true;
            return false;
        }
        for (size_t i = 0; i < n; ++i) ReadFloatBits(&values[i], 32);
        return true;
    }
    // str(n): an n-bit length and that many bytes, no terminator. A text
    // longer than the field can count is cut to 2^n - 1 bytes.
    bool WriteString(const char* text, int lengthBits);
    // Reads str(n) into `out` (capacity bytes, terminator included). Bytes
    // beyond the capacity are read and discarded.
    bool ReadString(char* out, size_t capacity, int lengthBits);
    // An n-bit quantised angle of a unit ground-plane direction.
    bool WriteDirection(float x, float y, int n) {
        if (n <= 0 || n > 31) return RefuseDirection();
        return Put(QuantiseDirection(x, y, n), n);
    }
    bool ReadDirection(float* x, float* y, int n) {
        if (n < 1 || n > kTabledDirectionBits) return ReadWideDirection(x, y, n);
        uint32_t q = 0;
        if (!GetBits(&q, n)) {
            bad_ = true;
            return false;
        }
        if (x) *x = kDirections.x[n][q];
        if (y) *y = kDirections.y[n][q];
        return true;
    }

    // The quantised value WriteDirection writes for (x, y).
    static uint32_t QuantiseDirection(float x, float y, int n);

  private:
    BitPacket(const uint8_t* data, size_t count);
    void ReadRuns(uint8_t* bytes, size_t n, size_t keep);
    void SetReceived(const uint8_t* data, size_t count);
    void TrackWrite(bool ok) {
        if (!ok || bitLength_ < 0) {
            bitLength_ = -1;
            StopFastAppend();
            return;
        }
        bitLength_ = static_cast<int32_t>(Cursor());
    }
    // A packet whose length is marked bad never appends fast (see
    // StopFastAppend), so the fast path has nothing more to track.
    bool Put(uint32_t value, int n) {
        const uint32_t cursor = Cursor();
        if (static_cast<unsigned>(n) > 32 || !CanAppendFast(cursor)) return PutSlow(value, n);
        Append(value, n, cursor);
        bitLength_ = static_cast<int32_t>(cursor + static_cast<uint32_t>(n));
        return true;
    }
    bool PutSlow(uint32_t value, int n);
    bool ReadWideDirection(float* x, float* y, int n);
    bool RefuseDirection();
    // Every direction the messages carry is 8 bits or fewer: their cosines
    // and sines are worked out once (before main), by the same formula as
    // wider ones, instead of per read.
    static constexpr int kTabledDirectionBits = 8;
    struct DirectionTable {
        DirectionTable();
        float x[kTabledDirectionBits + 1][1 << kTabledDirectionBits] = {};
        float y[kTabledDirectionBits + 1][1 << kTabledDirectionBits] = {};
    };
    static const DirectionTable kDirections;
    bool FinishSlow();

    uint32_t sendOptions_ = 0;
    int32_t bitLength_ = 0;
    uint8_t finished_ = 0;
};

}  // namespace gamelink
