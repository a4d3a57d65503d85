// The head-up display's and the system menu's pictures at each display size
// and the item description box's background: each cell a plain colour with a
// rim and the caption of captions.h lettered on it. Buttons hold four cells stacked
// (normal, hover, pressed, disabled); the status icons eight animation frames
// side by side, each a little lighter; the bars are solid colours.
//
// Where they go: pack "img001" as "<name>.bmp" (the "M" and "L" names for 800
// and 640 pixels wide). The in-game UI sounds are the UI content's.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "screens/ingame/hud_pictures.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

const Rgb kCells[4] = {{60, 70, 110}, {100, 130, 200}, {220, 190, 90}, {100, 100, 100}};

// Bars read as health, mana and energy at a glance.
Rgb BarColour(int picture) {
    switch (picture) {
        case kPicPlayerHealth:
        case kPicPartyHealth:
            return {200, 40, 40};
        case kPicPlayerMana:
        case kPicPartyMana:
            return {50, 80, 210};
        case kPicPlayerEnergy:
        case kPicPartyEnergy:
            return {220, 200, 50};
        default:
            return {0, 0, 0};
    }
}

RgbaImage Draw(int picture, const char* name1024, const NameRowEntry& e, int cells, int frames) {
    RgbaImage img(e.width * frames, e.height * cells);
    const Caption caption = CaptionOf(name1024);
    const Rgb bar = BarColour(picture);
    const bool isBar = bar.r != 0 || bar.g != 0 || bar.b != 0;
    for (int c = 0; c < cells; ++c)
        for (int f = 0; f < frames; ++f) {
            Rgb fill = isBar ? bar : kCells[c % 4];
            fill.r = static_cast<uint8_t>(std::min(255, fill.r + 12 * f));
            const int top = c * e.height, left = f * e.width;
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x) {
                    const bool rim = !isBar && (x == 0 || y == 0 || x == e.width - 1 || y == e.height - 1);
                    img.Set(left + x, top + y, rim ? 20 : fill.r, rim ? 20 : fill.g, rim ? 20 : fill.b);
                }
            switch (caption.place) {
                case CaptionPlace::kCentre:
                    CaptionInBox(img, left + 1, top + 1, e.width - 2, e.height - 2, caption.text, 2);
                    break;
                case CaptionPlace::kTop:
                    CaptionInBox(img, left + 1, top + 4, e.width - 2, std::min(e.height - 2, 22),
                                 caption.text, 2);
                    break;
                case CaptionPlace::kName:
                    if (e.height >= 9)
                        LetterText(img, left + 2, top + (e.height - 7) / 2, e.name, 255, 255, 255, top,
                                   e.height);
                    break;
                default:
                    break;
            }
        }
    return img;
}

}  // namespace

void WriteInGameContent(SampleContext& ctx) {
    for (int p = 0; p < kPicHudCount; ++p) {
        const HudPictureRow& row = HudPictureEntry(p);
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            AddImagePackBmp(ctx, e.name, Draw(p, row.row.entry[1].name, e, row.cells, row.frames));
        }
    }
    const NameRowEntry box = [] {
        NameRowEntry e;
        std::string(kItemDescriptionPicture).copy(e.name, sizeof e.name - 1);
        e.width = kItemDescriptionWidth;
        e.height = kItemDescriptionHeight;
        return e;
    }();
    AddImagePackBmp(ctx, box.name, Draw(-1, box.name, box, 1, 1));
}

}  // namespace samplegen
