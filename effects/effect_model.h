// The MODEL kind: an effect file may name a model file; the object keeps and
// stores the name, is evaluated with the rest, and shows nothing.
#pragma once

#include "effects/effect_object.h"

class EffectModel : public EffectObject {
  public:
    static constexpr size_t kNameSize = 132;  // 131 characters and a terminator

    EffectModel(Effect* owner, bool createData);
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    int Build() override;
    void ReleaseResources() override {}
    void UpdateVisibility() override {}
    int CopyTo(EffectObject* target) override;
    // The model offers no named nodes: -1 for every name.
    int FindNode(const char*) const { return -1; }
    // Cut to 131 characters.
    void SetModelName(const char* text);

    char modelName[kNameSize] = {};
};
