#include "tests/e2e/shots.h"

#include <platform/gfx.h>
#include <platform/sys.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tables.h"

namespace e2e {

bool CaptureFrame(uint32_t engineRoot, RgbaImage* out) {
    EngineRoot* root = LookupEngineRoot(engineRoot);
    RenderDevice* device = root != nullptr ? LookupRenderDevice(root->Device()) : nullptr;
    if (device == nullptr || !device->device) return false;
    const int w = device->device->GetPresentParams().backBufferWidth,
              h = device->device->GetPresentParams().backBufferHeight;
    std::vector<uint32_t> pixels;
    if (w <= 0 || h <= 0 || device->device->ReadPixels(0, 0, w, h, &pixels) != plat::gfx::Result::Ok)
        return false;
    *out = RgbaImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
            out->Set(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    return true;
}

RgbaImage ReduceToBlocks(const RgbaImage& frame, int block) {
    const int bw = (frame.width + block - 1) / block, bh = (frame.height + block - 1) / block;
    RgbaImage out(bw, bh);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int sum[3] = {}, n = 0;
            for (int y = by * block; y < std::min(frame.height, (by + 1) * block); ++y)
                for (int x = bx * block; x < std::min(frame.width, (bx + 1) * block); ++x) {
                    const uint8_t* p = frame.At(x, y);
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    ++n;
                }
            out.Set(bx, by, static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                    static_cast<uint8_t>(sum[2] / n));
        }
    return out;
}

bool ReadBmp24(const std::string& path, RgbaImage* out) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, &bytes) || bytes.size() < 54) return false;
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     bytes[at + 3] << 24);
    };
    const int w = static_cast<int>(u32(18)), h = static_cast<int>(u32(22));
    const uint32_t offset = u32(10);
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || bytes[28] != 24) return false;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    if (offset > bytes.size() || stride * static_cast<size_t>(h) > bytes.size() - offset) return false;
    *out = RgbaImage(w, h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &bytes[offset + stride * static_cast<size_t>(h - 1 - y)];
        for (int x = 0; x < w; ++x) out->Set(x, y, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    return true;
}

bool WriteBmp24(const std::string& path, const RgbaImage& image) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::vector<uint8_t> bytes = EncodeBmp24(image);
    return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

ShotVerdict CheckShot(const std::string& name, const RgbaImage& frame, const std::vector<Rect>& compare,
                      const std::string& fixtureDir, const std::string& artefactDir, bool writeGolden) {
    ShotVerdict v;
    const std::string artefact = artefactDir + "/" + name + ".bmp";
    if (!WriteBmp24(artefact, frame)) {
        v.message = "cannot write " + artefact;
        return v;
    }
    const RgbaImage blocks = ReduceToBlocks(frame, kBlock);
    const std::string fixture = fixtureDir + "/" + name + ".bmp";
    if (writeGolden) {
        v.ok = WriteBmp24(fixture, blocks);
        v.message = v.ok ? "wrote " + fixture : "cannot write " + fixture;
        return v;
    }
    RgbaImage stored;
    if (!ReadBmp24(fixture, &stored)) {
        v.message =
            "missing fixture " + fixture + " (VH_WRITE_GOLDEN=1 writes it; look at " + artefact + " first)";
        return v;
    }
    if (stored.width != blocks.width || stored.height != blocks.height) {
        v.message = "fixture " + fixture + " is " + std::to_string(stored.width) + "x" +
                    std::to_string(stored.height) + " blocks, the frame " + std::to_string(blocks.width) +
                    "x" + std::to_string(blocks.height);
        return v;
    }
    // The blocks that lie wholly inside a compared rectangle.
    std::vector<uint8_t> inside(static_cast<size_t>(blocks.width) * blocks.height, 0);
    for (const Rect& r : compare) {
        const int x0 = std::max(0, (r.x + kBlock - 1) / kBlock),
                  y0 = std::max(0, (r.y + kBlock - 1) / kBlock);
        const int x1 = std::min(blocks.width, (r.x + r.width) / kBlock);
        const int y1 = std::min(blocks.height, (r.y + r.height) / kBlock);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) inside[static_cast<size_t>(y) * blocks.width + x] = 1;
    }
    long compared = 0, differing = 0;
    for (int y = 0; y < blocks.height; ++y)
        for (int x = 0; x < blocks.width; ++x) {
            if (!inside[static_cast<size_t>(y) * blocks.width + x]) continue;
            ++compared;
            const uint8_t* a = blocks.At(x, y);
            const uint8_t* b = stored.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(a[c] - b[c]) > kBlockTolerance) {
                    ++differing;
                    break;
                }
        }
    if (compared == 0) {
        v.message = name + ": nothing to compare (the screens' rectangles are empty)";
        return v;
    }
    v.ok = differing * 1000 <= compared * kDifferingBlocksPerMille;
    v.message = name + ": " + std::to_string(differing) + " of " + std::to_string(compared) +
                " compared blocks differ from " + fixture;
    return v;
}

}  // namespace e2e
