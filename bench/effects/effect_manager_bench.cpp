// The effect tests' scripted 30-second fight through the effect manager,
// without drawing. Reports the effects playing per frame and the time of a
// manager frame, beside the same fight with effects off.
#include <benchmark/benchmark.h>

#include "tests/effects/scripted_fight.h"

namespace {

constexpr int kFrames = 900;  // 30 seconds of 1/30-second frames

void ScriptedFight(benchmark::State& state) {
    const bool effectsOn = state.range(0) != 0;
    double playing = 0.0, frames = 0.0;
    for (auto _ : state) {
        const scripted_fight::Tally t = scripted_fight::Run(effectsOn, kFrames, 0);
        if (t.leftPlaying != 0 || t.leftMagicSets != 0) state.SkipWithError("effects left after the fight");
        playing += t.playing;
        frames += t.frames;
    }
    state.counters["effects_per_frame"] = frames > 0 ? playing / frames : 0.0;
    state.counters["frame_time"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(ScriptedFight)->Arg(1)->Arg(0)->ArgName("effects")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
