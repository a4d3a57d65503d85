// idle_plain_sdl SECONDS [WIDTH HEIGHT [full [sound]]]: the baseline of the
// idle benchmark. A plain SDL program with an OpenGL window (800 x 600 unless
// given; with "full", a full-screen window at the desktop's size, as the
// client opens) that draws a textured picture over the whole window 30 times
// a second, as a menu screen does, and sleeps in between, for SECONDS seconds.
// With "sound" it also holds the default sound device open, with a context
// of the library's defaults, as a program that plays sound does.
#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int width = argc > 3 ? std::atoi(argv[2]) : 800;
    const int height = argc > 3 ? std::atoi(argv[3]) : 600;
    const bool full = argc > 4 && std::strcmp(argv[4], "full") == 0;
    const bool sound = argc > 5 && std::strcmp(argv[5], "sound") == 0;
    ALCdevice* soundDevice = sound ? alcOpenDevice(nullptr) : nullptr;
    ALCcontext* soundContext = soundDevice ? alcCreateContext(soundDevice, nullptr) : nullptr;
    if (sound && (!soundContext || !alcMakeContextCurrent(soundContext))) {
        std::fprintf(stderr, "idle_plain_sdl: no sound device\n");
        if (soundContext) alcDestroyContext(soundContext);
        if (soundDevice) alcCloseDevice(soundDevice);
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "idle_plain_sdl: %s\n", SDL_GetError());
        return 1;
    }
    const Uint32 flags =
        SDL_WINDOW_OPENGL | (full ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS : 0);
    SDL_Window* window =
        SDL_CreateWindow("plain", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "idle_plain_sdl: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    // A 256 x 256 picture, stretched over the window like a menu background.
    std::vector<unsigned char> pixels(256 * 256 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 + i / 1024);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int drawWidth = width, drawHeight = height;
    SDL_GL_GetDrawableSize(window, &drawWidth, &drawHeight);
    glViewport(0, 0, drawWidth, drawHeight);
    std::fprintf(stderr, "idle_plain_sdl: drawing %dx%d\n", drawWidth, drawHeight);
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    const Uint64 step = frequency / 30;
    Uint64 next = start;
    bool running = true;
    while (running && SDL_GetPerformanceCounter() - start < static_cast<Uint64>(seconds * frequency)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) running = false;
        }
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, 1);
        glTexCoord2f(0, 0);
        glVertex2f(-1, 1);
        glEnd();
        SDL_GL_SwapWindow(window);
        // A swap on an off-screen surface shows nothing and so never makes
        // the driver draw; finishing makes the frame's drawing happen, as a
        // swap onto a real window does.
        glFinish();
        if (next == start) std::fprintf(stderr, "idle_plain_sdl: first frame\n");
        next += step;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (next > now) SDL_Delay(static_cast<Uint32>((next - now) * 1000 / frequency));
    }
    glDeleteTextures(1, &texture);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    if (soundContext) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(soundContext);
        alcCloseDevice(soundDevice);
    }
    return 0;
}
