// The picture and sound levels as the settings hold them (0..100) and the
// volumes the players were last given (0..1). The world changes them through
// its settings; others read them through GameWorld::Levels.
#pragma once

#include <cstdint>

struct MediaLevels {
    int32_t gamma = 50, music = 50, sound = 50;
    float soundVolume = 0.5f, musicVolume = 1.0f;
};
