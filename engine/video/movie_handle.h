// The handle through which game code plays a movie or music stream that the
// engine's devices made (EngineDevices::CreateMovie). A stale handle (gone,
// wrong kind, 0) answers 0 and touches nothing.
#pragma once

#include <cstdint>

#include "engine/core/engine_handle.h"

class MovieHandle : public EngineHandle {
  public:
    int Play(int mode);
    int Stop();
    int Update();
    int GetState();
    int SetVolume(float volume);
};
