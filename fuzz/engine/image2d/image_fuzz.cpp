// Runs every image reader over the same bytes: texture header, pixels and
// alpha plane, the BMP/TGA/raw page decoders and the first list entries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/image2d/image_decode.h"
#include "fuzz/fuzz_quiet_debug.h"

namespace {

// Gives the decoders a place to write. Rows are four bytes per pixel whatever the format, so the
// narrower formats leave part of each row unused.
class Sink : public ImageSurfaceWriter {
  public:
    explicit Sink(ImageSurfaceFormat format) : format_(format) {}
    uint8_t* CreateAndLock(int width, int height, int* pitch, ImageSurfaceFormat* format) override {
        *pitch = width * 4;
        *format = format_;
        // Widened before multiplying so large dimensions do not overflow int. The pointer handed
        // out holds only until the next page is created, because all decoders share this one
        // buffer.
        pixels_.assign(static_cast<size_t>(width) * 4 * height, 0);
        return pixels_.data();
    }
    void Unlock() override {}

  private:
    ImageSurfaceFormat format_;
    std::vector<uint8_t> pixels_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietDebugOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageInfo info;
    // The pixel and alpha readers depend on the header's fields, so they run only once the header
    // was accepted.
    if (ReadImageHeaderFromMemory(data, size, &info) != 0) {
        ImagePixels pixels;
        ReadImagePixelsFromMemory(data, size, info, &pixels);
        std::vector<uint8_t> plane;
        ReadAlphaPlaneFromMemory(data, size, info, &plane);
        ReadAlphaMap(data, size, info.width, info.height, &plane);
    }
    const ImageSurfaceFormat formats[] = {ImageSurfaceFormat::kA1R5G5B5, ImageSurfaceFormat::kA4R4G4B4,
                                          ImageSurfaceFormat::kA8R8G8B8, ImageSurfaceFormat::kR8G8B8};
    // The input's length picks the surface format: 6 bytes give index 2, kA8R8G8B8.
    Sink sink(formats[size % 4]);
    int w = 0, h = 0;
    DecodeBmpFromMemory(data, size, sink, &w, &h);
    DecodeTgaFromMemory(data, size, sink, &w, &h);
    DecodeRawImage(data, size, 0, sink, &w, &h);
    // Entries 0 to 2 are asked for whether or not the data holds a list that long.
    for (int n = 0; n < 3; ++n) DecodeImageListEntry(data, size, n, sink, &w, &h);
    return 0;
}
