// Writers for the image formats the engine reads (BMP, TGA, raw "lbi"/"lbt"
// images and "lsi"/"lst" image lists). They make the sample content and the
// test fixtures, so each writes exactly the layout its reader expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A true-colour picture in memory: red, green, blue, alpha per pixel, top row
// first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    RgbaImage() = default;
    RgbaImage(int w, int h);
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF);
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A paletted picture: up to 256 entries of red, green, blue; one index per
// pixel, top row first.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> palette;  // 3 bytes per entry: red, green, blue
    std::vector<uint8_t> indices;
    int PaletteCount() const { return static_cast<int>(palette.size() / 3); }
};

// Builds the palette of a picture with at most 256 distinct colours (alpha is
// ignored). False when it has more.
bool MakeIndexedImage(const RgbaImage& image, IndexedImage* out);

// BMP: 40-byte info header, rows bottom row first, padded to 4 bytes.
std::vector<uint8_t> EncodeBmp24(const RgbaImage& image);
std::vector<uint8_t> EncodeBmp8(const IndexedImage& image);

// TGA row order. kBottomUp is the usual layout (descriptor bit 4 clear); the
// engine turns such rows top-down. kFileOrder stores the top row first and
// marks it with descriptor bit 4, which is how the engine reads file-order rows.
enum class TgaRows { kBottomUp, kFileOrder };

// Type 2 true colour at 24 or 32 bits (32 keeps the alpha).
std::vector<uint8_t> EncodeTga(const RgbaImage& image, int bits, TgaRows rows = TgaRows::kBottomUp);
// Type 1 colour-mapped: 24-bit colour map, 8-bit indices.
std::vector<uint8_t> EncodeTgaMapped(const IndexedImage& image, TgaRows rows = TgaRows::kBottomUp);

// Raw image: 16-byte header (an unused word, width, height, bits), for 8 bits
// a 256-entry palette of blue, green, red, 0; rows bottom row first, each
// padded to a multiple of 4 pixels; 24-bit pixels stored red, green, blue.
std::vector<uint8_t> EncodeRawImage24(const RgbaImage& image);
std::vector<uint8_t> EncodeRawImage8(const IndexedImage& image);

// Image list: an unused word, the entry count, one offset per entry, then the
// raw images. An empty entry gets offset 0.
std::vector<uint8_t> EncodeImageList(const std::vector<std::vector<uint8_t>>& rawImages);
