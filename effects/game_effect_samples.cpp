/*
 * Builds sample effect content in memory: an index with two records, and a list of file names
 * paired with saved effect bytes. Each effect comes from Flash, one sphere with two keys, and they
 * differ in length, height and tint. The index and the files are made by separate functions, so a
 * name changed in one has to be changed in the other.
 */
#include "effects/game_effect_samples.h"

#include <cstring>
#include <memory>

#include "effects/effect.h"
#include "effects/effect_index.h"
#include "effects/effect_shapes.h"
#include "effects/magic_effects.h"
#include "effects/stage_effects.h"

namespace {

// Position x and y stay 0, and colour and value2 come from the owner's material at the moment of
// the call.
EffectKeyframe At(EffectObject* o, float t, float z, float scale, float alpha) {
    EffectKeyframe k(o);
    k.time = t;
    k.position[2] = z;
    k.scale[0] = k.scale[1] = k.scale[2] = scale;
    k.alpha = alpha;
    return k;
}

// A glowing ball that swells and fades over `seconds`, `height` above its
// anchor, tinted (r, g, b).
std::vector<uint8_t> Flash(float seconds, float height, float r, float g, float b) {
    EffectContext context;  // no scene: the file is only written
    Effect e(context);
    auto ball = std::make_unique<EffectSphere>(&e, true);
    ball->SetName("flash");
    ball->radius = 4;
    std::strcpy(ball->data->material.texture, kSampleEffectTexture);
    ball->data->material.blendMode = 1;
    // The tint must be set before the keys are made, because each key copies the material colour
    // when it is constructed.
    ball->data->material.colour[0] = r;
    ball->data->material.colour[1] = g;
    ball->data->material.colour[2] = b;
    ball->InsertKey(At(ball.get(), 0.0f, height, 0.3f, 1.0f));
    ball->InsertKey(At(ball.get(), seconds, height, 1.5f, 0.0f));
    // Ownership passes to the effect here, so the ball must not be used afterwards.
    e.AddObject(std::move(ball));
    return e.Save();
}

EffectIndexRecord Record(const char* name, int first, int last, std::vector<EffectIndexEntry> entries) {
    EffectIndexRecord r;
    r.valid = true;
    r.name = name;
    // Action numbers are cut to one byte, so they have to lie within 0 to 255.
    r.firstAction = static_cast<uint8_t>(first);
    r.lastAction = static_cast<uint8_t>(last);
    r.entries = std::move(entries);
    return r;
}

}  // namespace

std::vector<uint8_t> MakeSampleEffectIndex() {
    const EffectIndexEntry players{3, 0, 0}, npcs{2, 0, 0};
    return WriteEffectIndex(
        {Record("fx_swing", 22, 24, {players, npcs}), Record("fx_spark", 25, 35, {players, npcs})});
}

std::vector<SampleEffectFile> MakeSampleGameEffects() {
    std::vector<SampleEffectFile> out;
    // These two names are the index record names plus the extension.
    out.push_back({"fx_swing.ef", Flash(0.4f, 30.0f, 0.8f, 0.9f, 1.0f)});
    out.push_back({"fx_spark.ef", Flash(0.3f, 35.0f, 1.0f, 0.8f, 0.2f)});
    size_t count = 0;
    const StageEffectEntry* table = StageEffectTable(&count);
    for (size_t i = 0; i < count; ++i)
        out.push_back({std::string(table[i].name) + ".ef", Flash(1.0f, 10.0f, 0.3f, 1.0f, 0.5f)});
    // Magic 3, level 1: three parts on the caster, one on the target, one flying.
    for (int part = 1; part <= 5; ++part)
        out.push_back(
            {MagicFileName(3, 1, part) + ".ef", Flash(part == 5 ? 3.0f : 0.8f, 20.0f, 0.4f, 0.5f, 1.0f)});
    return out;
}
