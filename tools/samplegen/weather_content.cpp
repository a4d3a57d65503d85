// The rain and snow parameter files beside the media.
#include "effects/weather_samples.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

void WriteWeatherContent(SampleContext& ctx) {
    if (!ctx.WriteText(kSampleRainParams, MakeSampleRainParams())) ctx.Fail(kSampleRainParams);
    if (!ctx.WriteText(kSampleSnowParams, MakeSampleSnowParams())) ctx.Fail(kSampleSnowParams);
}

}  // namespace samplegen
