// Textures and 2-D images of the sample world, drawn here from plain shapes,
// gradients and checkers, each lettered with its own name in a small built-in
// font. Blue (0, 0, 255) is the colour key wherever a picture has see-through
// parts.
//
// Where they go:
//  - textures: packs "teh001" (64 × 64) and "tel001" (32 × 32, the low-quality
//    set), same names in both; one more loose in Data/Texture;
//  - UI images: pack "img001" (the cursor, the loading pictures and bar, the
//    time bar); an image list and two raw images loose in Data/Image.
#include <platform/tiny_font.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

struct Color {
    uint8_t r, g, b;
};

constexpr Color kKey{0, 0, 255};
constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{255, 255, 255};

// ---------------------------------------------------------------------------
// Lettering uses the tiny 5 × 7 font; a character it lacks stays blank.
const char* GlyphRows(char c) {
    const char* rows = plat::TinyFontRows(c);
    return rows ? rows : plat::TinyFontRows(' ');
}

// ---------------------------------------------------------------------------
// Drawing.

class Canvas {
  public:
    Canvas(int w, int h) : image(w, h) {}

    int W() const { return image.width; }
    int H() const { return image.height; }

    void Put(int x, int y, Color c, uint8_t a = 0xFF) { image.Set(x, y, c.r, c.g, c.b, a); }

    void Fill(Color c) { Rect(0, 0, W(), H(), c); }
    void Rect(int x, int y, int w, int h, Color c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Put(i, j, c);
    }
    void Frame(int x, int y, int w, int h, int t, Color c) {
        Rect(x, y, w, t, c);
        Rect(x, y + h - t, w, t, c);
        Rect(x, y, t, h, c);
        Rect(x + w - t, y, t, h, c);
    }
    // Colour from `a` to `b` across x (horizontal) or down y, in `steps` bands
    // so paletted pictures stay within 256 colours.
    void Gradient(int x, int y, int w, int h, Color a, Color b, bool horizontal, int steps = 64) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                const int pos = horizontal ? i - x : j - y;
                const int span = horizontal ? w : h;
                const int band = span > 1 ? pos * steps / span : 0;
                const float f = steps > 1 ? static_cast<float>(band) / (steps - 1) : 0.0f;
                Put(i, j, Mix(a, b, f));
            }
    }
    void Checker(int cell, Color a, Color b) {
        for (int j = 0; j < H(); ++j)
            for (int i = 0; i < W(); ++i) Put(i, j, ((i / cell + j / cell) % 2) == 0 ? a : b);
    }
    // Text in the 5 × 7 font, each cell `scale` pixels, one blank column apart.
    void Text(int x, int y, int scale, const std::string& text, Color c) {
        for (char ch : text) {
            const char* rows = GlyphRows(ch);
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 5; ++k)
                    if (rows[r * 5 + k] == '#') Rect(x + k * scale, y + r * scale, scale, scale, c);
            x += 6 * scale;
        }
    }
    static int TextWidth(const std::string& text, int scale) {
        return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
    }
    // The largest scale at which `text` fits `w` pixels (at least 1).
    static int FitScale(const std::string& text, int w, int most) {
        int s = most;
        while (s > 1 && TextWidth(text, s) > w) --s;
        return s;
    }
    // A label centred at the bottom on a dark band.
    void Label(const std::string& text, Color c = kWhite) {
        const int s = FitScale(text, W() - 2, 3);
        const int band = 7 * s + 2;
        Rect(0, H() - band, W(), band, kBlack);
        Text((W() - TextWidth(text, s)) / 2, H() - band + 1, s, text, c);
    }

    static Color Mix(Color a, Color b, float f) {
        auto m = [f](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * f + 0.5f); };
        return Color{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
    }

    RgbaImage image;
};

IndexedImage Indexed(SampleContext& ctx, const Canvas& canvas, const char* name) {
    IndexedImage out;
    if (!MakeIndexedImage(canvas.image, &out)) ctx.Fail(std::string("more than 256 colours in ") + name);
    return out;
}

// Drops the extension: labels show the base name.
std::string Stem(const std::string& name) {
    return name.substr(0, name.find('.'));
}

// ---------------------------------------------------------------------------
// Textures.

