// The pictures of the account check dialog and the lobby screen at each
// display size: each cell a plain colour with a rim and the caption of
// captions.h lettered on it (the picture's own name where it has none yet).
// Pictures other screens share are written with theirs.
//
// Where they go: pack "img001" as "<name>.bmp" ("M" and "L" names for 800 and
// 640 pixels wide).
#include "screens/frontend/network_pictures.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

// Normal, hover, pressed, disabled.
const CellColour kCells[4] = {{50, 80, 60}, {80, 140, 90}, {150, 210, 150}, {100, 100, 100}};

}  // namespace

void WriteNetworkScreenContent(SampleContext& ctx) {
    for (int p = 0; p < kPicNetworkCount; ++p) {
        const NetworkPictureRow& row = NetworkPictureEntry(p);
        if (row.shared) continue;
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            AddImagePackBmp(ctx, e.name, CaptionedCells(row.row, mode, row.cells, kCells));
        }
    }
}

}  // namespace samplegen
