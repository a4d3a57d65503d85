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

struct Rgb {
    uint8_t r, g, b;
};

// Normal, hover, pressed, disabled; the portraits take one colour per job.
const Rgb kCells[4] = {{90, 60, 40}, {160, 110, 50}, {220, 190, 90}, {100, 100, 100}};
const Rgb kJobColours[5] = {{0, 0, 0}, {150, 40, 40}, {40, 130, 60}, {60, 70, 150}, {130, 60, 130}};

RgbaImage Draw(const std::string& name, int width, int height, int cells, const Rgb* colours) {
    RgbaImage img(width, height * cells);
    for (int c = 0; c < cells; ++c) {
        const Rgb fill = colours[c % 4];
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

void Add(SampleContext& ctx, const std::string& name, const RgbaImage& img) {
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    const std::string entry = name + ".bmp";
    if (!ctx.AddPackEntry("img001", entry, bytes.data(), bytes.size())) ctx.Fail("img001\\" + entry);
}

}  // namespace

void WriteFrontEndContent(SampleContext& ctx) {
    for (int p = 0; p < kPicFrontEndCount; ++p) {
        const FrontEndPictureRow& row = FrontEndPictureEntry(p);
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = row.row.entry[mode];
            Add(ctx, e.name, Draw(e.name, e.width, e.height, row.cells, kCells));
        }
    }
    char name[16];
    for (int job = 1; job <= 4; ++job)
        for (int type = 1; type <= 2; ++type)
            for (int face = 0; face <= 6; ++face) {
                FrontEndPortraitName(name, sizeof name, job, type, face);
                const Rgb colours[4] = {kJobColours[job], kJobColours[job], kJobColours[job], kJobColours[job]};
                Add(ctx, name, Draw(name, kPortraitSize, kPortraitSize, 1, colours));
            }
}

}  // namespace samplegen
