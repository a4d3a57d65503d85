// Finding a word of a caption in a drawn frame: the sample's pictures letter
// their captions in white in the 5 x 7 font, one font cell a square of 1, 2,
// 3 or 4 pixels. A word is found in a rectangle when, at some place and
// scale, every cell of its letters (and the blank columns between them)
// reads as it should: set cells white, the others not. The middle pixel of a
// cell is what is read, so a driver's filtering at cell edges does not count.
#pragma once

#include <platform/tiny_font.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"

namespace test_support {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

inline bool IsCaptionWhite(const RgbaImage& frame, int x, int y) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return false;
    const uint8_t* p = frame.At(x, y);
    return p[0] >= 200 && p[1] >= 200 && p[2] >= 200;
}

// Whether `word` (letters the font has) appears in white inside `r`.
inline bool FindCaptionWord(const RgbaImage& frame, const PixelRect& r, const std::string& word) {
    const int columns = static_cast<int>(word.size()) * 6 - 1;
    for (int s = 1; s <= 4; ++s) {
        const int w = columns * s, h = 7 * s;
        for (int oy = r.y; oy + h <= r.y + r.height; ++oy)
            for (int ox = r.x; ox + w <= r.x + r.width; ++ox) {
                bool all = true;
                for (int cy = 0; cy < 7 && all; ++cy)
                    for (int cx = 0; cx < columns && all; ++cx) {
                        const int letter = cx / 6, col = cx % 6;
                        const char* rows = plat::TinyFontRows(word[static_cast<size_t>(letter)]);
                        const bool set = rows != nullptr && col < 5 && rows[cy * 5 + col] == '#';
                        all = IsCaptionWhite(frame, ox + cx * s + s / 2, oy + cy * s + s / 2) == set;
                    }
                if (all) return true;
            }
    }
    return false;
}

inline std::vector<std::string> CaptionWords(const std::string& caption) {
    std::vector<std::string> words;
    std::istringstream in(caption);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The words of `caption` that are not found inside `r` (empty: all shown).
inline std::vector<std::string> MissingCaptionWords(const RgbaImage& frame, const PixelRect& r,
                                                    const std::string& caption) {
    std::vector<std::string> missing;
    for (const std::string& w : CaptionWords(caption))
        if (!FindCaptionWord(frame, r, w)) missing.push_back(w);
    return missing;
}

}  // namespace test_support
