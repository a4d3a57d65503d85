// Every input must load as an effect or be refused cleanly; a loaded effect
// must play, copy and save without trouble, and what it saves must load.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "effects/effect.h"
#include "effects/effect_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No engine scene: node calls are refused and only the library runs.
    EffectContext context;
    context.AdvanceClock(1.0f / 30.0f);
    Effect effect(context);
    if (effect.LoadFromMemory(data, size, "fuzz.ef") != 1) {
        if (effect.ObjectCount() != 0) std::abort();
        return 0;
    }
    for (float t : {-1.0f, 0.0f, 0.1f, 0.5f, 1.0f, 3.0f}) {
        effect.Evaluate(t);
        effect.UpdateVisibility();
    }
    Effect copy(context);
    effect.CopyTo(&copy);
    copy.Evaluate(0.2f);
    const std::vector<uint8_t> saved = effect.Save();
    Effect again(context);
    if (again.LoadFromMemory(saved.data(), saved.size(), "saved.ef") != 1) std::abort();
    if (again.ObjectCount() != effect.ObjectCount()) std::abort();
    return 0;
}
