/*
 * Builds small effects in memory and returns them as named byte buffers. Each builder makes a
 * context and an effect on the stack, adds objects through `Add`, sets their fields, inserts keys
 * through `At`, and ends in `Finish`, which serialises the effect before both locals go. Objects
 * refer to one another by name, so the strings given to `Add` and those put into link fields have
 * to match.
 */
#include "effects/effect_samples.h"

#include <cmath>
#include <cstring>

#include "effects/effect.h"
#include "effects/effect_audio.h"
#include "effects/effect_context.h"
#include "effects/effect_particle.h"
#include "effects/effect_shapes.h"

namespace {

// One scale value serves all three axes, so a key made here can't stretch an object; fields not
// set keep what the keyframe's constructor gave them.
EffectKeyframe At(EffectObject* o, float t, float x, float y, float z, float scale, float alpha) {
    EffectKeyframe k(o);
    k.time = t;
    k.position[0] = x;
    k.position[1] = y;
    k.position[2] = z;
    k.scale[0] = k.scale[1] = k.scale[2] = scale;
    k.alpha = alpha;
    return k;
}

// The raw pointer is taken before the `unique_ptr` is moved into the effect, because `o` is empty
// afterwards. It stays usable for as long as the effect keeps the object, which lets the builders
// go on setting fields and keys.
template <class T>
T* Add(Effect& e, const char* name, bool textured, uint32_t blend) {
    auto o = std::make_unique<T>(&e, true);
    T* p = o.get();
    p->SetName(name);
    if (textured) std::strcpy(p->data->material.texture, "fx_glow.tga");
    p->data->material.blendMode = blend;
    e.AddObject(std::move(o));
    return p;
}

SampleEffectFile Finish(const char* name, Effect& e) {
    return SampleEffectFile{name, e.Save()};
}

// The context is declared before the effect so that it is destroyed after it; the effect holds on
// to it throughout. The other builders keep the same order.
SampleEffectFile Ring() {
    EffectContext context;  // no scene: the file is only written
    Effect e(context);
    auto* ring = Add<EffectDonut>(e, "ring", true, 1);
    // Radii 8 and 10 give a tube of radius 1 round a centre circle of radius 9. The last key's
    // scale of 2 takes the outer edge from 10 to 20 while alpha reaches 0.
    ring->innerRadius = 8;
    ring->outerRadius = 10;
    ring->data->material.colour[0] = 1.0f;
    ring->data->material.colour[1] = 0.8f;
    ring->data->material.colour[2] = 0.2f;
    ring->data->material.uvSpeed[0] = 0.5f;
    ring->InsertKey(At(ring, 0.0f, 0, 0, 5, 0.2f, 1.0f));
    ring->InsertKey(At(ring, 1.0f, 0, 0, 5, 1.5f, 0.6f));
    ring->InsertKey(At(ring, 2.0f, 0, 0, 5, 2.0f, 0.0f));
    return Finish("fx_ring.ef", e);
}

SampleEffectFile Burst() {
    EffectContext context;  // no scene: the file is only written
    Effect e(context);
    auto* sphere = Add<EffectSphere>(e, "burst", true, 1);
    sphere->radius = 6;
    sphere->data->anchorMode = 1;
    sphere->data->material.colour[2] = 0.5f;
    sphere->InsertKey(At(sphere, 0.0f, 0, 0, 0, 0.1f, 1.0f));
    sphere->InsertKey(At(sphere, 0.4f, 0, 0, 0, 1.0f, 0.8f));
    sphere->InsertKey(At(sphere, 1.2f, 0, 0, 0, 1.6f, 0.0f));
    // The flash shrinks and fades out by 0.3 s, while the sphere goes on growing until 1.2 s.
    auto* flash = Add<EffectBillboard>(e, "flash", true, 1);
    flash->width = flash->height = 30;
    flash->InsertKey(At(flash, 0.0f, 0, 0, 6, 1.0f, 1.0f));
    flash->InsertKey(At(flash, 0.3f, 0, 0, 6, 0.2f, 0.0f));
    return Finish("fx_burst.ef", e);
}

SampleEffectFile Spray() {
    EffectContext context;  // no scene: the file is only written
    Effect e(context);
    auto* nozzle = Add<EffectCylinder>(e, "nozzle", false, 0);
    nozzle->topRadius = 1;
    nozzle->bottomRadius = 3;
    nozzle->height = 4;
    nozzle->data->anchorMode = 1;
    nozzle->data->material.colour[0] = 0.4f;
    nozzle->data->material.colour[1] = 0.4f;
    nozzle->InsertKey(At(nozzle, 0.0f, 0, 0, 0, 1, 1));
    nozzle->InsertKey(At(nozzle, 3.0f, 0, 0, 0, 1, 1));
    auto* spray = Add<EffectParticle>(e, "spray", true, 1);
    spray->capacity = 200;
    // Has to equal the name given to the cylinder above, since the emitter is stored as text and
    // not as a pointer.
    std::strcpy(spray->emitterName, "nozzle");
    // Row 0 holds the low corner and row 1 the high one: x and y stay within 0.3 of zero while z
    // runs from 0.8 to 1, a narrow spread along +z.
    spray->directionBox[0][0] = -0.3f;
    spray->directionBox[0][1] = -0.3f;
    spray->directionBox[0][2] = 0.8f;
    spray->directionBox[1][0] = 0.3f;
    spray->directionBox[1][1] = 0.3f;
    spray->directionBox[1][2] = 1.0f;
    spray->lifeRange[0] = 0.6f;
    spray->lifeRange[1] = 1.2f;
    spray->sizeRange[0] = 2.0f;
    spray->sizeRange[1] = 1.0f;
    spray->steering = 0.0f;
    spray->fadeOut = 1;
    spray->fadeOutStart = 0.4f;
    spray->data->material.colour[2] = 0.6f;
    spray->InsertKey(At(spray, 0.0f, 0, 0, 0, 1, 1));
    spray->InsertKey(At(spray, 3.0f, 0, 0, 0, 1, 1));
    return Finish("fx_spray.ef", e);
}

SampleEffectFile Chime() {
    EffectContext context;  // no scene: the file is only written
    Effect e(context);
    auto* sound = Add<EffectAudio>(e, "chime", false, 0);
    sound->SetSoundName("fx_chime.wav");
    sound->InsertKey(At(sound, 0.1f, 0, 0, 0, 1, 1));
    sound->InsertKey(At(sound, 1.5f, 0, 0, 0, 1, 1));
    // The plate's alpha goes 0, 1, 0 over 1.5 s, so it ends together with the sound's last key.
    auto* plate = Add<EffectPlane>(e, "plate", true, 3);
    plate->width = plate->height = 12;
    plate->InsertKey(At(plate, 0.0f, 0, 0, 0.5f, 1, 0.0f));
    plate->InsertKey(At(plate, 0.5f, 0, 0, 0.5f, 1, 1.0f));
    plate->InsertKey(At(plate, 1.5f, 0, 0, 0.5f, 1, 0.0f));
    return Finish("fx_chime.ef", e);
}

SampleEffectFile Trail() {
    EffectContext context;  // no scene: the file is only written
    Effect e(context);
    // Two markers swing round on a circle; the ribbon follows them.
    auto* route = Add<EffectPath>(e, "route", false, 0);
    route->data->pathMotion = 1;
    route->InsertKey(At(route, 0.0f, -10, 0, 8, 1, 1));
    route->InsertKey(At(route, 2.0f, 10, 0, 8, 1, 1));
    // The wave values are written straight into the stored keys, after both inserts, so the times
    // have to be recomputed once more below.
    for (auto& k : route->data->keys) {
        k->waveFrequency = 1.0f;
        k->waveAmplitude = 8.0f;
    }
    route->RecomputeTimes();
    // Both boxes name the same route, but their keys differ by 4 in z; that gap keeps the ribbon's
    // two edges apart.
    auto* inner = Add<EffectBox>(e, "inner", false, 0);
    inner->width = inner->height = inner->depth = 1;
    inner->data->link1Name = "route";
    inner->InsertKey(At(inner, 0.0f, 0, 0, 0, 1, 1));
    inner->InsertKey(At(inner, 2.0f, 0, 0, 0, 1, 1));
    auto* outer = Add<EffectBox>(e, "outer", false, 0);
    outer->width = outer->height = outer->depth = 1;
    outer->data->link1Name = "route";
    outer->InsertKey(At(outer, 0.0f, 0, 0, 4, 1, 1));
    outer->InsertKey(At(outer, 2.0f, 0, 0, 4, 1, 1));
    auto* ribbon = Add<EffectDrag>(e, "ribbon", true, 1);
    ribbon->trailLength = 0.4f;
    // The ribbon finds its edges by these names, which must match the two boxes.
    std::strcpy(ribbon->link1, "inner");
    std::strcpy(ribbon->link2, "outer");
    ribbon->data->material.colour[1] = 0.6f;
    ribbon->InsertKey(At(ribbon, 0.0f, 0, 0, 0, 1, 1));
    ribbon->InsertKey(At(ribbon, 2.0f, 0, 0, 0, 1, 0.5f));
    return Finish("fx_trail.ef", e);
}

}  // namespace

// The files come out in the order of these calls.
std::vector<SampleEffectFile> MakeSampleEffects() {
    std::vector<SampleEffectFile> out;
    out.push_back(Ring());
    out.push_back(Burst());
    out.push_back(Spray());
    out.push_back(Chime());
    out.push_back(Trail());
    return out;
}
