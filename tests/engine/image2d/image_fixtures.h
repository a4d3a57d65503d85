// Small image files for the decoder tests; the fuzz corpus under
// fuzz/engine/image2d/image_corpus holds the same bytes, one file per entry
// of All() under its name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/image2d/image_encode.h"

namespace fixtures {

inline void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A picture whose every pixel differs: r = 10x + 1, g = 20y + 2, b = x + y, a = 40x + y.
inline RgbaImage Gradient(int w, int h) {
    RgbaImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.Set(x, y, static_cast<uint8_t>(10 * x + 1), static_cast<uint8_t>(20 * y + 2),
                    static_cast<uint8_t>(x + y), static_cast<uint8_t>(40 * x + y));
    return img;
}

// Index (x + 2y) mod count, palette entry i = (i, 2i, 255 - i).
inline IndexedImage Indexed(int w, int h, int count) {
    IndexedImage img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < count; ++i)
        img.palette.insert(img.palette.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.indices.push_back(static_cast<uint8_t>((x + 2 * y) % count));
    return img;
}

// An 8-bit BMP whose colours-used field is 0, so 256 entries are read.
inline std::vector<uint8_t> Bmp8ColorsUsedZero() {
    std::vector<uint8_t> f = EncodeBmp8(Indexed(6, 3, 256));
    Put32(f, 46, 0);
    return f;
}

// A BMP with a 124-byte (V5) info header and a gap before the rows: only the
// header size and the data offset find the palette and the rows.
inline std::vector<uint8_t> Bmp8V5() {
    std::vector<uint8_t> plain = EncodeBmp8(Indexed(5, 2, 4));
    std::vector<uint8_t> f(plain.begin(), plain.begin() + 54);
    f.resize(14 + 124, 0);                                                // longer info header
    f.insert(f.end(), plain.begin() + 54, plain.begin() + 54 + 16);       // palette
    f.insert(f.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});  // gap
    const size_t rows = f.size();
    f.insert(f.end(), plain.begin() + 54 + 16, plain.end());
    Put32(f, 14, 124);
    Put32(f, 10, static_cast<uint32_t>(rows));
    Put32(f, 2, static_cast<uint32_t>(f.size()));
    return f;
}

// A colour-mapped TGA whose map holds 300 entries; indices 0..299.
inline std::vector<uint8_t> TgaMap300() {
    IndexedImage img;
    img.width = 4;
    img.height = 1;
    for (int i = 0; i < 300; ++i) img.palette.insert(img.palette.end(), {uint8_t(i), 7, 9});
    img.indices = {0, 255, 1, 2};
    return EncodeTgaMapped(img);
}

inline std::vector<uint8_t> RawList() {
    return EncodeImageList({EncodeRawImage24(Gradient(3, 2)), {}, EncodeRawImage8(Indexed(5, 3, 7))});
}

// Every fixture by name: the fuzz corpus is these files.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> All() {
    return {
        {"bmp8.bmp", EncodeBmp8(Indexed(6, 3, 5))},
        {"bmp8_zero_used.bmp", Bmp8ColorsUsedZero()},
        {"bmp8_v5.bmp", Bmp8V5()},
        {"bmp24_w5.bmp", EncodeBmp24(Gradient(5, 3))},
        {"bmp24_w6.bmp", EncodeBmp24(Gradient(6, 2))},
        {"tga24_bottom.tga", EncodeTga(Gradient(3, 3), 24)},
        {"tga24_fileorder.tga", EncodeTga(Gradient(3, 2), 24, TgaRows::kFileOrder)},
        {"tga32.tga", EncodeTga(Gradient(2, 3), 32)},
        {"tga_mapped.tga", EncodeTgaMapped(Indexed(4, 2, 3))},
        {"tga_map300.tga", TgaMap300()},
        {"raw24.lbi", EncodeRawImage24(Gradient(5, 2))},
        {"raw8.lbi", EncodeRawImage8(Indexed(3, 3, 4))},
        {"list.lsi", RawList()},
    };
}

}  // namespace fixtures
