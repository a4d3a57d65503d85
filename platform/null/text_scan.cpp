// The Big5 scanner and the glyph matrix helper, shared by every text backend.
#include <platform/text.h>

#include <cstdint>

namespace plat {

uint32_t NextTextChar(const char** cursor) {
    if (cursor == nullptr || *cursor == nullptr) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    if (p[0] == 0) return 0;
    if (p[0] < 0x80) {
        *cursor += 1;
        return p[0];
    }
    // A lead byte needs its trail byte. Chat lines from other players can end
    // on a lone lead byte; the NUL after it is never taken as a trail byte.
    if (p[1] == 0) {
        *cursor += 1;
        return 0;
    }
    *cursor += 2;
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

uint32_t NextTextChar(const char* text, size_t length, size_t* position) {
    if (text == nullptr || position == nullptr || *position >= length) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text) + *position;
    if (p[0] == 0) return 0;
    if (p[0] < 0x80) {
        *position += 1;
        return p[0];
    }
    if (*position + 1 >= length || p[1] == 0) {
        *position += 1;
        return 0;
    }
    *position += 2;
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

namespace {

// truncate(value × 65536), held inside the 16.16 range.
int32_t ToFixed(float value) {
    const float scaled = value * 65536.0f;
    if (!(scaled > -2147483520.0f)) return scaled != scaled ? 0 : INT32_MIN;  // NaN gives 0
    if (scaled >= 2147483520.0f) return INT32_MAX;
    return static_cast<int32_t>(scaled);
}

}  // namespace

GlyphTransform GlyphTransform::Scale(float sx, float sy) {
    GlyphTransform t;
    t.m11 = ToFixed(sx);
    t.m22 = ToFixed(sy);
    return t;
}

}  // namespace plat
