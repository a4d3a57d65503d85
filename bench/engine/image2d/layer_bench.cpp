// layer_bench [FRAMES]: a 640 x 480 frame of 2,000 16 x 16 sprites on a 2-D
// layer, then the same with 200 lines of Big5 text rasterised into images
// every frame, against the same 2,000 quads drawn with plain OpenGL calls
// (one draw call per quad, as the layer draws one per tile). Prints frames
// per second of each and the ratio layer / plain (1.0 = no cost of the layer).
#include <platform/gfx.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"

namespace {

constexpr int kSprites = 2000;
constexpr int kTextLines = 200;
constexpr int kWidth = 640, kHeight = 480;

plat::LResult Proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

double Seconds() {
    int64_t t = 0, f = 1;
    plat::QueryCounter(&t);
    plat::QueryFrequency(&f);
    return static_cast<double>(t) / static_cast<double>(f);
}

// Frames per second of the layer, with or without the text lines.
double MeasureLayer(int frames, bool withText) {
    plat::WindowDesc desc;
    desc.title = "layer";
    desc.proc = Proc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.visible = false;
    plat::WindowHandle window = plat::CreateAppWindow(desc);
    if (!window) return 0;
    InstallImage2DHooks();
    const uint32_t rootHandle = CreateEngineRoot(window, 0, 0, kWidth, kHeight, 32, 0, 1, 1);
    EngineRoot* root = LookupEngineRoot(rootHandle);
    if (!root) {
        plat::DestroyAppWindow(window);
        return 0;
    }
    RenderView* view = LookupRenderView(root->GetMainView());
    Layer2DHandle layer;
    layer.Set(root->GetMainLayer());
    for (int i = 0; i < kSprites; ++i) {
        Image2DHandle img;
        img.Set(layer.CreateImage(0));
        img.Load("", 1, 16, 16, 0);
        img.FillFrame(0, static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), 200);
        img.SetPosition((i * 37) % (kWidth - 16), i * (kHeight - 16) / kSprites);
    }
    std::vector<Image2DHandle> lines;
    if (withText) {
        for (int i = 0; i < kTextLines; ++i) {
            Image2DHandle img;
            img.Set(layer.CreateImage(0));
            img.Load("", 1, 240, 16, 0);
            img.SetColorKey(0, 0, 0, 1);
            img.SetPosition((i % 2) * 320, (i / 2) % 30 * 16);
            img.SetDrawOrder(0, 0, 1);
            lines.push_back(img);
        }
    }
    char text[64];
    double start = Seconds();
    // Frame -1 builds every tile and is not timed.
    for (int f = -1; f < frames; ++f) {
        if (f == 0) start = Seconds();
        for (size_t i = 0; i < lines.size(); ++i) {
            // "中文測試" and a counter, drawn again each frame.
            std::snprintf(text, sizeof text, "\xA4\xA4\xA4\xE5\xB4\xFA\xB8\xD5 %d-%zu", f, i);
            lines[i].FillFrame(0, 0, 0, 0);
            lines[i].DrawText(0, 0, 15, text, 255, 255, 255, nullptr, 14, 14);
        }
        view->SetClearColor(0.2f, 0.4f, 0.6f);
        DrawLayerIntoView(view, LookupLayer2D(layer.Get()), 1);
        root->Present();
    }
    const double seconds = Seconds() - start;
    DestroyEngineRoot(rootHandle);
    plat::DestroyAppWindow(window);
    return seconds > 0 ? frames / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const double sprites = MeasureLayer(frames, false);
    const double withText = MeasureLayer(frames, true);
    const double plain = plat::gfx::MeasurePlainGlQuads(kSprites, frames, true);
    std::printf("layer: %d sprites              %8.1f frames/s\n", kSprites, sprites);
    std::printf("layer: %d sprites + %d lines  %8.1f frames/s\n", kSprites, kTextLines, withText);
    std::printf("plain OpenGL: %d quads          %8.1f frames/s\n", kSprites, plain);
    if (plain > 0) {
        std::printf("ratio sprites / plain           %8.3f\n", sprites / plain);
        std::printf("ratio sprites+text / plain      %8.3f\n", withText / plain);
    }
    return sprites > 0 && plain > 0 ? 0 : 1;
}
