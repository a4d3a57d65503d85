// layer_bench [FRAMES] [sprites|text]: a 640 x 480 frame of 2,000 16 x 16
// sprites on a 2-D layer, then the same with 200 lines of Big5 text drawn
// again into their images every frame, each against a plain OpenGL loop of
// the same work: the same quads in the same order from the same number of
// textures, with the sprites' blending, into an off-screen back buffer that
// is blitted to the window; the plain loop clears each text line's place in
// its texture, draws the same glyphs there from a glyph cache of its own
// (the layer's kind, over the same font) and uploads that place, every frame.
// Each pair runs a few rounds, alternating, and the best of each counts (the
// machines this runs on are shared). Prints frames per second, draw calls and
// texture uploads per frame, and the ratio layer / plain (1.0 = the layer
// costs nothing over hand-written OpenGL).
#include <platform/gfx.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bench/platform/plain_gl.h"
#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image2d_facade.h"
#include "engine/image2d/image_pages.h"
#include "engine/image2d/layer_font.h"
#include "engine/render/render_device.h"

namespace {

constexpr int kSprites = 2000;
constexpr int kTextLines = 200;
constexpr int kWidth = 640, kHeight = 480;
constexpr int kRounds = 3;

plat::LResult Proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

double Seconds() {
    int64_t t = 0, f = 1;
    plat::QueryCounter(&t);
    plat::QueryFrequency(&f);
    return static_cast<double>(t) / static_cast<double>(f);
}

// The text of line `line` in frame `frame`, on both sides: "中文測試" and a counter.
void LineText(char* text, size_t size, int frame, size_t line) {
    std::snprintf(text, size, "\xA4\xA4\xA4\xE5\xB4\xFA\xB8\xD5 %d-%zu", frame, line);
}

// The plain loop's text: a font and glyph cache of its own, and for each
// region of a texture the line drawn there.
struct PlainText {
    struct Placed {
        size_t line;
        int width, height;
    };
    TextFaces faces;
    LayerFont font{&faces};
    std::map<size_t, std::vector<Placed>> placesOfTexture;
};

// Clears the line's place and draws its glyphs there, as FillFrame and
// DrawText do in the line's image.
void RedrawLine(PlainText& text, size_t line, int frame, uint32_t* texels, int pitch, int width, int height) {
    for (int y = 0; y < height; ++y) std::fill_n(texels + static_cast<ptrdiff_t>(y) * pitch, width, 0u);
    GlyphTarget target;
    target.pixels = reinterpret_cast<uint8_t*>(texels);
    target.pitch = pitch * 4;
    target.bytesPerPixel = 4;
    target.clipWidth = width;
    target.clipHeight = height;
    char buffer[64];
    LineText(buffer, sizeof buffer, frame, line);
    DrawGlyphLine(text.font.Font(), target, 0, 15, buffer, 0xFFFFFFFFu, 14, 14, text.font.Glyphs());
}

struct LayerRun {
    double framesPerSecond = 0;
    double firstFrameSeconds = 0;  // the untimed frame that builds every tile
    double threadSeconds = 0;      // main-thread processor time per frame
    double drawsPerFrame = 0;
    double uploadsPerFrame = 0;
    bench::PlainQuadsWork work;       // the same quads for the plain loop
    std::shared_ptr<PlainText> text;  // what its text textures draw
};

// What the layer drew, as plain quads: every tile of every visible image in
// draw order, with its texture and its texels there. The text lines' tiles
// become regions their texture draws again every frame.
bench::PlainQuadsWork DescribeWork(Layer2D* layer, const std::map<Image2D*, size_t>& refreshed,
                                   const std::shared_ptr<PlainText>& text) {
    bench::PlainQuadsWork work;
    work.width = kWidth;
    work.height = kHeight;
    std::map<uint32_t, int> textureIndex;
    for (ObjectListEntry* e = layer->visible.first; e; e = e->next) {
        auto* image = static_cast<Image2D*>(e->object);
        const std::vector<ImageTile>* tiles =
            image->surfaceCount > 0 ? PageTiles(ImagePagesOf(image), image->surfaces[0]) : nullptr;
        if (!tiles) continue;
        for (const ImageTile& tile : *tiles) {
            if (!tile.texture) continue;
            auto [it, added] = textureIndex.emplace(tile.texture, static_cast<int>(work.textures.size()));
            if (added) {
                bench::PlainTexture t;
                t.width = tile.atlasX >= 0 ? kAtlasSize : tile.textureRect[2];
                t.height = tile.atlasX >= 0 ? kAtlasSize : tile.textureRect[3];
                work.textures.push_back(t);
            }
            if (auto line = refreshed.find(image); line != refreshed.end()) {
                bench::PlainTexture& t = work.textures[static_cast<size_t>(it->second)];
                t.refresh = true;
                t.regions.push_back({std::max(0, tile.atlasX), std::max(0, tile.atlasY), tile.textureRect[2],
                                     tile.textureRect[3]});
                const size_t index = static_cast<size_t>(it->second);
                text->placesOfTexture[index].push_back(
                    {line->second, tile.textureRect[2], tile.textureRect[3]});
                t.redraw = [text, index](int frame, size_t region, uint32_t* texels, int pitch) {
                    const PlainText::Placed& p = text->placesOfTexture[index][region];
                    RedrawLine(*text, p.line, frame, texels, pitch, p.width, p.height);
                };
            }
            bench::PlainQuad q;
            q.x = static_cast<float>(image->screen.left + tile.column * kImageTileSize);
            q.y = static_cast<float>(image->screen.top + tile.row * kImageTileSize);
            q.width = static_cast<float>(tile.textureRect[2]);
            q.height = static_cast<float>(tile.textureRect[3]);
            q.texture = it->second;
            q.u = std::max(0, tile.atlasX);
            q.v = std::max(0, tile.atlasY);
            work.quads.push_back(q);
        }
    }
    return work;
}

LayerRun MeasureLayer(int frames, bool withText) {
    LayerRun run;
    plat::WindowDesc desc;
    desc.title = "layer";
    desc.proc = Proc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.visible = false;
    plat::WindowHandle window = plat::CreateAppWindow(desc);
    if (!window) return run;
    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    const uint32_t rootHandle = CreateEngineRoot(window, 0, 0, kWidth, kHeight, 32, 0, 1, 1, hooks);
    EngineRoot* root = LookupEngineRoot(rootHandle);
    if (!root) {
        plat::DestroyAppWindow(window);
        return run;
    }
    RenderView* view = LookupRenderView(root->GetMainView());
    RenderDevice* device = LookupRenderDevice(root->Device());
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
    std::map<Image2D*, size_t> lineImages;
    if (withText) {
        for (int i = 0; i < kTextLines; ++i) {
            Image2DHandle img;
            img.Set(layer.CreateImage(0));
            img.Load("", 1, 240, 16, 0);
            img.SetColorKey(0, 0, 0, 1);
            img.SetPosition((i % 2) * 320, (i / 2) % 30 * 16);
            img.SetDrawOrder(0, 0, 1);
            lines.push_back(img);
            lineImages.emplace(LookupImage2D(img.Get()), lines.size() - 1);
        }
    }
    char text[64];
    double start = Seconds();
    const double buildStart = start;
    plat::gfx::DeviceStats before;
    double cpuStart = 0;
    // Frame -1 builds every tile and is not timed.
    for (int f = -1; f < frames; ++f) {
        if (f == 0) {
            run.firstFrameSeconds = Seconds() - buildStart;
            run.text = std::make_shared<PlainText>();
            run.text->font.SetFace(kDefaultFace);
            run.work = DescribeWork(LookupLayer2D(layer.Get()), lineImages, run.text);
            before = device->device->Stats();
            cpuStart = bench::ThreadSeconds();
            start = Seconds();
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            LineText(text, sizeof text, f, i);
            lines[i].FillFrame(0, 0, 0, 0);
            lines[i].DrawText(0, 0, 15, text, 255, 255, 255, nullptr, 14, 14);
        }
        view->SetClearColor(0.2f, 0.4f, 0.6f);
        DrawLayerIntoView(view, LookupLayer2D(layer.Get()), 1);
        root->Present();
    }
    const double seconds = Seconds() - start;
    run.threadSeconds = (bench::ThreadSeconds() - cpuStart) / frames;
    const plat::gfx::DeviceStats& after = device->device->Stats();
    run.framesPerSecond = seconds > 0 ? frames / seconds : 0;
    run.drawsPerFrame = static_cast<double>(after.drawCalls - before.drawCalls) / frames;
    run.uploadsPerFrame = static_cast<double>(after.textureUploads - before.textureUploads) / frames;
    DestroyEngineRoot(rootHandle);
    plat::DestroyAppWindow(window);
    return run;
}

// Layer and plain loop of one workload, alternating for a few rounds; true
// when both ran.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool Compare(const char* name, int frames, bool withText) {
    LayerRun first;
    std::vector<double> layerFps, plainFps, layerCpu, plainCpu, firstFrame;
    for (int round = 0; round < kRounds; ++round) {
        LayerRun run = MeasureLayer(frames, withText);
        if (run.framesPerSecond <= 0) return false;
        double cpu = 0;
        const double plain = bench::MeasurePlainGlWork(run.work, frames, &cpu);
        if (plain <= 0) return false;
        plainFps.push_back(plain);
        plainCpu.push_back(cpu);
        layerFps.push_back(run.framesPerSecond);
        layerCpu.push_back(run.threadSeconds);
        firstFrame.push_back(run.firstFrameSeconds);
        if (round == 0) first = std::move(run);
    }
    const double layer = Median(layerFps), plain = Median(plainFps);
    const double lCpu = Median(layerCpu), pCpu = Median(plainCpu);
    std::printf(
        "%s: %.0f draw calls and %.0f texture uploads a frame, %zu textures; first frame %.1f ms "
        "(medians of %d rounds)\n",
        name, first.drawsPerFrame, first.uploadsPerFrame, first.work.textures.size(),
        Median(firstFrame) * 1e3, kRounds);
    std::printf("  layer        %8.1f frames/s  %7.3f ms main-thread processor time a frame\n", layer,
                lCpu * 1e3);
    std::printf("  plain OpenGL %8.1f frames/s  %7.3f ms\n", plain, pCpu * 1e3);
    std::printf("  ratio layer / plain: frames/s %.3f, processor time %.3f\n", layer / plain, pCpu / lCpu);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const char* only = argc > 2 ? argv[2] : "";
    bool ok = true;
    if (!*only || !std::strcmp(only, "sprites")) ok = Compare("2000 sprites", frames, false) && ok;
    if (!*only || !std::strcmp(only, "text"))
        ok = Compare("2000 sprites + 200 text lines", frames, true) && ok;
    return ok ? 0 : 1;
}
