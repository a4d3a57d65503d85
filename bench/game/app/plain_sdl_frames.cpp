// idle_plain_sdl SECONDS [WIDTH HEIGHT [full [sound]]]: the baseline of the
// idle benchmark. A plain SDL program with an OpenGL window (800 x 600 unless
// given; with "full", a full-screen window at the desktop's size, as the
// client opens) that draws a textured picture over the whole window 30 times
// a second, as a menu screen does, and sleeps in between, for SECONDS seconds.
// With "sound" it also opens the sound device as the client does and loops a
// second of a tone on it, as a menu's music would play.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL.h>
#include <SDL_opengl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The sound device and a looping tone; empty when there is no device.
struct PlainSound {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffer = 0, source = 0;

    bool Open() {
        device = alcOpenDevice(nullptr);
        if (device == nullptr) return false;
        // The context the client asks for: no effect sends.
        const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
        context = alcCreateContext(device, attributes);
        if (context == nullptr || !alcMakeContextCurrent(context)) return false;
        constexpr int kRate = 44100;
        std::vector<short> samples(2 * kRate);
        for (int i = 0; i < kRate; ++i)
            samples[2 * i] = samples[2 * i + 1] =
                static_cast<short>(3000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / kRate));
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_STEREO16, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(short)), kRate);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcePlay(source);
        return alGetError() == AL_NO_ERROR;
    }
    ~PlainSound() {
        if (source != 0) alDeleteSources(1, &source);
        if (buffer != 0) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        if (context != nullptr) alcDestroyContext(context);
        if (device != nullptr) alcCloseDevice(device);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int width = argc > 3 ? std::atoi(argv[2]) : 800;
    const int height = argc > 3 ? std::atoi(argv[3]) : 600;
    const bool full = argc > 4 && std::strcmp(argv[4], "full") == 0;
    const bool sound = argc > 5 && std::strcmp(argv[5], "sound") == 0;
    PlainSound plainSound;
    if (sound && !plainSound.Open()) {
        std::fprintf(stderr, "idle_plain_sdl: no sound device\n");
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
    return 0;
}
