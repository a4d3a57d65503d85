// One datagram of the session link: a 10-byte little-endian header and up to
// 1400 payload bytes, with the payload's XOR scramble and appended checksum,
// and the seal that authenticates an open session's packets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gamelink {

enum LinkPacketType : uint8_t {
    kPacketChallenge = 1,
    kPacketHello = 2,
    kPacketAccept = 3,
    kPacketLeave = 4,
    kPacketPing = 5,
    kPacketPingReply = 6,
    kPacketInfoQuery = 7,
    kPacketInfoReply = 8,
    kPacketUserData = 127,
    kPacketUntyped = 0xFF,
};

enum LinkFlags : uint8_t {
    kFlagReliable = 0x01,
    kFlagResendRequest = 0x02,
    kFlagTagged = 0x04,
    kFlagMarker = 0x08,
    kFlagScrambled = 0x10,
    // Every packet of an open session in either direction is sealed with the
    // sender's session key, so neither end takes a packet (a leave above all)
    // from someone who only knows its address or saw the handshake.
    kFlagSealed = 0x20,
    kFlagChecksummed = 0x40,
};

// Send options a sender of user data passes with its bytes.
enum SendOption : uint32_t {
    kSendReliable = 1,
    kSendMarker = 2,
    kSendScrambled = 4,
    kSendChecksummed = 8,
};

class LinkPacket {
  public:
    static constexpr size_t kHeaderSize = 10;
    static constexpr size_t kMaxPayload = 1400;
    // A sealed payload ends with the u32 packet number and a 16-byte tag over
    // the header and the payload; the payload is enciphered. A full payload
    // still fits a sealed datagram.
    static constexpr size_t kSealBytes = 4 + 16;
    static constexpr size_t kMaxDatagram = kHeaderSize + kMaxPayload + kSealBytes;

    LinkPacket() { Reset(); }

    // Type 0xFF, every header field 0, read cursor 0 (the payload bytes stay).
    void Reset();

    // Header fields.
    uint8_t type = kPacketUntyped;
    uint8_t flags = 0;
    uint16_t sequence = 0;
    uint16_t ack = 0;
    uint16_t senderPort = 0;

    uint16_t PayloadLength() const { return payloadLength_; }
    const uint8_t* Payload() const { return bytes_ + kHeaderSize; }
    uint8_t* Payload() { return bytes_ + kHeaderSize; }
    // Shortens the payload (never lengthens it).
    void Truncate(size_t length);

    // 10 + payload length: the datagram's size.
    size_t Size() const { return kHeaderSize + payloadLength_; }
    // The whole datagram (header written from the fields above).
    const uint8_t* Datagram();
    // Raw storage for receiving: kMaxDatagram bytes.
    uint8_t* ReceiveBuffer() { return bytes_; }
    // Loads the header fields from a received datagram of `size` bytes. False
    // when the size disagrees with the header or the payload exceeds 1400
    // (1420 for a sealed one).
    bool ParseReceived(size_t size);

    // Sets the sealed flag, enciphers the payload with `key` under `number`
    // (never 0, never used twice with one key) and appends the number and
    // the tag over header and payload. Call it last: the header may not
    // change afterwards. False, nothing changed, for a payload over 1400.
    bool Seal(const uint8_t key[32], uint32_t number);
    // On a packet just parsed: checks the tag under `key`, deciphers and
    // strips the seal. False, and the packet unusable, when the flag is
    // missing or anything in header or payload differs from what was sealed.
    bool Open(const uint8_t key[32], uint32_t* number);

    // Appends n bytes; false and nothing appended when they would not fit.
    bool Append(const void* data, size_t n);
    bool AppendU32(uint32_t v);
    // The text with its terminator; an absent text appends a single zero.
    bool AppendText(const char* text);

    // Copies n bytes from the read cursor; refused (out unchanged) when they
    // would pass the payload length.
    bool Read(void* out, size_t n);
    bool ReadU32(uint32_t* out);
    // The zero-terminated text at the read cursor. When it runs to the end of
    // the payload the last payload byte becomes its terminator; an empty
    // payload (or a cursor at its end) yields "" without touching any byte.
    const char* ReadText();
    bool AtEnd() const { return readCursor_ >= payloadLength_; }
    // Reads from the payload's start again.
    void Rewind() { readCursor_ = 0; }
    size_t ReadCursor() const { return readCursor_; }

    void SetSendOptions(uint32_t options);
    void SetMarker() { flags |= kFlagMarker; }
    void ClearMarker() { flags &= static_cast<uint8_t>(~kFlagMarker); }

    void Scramble(uint32_t key);
    void Unscramble(uint32_t key);
    uint32_t Checksum() const;
    // Scrambles the payload with its checksum and appends the checksum. False
    // when 4 more bytes do not fit.
    bool AppendChecksum();
    // Strips the checksum, unscrambles and compares.
    bool VerifyChecksum();

    // The XOR step both Scramble and Unscramble run.
    static void XorWithKey(uint8_t* data, size_t n, uint32_t key);
    static uint32_t ChecksumOf(const uint8_t* data, size_t n);

  private:
    uint16_t payloadLength_ = 0;
    size_t readCursor_ = 0;
    uint8_t bytes_[kMaxDatagram] = {};
};

}  // namespace gamelink
