// The pictures of the menu settings and game options screens at each display
// size: each cell a plain colour with a rim and the caption of captions.h
// lettered on it. Pictures they share with the in-game settings window and the
// other menu screens are written with those.
//
// Where they go: pack "img001" as "<name>.bmp" ("M" and "L" names for 800 and
// 640 pixels wide).
#include "engine/image2d/image_encode.h"
#include "screens/frontend/options_pictures.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

// Normal, hover, pressed, disabled.
const CellColour kCells[4] = {{70, 50, 30}, {140, 100, 50}, {210, 170, 90}, {100, 100, 100}};

}  // namespace

void WriteOptionsScreenContent(SampleContext& ctx) {
    for (size_t i = 0; i < OptionsPictureCount(); ++i) {
        const OptionsPictureRow& row = OptionsPictureEntry(i);
        if (row.shared) continue;
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            AddImagePackBmp(ctx, e.name, CaptionedCells(row.row, mode, row.cells, kCells));
        }
    }
}

}  // namespace samplegen
