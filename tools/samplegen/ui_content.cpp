// The widget gallery's UI images at each display size, each cell a plain
// colour with a rim and the image's name lettered on it, and the UI sounds as
// short tones.
//
// Where they go: images in pack "img001" as "<name>.bmp" (the "M" and "L"
// names for 800 and 640 pixels wide); sounds loose in Data/media.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/wave_file.h"
#include "engine/image2d/image_encode.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"
#include "ui/gallery_rows.h"

namespace samplegen {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Normal, hover, pressed or checked, disabled.
const Rgb kCellColours[4] = {{70, 90, 140}, {90, 150, 210}, {230, 200, 90}, {110, 110, 110}};

RgbaImage Draw(const NameRowEntry& e, int cells, int index) {
    RgbaImage img(e.width, e.height * cells);
    for (int c = 0; c < cells; ++c) {
        const Rgb fill = index == kGalCaret ? Rgb{255, 255, 255} : kCellColours[c % 4];
        const int top = c * e.height;
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) {
                const bool rim = x == 0 || y == 0 || x == e.width - 1 || y == e.height - 1;
                img.Set(x, top + y, rim ? 20 : fill.r, rim ? 20 : fill.g, rim ? 20 : fill.b);
            }
        if (e.height >= 9) LetterText(img, 2, top + (e.height - 7) / 2, e.name, 255, 255, 255, top, e.height);
    }
    return img;
}

plat::PcmSound Tone(double hz, double seconds) {
    plat::PcmSound pcm;
    pcm.channels = 1;
    pcm.rate = 22050;
    const int n = static_cast<int>(seconds * pcm.rate);
    for (int i = 0; i < n; ++i) {
        const double fade = 1.0 - static_cast<double>(i) / n;
        pcm.samples.push_back(
            static_cast<int16_t>(8000.0 * fade * std::sin(2 * std::numbers::pi * hz * i / pcm.rate)));
    }
    return pcm;
}

}  // namespace

void WriteUiContent(SampleContext& ctx) {
    int count = 0;
    const GalleryRow* rows = UiGalleryRows(&count);
    for (int i = 0; i < count; ++i)
        for (int mode = 1; mode <= 3; ++mode) {
            const NameRowEntry& e = rows[i].row.entry[mode];
            if (mode > 1 && std::string(e.name) == rows[i].row.entry[1].name)
                continue;  // one file serves all
            const std::vector<uint8_t> bytes = EncodeBmp24(Draw(e, rows[i].cells, i));
            const std::string name = std::string(e.name) + ".bmp";
            if (!ctx.AddPackEntry("img001", name, bytes.data(), bytes.size())) ctx.Fail("img001\\" + name);
        }
    int sounds = 0;
    const char* const* names = UiSampleSoundNames(&sounds);
    for (int i = 0; i < sounds; ++i) {
        const std::vector<uint8_t> wav = WriteWave(Tone(440.0 * std::pow(2.0, i / 12.0), 0.12));
        const std::string path = std::string("Data/Media/") + names[i] + ".wav";
        if (!ctx.WriteFile(path, wav.data(), wav.size())) ctx.Fail(path);
    }
}

}  // namespace samplegen