void WriteTextureSet(SampleContext& ctx, const char* pack, int n) {
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        if (!ctx.AddPackEntry(pack, name, bytes.data(), bytes.size()))
            ctx.Fail(std::string(pack) + "\\" + name);
    };

    {  // 8-bit checker: red and white cells of n/8, top-left cell red.
        Canvas c(n, n);
        c.Checker(n / 8, Color{255, 0, 0}, kWhite);
        c.Label("CHECKER8");
        add("smp_checker8.bmp", EncodeBmp8(Indexed(ctx, c, "smp_checker8")));
    }
    {  // 24-bit gradient: black at the left to green at the right, blue rising downwards.
        Canvas c(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                c.Put(x, y,
                      Color{0, static_cast<uint8_t>(x * 255 / (n - 1)),
                            static_cast<uint8_t>(y * 255 / (n - 1))});
        c.Label("GRAD24");
        add("smp_grad24.bmp", EncodeBmp24(c.image));
    }
    {  // Grey alpha map for smp_grad24.bmp: opaque centre, clear rim.
        Canvas c(n, n);
        const float half = (n - 1) / 2.0f;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float d = std::sqrt((x - half) * (x - half) + (y - half) * (y - half)) / half;
                const uint8_t g =
                    static_cast<uint8_t>(d >= 1.0f ? 0 : static_cast<int>((1.0f - d) * 15) * 17);
                c.Put(x, y, Color{g, g, g});
            }
        add("smp_alpha.bmp", EncodeBmp8(Indexed(ctx, c, "smp_alpha")));
    }
    {  // 24-bit TGA: bricks.
        Canvas c(n, n);
        c.Fill(Color{150, 150, 140});
        const int bh = n / 8;
        for (int row = 0; row < 8; ++row) {
            const int shift = (row % 2) * (n / 8);
            for (int col = -1; col < 4; ++col) {
                const int x = col * (n / 4) + shift;
                c.Rect(x + 1, row * bh + 1, n / 4 - 2, bh - 2,
                       Color{170, static_cast<uint8_t>(70 + (row * 13 + col * 29) % 40), 50});
            }
        }
        c.Label("STONE24");
        add("smp_stone24.tga", EncodeTga(c.image, 24));
    }
    {  // 32-bit TGA: cyan glass, alpha falling from the centre to the rim.
        Canvas c(n, n);
        const float half = (n - 1) / 2.0f;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float d = std::sqrt((x - half) * (x - half) + (y - half) * (y - half)) / half;
                c.Put(x, y, Color{40, 200, 230}, static_cast<uint8_t>(d >= 1.0f ? 0 : (1.0f - d) * 255));
            }
        c.Text(2, 2, 1, "GLASS32", kWhite);
        add("smp_glass32.tga", EncodeTga(c.image, 32));
    }
    {  // Colour-mapped TGA: eight stripes.
        Canvas c(n, n);
        const Color stripes[] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 200, 0},
                                 {0, 200, 200}, {0, 64, 255},  {128, 0, 255}, {255, 0, 160}};
        for (int i = 0; i < 8; ++i) c.Rect(i * n / 8, 0, n / 8, n, stripes[i]);
        c.Label("MAPPED");
        add("smp_mapped.tga", EncodeTgaMapped(Indexed(ctx, c, "smp_mapped")));
    }
    {  // Keyed: a yellow diamond on the blue key.
        Canvas c(n, n);
        c.Fill(kKey);
        const int h = n / 2;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (std::abs(x - h) + std::abs(y - h) < h - 2) c.Put(x, y, Color{255, 220, 0});
        c.Text(1, 1, 1, "KEY", kWhite);
        add("smp_keyed.bmp", EncodeBmp24(c.image));
    }
    {  // A frame list: four frames, each its number on its own colour.
        const Color colours[] = {{200, 30, 30}, {30, 160, 30}, {30, 60, 200}, {200, 160, 20}};
        std::string list;
        for (int i = 0; i < 4; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "smp_anim%02d.bmp", i);
            Canvas c(n, n);
            c.Fill(colours[i]);
            c.Text(n / 2 - 5 * (n / 32), n / 2 - 3 * (n / 16), n / 16 > 0 ? n / 16 : 1,
                   std::string(1, '0' + i), kWhite);
            c.Label(Stem(name));
            add(name, EncodeBmp24(c.image));
            list += std::string(name) + "\r\n";
        }
        if (!ctx.AddPackText(pack, "smp_anim.ifl", list)) ctx.Fail(std::string(pack) + "\\smp_anim.ifl");
    }
}

