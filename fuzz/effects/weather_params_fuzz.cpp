// Any text must read as weather parameters without trouble: lengths never
// pass their capacities, counts stay above 0, and what the weather writes
// reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "effects/weather.h"
#include "fuzz/fuzz_quiet_debug.h"

namespace {

void Check(Weather& w, Weather& again, const uint8_t* data, size_t size) {
    w.ParseParams(reinterpret_cast<const char*>(data), size);
    if (w.particleCapacity <= 0 || w.shapeCapacity <= 0 || w.particlesPerEmission <= 0) std::abort();
    if (w.particleLength < 0 || w.particleLength > w.particleCapacity) std::abort();
    if (w.shapeLength < 0 || w.shapeLength > w.shapeCapacity) std::abort();
    const std::string text = w.FormatParams();
    again.ParseParams(text.data(), text.size());
    if (again.FormatParams() != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietDebugOutput();
    // No scene: the weather makes no nodes and only its parameters change.
    Rain rain(0, 0), rainAgain(0, 0);
    Check(rain, rainAgain, data, size);
    Snow snow(0, 0, nullptr), snowAgain(0, 0, nullptr);
    Check(snow, snowAgain, data, size);
    return 0;
}
