// The head-up panels' pictures at each display size and the ground piece the
// region map is tested on.
//
// Where they go: the notice boxes ("connect", "breakline" and their
// backgrounds, with the "m" and "l" names for 800 and 640 pixels wide), the
// connection speed icon (four rows: good, fair, poor, bad), the four slot
// markers of the region map (eight rows, one per facing direction, clockwise
// from up), the portal mark and the region map's frame ("game0301", with
// "mgame0301" and "lgame0301"), all in pack "img001" as "<name>.bmp"; blue
// (0, 0, 255) is transparent. The L-shaped ground "mapground" in pack
// "mdl001" in its text and binary forms.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "scene/assets/mesh_records.h"
#include "scene/assets/model_file.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

void Fill(RgbaImage& img, int x0, int y0, int w, int h, Rgb c) {
    for (int y = y0; y < y0 + h && y < img.height; ++y)
        for (int x = x0; x < x0 + w && x < img.width; ++x) img.Set(x, y, c.r, c.g, c.b);
}

void Add(SampleContext& ctx, const std::string& name, const RgbaImage& img) {
    const std::vector<uint8_t> bytes = EncodeBmp24(img);
    if (!ctx.AddPackEntry("img001", name + ".bmp", bytes.data(), bytes.size())) ctx.Fail("img001\\" + name);
}

// A notice frame: a rim and a transparent inside.
RgbaImage NoticeIcon(int w, int h) {
    RgbaImage img(w, h);
    Fill(img, 0, 0, w, h, {0, 0, 255});
    for (int x = 0; x < w; ++x) img.Set(x, 0, 230, 200, 90), img.Set(x, h - 1, 230, 200, 90);
    for (int y = 0; y < h; ++y) img.Set(0, y, 230, 200, 90), img.Set(w - 1, y, 230, 200, 90);
    // No lettering: the box's own text is drawn over this frame, and a
    // picture name beside it reads as the message.
    return img;
}

RgbaImage NoticeBackground(int w, int h) {
    RgbaImage img(w, h);
    Fill(img, 0, 0, w, h, {30, 40, 70});
    return img;
}

// Four rows of a square cell: bars growing from good (green) to bad (red).
RgbaImage SpeedIcon(int size) {
    const Rgb colours[4] = {{60, 200, 60}, {220, 220, 60}, {240, 150, 40}, {220, 50, 40}};
    RgbaImage img(size, size * 4);
    Fill(img, 0, 0, size, size * 4, {0, 0, 255});
    for (int row = 0; row < 4; ++row) {
        const int bars = 4 - row;
        const int barW = size / 5;
        for (int b = 0; b < bars; ++b) {
            const int h = size * (b + 1) / 5;
            Fill(img, 1 + b * (barW + 1), row * size + size - 1 - h, barW, h, colours[row]);
        }
    }
    return img;
}

// Eight rows of 16 x 16: an arrow pointing up, then turned 45 degrees
// clockwise per row.
RgbaImage Marker(Rgb colour) {
    constexpr int kSize = 16;
    RgbaImage img(kSize, kSize * 8);
    Fill(img, 0, 0, kSize, kSize * 8, {0, 0, 255});
    for (int row = 0; row < 8; ++row) {
        const double a = row * std::numbers::pi / 4;
        // Direction on screen (y down) and its perpendicular.
        const double dx = std::sin(a), dy = -std::cos(a);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double px = x + 0.5 - kSize / 2.0, py = y + 0.5 - kSize / 2.0;
                const double along = px * dx + py * dy, across = -px * dy + py * dx;
                // A triangle from the tip at 7 to a base 6 wide at -5.
                const double half = (7.0 - along) * 6.0 / 12.0;
                if (along <= 7.0 && along >= -5.0 && std::fabs(across) <= half)
                    img.Set(x, row * kSize + y, colour.r, colour.g, colour.b);
            }
    }
    return img;
}

// The region map's frame at one display size: a rim round the picture, a
// line round the window where the map is drawn, its name below the window,
// and everything else transparent so that the map and its background show.
struct MapFrame {
    const char* name;
    int width, height;
    int windowX, windowY, windowSize;  // the map's place inside the frame
};
// As the game lays the panel out: frame at (502, 20), (627, 24), (802, 30);
// map drawn from (514, 31), (639, 35), (814, 41).
constexpr MapFrame kMapFrames[] = {
    {"lgame0301", 122, 128, 12, 11, 96},
    {"mgame0301", 154, 160, 12, 11, 124},
    {"game0301", 196, 204, 12, 11, 168},
};

