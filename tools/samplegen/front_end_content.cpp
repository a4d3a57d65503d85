// The pictures of the main menu, chapter, load game, character creation and
// quiz screens at each display size, each cell a plain colour with a rim and
// the caption of captions.h lettered on it; and the saved characters'
// portraits, a face on the job's colour. The list thumb "open0102" is also the chapter list's scroll bar
// track, one cell of the bar's size (20 x 163 at 1024, scaled), so it is as
// tall as that track below its four thumb cells.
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

// The chapter list's scroll bar: "open0102" wide and 163 high at 1024, the
// height scaled by 0.781 and 0.625 at 800 and 640 and truncated.
int TrackHeight(int mode) {
    return mode == 1 ? 163 : mode == 2 ? 127 : 101;
}

// `cells` extended downwards to `height` rows with a dark groove, so that the
// picture also yields one cell as tall as a scroll bar track.
RgbaImage WithTrack(const RgbaImage& cells, int height) {
    if (height <= cells.height) return cells;
    RgbaImage out(cells.width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < cells.width; ++x) {
            if (y < cells.height) {
                const uint8_t* p = cells.At(x, y);
                out.Set(x, y, p[0], p[1], p[2]);
            } else {
                const bool edge = x == 0 || x == cells.width - 1;
                out.Set(x, y, edge ? 20 : 45, edge ? 20 : 40, edge ? 20 : 35);
            }
        }
    return out;
}

// A saved character's portrait: a face on its job's colour, broader for body
// type 2, the face number told by the width of the mouth.
RgbaImage Portrait(CellColour job, int bodyType, int face) {
    RgbaImage img = LetteredCells("", kPortraitSize, kPortraitSize, 1, &job);
    const int c = kPortraitSize / 2, rx = bodyType == 1 ? 14 : 17, ry = 18;
    for (int y = 0; y < kPortraitSize; ++y)
        for (int x = 0; x < kPortraitSize; ++x) {
            const int dx = x - c, dy = y - c;
            if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry) img.Set(x, y, 230, 190, 150);
        }
    for (int eye : {-6, 6})
        for (int y = c - 6; y < c - 3; ++y)
            for (int x = c + eye - 1; x < c + eye + 2; ++x) img.Set(x, y, 30, 30, 30);
    for (int x = c - 2 - face; x <= c + 2 + face; ++x) img.Set(x, c + 8, 120, 40, 40);
    return img;
}

}  // namespace

void WriteFrontEndContent(SampleContext& ctx) {
    for (int p = 0; p < kPicFrontEndCount; ++p) {
        const FrontEndPictureRow& row = FrontEndPictureEntry(p);
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            RgbaImage img = CaptionedCells(row.row, mode, row.cells, kCells);
            if (p == kPicThumb) img = WithTrack(img, TrackHeight(mode));
            AddImagePackBmp(ctx, e.name, img);
        }
    }
    char name[16];
    for (int job = 1; job <= 4; ++job)
        for (int type = 1; type <= 2; ++type)
            for (int face = 0; face <= 6; ++face) {
                FrontEndPortraitName(name, sizeof name, job, type, face);
                AddImagePackBmp(ctx, name, Portrait(kJobColours[job], type, face));
            }
}

}  // namespace samplegen
