// The pictures of the bag, the equipment window with its set pages and tabs,
// and the purse's money icon at each display size: each a plain colour with
// a rim and the caption of captions.h lettered on it (its own name where it
// has none yet).
//
// Where they go: pack "img001" as "<name>.bmp" ("M" and "L" names for 800 and
// 640 pixels wide; the money icon, an item icon, takes "m" and "l").
#include "screens/ingame/inventory_pictures.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

void WriteInventoryContent(SampleContext& ctx) {
    // Normal, hover, pressed, disabled.
    const CellColour cells[4] = {{70, 55, 40}, {110, 90, 60}, {170, 140, 90}, {100, 100, 100}};
    for (int p = 0; p < kPicInventoryCount; ++p)
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = InventoryPictureRow(p).entry[mode];
            AddImagePackBmp(ctx, e.name, CaptionedCells(InventoryPictureRow(p), mode, 1, cells));
        }
}

}  // namespace samplegen
