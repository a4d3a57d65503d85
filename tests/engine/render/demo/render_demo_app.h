// A small application over the engine: it opens a texture pack, makes four
// materials (a BMP, a TGA, a colour-keyed BMP and an alpha TGA), draws them
// as screen quads into the main view through the render device, and keeps
// each presented frame for checking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/engine_app.h"

class RenderDemoApp : public EngineApp {
  public:
    int OnInit() override;
    int OnFrame() override;

    // One frame: clear, draw, present; then the back buffer is read into lastFrame.
    void DrawFrame();
    // The pixel (x, y) of the last frame as 0xAARRGGBB.
    uint32_t Pixel(int px, int py) const;
    // Checks the pixels that matter; each failure is described in `failures`.
    int CheckFrame(std::vector<std::string>* failures) const;
    // Device textures of the four materials (for the restore checks).
    std::vector<uint32_t> DeviceTextures() const;

    std::string packPath;
    int maxFrames = 3;
    int frames = 0;
    int materials[4] = {-1, -1, -1, -1};
    std::vector<uint32_t> lastFrame;
    int frameWidth = 0, frameHeight = 0;
};
