// Bounded little-endian reading and writing of effect file records. The
// reader fails (and stays failed) on the first read past the end of the data,
// remembering the offset and the reason, so a short or lying file is refused
// whole instead of leaving fields half read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class EffectReader {
  public:
    EffectReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    size_t Offset() const { return at_; }
    size_t Remaining() const { return ok_ ? size_ - at_ : 0; }
    const std::string& Error() const { return error_; }
    size_t ErrorOffset() const { return errorAt_; }
    // Marks the reader failed at the current offset (first reason kept).
    void Fail(const char* reason);

    bool Bytes(void* out, size_t n);
    bool Skip(size_t n);
    bool U8(uint8_t* v) { return Bytes(v, 1); }
    bool U32(uint32_t* v);
    bool I32(int32_t* v);
    bool F32(float* v);
    bool F32s(float* v, int n);
    // A u32 byte count N and N bytes. At most capacity - 1 bytes are kept and
    // terminated; longer texts are cut. A count beyond the data fails.
    bool String(char* out, size_t capacity);
    bool String(std::string* out, size_t maxLength);
    // A count read from the file: fails when count x recordSize exceeds what
    // is left of the data.
    bool CheckCount(uint64_t count, size_t recordSize, const char* what);

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
    std::string error_;
    size_t errorAt_ = 0;
};

class EffectWriter {
  public:
    void Bytes(const void* data, size_t n);
    void U8(uint8_t v) { bytes.push_back(v); }
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v);
    void F32s(const float* v, int n);
    // u32 length and the bytes of a NUL-terminated text.
    void String(const char* text);
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }

    std::vector<uint8_t> bytes;
};

// Copies at most capacity - 1 bytes of text and terminates (null text: empty).
void CopyBounded(char* out, size_t capacity, const char* text);