// ---------------------------------------------------------------------------
// UI images.

void AddImage(SampleContext& ctx, const char* name, const std::vector<uint8_t>& bytes) {
    if (!ctx.AddPackEntry("img001", name, bytes.data(), bytes.size()))
        ctx.Fail(std::string("img001\\") + name);
}

void WriteCursor(SampleContext& ctx) {
    // A white arrow with a black rim on the blue key, hot spot at the top left.
    Canvas c(24, 24);
    c.Fill(kKey);
    for (int y = 0; y < 18; ++y) {
        const int w = y < 12 ? y + 1 : 12 - (y - 12) * 2;
        for (int x = 0; x < w && x < 12; ++x) c.Put(x, y, kWhite);
    }
    for (int y = 10; y < 22; ++y)  // the tail
        for (int x = 5 + (y - 10) / 2; x < 8 + (y - 10) / 2; ++x) c.Put(x, y, kWhite);
    // Rim: key pixels that touch the arrow turn black.
    const RgbaImage shape = c.image;
    auto isArrow = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= 24 || y >= 24) return false;
        return shape.At(x, y)[2] != 255 || shape.At(x, y)[0] != 0;
    };
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (!isArrow(x, y) &&
                (isArrow(x - 1, y) || isArrow(x + 1, y) || isArrow(x, y - 1) || isArrow(x, y + 1)))
                c.Put(x, y, kBlack);
    AddImage(ctx, "cursor.bmp", EncodeBmp24(c.image));
}

void WriteLoadingPictures(SampleContext& ctx) {
    // Eleven 1024 × 768 pictures, 8-bit: a sky gradient, hills, a frame, the
    // game's name large in the middle and a line about the world below it.
    // One of them is shown at random while a level or a region loads.
    static const char* const kLines[11] = {"THE COURTYARD AWAITS",
                                           "BANDITS HOLD THE ROAD NORTH",
                                           "TALK TO THE VILLAGERS",
                                           "A CHEST HIDES BY THE WALL",
                                           "THE GATE CLOSES AT NIGHT",
                                           "POTIONS HEAL YOUR WOUNDS",
                                           "PRACTICE MAKES THE MASTER",
                                           "THE ARENA IS OPEN",
                                           "FRIENDS FIGHT BETTER TOGETHER",
                                           "REST WHEN YOUR HEALTH IS LOW",
                                           "THE ROAD GOES ON"};
    const Color skies[][2] = {
        {{20, 30, 80}, {200, 120, 60}}, {{10, 60, 40}, {180, 220, 140}}, {{60, 10, 60}, {240, 160, 200}}};
    for (int i = 0; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "loading%02d.bmp", i);
        Canvas c(1024, 768);
        const Color* sky = skies[i % 3];
        c.Gradient(0, 0, 1024, 768, sky[0], sky[1], false, 96);
        for (int x = 0; x < 1024; ++x) {
            const int top = 560 + static_cast<int>(40 * std::sin((x + i * 90) / 120.0));
            c.Rect(x, top, 1, 768 - top, Color{30, static_cast<uint8_t>(60 + i * 8), 40});
        }
        c.Frame(16, 16, 1024 - 32, 768 - 32, 6, kWhite);
        const std::string title = "VARNHOLT";
        c.Text((1024 - Canvas::TextWidth(title, 12)) / 2, 260, 12, title, kWhite);
        c.Text((1024 - Canvas::TextWidth(kLines[i], 4)) / 2, 380, 4, kLines[i], kWhite);
        AddImage(ctx, name, EncodeBmp8(Indexed(ctx, c, name)));
    }
}

