// The weather parameter files of the sample world: rain and snow with the
// values the stage's weather starts with.
#pragma once

#include <string>

constexpr const char* kSampleRainParams = "Data/Media/rain.txt";
constexpr const char* kSampleSnowParams = "Data/Media/snow.txt";

std::string MakeSampleRainParams();
std::string MakeSampleSnowParams();
