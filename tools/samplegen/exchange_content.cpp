// The pictures of the exchange window (shop and trade) and of the trade
// dialogs at each display size: each cell a plain colour with a rim and the
// caption of captions.h lettered on it (the picture's own name where it has
// none yet). Pictures other windows share (the list thumb, the spinner arrows,
// the settings buttons) are written there.
//
// Where they go: pack "img001" as "<name>.bmp" ("M" and "L" names for 800 and
// 640 pixels wide).
#include "screens/ingame/exchange_pictures.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

void WriteExchangeContent(SampleContext& ctx) {
    // Normal, hover, pressed, disabled.
    const CellColour cells[4] = {{50, 70, 45}, {80, 115, 70}, {140, 180, 110}, {100, 100, 100}};
    for (int p = 0; p < kPicExchangeCount; ++p) {
        const ExchangePictureRow& row = ExchangePictureEntry(p);
        if (row.shared) continue;
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            AddImagePackBmp(ctx, e.name, CaptionedCells(row.row, mode, row.cells, cells));
        }
    }
}

}  // namespace samplegen
