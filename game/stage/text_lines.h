// Line and word cutting shared by the stage's text readers (scene and
// trigger files). Lines end at '\n'; a '\r' before it is dropped. Words are
// views into the caller's bytes, which must outlive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace textlines {

constexpr int kMaxWords = 24;

struct Words {
    std::string_view word[kMaxWords];
    int count = 0;
    std::string_view operator[](int i) const { return i < count ? word[i] : std::string_view(); }
};

// Splits at blanks, tabs, carriage returns and line feeds; words past the
// 24th are dropped (no line of these formats has that many).
inline void Split(std::string_view line, Words* out) {
    out->count = 0;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < line.size() && out->count < kMaxWords) {
        while (i < line.size() && blank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (i > start) out->word[out->count++] = line.substr(start, i - start);
    }
}

class LineReader {
  public:
    LineReader(const uint8_t* data, size_t size)
        : text_(reinterpret_cast<const char*>(data), data != nullptr ? size : 0) {}

    // The next line without its line end; false at the end of the bytes.
    bool NextRaw(std::string_view* line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view l = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        ++line_;
        *line = l;
        return true;
    }
    bool Next(Words* words) {
        std::string_view l;
        if (!NextRaw(&l)) return false;
        Split(l, words);
        return true;
    }
    int LineNumber() const { return line_; }
    size_t Size() const { return text_.size(); }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 0;
};

// Copies at most size - 1 bytes and terminates.
inline void CopyBounded(char* dst, size_t size, std::string_view src) {
    if (size == 0) return;
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    if (n > 0) std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

inline std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}
inline std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

// atof-like: junk reads as 0, as the game's files always have.
inline float ToFloat(std::string_view w) {
    char buf[64];
    CopyBounded(buf, sizeof(buf), w);
    return std::strtof(buf, nullptr);
}
inline int32_t ToInt(std::string_view w) {
    char buf[32];
    CopyBounded(buf, sizeof(buf), w);
    long v = std::strtol(buf, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}
// Strict: the whole word is a number in int32 range.
inline bool ParseInt(std::string_view w, int32_t* out) {
    if (w.empty() || w.size() > 20) return false;
    char buf[32];
    CopyBounded(buf, sizeof(buf), w);
    char* end = nullptr;
    long long v = std::strtoll(buf, &end, 10);
    if (end == buf || *end != '\0' || v > INT32_MAX || v < INT32_MIN) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

}  // namespace textlines
