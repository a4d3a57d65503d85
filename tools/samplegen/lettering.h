// Lettering on sample pictures in the tiny 5 x 7 font: the captions of the
// screens' buttons and panels (captions.h), and the own name of a picture that
// has no caption yet, so it still shows which entry it is. Characters the font
// lacks stay blank.
#pragma once

#include <platform/tiny_font.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "tools/samplegen/captions.h"
#include "tools/samplegen/sample.h"
#include "ui/ui_resources.h"

namespace samplegen {

// Letters `text` from (x0, y0) in the colour (r, g, b), 6 pixels a
// character; only rows from `clipTop` for `clipHeight` rows (-1: to the
// picture's bottom) are touched, so a cell of a strip keeps to itself.
inline void LetterText(RgbaImage& img, int x0, int y0, const std::string& text, uint8_t r, uint8_t g,
                       uint8_t b, int clipTop = 0, int clipHeight = -1) {
    const int bottom = clipHeight < 0 ? img.height : clipTop + clipHeight;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* rows = plat::TinyFontRows(text[i]);
        if (!rows) continue;
        for (int ry = 0; ry < 7; ++ry)
            for (int rx = 0; rx < 5; ++rx) {
                const int x = x0 + static_cast<int>(i) * 6 + rx, y = y0 + ry;
                if (rows[ry * 5 + rx] != '#') continue;
                if (x < 0 || x >= img.width || y < clipTop || y >= bottom || y < 0 || y >= img.height)
                    continue;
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
inline RgbaImage LetteredCells(const std::string& name, int width, int height, int cells,
                               const CellColour* colours) {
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

// Width in pixels of `text` in the 5 x 7 font at `scale`: six cells a character
// less the last blank column.
inline int CaptionWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

// Letters `text` with its top left at (x0, y0), each font cell `scale` pixels
// square, in white over a black shadow one pixel down and right, so it reads
// on light and dark cells alike; rows outside [clipTop, clipBottom) stay.
inline void ShadowedText(RgbaImage& img, int x0, int y0, int scale, const std::string& text, int clipTop,
                         int clipBottom) {
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = pass == 0 ? 1 : 0;
        const uint8_t v = pass == 0 ? 0 : 255;
        for (size_t i = 0; i < text.size(); ++i) {
            const char* rows = plat::TinyFontRows(text[i]);
            if (!rows) continue;
            for (int ry = 0; ry < 7; ++ry)
                for (int rx = 0; rx < 5; ++rx) {
                    if (rows[ry * 5 + rx] != '#') continue;
                    for (int py = 0; py < scale; ++py)
                        for (int px = 0; px < scale; ++px) {
                            const int x = x0 + (static_cast<int>(i) * 6 + rx) * scale + px + shift;
                            const int y = y0 + ry * scale + py + shift;
                            if (x < 0 || x >= img.width || y < clipTop || y >= clipBottom || y >= img.height)
                                continue;
                            img.Set(x, y, v, v, v);
                        }
                }
        }
    }
}

// Letters a caption centred in the box (x, y, w, h) as large as it fits (at
// most `most` pixels a font cell), on two lines split at a space when one line
// is too wide; at the smallest size a caption that still does not fit is cut
// (the answer is then false).
inline bool CaptionInBox(RgbaImage& img, int x, int y, int w, int h, const std::string& text, int most) {
    for (int s = most; s >= 1; --s) {
        if (CaptionWidth(text, s) <= w - 1 && 7 * s <= h) {
            ShadowedText(img, x + (w - CaptionWidth(text, s)) / 2, y + (h - 7 * s) / 2, s, text, y, y + h);
            return true;
        }
        const size_t space = text.find(' ', text.size() / 2) != std::string::npos
                                 ? text.find(' ', text.size() / 2)
                                 : text.rfind(' ');
        if (space == std::string::npos) continue;
        const std::string first = text.substr(0, space), second = text.substr(space + 1);
        const int gap = s;
        const int total = 14 * s + gap;
        if (std::max(CaptionWidth(first, s), CaptionWidth(second, s)) <= w - 1 && total <= h - 2) {
            const int top = y + (h - total) / 2;
            ShadowedText(img, x + (w - CaptionWidth(first, s)) / 2, top, s, first, y, y + h);
            ShadowedText(img, x + (w - CaptionWidth(second, s)) / 2, top + 7 * s + gap, s, second, y, y + h);
            return true;
        }
    }
    ShadowedText(img, x + 2, y + (h - 7) / 2, 1, text, y, y + h);
    return false;
}

// The button cells (or the single panel) of picture `row` at display mode
// `mode` (1..3), each filled with its colour and rimmed dark, with the
// caption the picture carries (captions.h): a button's cells all say it, so
// it reads the same under the pointer and pressed.
inline RgbaImage CaptionedCells(const NameRow& row, int mode, int cells, const CellColour* colours) {
    const NameRowEntry& e = row.entry[mode];
    const Caption caption = CaptionOf(row.entry[1].name);
    if (caption.place == CaptionPlace::kName) return LetteredCells(e.name, e.width, e.height, cells, colours);
    RgbaImage img = LetteredCells("", e.width, e.height, cells, colours);
    // Buttons of one screen keep one size; a large picture (a title) may grow.
    const int most = e.height >= 80 ? 4 : 2;
    const double scale = row.entry[1].width > 0 ? static_cast<double>(e.width) / row.entry[1].width : 1.0;
    for (int c = 0; c < cells; ++c) {
        const int top = c * e.height;
        switch (caption.place) {
            case CaptionPlace::kCentre:
                CaptionInBox(img, 1, top + 1, e.width - 2, e.height - 2, caption.text, most);
                break;
            case CaptionPlace::kTop: {
                const int band = std::min(e.height - 2, mode == 3 ? 14 : 22);
                CaptionInBox(img, 1, top + 4, e.width - 2, band, caption.text, 2);
                break;
            }
            case CaptionPlace::kLabels:
                for (const CaptionLabel* l = CaptionLabels(row.entry[1].name); l->text[0] != '\0'; ++l)
                    ShadowedText(img, static_cast<int>(l->x * scale), top + static_cast<int>(l->y * scale),
                                 scale >= 0.75 && !l->small ? 2 : 1, l->text, top, top + e.height);
                break;
            case CaptionPlace::kField: {
                const int band = std::min(e.height - 2, mode == 3 ? 14 : 22);
                CaptionInBox(img, 1, top + 4, e.width - 2, band, caption.text, 2);
                const int x0 = static_cast<int>(kNameField[0] * scale),
                          y0 = static_cast<int>(kNameField[1] * scale);
                const int x1 = std::min(e.width - 2, x0 + static_cast<int>(kNameField[2] * scale));
                const int y1 = std::min(e.height - 2, y0 + static_cast<int>(kNameField[3] * scale));
                for (int x = x0; x <= x1; ++x)
                    img.Set(x, top + y0, 230, 230, 230), img.Set(x, top + y1, 230, 230, 230);
                for (int y = y0; y <= y1; ++y)
                    img.Set(x0, top + y, 230, 230, 230), img.Set(x1, top + y, 230, 230, 230);
                break;
            }
            case CaptionPlace::kArrow: {
                // Too small for a word: a white triangle, its point up or down.
                const bool up = std::strcmp(caption.text, "UP") == 0;
                const int w = e.width - 6, h = std::max(2, (e.height - 6) / 2);
                for (int row = 0; row < h; ++row) {
                    const int half = (w / 2) * (up ? row : h - 1 - row) / std::max(1, h - 1);
                    const int y = top + (e.height - h) / 2 + row;
                    for (int x = e.width / 2 - half; x <= e.width / 2 + half; ++x)
                        img.Set(x, y, 255, 255, 255);
                }
                break;
            }
            case CaptionPlace::kWindow: {
                const CaptionRect r = CaptionWindow(row.entry[1].name);
                const int x0 = static_cast<int>(r.x * scale), y0 = static_cast<int>(r.y * scale);
                const int x1 = std::min(e.width - 1, x0 + static_cast<int>(r.width * scale));
                const int y1 = std::min(e.height - 1, y0 + static_cast<int>(r.height * scale));
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) img.Set(x, top + y, 0, 0, 255);
                break;
            }
            default:
                break;
        }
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
