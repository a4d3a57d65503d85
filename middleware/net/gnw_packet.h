// The middleware's packet: a 20-byte little-endian header and a payload, with
// fragmentation and reassembly, and the light stream cipher with its size check
// and MD5-fold checksum used on the twin socket.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "middleware/util/gut_stream.h"
#include "middleware/util/gut_timer.h"

enum GNwPacketType : uint8_t {
    PT_GUARANTEED_URGENT = 0,
    PT_GUARANTEED_ORDERED = 1,
    PT_GUARANTEED_NOT_ORDERED = 2,
    PT_TIME_CRITICAL = 3,
    PT_NOT_GUARANTEED = 4,
    PT_MOST_RECENT = 5,
    PT_SYSTEM_PACKET = 6,
    PT_ACK = 7,
    PT_DUMMY = 8,
};

constexpr int kGNwHeaderSize = 20;
constexpr int kGNwChannelCount = 7;
// A packet records at most this many received fragments.
constexpr int kGNwMaxFragments = 8;
// Largest packet the 16-bit size field describes.
constexpr int kGNwMaxPacketSize = 65535;

// An IPv4 socket address, host byte order.
struct GNwSockAddr {
    uint16_t family = 2;
    uint16_t port = 65535;
    uint32_t address = 0;
};

// The four constants of one cipher pair (both directions of one transport).
// Both ends of a connection must use the same values.
struct GNwCipherKeys {
    uint32_t addendA, multiplierA, addendB, multiplierB;
};

// The keys every new socket takes, one pair for TCP and one for UDP. They
// default to fixed values but are a setting: a deployment may give its own.
struct GNwCipherSettings {
    GNwCipherKeys tcp;
    GNwCipherKeys udp;
};
GNwCipherSettings GNwDefaultCipherSettings();
GNwCipherSettings GNwGetCipherSettings();
void GNwSetCipherSettings(const GNwCipherSettings& settings);

class GNwCipher {
  public:
    struct Generator {
        uint32_t state, addend, multiplier;
    };

    explicit GNwCipher(const GNwCipherKeys& keys);
    void SetSeeds(uint32_t seed);
    void SaveFirst();
    void SaveSecond();
    void RestoreFirst();
    void RestoreSecond();
    // Steps both generators n times.
    void Advance(uint32_t n);
    // XORs count bytes with the keystream of generator 0 (A) or 1 (B).
    void XorStream(uint8_t* bytes, int generator, uint32_t count);
    Generator& A() { return gen_[0]; }
    Generator& B() { return gen_[1]; }
    static void Step(Generator& g);

  private:
    Generator gen_[2];
    uint32_t saved_[2][2] = {};
};

class GNwPacket : public GUtBufferHolder {
  public:
    // capacity -1 builds a packet without a buffer (a view over foreign bytes).
    explicit GNwPacket(int32_t payloadCapacity = 0);
    ~GNwPacket() override;
    GNwPacket(const GNwPacket&) = delete;
    GNwPacket& operator=(const GNwPacket&) = delete;

    virtual void SetPointers() {}

    // Makes the packet a view of `length` foreign bytes (not freed by it).
    void AttachBuffer(uint8_t* bytes, uint32_t length);
    // Hands over the bytes: owned memory moves into the returned holder (null
    // for a view). The packet is left without a buffer.
    std::unique_ptr<GUtBufferHolder> DetachBuffer(uint8_t** bytes);

    bool HasBuffer() const { return buf_ != nullptr; }
    uint8_t* Data() { return buf_; }
    const uint8_t* Data() const { return buf_; }
    // Bytes of the buffer that may hold packet bytes (header + payload capacity).
    uint32_t Room() const { return room_; }
    uint32_t PayloadCapacity() const { return room_ >= kGNwHeaderSize ? room_ - kGNwHeaderSize : 0; }

