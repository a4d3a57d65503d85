// The text balloons' images: a name bar and a body panel, pale with a dark
// rim on the white colour key, and the tail's texture "Dialog03" (a pale
// triangle) in both texture packs.
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "tools/samplegen/sample.h"
#include "ui/text_balloon_manager.h"

namespace samplegen {
namespace {

// A rounded panel: the corners stay the colour key (white); the panel's own
// colours are never pure white.
RgbaImage Panel(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    RgbaImage img(w, h);
    const int round = h >= 12 ? 3 : 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x < round ? round - x : (x >= w - round ? x - (w - round - 1) : 0);
            const int dy = y < round ? round - y : (y >= h - round ? y - (h - round - 1) : 0);
            if (dx * dx + dy * dy > round * round) {
                img.Set(x, y, kBalloonKey[0], kBalloonKey[1], kBalloonKey[2]);
                continue;
            }
            const bool rim =
                x == 0 || y == 0 || x == w - 1 || y == h - 1 || dx * dx + dy * dy == round * round;
            if (rim) {
                img.Set(x, y, 60, 50, 40);
            } else {
                img.Set(x, y, r, g, b);
            }
        }
    return img;
}

RgbaImage Tail(int size) {
    RgbaImage img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool inside = x >= (size - y) / 2 && x <= (size + y) / 2;
            img.Set(x, y, inside ? 250 : 0, inside ? 245 : 0, inside ? 230 : 255);
        }
    return img;
}

void Put(SampleContext& ctx, const char* pack, const std::string& name, const RgbaImage& img) {
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    if (!ctx.AddPackEntry(pack, name, bytes.data(), bytes.size())) ctx.Fail(std::string(pack) + "\\" + name);
}

}  // namespace

void WriteBalloonContent(SampleContext& ctx) {
    const BalloonImageRow& row = kBalloonImages;
    Put(ctx, "img001", std::string(row.title) + ".bmp",
        Panel(row.titleWidth, row.titleHeight, 240, 220, 170));
    Put(ctx, "img001", std::string(row.body) + ".bmp", Panel(row.bodyWidth, row.bodyHeight, 250, 245, 230));
    Put(ctx, "teh001", std::string(kBalloonTailTexture) + ".bmp", Tail(64));
    Put(ctx, "tel001", std::string(kBalloonTailTexture) + ".bmp", Tail(32));
}

}  // namespace samplegen