void WriteBars(SampleContext& ctx) {
    {  // Loading bar back: a dark trough in a light frame, key at the corners.
        Canvas c(322, 40);
        c.Fill(Color{40, 40, 48});
        c.Frame(0, 0, 322, 40, 3, Color{200, 200, 210});
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 3 - k; ++j) {
                c.Put(j, k, kKey);
                c.Put(321 - j, k, kKey);
                c.Put(j, 39 - k, kKey);
                c.Put(321 - j, 39 - k, kKey);
            }
        }
        AddImage(ctx, "loadingbar00.bmp", EncodeBmp24(c.image));
    }
    {  // Loading bar fill: orange to yellow inside the same frame shape, key around it.
        Canvas c(322, 40);
        c.Fill(kKey);
        c.Gradient(4, 4, 314, 32, Color{230, 90, 0}, Color{255, 230, 40}, true);
        AddImage(ctx, "loadingbar01.bmp", EncodeBmp24(c.image));
    }
    {  // Time bar frame: gold rim, see-through (key) inside.
        Canvas c(194, 20);
        c.Fill(kKey);
        c.Frame(0, 0, 194, 20, 3, Color{210, 170, 60});
        AddImage(ctx, "timebar0.bmp", EncodeBmp24(c.image));
    }
    {  // Time bar fill: green to red.
        Canvas c(188, 12);
        c.Gradient(0, 0, 188, 12, Color{40, 200, 60}, Color{220, 40, 30}, true);
        AddImage(ctx, "timebar1.bmp", EncodeBmp24(c.image));
    }
}

void WriteLooseImages(SampleContext& ctx) {
    // An image list of four 32 × 32 icons (entry 2 left empty), frames
    // "smp_icons00.lsi" .. "smp_icons03.lsi", and a raw panel.
    std::vector<std::vector<uint8_t>> entries;
    const Color colours[] = {{220, 60, 60}, {60, 180, 60}, {0, 0, 0}, {60, 90, 220}};
    for (int i = 0; i < 4; ++i) {
        if (i == 2) {
            entries.emplace_back();
            continue;
        }
        Canvas c(32, 32);
        c.Fill(kKey);
        c.Rect(4, 4, 24, 24, colours[i]);
        c.Frame(4, 4, 24, 24, 2, kWhite);
        c.Text(14, 12, 1, std::string(1, '0' + i), kWhite);
        entries.push_back(i == 0 ? EncodeRawImage8(Indexed(ctx, c, "smp_icons00"))
                                 : EncodeRawImage24(c.image));
    }
    const std::vector<uint8_t> list = EncodeImageList(entries);
    if (!ctx.WriteFile("Data/Image/smp_icons.lsi", list.data(), list.size()))
        ctx.Fail("Data/Image/smp_icons.lsi");

    Canvas panel(130, 50);
    panel.Gradient(0, 0, 130, 50, Color{20, 20, 60}, Color{70, 70, 140}, false);
    panel.Frame(0, 0, 130, 50, 2, kWhite);
    panel.Text(6, 20, 2, "SMP_PANEL", kWhite);
    const std::vector<uint8_t> raw = EncodeRawImage24(panel.image);
    if (!ctx.WriteFile("Data/Image/smp_panel.lbi", raw.data(), raw.size()))
        ctx.Fail("Data/Image/smp_panel.lbi");

    // The texture readers take BMP and TGA only, so raw images live here, on
    // the image side.
    Canvas rawPic(64, 64);
    rawPic.Gradient(0, 0, 64, 64, Color{90, 0, 120}, Color{250, 200, 255}, false);
    rawPic.Label("RAW");
    const std::vector<uint8_t> lbt = EncodeRawImage24(rawPic.image);
    if (!ctx.WriteFile("Data/Image/smp_raw.lbt", lbt.data(), lbt.size())) ctx.Fail("Data/Image/smp_raw.lbt");

    Canvas disk(64, 64);
    disk.Checker(16, Color{40, 40, 40}, Color{230, 230, 230});
    disk.Label("DISK24");
    const std::vector<uint8_t> bmp = EncodeBmp24(disk.image);
    if (!ctx.WriteFile("Data/Texture/smp_disk24.bmp", bmp.data(), bmp.size()))
        ctx.Fail("Data/Texture/smp_disk24.bmp");
}

}  // namespace

void WriteImageContent(SampleContext& ctx) {
    WriteTextureSet(ctx, "teh001", 64);
    WriteTextureSet(ctx, "tel001", 32);
    WriteCursor(ctx);
    WriteLoadingPictures(ctx);
    WriteBars(ctx);
    WriteLooseImages(ctx);
}

}  // namespace samplegen
