/*
 * Draws a fixed scene of four textured squares and judges it by the colours read back from the
 * screen. OnInit has to succeed first, because DrawFrame binds the textures of the materials it
 * creates. OnFrame adds the frame count around DrawFrame, which leaves the pixels and their size
 * in lastFrame, frameWidth and frameHeight for Pixel and CheckFrame to read. The clear colour is
 * shared by drawing and checking, but the sample points in CheckFrame are plain numbers, so moving
 * a square means moving its points too.
 */
#include "tests/engine/render/demo/render_demo_app.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/render/device_resources.h"
#include "tools/samplegen/render_pictures.h"

namespace {

// The device reads these as raw bytes, so the order of the members has to match kLayout: position
// with rhw, colour, then one texture coordinate pair, 28 bytes in all.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
constexpr uint32_t kLayout = gfx::kVertexXyzRhw | gfx::kVertexDiffuse | gfx::kVertexTex1;

// The corners go top left, top right, bottom left, bottom right, so the two triangles of the strip
// share the diagonal. Coordinates are screen pixels already, and u and v run from 0 to 1, so the
// whole picture is stretched over the rectangle.
void Quad(RenderDevice* d, float x0, float y0, float x1, float y1, uint32_t colour) {
    const ScreenVertex v[4] = {{x0, y0, 0.5f, 1, colour, 0, 0},
                               {x1, y0, 0.5f, 1, colour, 1, 0},
                               {x0, y1, 0.5f, 1, colour, 0, 1},
                               {x1, y1, 0.5f, 1, colour, 1, 1}};
    d->device->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, v, sizeof(ScreenVertex));
}

// Where each picture goes on screen.
constexpr int kQuadBmp[4] = {32, 32, 160, 160};
// Left, top, right, bottom: 200 to 328 and 32 to 160 make a square of 128 pixels.
constexpr int kQuadTga[4] = {200, 32, 328, 160};
constexpr int kKeyed[4] = {360, 32, 488, 160};
constexpr int kGlass[4] = {32, 200, 160, 328};
constexpr float kClear[3] = {0.2f, 0.4f, 0.6f};

}  // namespace

// Returns -1 as soon as the pack or a picture is missing. The order of the names fixes the meaning
// of each index in materials, on which DrawFrame relies.
int RenderDemoApp::OnInit() {
    EngineRoot* r = LookupEngineRoot(root);
    if (!r) return -1;
    if (!packPath.empty() && !r->OpenPack(packPath.c_str(), 2)) {
        std::fprintf(stderr, "render_demo: cannot open %s\n", packPath.c_str());
        return -1;
    }
    const float white[3] = {1, 1, 1};
    const char* names[4] = {"demo\\quad.bmp", "demo\\quad.tga", "demo\\keyed.bmp", "demo\\glass.tga"};
    for (int i = 0; i < 4; ++i) {
        // Only index 2, the keyed BMP, asks for colour keying; the key colour itself is passed for
        // all four.
        const int key = i == 2 ? 1 : 0;
        materials[i] =
            r->CreateMaterial(names[i], 0, white, white, white, 1, white, key, renderdemo::kKey.r,
                              renderdemo::kKey.g, renderdemo::kKey.b, nullptr, nullptr, 0, nullptr, 0, 1);
        // The texture count shows whether the picture was really loaded.
        if (GetMaterialTextureCount(materials[i]) != 1) {
            std::fprintf(stderr, "render_demo: texture %s did not load\n", names[i]);
            return -1;
        }
    }
    RenderViewHandle view;
    view.Set(r->GetMainView());
    view.SetClearColor(kClear[0], kClear[1], kClear[2]);
    return 0;
}

// With maxFrames at 3 the results are 0, 0 and -1, so three frames are drawn. Direct calls to
// DrawFrame are not counted.
int RenderDemoApp::OnFrame() {
    DrawFrame();
    return ++frames >= maxFrames ? -1 : 0;
}

