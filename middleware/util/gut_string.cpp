/*
 * Keeps a counted, zero-terminated character buffer that grows on demand. Assigning and appending
 * go through _AllocMemory for room and then write the new length and the closing zero. An empty
 * string may have no buffer at all, so the code checks the length or uses CStr() before touching
 * bytes. Once a buffer exists, length_ stays below capacity_, which leaves space for the zero.
 */
#include "middleware/util/gut_string.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "middleware/util/gut_log.h"

GUtString::GUtString() = default;

GUtString::GUtString(const char* text) {
    AssignText(text);
}

GUtString::GUtString(const char* text, int minCapacity) {
    // Reserving first lets a text shorter than the reserved capacity be stored without a second
    // allocation.
    _AllocMemory(minCapacity, 0);
    AssignText(text);
}

GUtString::GUtString(char c) {
    AssignBytes(&c, 1);
}

GUtString::GUtString(const GUtString& other) {
    Assign(other);
}

// The source is left empty with a null buffer, so its destructor frees nothing and it can be
// assigned again.
GUtString::GUtString(GUtString&& other) noexcept
    : capacity_(std::exchange(other.capacity_, 0)),
      length_(std::exchange(other.length_, 0)),
      buffer_(std::exchange(other.buffer_, nullptr)) {}

GUtString& GUtString::operator=(const GUtString& other) {
    if (this != &other) Assign(other);
    return *this;
}

GUtString& GUtString::operator=(GUtString&& other) noexcept {
    if (this != &other) {
        delete[] buffer_;
        capacity_ = std::exchange(other.capacity_, 0);
        length_ = std::exchange(other.length_, 0);
        buffer_ = std::exchange(other.buffer_, nullptr);
    }
    return *this;
}

GUtString& GUtString::operator=(const char* text) {
    AssignText(text);
    return *this;
}

GUtString::~GUtString() {
    delete[] buffer_;
}

void GUtString::_AllocMemory(int n, int keep) {
    // Capacity must exceed n, not just equal it, because the zero needs a byte too.
    if (n < 1 || n < capacity_) return;
    // Rounds up to a multiple of 16 that is above n: 15 gives 16, and 16 gives 32.
    const int newCapacity = ((n / 16) + 1) * 16;
    char* fresh = new (std::nothrow) char[static_cast<size_t>(newCapacity)];
    if (!fresh) {
        GUtLog::DisplayLevelMsg(&GUtLog::Global(), 1, 1, "GUtString::_AllocMemory() error !",
                                "can't allocate memory any more !");
        // Nothing in the middleware can run on without the buffer it asked for.
        std::abort();
    }
    if (keep && buffer_ && length_ < n) {
        std::memcpy(fresh, buffer_, static_cast<size_t>(length_));
    } else {
        length_ = 0;
    }
    fresh[length_] = 0;
    // The old buffer goes only after its text has been copied to the new one.
    delete[] buffer_;
    buffer_ = fresh;
    capacity_ = newCapacity;
}

void GUtString::Assign(const GUtString& other) {
    // Passing the stored length keeps zero bytes inside the text, whereas AssignText stops at the
    // first one.
    AssignBytes(other.CStr(), other.length_);
}

void GUtString::AssignText(const char* text) {
    AssignBytes(text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0);
}

void GUtString::AssignBytes(const char* bytes, int count) {
    if (count < 0) count = 0;
    if (count >= capacity_) _AllocMemory(count, 0);
    // Only an empty assignment to a string that never had a buffer gets here, since _AllocMemory
    // does nothing for a count of 0.
    if (!buffer_) {
        length_ = 0;
        return;
    }
    // The bytes may be part of this string's own text, so the ranges can overlap. Such a part is
    // shorter than capacity_ and therefore does not trigger the growth that would free it.
    std::memmove(buffer_, bytes, static_cast<size_t>(count));
    length_ = count;
    buffer_[length_] = 0;
}

void GUtString::Append(const GUtString& other) {
    const int add = other.length_;
    if (add == 0) return;
    if (this == &other) {
        GUtString copy(other);
        Append(copy);
        return;
    }
    // At least one character is added, so length_ is below the requested size and the existing
    // text is kept.
    _AllocMemory(length_ + add, 1);
    std::memcpy(buffer_ + length_, other.buffer_, static_cast<size_t>(add));
    length_ += add;
    buffer_[length_] = 0;
}

void GUtString::AppendText(const char* text) {
    if (!text || !*text) return;
    // The temporary copies the text before the buffer can be replaced, so text may point into this
    // string.
    Append(GUtString(text));
}

void GUtString::AppendChar(char c) {
    _AllocMemory(length_ + 1, 1);
    buffer_[length_++] = c;
    buffer_[length_] = 0;
}

GUtString GUtString::Concat(const GUtString& other) const {
    GUtString out(*this);
    out.Append(other);
    return out;
}

