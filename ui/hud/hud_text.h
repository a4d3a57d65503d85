// Cutting 8-bit text with Big5 pairs for the head-up panels: a byte of 0x80
// or above leads a two-byte character, and no cut falls between its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest prefix of text[0..length) of at most `maxBytes` bytes that
// ends on a character boundary. A lead byte in the last position counts as
// one byte, so the whole text is always a valid cut.
inline size_t Big5CutLength(const char* text, size_t length, size_t maxBytes) {
    size_t i = 0;
    while (i < length) {
        const size_t step = static_cast<uint8_t>(text[i]) >= 0x80 && i + 1 < length ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return i;
}
