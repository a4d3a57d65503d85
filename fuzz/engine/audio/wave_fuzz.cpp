// Wave headers and samples from any bytes: refused or decoded, never read past the end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/audio/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveInfo info;
    std::string error;
    if (ParseWave(data, size, &info, &error)) (void)WaveDuration(info);
    plat::PcmSound pcm;
    DecodeWave(data, size, &pcm, &error);
    return 0;
}
