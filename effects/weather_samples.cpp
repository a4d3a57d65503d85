#include "effects/weather_samples.h"

#include "effects/weather.h"

// No scene: the weather makes no nodes, and only its parameters are written.
std::string MakeSampleRainParams() {
    return Rain(0, 0).FormatParams();
}

std::string MakeSampleSnowParams() {
    return Snow(0, 0, "snow").FormatParams();
}
