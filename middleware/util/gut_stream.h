// Typed-field streams: the abstract GUtStream and the memory bit stream that
// carries every middleware message. Bits are packed least significant first:
// bit k of the stream is bit (k mod 8) of byte k div 8.
//
// Errors are sticky: once an operation fails the error code keeps its value;
// the failing step leaves the position where it was.
#pragma once

#include <cstdint>
#include <memory>

#include "middleware/util/gut_string.h"

enum GUtStreamKind : int32_t { GUT_STREAM_MEMORY = 1, GUT_STREAM_TOKEN = 2 };
enum GUtStreamError : int32_t {
    GUT_STREAM_OK = 0,
    GUT_STREAM_OVERFLOW = 1,
    GUT_STREAM_STRING_TOO_LONG = 3,
    GUT_STREAM_LENGTH_MISMATCH = 4,
};

class GUtStream {
  public:
    explicit GUtStream(int32_t kind) : kind_(kind) {}
    virtual ~GUtStream() = default;

    virtual int Reset() = 0;
    virtual int WriteString(const GUtString& s, int width) = 0;
    virtual int WriteInt(int32_t value, int width) = 0;
    virtual int WriteFloat(float value, int width) = 0;
    virtual int ReadString(GUtString& out, int width) = 0;
    virtual int ReadInt(int32_t& out, int width) = 0;
    virtual int ReadFloat(float& out, int width) = 0;

    int32_t Kind() const { return kind_; }
    int32_t Error() const { return error_; }

  protected:
    void SetError(int32_t e) { error_ = e; }

  private:
    int32_t kind_;
    int32_t error_ = GUT_STREAM_OK;
};

// Something that owns the memory a stream reads (a packet's buffer).
class GUtBufferHolder {
  public:
    virtual ~GUtBufferHolder() = default;
};

class GUtMemoryStream : public GUtStream {
  public:
    // The buffer is allocated zero-filled when sizeBytes >= 1. ownsBuffer is
    // kept for the original interface; the stream always frees what it allocated.
    explicit GUtMemoryStream(int32_t sizeBytes = 0, int ownsBuffer = 1);
    ~GUtMemoryStream() override;
    GUtMemoryStream(const GUtMemoryStream&) = delete;
    GUtMemoryStream& operator=(const GUtMemoryStream&) = delete;

    // Allocates a fresh zero-filled buffer of sizeBytes (freeing the previous one).
    void Allocate(int32_t sizeBytes);
    // Frees an owned buffer (or its holder) and leaves the stream empty.
    void Free();

    // Reads or writes foreign bytes. sizeBytes 0xFFFFFFFF means 65536 bytes.
    // A holder, when given, owns the bytes and is freed with the stream.
    void Attach(uint8_t* buffer, uint32_t sizeBytes, std::unique_ptr<GUtBufferHolder> holder = nullptr);
    // Hands the buffer back and empties the stream. Memory the stream owns moves
    // to *owner; without an owner it is freed and the result is null.
    uint8_t* Detach(std::unique_ptr<GUtBufferHolder>* owner = nullptr);

    int Reset() override;
    int WriteString(const GUtString& s, int width) override;
    int WriteInt(int32_t value, int width) override;
    int WriteFloat(float value, int width) override;
    int ReadString(GUtString& out, int width) override;
    int ReadInt(int32_t& out, int width) override;
    int ReadFloat(float& out, int width) override;

    // Appends this stream's data (byte-granular) at the destination's byte.
    virtual int CopyTo(GUtMemoryStream& dest);

    int AlignToByte();
    int WriteBits(uint32_t value, int n);
    int ReadBits(uint32_t& out, int n);

    uint32_t Position() const { return position_; }
    void SetPosition(uint32_t bits) { position_ = bits; }
    uint32_t Length() const { return length_; }
    void SetLength(uint32_t bits) { length_ = bits; }
    uint32_t SizeBits() const { return size_; }
    uint32_t SizeBytes() const { return size_ / 8; }
    uint8_t* Buffer() { return buffer_; }
    const uint8_t* Buffer() const { return buffer_; }
    // Bytes a packet carries for the data written: position div 8 + 1.
    uint32_t PayloadBytes() const { return position_ / 8 + 1; }
    int32_t OwnsBuffer() const { return ownsBuffer_; }

  private:
    uint32_t position_ = 0;
    uint32_t length_ = 0;
    uint32_t size_ = 0;
    int32_t ownsBuffer_;
    uint8_t* buffer_ = nullptr;
    std::unique_ptr<GUtBufferHolder> holder_;
};
