// The pictures of the main menu, chapter, load game, character creation and
// quiz screens at each display size, and the saved characters' portraits:
// each cell a plain colour with a rim and the picture's name lettered on it.
//
// Where they go: pack "img001" as "<name>.bmp" (the "M"/"m" and "L"/"l" names
// for 800 and 640 pixels wide; portraits "m<job><body type>i<face>.bmp").
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "screens/frontend/front_end_pictures.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"


namespace samplegen {
namespace {

// Normal, hover, pressed, disabled; the portraits take one colour per job.
const CellColour kCells[4] = {{90, 60, 40}, {160, 110, 50}, {220, 190, 90}, {100, 100, 100}};
const CellColour kJobColours[5] = {{0, 0, 0}, {150, 40, 40}, {40, 130, 60}, {60, 70, 150}, {130, 60, 130}};

}  // namespace

void WriteFrontEndContent(SampleContext& ctx) {
    for (int p = 0; p < kPicFrontEndCount; ++p) {
        const FrontEndPictureRow& row = FrontEndPictureEntry(p);
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            AddImagePackBmp(ctx, e.name, LetteredCells(e.name, e.width, e.height, row.cells, kCells));
        }
    }
    char name[16];
    for (int job = 1; job <= 4; ++job)
        for (int type = 1; type <= 2; ++type)
            for (int face = 0; face <= 6; ++face) {
                FrontEndPortraitName(name, sizeof name, job, type, face);
                const CellColour colours[4] = {kJobColours[job], kJobColours[job], kJobColours[job], kJobColours[job]};
                AddImagePackBmp(ctx, name, LetteredCells(name, kPortraitSize, kPortraitSize, 1, colours));
            }
}

}  // namespace samplegen
