// Byte and token cursors shared by the asset readers and writers: a bounded
// little-endian reader (callers check Has() before every read), a growing
// little-endian writer, the meaningful lines of a text asset and the
// blank-separated tokens of one text line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/file_lookup.h"

// Empties `out` and reports `text`: a reader that meets a fault leaves
// nothing half-read behind.
template <class File>
bool FailAsset(File* out, std::string* error, const std::string& text) {
    *out = File();
    if (error != nullptr) *error = text;
    return false;
}

// Keywords of the text assets compare without case.
inline bool KeywordIs(const char* a, const char* b) {
    return StrEqual(a, b, 1) == 1;
}

// printf onto the end of a string, for the writers of the text forms.
void AppendF(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Walks a text asset line by line into `line` (N bytes, longer lines cut),
// trimmed, skipping empty lines and '#' comments; `number` counts every line
// read, so messages name the line as the author sees it.
template <size_t N>
struct TextLines {
    TextLines(const char* text, size_t size) : text_(text), size_(size) {}
    void Reset(const char* text, size_t size) {
        text_ = text;
        size_ = size;
        offset_ = 0;
        number = 0;
    }
    // False at the end of the text or when no further line can be read.
    bool Next() {
        while (offset_ < size_) {
            size_t consumed = 0;
            const int n = ReadTextLine(text_ + offset_, size_ - offset_, line, sizeof line, &consumed);
            if (n < 0 || consumed == 0) return false;
            offset_ += consumed;
            ++number;
            TrimBlanks(line);
            if (line[0] == '\0' || line[0] == '#') continue;
            return true;
        }
        return false;
    }

    char line[N];
    int number = 0;

  private:
    const char* text_;
    size_t size_;
    size_t offset_ = 0;
};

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
                     static_cast<uint32_t>(data_[pos_ + 2]) << 16 |
                     static_cast<uint32_t>(data_[pos_ + 3]) << 24;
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
        for (size_t i = 0; i < width; ++i)
            bytes.push_back(i + 1 < width && i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t> bytes;
};

// Walks the chunks of a whole "LSS " file: the header bounds the chunk area,
// each chunk a 4-byte tag, a 32-bit size and its body. `visit(tag, body)` sees
// each body through its own reader and returns false to stop the walk. False
// with `*fault` naming the offset when the file is malformed.
template <typename Visit>
bool WalkSkinChunks(const uint8_t* data, size_t size, std::string* fault, Visit visit) {
    if (data == nullptr || size < 4 || std::memcmp(data, "LSS ", 4) != 0) {
        *fault = "offset 0: no LSS magic";
        return false;
    }
    if (size < 16) {
        *fault = "offset 4: header cut short";
        return false;
    }
    ByteReader head(data, size);
    head.Skip(8);
    const uint32_t offset = head.U32();
    const uint32_t length = head.U32();
    if (offset > size || length > size - offset) {
        *fault = "offset 8: chunk area beyond the end of the file";
        return false;
    }
    ByteReader r(data + offset, length, offset);
    while (r.Remaining() > 0) {
        if (!r.Has(8)) {
            *fault = "offset " + std::to_string(r.Offset()) + ": chunk header cut short";
            return false;
        }
        const std::string tag(reinterpret_cast<const char*>(r.Here()), 4);
        r.Skip(4);
        const uint32_t chunkSize = r.U32();
        if (!r.Has(chunkSize)) {
            *fault = "offset " + std::to_string(r.Offset() - 4) + ": chunk beyond the chunk area";
            return false;
        }
        ByteReader body(r.Here(), chunkSize, r.Offset());
        r.Skip(chunkSize);
        if (!visit(tag, body)) break;
    }
    return true;
}
