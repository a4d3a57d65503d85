// Byte and token cursors shared by the asset readers and writers: a bounded
// little-endian reader (callers check Has() before every read), a growing
// little-endian writer, and the blank-separated tokens of one text line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct Tokens {
    std::vector<char*> items;
    size_t pos = 0;

    explicit Tokens(char* line) {
        for (char* p = line; *p != '\0';) {
            while (*p == ' ') ++p;
            if (*p == '\0') break;
            items.push_back(p);
            while (*p != '\0' && *p != ' ') ++p;
            if (*p == ' ') *p++ = '\0';
        }
    }
    bool More() const { return pos < items.size(); }
    const char* Next() { return More() ? items[pos++] : ""; }
    const char* Peek() const { return More() ? items[pos] : ""; }
    float Float() { return static_cast<float>(std::atof(Next())); }
    int Int() { return std::atoi(Next()); }
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, size_t base = 0) : data_(data), size_(size), base_(base) {}
    size_t Remaining() const { return size_ - pos_; }
    size_t Offset() const { return base_ + pos_; }
    bool Has(size_t n) const { return n <= Remaining(); }
    uint32_t U32() {
        uint32_t v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
                     static_cast<uint32_t>(data_[pos_ + 2]) << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    uint16_t U16() {
        uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    // A zero-terminated name in a fixed field; a field without its
    // terminator is cut at the field's end.
    std::string Name(size_t width) {
        const char* p = reinterpret_cast<const char*>(data_ + pos_);
        size_t len = 0;
        while (len < width && p[len] != '\0') ++len;
        pos_ += width;
        return std::string(p, len);
    }
    void Skip(size_t n) { pos_ += n; }
    const uint8_t* Here() const { return data_ + pos_; }
    void Seek(size_t pos) { pos_ = pos; }
    size_t Pos() const { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t base_;
    size_t pos_ = 0;
};

class ByteWriter {
public:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
    void Name(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) bytes.push_back(i + 1 < width && i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t> bytes;
};
