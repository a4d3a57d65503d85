// A ground mesh of any content: the outline is extracted, fitted, traced
// and filled without reading outside the mesh or the picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_quiet_debug.h"
#include "ui/hud/region_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietDebugOutput();
    if (size < 2) return 0;
    // First byte: the vertex count; then 8 floats a vertex, then faces of
    // five words each.
    const int vertexCount = data[0] % 32;
    const int size_px = 8 + data[1] % 64;
    data += 2;
    size -= 2;
    const size_t vertexBytes = static_cast<size_t>(vertexCount) * 8 * sizeof(float);
    if (size < vertexBytes) return 0;
    std::vector<float> vertices(static_cast<size_t>(vertexCount) * 8);
    if (vertexBytes > 0) std::memcpy(vertices.data(), data, vertexBytes);
    data += vertexBytes;
    size -= vertexBytes;
    const size_t faceCount = size / (5 * sizeof(int32_t));
    std::vector<int32_t> faces(faceCount * 5);
    if (faceCount > 0) std::memcpy(faces.data(), data, faces.size() * sizeof(int32_t));

    std::vector<RegionOutline> outlines;
    RegionExtremes extremes;
    ExtractRegionOutlines(vertices.data(), 8, vertexCount, faces.data(), static_cast<int>(faceCount),
                          &outlines, &extremes);
    const RegionMapTransform t = FitRegionMap(extremes, size_px);
    std::vector<uint32_t> pixels;
    FillMapPath(TraceRegionMap(outlines, t), size_px, 1, &pixels);
    if (pixels.size() != static_cast<size_t>(size_px) * static_cast<size_t>(size_px)) std::abort();
    return 0;
}
