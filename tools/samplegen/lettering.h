// Names lettered onto sample pictures in the tiny 5 x 7 font, so a picture on
// screen shows which entry it is. Characters the font lacks stay blank.
#pragma once

#include <cstdint>
#include <string>

#include "engine/image2d/image_encode.h"

#include <platform/tiny_font.h>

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

}  // namespace samplegen
