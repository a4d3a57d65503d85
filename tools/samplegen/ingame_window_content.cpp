// The pictures of the character state, notes, game settings, quiz and result
// board windows at each display size: each cell a plain colour with a rim and
// the caption of captions.h lettered on it (the picture's own name where it
// has none yet). Pictures the front end's screens share (the quiz frame, its
// buttons, the list thumb) are written there.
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

// Normal, hover, pressed, disabled.
const CellColour kCells[4] = {{40, 70, 90}, {60, 120, 160}, {120, 190, 220}, {100, 100, 100}};

}  // namespace

void WriteInGameWindowContent(SampleContext& ctx) {
    for (int p = 0; p < kPicInGameWindowCount; ++p) {
        const InGameWindowPictureRow& row = InGameWindowPictureEntry(p);
        if (row.frontEnd) continue;
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            AddImagePackBmp(ctx, e.name, CaptionedCells(row.row, mode, row.cells, kCells));
        }
    }
}

}  // namespace samplegen
