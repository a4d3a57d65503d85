/*
 * Reads and writes the little-endian fields of effect files. On the reading side each access is
 * checked against the bytes left before the position moves, and the first failure latches, so a
 * caller may run a series of reads and test the outcome once before using the values. The writer
 * appends the matching layout to a growing byte vector.
 */
#include "effects/effect_io.h"

#include <cstring>

void EffectReader::Fail(const char* reason) {
    if (!ok_) return;
    ok_ = false;
    error_ = reason;
    errorAt_ = at_;
}

bool EffectReader::Bytes(void* out, size_t n) {
    if (!ok_) return false;
    // at_ never exceeds size_, so this subtraction cannot wrap, whereas at_ + n could for a huge
    // n.
    if (n > size_ - at_) {
        Fail("the file ends inside a record");
        return false;
    }
    if (n != 0) std::memcpy(out, data_ + at_, n);
    at_ += n;
    return true;
}

bool EffectReader::Skip(size_t n) {
    if (!ok_) return false;
    if (n > size_ - at_) {
        Fail("the file ends inside a record");
        return false;
    }
    at_ += n;
    return true;
}

bool EffectReader::U32(uint32_t* v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool EffectReader::I32(int32_t* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
}

bool EffectReader::F32(float* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    std::memcpy(v, &u, 4);
    return true;
}

bool EffectReader::F32s(float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!F32(v + i)) return false;
    return true;
}

bool EffectReader::String(char* out, size_t capacity) {
    uint32_t n;
    if (!U32(&n)) return false;
    if (n > size_ - at_) {
        Fail("a text length runs past the end of the file");
        return false;
    }
    // With capacity 8 and n 10, 7 bytes are kept plus the terminator, but the position still moves
    // past all 10.
    const size_t keep = capacity == 0 ? 0 : (n < capacity - 1 ? n : capacity - 1);
    if (capacity != 0) {
        std::memcpy(out, data_ + at_, keep);
        out[keep] = '\0';
    }
    at_ += n;
    return true;
}

bool EffectReader::String(std::string* out, size_t maxLength) {
    uint32_t n;
    if (!U32(&n)) return false;
    if (n > size_ - at_) {
        Fail("a text length runs past the end of the file");
        return false;
    }
    const size_t keep = n < maxLength ? n : maxLength;
    out->assign(reinterpret_cast<const char*>(data_ + at_), keep);
    // Cuts the text at its first NUL: the five stored bytes a, b, NUL, c, d give "ab".
    out->resize(std::strlen(out->c_str()));
    at_ += n;
    return true;
}

bool EffectReader::CheckCount(uint64_t count, size_t recordSize, const char* what) {
    if (!ok_) return false;
    // Dividing avoids an overflowing product: with 100 bytes left and 12-byte records, a count of
    // 8 passes and 9 fails.
    if (recordSize != 0 && count > (size_ - at_) / recordSize) {
        Fail(what);
        return false;
    }
    return true;
}

void EffectWriter::Bytes(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
}

void EffectWriter::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void EffectWriter::F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
}

void EffectWriter::F32s(const float* v, int n) {
    for (int i = 0; i < n; ++i) F32(v[i]);
}

void EffectWriter::String(const char* text) {
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    U32(static_cast<uint32_t>(n));
    Bytes(text, n);
}

void CopyBounded(char* out, size_t capacity, const char* text) {
    if (capacity == 0) return;
    // Clearing the whole buffer also zeroes the tail after a short text, so no old bytes remain.
    std::memset(out, 0, capacity);
    if (text == nullptr) return;
    size_t n = std::strlen(text);
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(out, text, n);
}
