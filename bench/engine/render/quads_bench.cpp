// quads_bench [FRAMES]: 10,000 textured 16 x 16 quads per frame at 640 x 480,
// drawn through the engine's render device (device textures, cached states,
// the graphics device's vertex buffers) and with plain OpenGL calls, one
// draw call per frame and one per quad; both draw off-screen and copy to the
// window, and neither times its first frame. Prints the median frames per
// second of several rounds of each and the ratio device / plain (1.0 = no
// cost of the layer).
#include <platform/gfx.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/platform/plain_gl.h"
#include "engine/render/device_resources.h"
#include "engine/render/render_device.h"

namespace {

constexpr int kQuads = 10000;

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

plat::LResult Proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

double Seconds() {
    int64_t t = 0, f = 1;
    plat::QueryCounter(&t);
    plat::QueryFrequency(&f);
    return static_cast<double>(t) / static_cast<double>(f);
}

double MeasureDevice(int frames, bool callPerQuad) {
    plat::WindowDesc desc;
    desc.title = "quads";
    desc.proc = Proc;
    desc.width = 640;
    desc.height = 480;
    desc.visible = false;
    plat::WindowHandle window = plat::CreateAppWindow(desc);
    if (!window) return 0;
    const uint32_t index = CreateRenderDevice(window, 0, 0, 640, 480, 32, 0);
    RenderDevice* d = LookupRenderDevice(index);
    if (!d || std::string(d->device->BackendName()) != "gl") {
        if (index) DestroyRenderDevice(index);
        plat::DestroyAppWindow(window);
        return 0;
    }
    std::vector<uint8_t> pixels(64 * 64 * 3);
    for (int i = 0; i < 64 * 64; ++i) {
        const bool light = ((i / 64 + i % 64) & 8) != 0;
        pixels[static_cast<size_t>(i) * 3 + 0] = light ? 255 : 0xC0;
        pixels[static_cast<size_t>(i) * 3 + 1] = light ? 255 : 0x40;
        pixels[static_cast<size_t>(i) * 3 + 2] = light ? 255 : 0x20;
    }
    const uint32_t texture =
        CreateDeviceTexture(index, nullptr, pixels.data(), nullptr, 64, 64, 0, 0x1000, 0, 0, 0, 0, 1);
    gfx::Device* dev = d->device.get();
    const uint32_t layout = gfx::kVertexXyzRhw | gfx::kVertexDiffuse | gfx::kVertexTex1;
    gfx::BufferId buffer = 0;
    dev->CreateVertexBuffer(kQuads * 6 * static_cast<int>(sizeof(Vertex)), layout, &buffer);
    void* data = nullptr;
    dev->LockBuffer(buffer, 0, 0, &data, 0);
    auto* v = static_cast<Vertex*>(data);
    for (int q = 0; q < kQuads; ++q) {
        const float x = static_cast<float>((q * 37) % 624), y = static_cast<float>((q * 53) % 464);
        const Vertex a{x, y, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, b{x + 16, y, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
            c{x, y + 16, 0.5f, 1, 0xFFFFFFFFu, 0, 1}, e{x + 16, y + 16, 0.5f, 1, 0xFFFFFFFFu, 1, 1};
        const Vertex quad[6] = {a, b, c, b, e, c};
        for (int k = 0; k < 6; ++k) v[q * 6 + k] = quad[k];
    }
    dev->UnlockBuffer(buffer);
    double start = Seconds();
    // Frame -1 warms the driver and is not timed, as in the plain loop.
    for (int f = -1; f < frames; ++f) {
        if (f == 0) {
            std::vector<uint32_t> first;
            dev->ReadPixels(0, 0, 1, 1, &first);  // waits for the warm-up frame
            start = Seconds();
        }
        dev->BeginScene();
        dev->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF336699u, 1.0f);
        dev->SetVertexLayout(layout);
        dev->SetStreamSource(buffer, sizeof(Vertex));
        if (callPerQuad) {
            for (int q = 0; q < kQuads; ++q) {
                BindDeviceTexture(d, 0, texture);  // what the renderer does per batch
                dev->DrawPrimitive(gfx::Primitive::TriangleList, q * 6, 2);
            }
        } else {
            BindDeviceTexture(d, 0, texture);
            dev->DrawPrimitive(gfx::Primitive::TriangleList, 0, kQuads * 2);
        }
        dev->EndScene();
        PresentFrame(index);
    }
    std::vector<uint32_t> one;
    dev->ReadPixels(0, 0, 1, 1, &one);  // waits for the last frame
    const double seconds = Seconds() - start;
    dev->ReleaseBuffer(buffer);
    DeleteDeviceTexture(index, texture);
    DestroyRenderDevice(index);
    plat::DestroyAppWindow(window);
    return seconds > 0 ? frames / seconds : 0;
}

}  // namespace

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kRounds = 5;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    std::printf("%d textured quads per frame, 640 x 480, %d frames each, medians of %d rounds\n", kQuads,
                frames, kRounds);
    bool any = false;
    for (bool perQuad : {false, true}) {
        std::vector<double> devices, plains;
        for (int round = 0; round < kRounds; ++round) {
            devices.push_back(MeasureDevice(frames, perQuad));
            plains.push_back(bench::MeasurePlainGlQuads(kQuads, frames, perQuad));
        }
        const double device = Median(devices), plain = Median(plains);
        if (device <= 0 || plain <= 0) {
            std::printf("%-28s no OpenGL here (set SDL_VIDEODRIVER=offscreen or DISPLAY)\n",
                        perQuad ? "one call per quad:" : "one call per frame:");
            continue;
        }
        any = true;
        std::printf("%-28s device layer %8.1f fps   plain OpenGL %8.1f fps   ratio %.2f\n",
                    perQuad ? "one call per quad:" : "one call per frame:", device, plain, device / plain);
    }
    return any ? 0 : 1;
}