    // Header fields (0 when there is no buffer).
    uint16_t Size() const { return Get16(0); }
    uint32_t SizeCheck() const { return Get32(2); }
    uint32_t Checksum() const { return Get32(6); }
    uint16_t Sequence() const { return Get16(10); }
    uint8_t Type() const { return Get8(12); }
    uint8_t Channel() const { return Get8(12) & 0x7F; }
    uint8_t Deadline() const { return Get8(13); }
    uint16_t MessageId() const { return Get16(14); }
    uint8_t FragmentCount() const { return Get8(16); }
    uint8_t FragmentIndex() const { return Get8(17); }
    uint16_t FragmentUnit() const { return Get16(18); }
    void SetSizeCheck(uint32_t v) { Set32(2, v); }
    void SetChecksum(uint32_t v) { Set32(6, v); }
    void SetSequence(uint16_t v) { Set16(10, v); }
    void SetType(uint8_t v) { Set8(12, v); }
    void SetDeadline(uint8_t v) { Set8(13, v); }
    void SetMessageId(uint16_t v) { Set16(14, v); }
    void SetFragmentCount(uint8_t v) { Set8(16, v); }
    void SetFragmentIndex(uint8_t v) { Set8(17, v); }
    void SetFragmentUnit(uint16_t v) { Set16(18, v); }

    uint8_t* Payload() { return buf_ ? buf_ + kGNwHeaderSize : nullptr; }
    const uint8_t* Payload() const { return buf_ ? buf_ + kGNwHeaderSize : nullptr; }
    uint32_t PayloadLength() const { return Size() >= kGNwHeaderSize ? Size() - kGNwHeaderSize : 0; }
    // size = 20 + payload length (mod 65536). Refused (false) when that would
    // describe bytes beyond the buffer.
    bool SetSize(uint32_t payloadLength);
    // Whether the size field is sane for the bytes this packet holds.
    bool SizeIsValid() const { return buf_ && Size() >= kGNwHeaderSize && Size() <= room_; }

    // Fragmentation. Slice returns the fragment count, or -1 when fragments are
    // already queued or the payload cannot be cut into at most 8 pieces.
    int Slice(uint32_t unit);
    std::unique_ptr<GNwPacket> PopFragment();
    size_t QueuedFragments() const { return fragments_.size(); }
    // Starts reassembly from a first-seen fragment; false when the fragment
    // announces a message this packet cannot hold (count 0 or over 8, or
    // count x unit beyond the capacity).
    bool InitFromFirstFragment(const GNwPacket& fragment);
    // 1 when the message is complete, 0 when the fragment is refused (index out
    // of range or already received) or more are due, -1 for a fragment that
    // contradicts the message (larger than its unit, another count): the
    // sender cannot be trusted.
    int AddFragment(const GNwPacket& fragment);
    int ReceivedFragments() const { return receivedCount_; }

    int Encrypt(GNwCipher& cipher);
    int Decrypt(GNwCipher& cipher, int32_t& lastSequence, int accept);
    // MD5 of bytes 0..size-1 with the checksum field as 0, folded to 32 bits.
    uint32_t ChecksumFold() const;

    GNwSockAddr peer;
    GUtTimer timer;
    int32_t sentOnce = 0;

  private:
    uint8_t Get8(uint32_t off) const { return buf_ && off < room_ ? buf_[off] : 0; }
    uint16_t Get16(uint32_t off) const {
        return buf_ && off + 2 <= room_ ? static_cast<uint16_t>(buf_[off] | buf_[off + 1] << 8) : 0;
    }
    uint32_t Get32(uint32_t off) const {
        return buf_ && off + 4 <= room_
                   ? static_cast<uint32_t>(buf_[off]) | static_cast<uint32_t>(buf_[off + 1]) << 8 |
                         static_cast<uint32_t>(buf_[off + 2]) << 16 |
                         static_cast<uint32_t>(buf_[off + 3]) << 24
                   : 0;
    }
    void Set8(uint32_t off, uint8_t v) {
        if (buf_ && off < room_) buf_[off] = v;
    }
    void Set16(uint32_t off, uint16_t v) {
        if (buf_ && off + 2 <= room_) {
            buf_[off] = static_cast<uint8_t>(v);
            buf_[off + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    void Set32(uint32_t off, uint32_t v) {
        if (buf_ && off + 4 <= room_) {
            for (int i = 0; i < 4; ++i)
                buf_[off + static_cast<uint32_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    void SetSizeField(uint16_t v) { Set16(0, v); }

    std::vector<uint8_t> owned_;
    uint8_t* buf_ = nullptr;
    uint32_t room_ = 0;
    uint8_t receivedFlags_[kGNwMaxFragments] = {};
    int receivedCount_ = 0;
    std::deque<std::unique_ptr<GNwPacket>> fragments_;
};