GUtString GUtString::PlusChar(char c) const {
    GUtString out(*this);
    out.AppendChar(c);
    return out;
}

void GUtString::CopyOut(char* dest, size_t destSize) const {
    if (!dest || destSize == 0) return;
    size_t n = static_cast<size_t>(length_);
    // With 10 characters and destSize 8, 7 are copied and the zero goes to index 7.
    if (n > destSize - 1) n = destSize - 1;
    if (n) std::memcpy(dest, buffer_, n);
    dest[n] = 0;
}

signed char GUtString::GetAt(int index) const {
    if (index < 0 || index >= length_) return 0;
    return static_cast<signed char>(buffer_[index]);
}

bool GUtString::Equals(const GUtString& other) const {
    // The length test keeps memcmp away from the null buffer of an empty string.
    return length_ == other.length_ &&
           (length_ == 0 || std::memcmp(buffer_, other.buffer_, static_cast<size_t>(length_)) == 0);
}

bool GUtString::EqualsText(const char* text) const {
    // Null is not equal even to an empty string.
    if (!text) return false;
    const size_t n = std::strlen(text);
    return n == static_cast<size_t>(length_) && (n == 0 || std::memcmp(buffer_, text, n) == 0);
}

bool GUtString::Less(const GUtString& other) const {
    const int n = length_ < other.length_ ? length_ : other.length_;
    for (int i = 0; i < n; ++i) {
        // Compared as unsigned, bytes from 0x80 up sort after ASCII whether or not plain char is
        // signed. If one text is a prefix of the other, the shorter sorts first.
        const auto a = static_cast<unsigned char>(buffer_[i]);
        const auto b = static_cast<unsigned char>(other.buffer_[i]);
        if (a != b) return a < b;
    }
    return length_ < other.length_;
}

namespace {
// Skips blanks and a sign; returns the index of the first digit and the sign.
int ParseSign(const char* s, int len, int* sign) {
    int i = 0;
    while (i < len && s[i] == ' ') ++i;
    *sign = 1;
    // At most one sign is taken: "  -12" returns index 3 and sign -1, while "--1" leaves a '-'
    // where the digits should start.
    if (i < len && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') *sign = -1;
        ++i;
    }
    return i;
}
}  // namespace

// Stops at the first non-digit, so "12ab" gives 12 and a text without leading digits gives 0.
int GUtString::ToInt() const {
    int sign = 1;
    int i = ParseSign(CStr(), length_, &sign);
    uint32_t value = 0;
    while (i < length_ && buffer_[i] >= '0' && buffer_[i] <= '9') {
        value = value * 10u + static_cast<uint32_t>(buffer_[i] - '0');
        ++i;
    }
    // Wrapping 32-bit arithmetic, as the original's int accumulation on overflow.
    return static_cast<int>(sign < 0 ? 0u - value : value);
}

float GUtString::ToFloat() const {
    int sign = 1;
    int i = ParseSign(CStr(), length_, &sign);
    float whole = 0.0f;
    while (i < length_ && buffer_[i] >= '0' && buffer_[i] <= '9') {
        whole = whole * 10.0f + static_cast<float>(buffer_[i] - '0');
        ++i;
    }
    // A point at the very end is ignored, and there is no exponent form: "1.5e3" gives about 1.5.
    if (i + 1 < length_ && buffer_[i] == '.') {
        ++i;
        float frac = 0.0f;
        int digits = 0;
        while (i < length_ && buffer_[i] >= '0' && buffer_[i] <= '9') {
            frac = frac * 10.0f + static_cast<float>(buffer_[i] - '0');
            ++digits;
            ++i;
        }
        // The fraction is gathered as a whole number and then scaled down: for "1.25", 25 times
        // 0.1 twice is about 0.25.
        for (int d = 0; d < digits; ++d) frac *= 0.1f;
        whole += frac;
    }
    return sign < 0 ? -whole : whole;
}

void GUtString::ToUpper() {
    for (int i = 0; i < length_; ++i) {
        const auto c = static_cast<unsigned char>(buffer_[i]);
        // A Big5 trail byte can have the same code as an ASCII letter, for example 0x61, and
        // changing it would produce a different character.
        if (c & 0x80) {
            ++i;  // two-byte character: its trail byte is never a letter
            continue;
        }
        if (c >= 'a' && c <= 'z') buffer_[i] = static_cast<char>(c - 'a' + 'A');
    }
}

GUtString GUtString::UpperCopy() const {
    GUtString out(*this);
    out.ToUpper();
    return out;
}

void GUtString::Reverse() {
    // For an empty string b starts at -1, so the null buffer is not touched.
    for (int a = 0, b = length_ - 1; a < b; ++a, --b) std::swap(buffer_[a], buffer_[b]);
}