// Returns early when a handle does not resolve, and lastFrame then still holds the previous
// picture.
void RenderDemoApp::DrawFrame() {
    EngineRoot* r = LookupEngineRoot(root);
    RenderDevice* d = r ? LookupRenderDevice(r->Device()) : nullptr;
    RenderView* view = r ? LookupRenderView(r->GetMainView()) : nullptr;
    if (!d || !view) return;
    gfx::Device* dev = d->device.get();
    dev->BeginScene();
    ClearDeviceView(view->deviceView);
    dev->SetVertexLayout(kLayout);
    // All squares lie at depth 0.5, so drawing order alone must put the glass over the red.
    dev->SetRenderState(gfx::RenderState::ZEnable, 0);
    // Texture alpha decides what the key and the blend leave out, as the
    // 2-D drawer sets it.
    SetCachedStageState(d, 0, gfx::StageState::AlphaOp, gfx::kTexOpModulate);
    // The squares have a vertex alpha of 255, so the product is the texture's own alpha.
    SetCachedStageState(d, 0, gfx::StageState::AlphaArg1, gfx::kTexArgTexture);
    SetCachedStageState(d, 0, gfx::StageState::AlphaArg2, gfx::kTexArgDiffuse);
    const int* rects[3] = {kQuadBmp, kQuadTga, kKeyed};
    for (int i = 0; i < 3; ++i) {
        BindDeviceTexture(d, 0, GetMaterialTexture(materials[i], 0));
        Quad(d, static_cast<float>(rects[i][0]), static_cast<float>(rects[i][1]),
             static_cast<float>(rects[i][2]), static_cast<float>(rects[i][3]), 0xFFFFFFFFu);
    }
    // Red underneath, then the half-transparent glass blended over it.
    BindDeviceTexture(d, 0, 0);
    Quad(d, kGlass[0], kGlass[1], kGlass[2], kGlass[3], 0xFFFF0000u);
    // The device presets pass only alpha above 0xBF, so glass at alpha 128 would be dropped
    // entirely with the test on.
    dev->SetRenderState(gfx::RenderState::AlphaTestEnable, 0);
    SetCachedAlphaBlend(d, 1);
    BindDeviceTexture(d, 0, GetMaterialTexture(materials[3], 0));
    Quad(d, kGlass[0], kGlass[1], kGlass[2], kGlass[3], 0xFFFFFFFFu);
    // The next frame sets neither blending nor the alpha test before its first squares, and the
    // keyed picture needs the test to drop its key texels.
    SetCachedAlphaBlend(d, 0);
    dev->SetRenderState(gfx::RenderState::AlphaTestEnable, 1);
    dev->SetRenderState(gfx::RenderState::ZEnable, 1);
    dev->EndScene();
    r->Present();
    frameWidth = d->present.backBufferWidth;
    frameHeight = d->present.backBufferHeight;
    dev->ReadPixels(0, 0, frameWidth, frameHeight, &lastFrame);
}

// Gives 0 outside the frame or before the first one. At a width of 640, pixel (96, 60) is entry 60
// * 640 + 96 = 38496.
uint32_t RenderDemoApp::Pixel(int px, int py) const {
    if (px < 0 || py < 0 || px >= frameWidth || py >= frameHeight || lastFrame.empty()) return 0;
    return lastFrame[static_cast<size_t>(py) * static_cast<size_t>(frameWidth) + static_cast<size_t>(px)];
}

// Returns the number of failed checks. The points suit a 640 x 480 frame, and render_demo_main
// counts passes from a literal 9, so a new entry here needs a change there.
int RenderDemoApp::CheckFrame(std::vector<std::string>* failures) const {
    struct Expect {
        const char* what;
        int x, y;
        int r, g, b;
    };
    using namespace renderdemo;
    const int clear[3] = {static_cast<int>(kClear[0] * 255), static_cast<int>(kClear[1] * 255),
                          static_cast<int>(kClear[2] * 255)};
    // BMP rows are uploaded as the file stores them (bottom row first), so the
    // picture's bottom half shows at the top of the quad; TGA rows are turned.
    const Expect expects[] = {
        {"clear colour", 5, 5, clear[0], clear[1], clear[2]},
        {"clear colour bottom right", 630, 470, clear[0], clear[1], clear[2]},
        {"BMP top of quad", 96, 60, kBmpBottom.r, kBmpBottom.g, kBmpBottom.b},
        {"BMP bottom of quad", 96, 132, kBmpTop.r, kBmpTop.g, kBmpTop.b},
        {"TGA top of quad", 264, 60, kTgaTop.r, kTgaTop.g, kTgaTop.b},
        {"TGA bottom of quad", 264, 132, kTgaBottom.r, kTgaBottom.g, kTgaBottom.b},
        {"colour key shows the clear colour", 392, 96, clear[0], clear[1], clear[2]},
        {"unkeyed half of the keyed picture", 456, 96, kWhite.r, kWhite.g, kWhite.b},
        {"alpha blend of white at 128 over red", 96, 264, 255, (255 * kGlassAlpha + 127) / 255,
         (255 * kGlassAlpha + 127) / 255},
    };
    int failed = 0;
    for (const Expect& e : expects) {
        const uint32_t p = Pixel(e.x, e.y);
        const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        // Two steps either way allow for rounding. The glass over red expects green (255 * 128 +
        // 127) / 255 = 128, so 126 to 130 passes. Alpha is not compared.
        if (std::abs(r - e.r) > 2 || std::abs(g - e.g) > 2 || std::abs(b - e.b) > 2) {
            ++failed;
            if (failures) {
                char line[200];
                std::snprintf(line, sizeof line, "%s at (%d, %d): got %d,%d,%d, expected %d,%d,%d", e.what,
                              e.x, e.y, r, g, b, e.r, e.g, e.b);
                failures->push_back(line);
            }
        }
    }
    return failed;
}

std::vector<uint32_t> RenderDemoApp::DeviceTextures() const {
    std::vector<uint32_t> out;
    for (int m : materials) out.push_back(GetMaterialTexture(m, 0));
    return out;
}

// Under X11 the desktop's session bus library keeps one buffer to the end.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its fixed name, hence the C linkage, and ignores leaks
    // whose call stack matches the pattern.
    return "leak:libdbus-1.so\n";
}
