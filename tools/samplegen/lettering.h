// Names lettered onto sample pictures in the tiny 5 x 7 font, so a picture on
// screen shows which entry it is. Characters the font lacks stay blank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"

#include <platform/tiny_font.h>

#include "tools/samplegen/sample.h"

namespace samplegen {

// Letters `text` from (x0, y0) in the colour (r, g, b), 6 pixels a
// character; only rows from `clipTop` for `clipHeight` rows (-1: to the
// picture's bottom) are touched, so a cell of a strip keeps to itself.
inline void LetterText(RgbaImage& img, int x0, int y0, const std::string& text, uint8_t r, uint8_t g, uint8_t b,
                       int clipTop = 0, int clipHeight = -1) {
    const int bottom = clipHeight < 0 ? img.height : clipTop + clipHeight;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* rows = plat::TinyFontRows(text[i]);
        if (!rows) continue;
        for (int ry = 0; ry < 7; ++ry)
            for (int rx = 0; rx < 5; ++rx) {
                const int x = x0 + static_cast<int>(i) * 6 + rx, y = y0 + ry;
                if (rows[ry * 5 + rx] != '#') continue;
                if (x < 0 || x >= img.width || y < clipTop || y >= bottom || y < 0 || y >= img.height) continue;
                img.Set(x, y, r, g, b);
            }
    }
}

struct CellColour {
    uint8_t r, g, b;
};

// A strip of `cells` button cells of width x height, each filled with its
// colour (normal, hover, pressed, disabled, then again), rimmed dark and
// lettered with `name`.
inline RgbaImage LetteredCells(const std::string& name, int width, int height, int cells, const CellColour* colours) {
    RgbaImage img(width, height * cells);
    for (int c = 0; c < cells; ++c) {
        const CellColour fill = colours[c % 4];
        const int top = c * height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool rim = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                img.Set(x, top + y, rim ? 20 : fill.r, rim ? 20 : fill.g, rim ? 20 : fill.b);
            }
        if (height >= 9) LetterText(img, 2, top + (height - 7) / 2, name, 255, 255, 255, top, height);
    }
    return img;
}

// Stores a picture as "<name>.bmp" in the image pack.
inline void AddImagePackBmp(SampleContext& ctx, const std::string& name, const RgbaImage& img) {
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    const std::string entry = name + ".bmp";
    if (!ctx.AddPackEntry("img001", entry, bytes.data(), bytes.size())) ctx.Fail("img001\\" + entry);
}

}  // namespace samplegen