RgbaImage RegionMapFrame(const MapFrame& f) {
    const Rgb rim{150, 120, 60};
    RgbaImage img(f.width, f.height);
    Fill(img, 0, 0, f.width, f.height, {0, 0, 255});
    Fill(img, 0, 0, f.width, 3, rim);
    Fill(img, 0, f.height - 3, f.width, 3, rim);
    Fill(img, 0, 0, 3, f.height, rim);
    Fill(img, f.width - 3, 0, 3, f.height, rim);
    const int x0 = f.windowX - 1, y0 = f.windowY - 1, x1 = f.windowX + f.windowSize,
              y1 = f.windowY + f.windowSize;
    Fill(img, x0, y0, x1 - x0 + 1, 1, rim);
    Fill(img, x0, y1, x1 - x0 + 1, 1, rim);
    Fill(img, x0, y0, 1, y1 - y0 + 1, rim);
    Fill(img, x1, y0, 1, y1 - y0 + 1, rim);
    if (f.height - y1 >= 12) LetterText(img, x0, y1 + 3, "MAP", rim.r, rim.g, rim.b);
    return img;
}

RgbaImage Portal() {
    RgbaImage img(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const double d = std::hypot(x + 0.5 - 6, y + 0.5 - 6);
            if (d <= 5.5 && d >= 3.0)
                img.Set(x, y, 160, 90, 220);
            else
                img.Set(x, y, 0, 0, 255);
        }
    return img;
}

// An L of 100-unit cells: 4 x 4 with the top-right 2 x 2 left out, centred
// on the origin; its outline runs (-200,-200) (200,-200) (200,0) (0,0)
// (0,200) (-200,200).
ModelFile MapGround() {
    ModelObject o;
    o.name = "mapground";
    o.smoothing = 0;
    constexpr int kCells = 4;
    constexpr float kCell = 100.0f;
    for (int y = 0; y <= kCells; ++y)
        for (int x = 0; x <= kCells; ++x) {
            const float v[8] = {x * kCell - 200.0f, y * kCell - 200.0f, 0, 0, 0, 1, float(x), float(y)};
            o.vertices.insert(o.vertices.end(), v, v + 8);
        }
    o.vertexCount = (kCells + 1) * (kCells + 1);
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
            if (x >= 2 && y >= 2) continue;
            const int a = y * (kCells + 1) + x, b = a + 1, c = a + kCells + 2, d = a + kCells + 1;
            o.faces.push_back(MeshFace{0, 0, {a, b, c}});
            o.faces.push_back(MeshFace{0, 0, {a, c, d}});
        }
    ModelMaterial m;
    m.slot = 0;
    m.texture = "mdl_ground.tga";
    o.materials.push_back(m);
    ModelFile f;
    f.objects.push_back(std::move(o));
    return f;
}

}  // namespace

void WriteHudContent(SampleContext& ctx) {
    struct Notice {
        const char* icon;
        const char* background;
        int w, h;
    };
    const Notice notices[] = {
        {"connect", "connectbg", 168, 40},       {"mconnect", "mconnectbg", 132, 32},
        {"lconnect", "lconnectbg", 106, 26},     {"breakline", "breaklingbg", 352, 62},
        {"mbreakline", "mbreaklinebg", 274, 48}, {"lbreakline", "lbreaklinebg", 220, 38},
    };
    for (const Notice& n : notices) {
        Add(ctx, n.icon, NoticeIcon(n.w, n.h));
        Add(ctx, n.background, NoticeBackground(n.w, n.h));
    }
    Add(ctx, "speed0100", SpeedIcon(28));
    Add(ctx, "mspeed0100", SpeedIcon(22));
    Add(ctx, "lspeed0100", SpeedIcon(18));
    const Rgb slots[4] = {{250, 230, 60}, {230, 70, 60}, {80, 220, 90}, {80, 200, 230}};
    Add(ctx, "mypos", Marker(slots[0]));
    for (int i = 1; i < 4; ++i) Add(ctx, "mypos" + std::to_string(i), Marker(slots[i]));
    Add(ctx, "portal", Portal());
    for (const MapFrame& f : kMapFrames) Add(ctx, f.name, RegionMapFrame(f));

    const ModelFile ground = MapGround();
    ctx.AddPackText("mdl001", "mapground.qv3", WriteTextModel(ground));
    const std::vector<uint8_t> db3 = WriteDb3Model(ground);
    ctx.AddPackEntry("mdl001", "mapground.lb3", db3.data(), db3.size());
}

}  // namespace samplegen
