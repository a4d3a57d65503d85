// The plain OpenGL loops: a window and context of their own, the same
// off-screen buffer the device draws into, and nothing else between the
// quads and the driver.
#include "bench/platform/plain_gl.h"

#include <SDL2/SDL.h>

#include <ctime>

#include "platform/gl/gfx_gl_internal.h"

namespace bench {
namespace {

using plat::gfx::detail::CreateColourDepthFramebuffer;
using plat::gfx::detail::PinDriverLibraries;

// A hidden window with a compatibility context, swapping without waiting;
// both go (and the driver stays pinned) when the loop's scope ends.
struct PlainWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    // May fail part way. Whatever was made by then stays in the members, and the destructor
    // releases it.
    bool Open(int width, int height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // Set before the window and context are created, since it only affects later ones. The
        // loops use the matrix stack and client arrays, which a core profile does not have.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return false;
        context = SDL_GL_CreateContext(window);
        if (!context) return false;
        // With a swap interval of 1 the frame rate would be held to the display's refresh rate.
        SDL_GL_SetSwapInterval(0);
        return true;
    }
    // The context goes before its window. Its pointer is tested again afterwards only to know that
    // a driver was loaded.
    ~PlainWindow() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (context) PinDriverLibraries();
    }
};

// Needs at least one quad and one frame, which MeasurePlainGlQuads checks: the array pointers
// below take the address of the first vertex.
double MeasureQuads(int quads, int frames, bool callPerQuad) {
    PlainWindow plain;
    if (!plain.Open(640, 480)) return 0;
    // Row plus column decides the colour, which gives diagonal bands eight texels wide: sums 0 to
    // 7 are blue, 8 to 15 white, 16 to 23 blue again.
    std::vector<uint32_t> texels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        texels[static_cast<size_t>(i)] = ((i / 64 + i % 64) & 8) ? 0xFFFFFFFFu : 0xFF2040C0u;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps. With only level 0 uploaded the texture would
    // be incomplete and not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This format and type read each 32-bit value as 0xAARRGGBB, the order used in the texels
    // above.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    glEnable(GL_TEXTURE_2D);
    // One interleaved vertex. The pointers below pass three position floats, so w is only stepped
    // over by the stride.
    struct V {
        float x, y, z, w;
        uint32_t c;
        float u, v;
    };
    std::vector<V> vertices;
    for (int q = 0; q < quads; ++q) {
        // The moduli are the window size less the quad's 16 pixels, so each quad lies wholly
        // inside. Quad 20 lands at 740 % 624 = 116 and 1060 % 464 = 132.
        const float x = static_cast<float>((q * 37) % 624), y = static_cast<float>((q * 53) % 464);
        const V a{x, y, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, b{x + 16, y, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
            c{x, y + 16, 0.5f, 1, 0xFFFFFFFFu, 0, 1}, d{x + 16, y + 16, 0.5f, 1, 0xFFFFFFFFu, 1, 1};
        // Two triangles sharing the edge b-c, six vertices in all, so quad q begins at vertex q *
        // 6.
        vertices.insert(vertices.end(), {a, b, c, b, d, c});
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts y = 0 at the bottom of the off-screen buffer; the blit turns the picture over. Near 0
    // and far -1 map z = 0.5 to the middle of the depth range.
    glOrtho(0, 640, 0, 480, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // These pointers lead into the vector's own memory, which is read at each draw, so the vector
    // must not grow or go away before the last frame.
    glVertexPointer(3, GL_FLOAT, sizeof(V), &vertices[0].x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(V), &vertices[0].c);
    glTexCoordPointer(2, GL_FLOAT, sizeof(V), &vertices[0].u);
    // The device draws into an off-screen colour and depth buffer and copies
    // it to the window at present: the plain loop does the same work.
    GLuint fbo = 0, colour = 0, depth = 0;
    CreateColourDepthFramebuffer(640, 480, &fbo, &colour, &depth);
    uint64_t start = SDL_GetPerformanceCounter();
    // Frame -1 warms the driver (shader compiles, first uploads) and is not timed.
    for (int f = -1; f < frames; ++f) {
        // Waits for the warm-up frame to finish before the clock restarts, so none of its work
        // leaks into the timed frames. With 100 frames, 101 are drawn and 100 timed.
        if (f == 0) {
            glFinish();
            start = SDL_GetPerformanceCounter();
        }
        // Needed in every frame, because the blit below leaves the window bound as the draw
        // target.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The two ways draw the same vertices: 1000 quads take 1000 calls of 6 vertices or one
        // call of 6000.
        if (callPerQuad)
            for (int q = 0; q < quads; ++q) glDrawArrays(GL_TRIANGLES, q * 6, 6);
        else
            glDrawArrays(GL_TRIANGLES, 0, quads * 6);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The target's y runs from 480 to 0, which flips the picture so that y = 0 ends up at the
        // top of the window.
        glBlitFramebuffer(0, 0, 640, 480, 0, 480, 640, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        SDL_GL_SwapWindow(plain.window);
    }
    // Frames may still be queued in the driver. They must be finished before the clock is read, or
    // the rate would come out too high.
    glFinish();
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &texture);
    return seconds > 0 ? frames / seconds : 0;
}

// Each region drawn again by the texture's own redraw, then only the regions uploaded.
void RedrawRegions(const PlainTexture& pt, int frame, GLuint texture, std::vector<uint32_t>* texels) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // The regions lie inside a full-size texel array, so the driver must step a whole texture row,
    // not a region's width, from one row to the next. It is set back to 0 below because the full
    // uploads rely on the default.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pt.width);
    for (size_t r = 0; r < pt.regions.size(); ++r) {
        const PlainRegion& g = pt.regions[r];
        // Row times texture width plus column: in a texture 256 wide, a region at x = 8, y = 2
        // starts at texel 520. Regions must lie within their texture.
        uint32_t* first = texels->data() + static_cast<size_t>(g.y) * static_cast<size_t>(pt.width) +
                          static_cast<size_t>(g.x);
        // The callback also runs for the warm-up, so it must accept frame -1.
        pt.redraw(frame, r, first, pt.width);
        glTexSubImage2D(GL_TEXTURE_2D, 0, g.x, g.y, g.width, g.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        first);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

double MeasureWork(const PlainQuadsWork& work, int frames, double* threadSeconds) {
    PlainWindow plain;
    if (!plain.Open(work.width, work.height)) return 0;
    const size_t textureCount = work.textures.size();
    std::vector<GLuint> textures(textureCount);
    if (textureCount) glGenTextures(static_cast<GLsizei>(textureCount), textures.data());
    std::vector<std::vector<uint32_t>> texels(textureCount);
    for (size_t t = 0; t < textureCount; ++t) {
        const PlainTexture& pt = work.textures[t];
        texels[t].resize(static_cast<size_t>(pt.width) * static_cast<size_t>(pt.height));
        // Fills each texture with varied opaque colours. For texture 0, texel 0 becomes 0xFF000000
        // and texel 1 becomes 0xFF9E3779; adding t shifts the pattern for the next texture.
        for (size_t i = 0; i < texels[t].size(); ++i)
            texels[t][i] = 0xFF000000u | static_cast<uint32_t>((i + t) * 2654435761u >> 8);
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pt.width, pt.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     texels[t].data());
    }
    // These stay 0 when drawing straight to the window, and the clean-up tests them for that.
    GLuint fbo = 0, colour = 0, depth = 0;
    if (work.offscreen) {
        CreateColourDepthFramebuffer(work.width, work.height, &fbo, &colour, &depth);
    }
    struct V {
        float x, y, z, w;
        uint32_t c;
        float u, v;
    };
    std::vector<V> vertices;
    // Neighbouring quads that share a texture, drawn with one call; first and count are in
    // vertices.
    struct Run {
        size_t texture;
        GLint first;
        GLsizei count;
    };
    std::vector<Run> runs;
    for (const PlainQuad& q : work.quads) {
        // A quad whose texture index is out of range is left out entirely.
        if (q.texture < 0 || static_cast<size_t>(q.texture) >= textureCount) continue;
        const size_t t = static_cast<size_t>(q.texture);
        // A run ends whenever the texture changes, and quads are not sorted, since blending
        // depends on their order. Textures 0, 0, 1, 0 give three runs, starting at vertices 0, 12
        // and 18.
        if (runs.empty() || runs.back().texture != t)
            runs.push_back(Run{t, static_cast<GLint>(vertices.size()), 0});
        const float tw = static_cast<float>(work.textures[t].width),
                    th = static_cast<float>(work.textures[t].height);
        // Texture coordinates are fractions of the texture's size: u = 16 and width 32 in a
        // texture 64 wide run from 0.25 to 0.75, one texel to a pixel.
        const float u0 = static_cast<float>(q.u) / tw, v0 = static_cast<float>(q.v) / th;
        const float u1 = u0 + q.width / tw, v1 = v0 + q.height / th;
        const float x0 = q.x, y0 = q.y, x1 = q.x + q.width, y1 = q.y + q.height;
        const V a{x0, y0, 0, 1, 0xFFFFFFFFu, u0, v0}, b{x1, y0, 0, 1, 0xFFFFFFFFu, u1, v0},
            c{x0, y1, 0, 1, 0xFFFFFFFFu, u0, v1}, d{x1, y1, 0, 1, 0xFFFFFFFFu, u1, v1};
        vertices.insert(vertices.end(), {a, b, c, b, d, c});
        runs.back().count += 6;
    }
    glViewport(0, 0, work.width, work.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Off screen, y grows upwards and the blit flips it. Without the blit the projection does the
    // flip, so y = 0 is at the top of the window either way.
    glOrtho(0, work.width, work.offscreen ? 0 : work.height, work.offscreen ? work.height : 0, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (work.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The alpha test drops fragments whose alpha is zero before they are blended.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
    }
    // With no quads there is no first vertex to point at, and no runs to draw either; the frames
    // are then just clears, uploads and swaps.
    if (!vertices.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(V), &vertices[0].x);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(V), &vertices[0].c);
        glTexCoordPointer(2, GL_FLOAT, sizeof(V), &vertices[0].u);
    }
    double cpuStart = ThreadSeconds();
    uint64_t start = SDL_GetPerformanceCounter();
    // Frame -1 warms the driver, as the layer's own untimed first frame does.
    for (int f = -1; f < frames; ++f) {
        if (f == 0) {
            // Both clocks restart together once the warm-up has finished, so they cover the same
            // frames.
            glFinish();
            cpuStart = ThreadSeconds();
            start = SDL_GetPerformanceCounter();
        }
        for (size_t t = 0; t < textureCount; ++t) {
            const PlainTexture& pt = work.textures[t];
            if (!pt.refresh) continue;
            if (pt.redraw) {
                RedrawRegions(pt, f, textures[t], &texels[t]);
                continue;
            }
            // Frame -1 changes texel 0, frame 0 texel 1, and so on, wrapping at the end. The mask
            // flips the colour bits and leaves alpha alone.
            texels[t][static_cast<size_t>(f + 1) % texels[t].size()] ^= 0xFFFFFFu;
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pt.width, pt.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                            texels[t].data());
        }
        if (work.offscreen) glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        // Depth is not cleared, because the depth test is off in this loop.
        glClear(GL_COLOR_BUFFER_BIT);
        for (const Run& r : runs) {
            glBindTexture(GL_TEXTURE_2D, textures[r.texture]);
            glDrawArrays(GL_TRIANGLES, r.first, r.count);
        }
        if (work.offscreen) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, work.width, work.height, 0, work.height, work.width, 0,
                              GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
        SDL_GL_SwapWindow(plain.window);
    }
    glFinish();
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    if (threadSeconds) *threadSeconds = (ThreadSeconds() - cpuStart) / frames;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colour) glDeleteRenderbuffers(1, &colour);
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (textureCount) glDeleteTextures(static_cast<GLsizei>(textureCount), textures.data());
    return seconds > 0 ? frames / seconds : 0;
}

}  // namespace

double MeasurePlainGlQuads(int quads, int frames, bool callPerQuad) {
    return quads > 0 && frames > 0 ? MeasureQuads(quads, frames, callPerQuad) : 0;
}

double MeasurePlainGlWork(const PlainQuadsWork& work, int frames, double* threadSeconds) {
    // Cleared first, so that every early return leaves a defined value.
    if (threadSeconds) *threadSeconds = 0;
    if (frames <= 0 || work.width <= 0 || work.height <= 0) return 0;
    // Texture sizes must be from 1 to 4096. An empty texture would also make the texel index in
    // the refresh step divide by zero.
    for (const PlainTexture& t : work.textures)
        if (t.width <= 0 || t.height <= 0 || t.width > 4096 || t.height > 4096) return 0;
    return MeasureWork(work, frames, threadSeconds);
}

double ThreadSeconds() {
    // This clock stands still while the thread is blocked, so only the difference of two readings
    // on the same thread has a meaning.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace bench
