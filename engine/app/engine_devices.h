// The engine's devices for one window: the movies and music streams and the
// input holder. The application makes them beside the engine root (after it,
// and takes them down before it) and hands them to the code that plays
// movies or reads input; what only draws reaches the root alone and so
// carries neither the movie decoder nor the input system. Movies draw their
// due frame over the root's main view as the root presents. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/engine_root.h"
#include "engine/core/object_list.h"

class InputDevices;

class EngineDevices : private FrameOverlay {
  public:
    // Over a live root; the devices draw over its frames until they go. They
    // keep the root's handle, so a root taken down first leaves them making
    // nothing new, never touching it.
    explicit EngineDevices(EngineRoot& root);
    ~EngineDevices() override;
    EngineDevices(const EngineDevices&) = delete;
    EngineDevices& operator=(const EngineDevices&) = delete;

    // A movie or music stream found in the root's media folders (".mpg",
    // ".avi", ".mp3" tried in turn when the name has no extension); its
    // handle (MovieHandle), 0 when no file is found or it cannot be opened.
    uint32_t CreateMovie(const char* file, int left, int top, int right, int bottom);
    // Nothing for a handle these devices did not make.
    void DestroyMovie(uint32_t movie);
    // The one input holder of the window, made at the first call; its handle
    // (InputDevicesHandle), 0 when the input system cannot be brought up.
    uint32_t CreateInput(void* instance);

  private:
    void DrawOverFrame(EngineRoot& root) override;

    // The live root, or null once it has gone.
    EngineRoot* Root() const;

    uint32_t root_ = 0;
    ObjectList movies_;
    InputDevices* input_ = nullptr;
};
