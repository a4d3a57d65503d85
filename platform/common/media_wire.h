// What the movie decoder program and the client say to each other over the
// socket the client hands it as standard input and output. The decoder
// links the video libraries, which would otherwise stay mapped in the client
// for good once loaded (several of their dependencies cannot be unloaded).
//
// Decoder to client, one record after another, little-endian:
//   'H' video(u8) sound(u8) canRewind(u8) width(i32) height(i32)
//       duration(i64 microseconds) frameTime(i64 microseconds)   once, first
//   'F' length(u32) text                      instead of 'H': cannot open
//   'V' time(i64 microseconds) width*height*4 bytes of BGRA      a frame
//   'A' channels(u8) rate(i32) count(u32) count*channels i16     sound
//   'E'                                       the end of the file
//   'W'                                       a rewind is done
// Client to decoder: 'R' asks for a rewind. The client's end closing ends
// the decoder.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace plat::detail {

constexpr const char* kMovieDecoderFile = "vh_movie_decoder";

enum : uint8_t {
    kWireHeader = 'H',
    kWireFailure = 'F',
    kWireVideo = 'V',
    kWireSound = 'A',
    kWireEnd = 'E',
    kWireRewound = 'W',
    kWireRewind = 'R',
};

// Limits the client holds the decoder to before it allocates.
constexpr int kWireMaxSide = 4096;
constexpr uint32_t kWireMaxText = 1024;
constexpr uint32_t kWireMaxSamples = 1u << 20;
constexpr int kWireMaxRate = 384000;

constexpr size_t kWireHeaderBytes = 3 + 4 + 4 + 8 + 8;

// Appends fixed-width little-endian fields.
class WireWriter {
  public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U32(uint32_t v) { Put(v, 4); }
    void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
    void I64(int64_t v) { Put(static_cast<uint64_t>(v), 8); }
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    void Clear() { bytes_.clear(); }

  private:
    void Put(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

// Reads fixed-width little-endian fields from a buffer of known size; a read
// past the end sticks as bad.
class WireReader {
  public:
    WireReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t U8() { return static_cast<uint8_t>(Get(1)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(4)); }
    int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Get(4))); }
    int64_t I64() { return static_cast<int64_t>(Get(8)); }
    bool Good() const { return good_; }

  private:
    uint64_t Get(int width) {
        if (!good_ || size_ - at_ < static_cast<size_t>(width)) {
            good_ = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(data_[at_ + i]) << (8 * i);
        at_ += static_cast<size_t>(width);
        return v;
    }
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool good_ = true;
};

}  // namespace plat::detail
