// overlay_screenshot IMAGE_PACK OUT.bmp [WIDTH HEIGHT]: draws the loading
// screen, the loading bar at half way and the mouse cursor from the sample
// content's image pack in a real window and writes the frame as a BMP.
#include <platform/sys.h>

#include <cstdio>
#include <cstdlib>

#include "engine/image2d/image_encode.h"
#include "tests/game/world/overlay/client_overlay.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: overlay_screenshot IMAGE_PACK OUT.bmp [WIDTH HEIGHT]\n");
        return 2;
    }
    const int width = argc > 4 ? std::atoi(argv[3]) : 800;
    const int height = argc > 4 ? std::atoi(argv[4]) : 600;
    ClientOverlay overlay;
    std::string error;
    if (!overlay.Start(argv[1], width, height, &error)) {
        std::fprintf(stderr, "overlay_screenshot: %s\n", error.c_str());
        return 1;
    }
    overlay.ShowLoading(width / 2, height / 2, 50);
    const std::vector<uint32_t> frame = overlay.ReadFrame();
    if (frame.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        std::fprintf(stderr, "overlay_screenshot: cannot read the frame back\n");
        return 1;
    }
    RgbaImage shot(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p =
                frame[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            shot.Set(x, y, static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                     static_cast<uint8_t>(p));
        }
    const std::vector<uint8_t> bytes = EncodeBmp24(shot);
    if (!plat::WriteFileAtomic(argv[2], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "overlay_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("overlay_screenshot: %dx%d frame written to %s\n", width, height, argv[2]);
    return 0;
}
