// The pictures of the character state, notes, game settings, quiz and result
// board windows at each display size: each cell a plain colour with a rim and
// the picture's name lettered on it. Pictures the front end's screens share
// (the quiz frame, its buttons, the list thumb) are written there.
//
// Where they go: pack "img001" as "<name>.bmp" ("M" and "L" names for 800 and
// 640 pixels wide).
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "screens/ingame/ingame_window_pictures.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Normal, hover, pressed, disabled.
const Rgb kCells[4] = {{40, 70, 90}, {60, 120, 160}, {120, 190, 220}, {100, 100, 100}};

RgbaImage Draw(const std::string& name, int width, int height, int cells) {
    RgbaImage img(width, height * cells);
    for (int c = 0; c < cells; ++c) {
        const Rgb fill = kCells[c % 4];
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

}  // namespace

void WriteInGameWindowContent(SampleContext& ctx) {
    for (int p = 0; p < kPicInGameWindowCount; ++p) {
        const InGameWindowPictureRow& row = InGameWindowPictureEntry(p);
        if (row.frontEnd) continue;
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            const std::vector<uint8_t> bytes = EncodeBmp24(Draw(e.name, e.width, e.height, row.cells));
            const std::string entry = std::string(e.name) + ".bmp";
            if (!ctx.AddPackEntry("img001", entry, bytes.data(), bytes.size())) ctx.Fail("img001\\" + entry);
        }
    }
}

}  // namespace samplegen
