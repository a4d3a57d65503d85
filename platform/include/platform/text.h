// Fonts and glyph bitmaps for text drawn into images.
//
// Text stays 8-bit Big5 everywhere above this layer: a byte below 0x80 is a
// character by itself, a byte of 0x80 or more and the byte after it form one
// character whose code is lead × 256 + trail. The layer converts each code to
// find its glyph. A font is opened by face name (Big5 bytes) and cell height;
// glyphs are scaled per call by a 2 × 2 matrix, so one font serves all sizes.
//
// All objects here are used from one thread (the main thread); none of them
// is safe to share between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat {

// ---------------------------------------------------------------------------
// Big5 scanning.

// Reads the character at *cursor and moves the cursor past it. Returns the
// character code, or 0 at the end of the text (the terminating NUL, which is
// not passed). A lead byte directly followed by the NUL ends the text there:
// the lead byte is dropped and the cursor stops on the NUL, so a scan never
// runs past the terminator. Null cursor or text: 0.
uint32_t NextTextChar(const char** cursor);
// The same within `length` bytes of `text` (also stopping at a NUL); a lead
// byte in the last position ends the text. *position is the byte offset.
uint32_t NextTextChar(const char* text, size_t length, size_t* position);

// ---------------------------------------------------------------------------
// Glyphs.

// The largest glyph cell side, in pixels, either backend makes: a hostile
// height or transform gets a clipped glyph, never a huge bitmap.
inline constexpr int kMaxGlyphSide = 4096;

// 2 × 2 transformation of a glyph, each entry 16.16 fixed point:
// x' = m11 x + m12 y, y' = m21 x + m22 y (glyph space, y up).
struct GlyphTransform {
    int32_t m11 = 0x10000;
    int32_t m12 = 0;
    int32_t m21 = 0;
    int32_t m22 = 0x10000;

    // {sx, 0, 0, sy}, each entry truncate(value × 65536).
    static GlyphTransform Scale(float sx, float sy);
};

enum class GlyphFormat {
    kMono1,  // 1 bit per pixel, most significant bit first
    kGray8,  // 1 byte per pixel, 0 (clear) .. 255 (covered)
};

// Glyph metrics in pixels, after the transformation.
struct GlyphMetrics {
    int blackBoxWidth = 0;   // width of the inked box (at least 1)
    int blackBoxHeight = 0;  // height of the inked box (at least 1)
    int originX = 0;         // left edge of the box, from the pen position
    int originY = 0;         // top edge of the box above the baseline (up is positive)
    int cellIncX = 0;        // how far the pen moves after the glyph
    int cellIncY = 0;
    int stride = 0;  // bytes per bitmap row: rows are padded to 4 bytes
};

class TextFont {
  public:
    virtual ~TextFont() = default;

    // The face name as it was asked for (Big5 bytes) and the cell height.
    virtual const char* FaceName() const = 0;
    virtual int Height() const = 0;
    // 136 (Big5) when the face name starts with a byte of 0x80 or more, else 0.
    virtual int CharacterSet() const = 0;

    // Renders the glyph of `code` (as NextTextChar returns it) under
    // `transform`. Fills *metrics (its stride included) and returns the bytes
    // the bitmap needs (stride × black-box height), or -1 when there is no
    // glyph at all. The bitmap goes to `buffer` when one is given: rows top
    // row first, each `stride` bytes, at most `bufferSize` bytes written (only
    // whole rows that fit). A glyph without ink (a blank) is a 1 × 1 box of
    // clear pixels. A code the font lacks gives the font's missing-glyph box.
    virtual int RenderGlyph(uint32_t code, const GlyphTransform& transform, GlyphFormat format,
                            GlyphMetrics* metrics, uint8_t* buffer, size_t bufferSize) = 0;

    // Extent of one line of Big5 text (`length` bytes, or up to a NUL): the
    // sum of the cell increments and the transformed cell height.
    virtual void MeasureText(const char* text, size_t length, const GlyphTransform& transform, int* width,
                             int* height) = 0;
};

// A font backend.
class TextSystem {
  public:
    virtual ~TextSystem() = default;
    virtual const char* Name() const = 0;
    // Opens the font of `face` (Big5 bytes, at most 127 of them) at cell
    // height `height` pixels; null for a null or over-long face, a height
    // below 1, or a face that cannot be opened.
    virtual std::unique_ptr<TextFont> OpenFont(const char* face, int height) = 0;
};

// Longest face name accepted, in bytes.
constexpr size_t kMaxFaceNameLength = 127;

// FreeType and fontconfig; null when no font can be found at all. Chinese
// face names resolve to the AR PL UMing font, Latin ones ("Arial", "Times New
// Roman", "Courier New" ...) to the Liberation fonts.
std::unique_ptr<TextSystem> CreateFreeTypeTextSystem();
// Fixed-size box glyphs: always available, used by tests and headless runs.
std::unique_ptr<TextSystem> CreateNullTextSystem();
// The start-up chain: FreeType, then null. Each failure and the winner are
// logged. VH_TEXT=null picks the null backend directly.
std::unique_ptr<TextSystem> CreateTextSystem();

}  // namespace plat
