/*
 * Extends the common object record with one bounded string, the model name, written after the base
 * fields and read back in that order.
 */
#include "effects/effect_model.h"

#include "effects/effect_io.h"

EffectModel::EffectModel(Effect* o, bool createData) : EffectObject(o, createData) {
    kind = kEffectModel;
    CopyBounded(kindName, sizeof kindName, EffectKindName(kEffectModel));
    SetUniqueName("Model");
}

void EffectModel::SetModelName(const char* text) {
    CopyBounded(modelName, sizeof modelName, text);
}

void EffectModel::Save(EffectWriter& w) {
    EffectObject::Save(w);
    w.String(modelName);
}

bool EffectModel::Load(EffectReader& r) {
    return EffectObject::Load(r) && r.String(modelName, sizeof modelName);
}

int EffectModel::Build() {
    EffectObject::Build();
    return 1;
}

int EffectModel::CopyTo(EffectObject* target) {
    if (!EffectObject::CopyTo(target)) return 0;
    // The base copy has already refused a null target or one of another kind, so the cast holds.
    static_cast<EffectModel*>(target)->SetModelName(modelName);
    return 1;
}
