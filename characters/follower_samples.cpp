/*
 * Paints small textures pixel by pixel in memory: the digit atlas and the two name plate images.
 * The functions share no state and each returns a new image. The atlas layout must agree with the
 * texture coordinates that FloatingNumber::Show computes.
 */
#include "characters/follower_samples.h"

#include <algorithm>

namespace {

// 3 x 5 digit shapes, top row first, bit 2 the left column.
constexpr uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

}  // namespace

RgbaImage MakeNumberAtlas(int cell) {
    // At least 8 pixels keeps unit at 1 or more; a smaller cell could leave the digits empty.
    cell = std::max(cell, 8);
    RgbaImage image(4 * cell, 3 * cell);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.Set(x, y, 0, 0, 0, 0);
    // A cell of 32 gives a unit of 4, so a digit is 12 by 20 pixels with margins of 10 and 6.
    const int unit = cell / 7;
    const int left = (cell - 3 * unit) / 2, top = (cell - 5 * unit) / 2;
    for (int g = 0; g < 10; ++g) {
        // Texture v grows downwards, and the numbers put row 0 at the bottom.
        const int cx = (g % 4) * cell, cy = (2 - g / 4) * cell;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                // Column 0 tests bit 4, column 1 bit 2 and column 2 bit 1.
                if (!(kDigits[g][row] & (4 >> col))) continue;
                for (int py = 0; py < unit; ++py)
                    for (int px = 0; px < unit; ++px)
                        image.Set(cx + left + col * unit + px, cy + top + row * unit + py, 255, 255, 255,
                                  255);
            }
    }
    return image;
}

RgbaImage MakePlateBar() {
    RgbaImage image(128, 8);
    for (int y = 0; y < image.height; ++y) {
        // Below the two bright rows the grey falls from 215 at y = 2 to 165 at y = 7.
        const auto v = static_cast<uint8_t>(y < 2 ? 255 : 235 - 10 * y);
        for (int x = 0; x < image.width; ++x) image.Set(x, y, v, v, v);
    }
    return image;
}

RgbaImage MakePlateBackground() {
    RgbaImage image(128, 16);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool rim = x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1;
            const uint8_t v = rim ? 200 : 24;
            image.Set(x, y, v, v, v);
        }
    return image;
}
