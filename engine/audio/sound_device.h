// Stand-in for the sound device: the root creates it with its fixed
// parameters and points it at the sound folder; playback comes with the
// sound device itself.
#pragma once

#include <platform/window.h>

#include <string>

class SoundDevice {
public:
    static SoundDevice* Create(plat::WindowHandle, int, int, int, int, int, int, int, int, int) { return new SoundDevice; }
    void SetSearchFolder(const char* folder) { folder_ = folder ? folder : ""; }
    const std::string& SearchFolder() const { return folder_; }

private:
    std::string folder_;
};
