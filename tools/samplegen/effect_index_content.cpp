// The game's effects: "Data/Database/effect.idx" and the action, stage and
// magic effect files it and the stage table name, in the effects pack.
#include "effects/game_effect_samples.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

void WriteGameEffectContent(SampleContext& ctx) {
    const std::vector<uint8_t> index = MakeSampleEffectIndex();
    if (!ctx.WriteFile("Data/Database/effect.idx", index.data(), index.size()))
        ctx.Fail("Data/Database/effect.idx");
    for (const SampleEffectFile& f : MakeSampleGameEffects()) {
        if (!ctx.AddPackEntry("eff001", f.name, f.bytes.data(), f.bytes.size()))
            ctx.Fail("eff001\\" + f.name);
    }
}

}  // namespace samplegen
