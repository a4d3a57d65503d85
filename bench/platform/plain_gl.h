// Plain OpenGL loops for the render benchmarks: the same work as the device
// does, drawn with nothing but OpenGL calls, as the fair baseline each
// timing program prints its ratio against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace bench {

// The same work as `quads` screen quads of 16 x 16 pixels with one 64 x 64
// texture, drawn with plain OpenGL calls (client arrays, one draw call per
// frame, or one per quad) into a hidden 640 x 480 window for `frames`
// frames. Frames per second, or 0 when OpenGL cannot be used here.
double MeasurePlainGlQuads(int quads, int frames, bool callPerQuad);

// A plain OpenGL loop shaped like another path's work, so the two can be
// compared quad for quad: the same quads in the same order, each taking its
// own size in texels from (u, v) of one of the textures, one draw call per
// run of quads of the same texture. Textures marked `refresh` are uploaded
// again every frame, as changing text must be: with a `redraw`, each of
// their `regions` is drawn again by it (frame, region index, the region's
// first texel, texels per row) and only the regions are uploaded; without
// one, one texel changes and the whole texture goes up. With `blend`, the
// states the 2-D sprites use (alpha blending, the alpha test); with
// `offscreen`, drawn into a frame buffer object and blitted to the window at
// each swap, as the device's back buffer is.
struct PlainQuad {
    float x = 0, y = 0, width = 0, height = 0;
    int texture = 0;  // index into the textures
    int u = 0, v = 0;
};
struct PlainRegion {
    int x = 0, y = 0, width = 0, height = 0;
};
struct PlainTexture {
    int width = 64, height = 64;
    bool refresh = false;
    std::vector<PlainRegion> regions;
    std::function<void(int frame, size_t region, uint32_t* texels, int pitch)> redraw;
};
struct PlainQuadsWork {
    int width = 640, height = 480;
    std::vector<PlainTexture> textures;
    std::vector<PlainQuad> quads;
    bool blend = true;
    bool offscreen = true;
};
// Frames per second over `frames` frames, or 0 when OpenGL cannot be used
// here; `threadSeconds` (when given) gets the calling thread's processor time
// per frame, which a loaded machine disturbs less than the wall clock.
double MeasurePlainGlWork(const PlainQuadsWork& work, int frames, double* threadSeconds = nullptr);
// The calling thread's processor time in seconds.
double ThreadSeconds();

}  // namespace bench
