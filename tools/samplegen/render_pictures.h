// The pictures the render check draws: each one a few flat areas whose
// colours a read-back frame can be tested against. Used by the sample
// builder (pack "teh001", folder "demo") and by the renderer's tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/image2d/image_encode.h"

namespace renderdemo {

struct Rgb {
    uint8_t r, g, b;
};

// quad.bmp: top half red, bottom half green (24-bit BMP).
constexpr Rgb kBmpTop{255, 0, 0};
constexpr Rgb kBmpBottom{0, 255, 0};
// quad.tga: top half yellow, bottom half magenta (24-bit TGA, rows bottom-up).
constexpr Rgb kTgaTop{255, 255, 0};
constexpr Rgb kTgaBottom{255, 0, 255};
// keyed.bmp: left half the colour key (blue), right half white (8-bit BMP).
constexpr Rgb kKey{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
// glass.tga: white at alpha 128 (32-bit TGA), drawn blended over red.
constexpr uint8_t kGlassAlpha = 128;

inline RgbaImage Halves(int size, Rgb first, Rgb second, bool leftRight, uint8_t alpha = 0xFF) {
    RgbaImage image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool inFirst = leftRight ? x < size / 2 : y < size / 2;
            const Rgb c = inFirst ? first : second;
            image.Set(x, y, c.r, c.g, c.b, alpha);
        }
    return image;
}

// Entry names are relative to the texture pack ("demo\\quad.bmp", ...).
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> Pictures() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    out.emplace_back("demo\\quad.bmp", EncodeBmp24(Halves(64, kBmpTop, kBmpBottom, false)));
    out.emplace_back("demo\\quad.tga", EncodeTga(Halves(64, kTgaTop, kTgaBottom, false), 24));
    IndexedImage keyed;
    MakeIndexedImage(Halves(32, kKey, kWhite, true), &keyed);
    out.emplace_back("demo\\keyed.bmp", EncodeBmp8(keyed));
    out.emplace_back("demo\\glass.tga", EncodeTga(Halves(32, kWhite, kWhite, true, kGlassAlpha), 32));
    return out;
}

}  // namespace renderdemo
