/*
 * Stores the scene, clock and camera values, deriving the normalised camera, its inverse and the
 * four camera vectors whenever a camera is set.
 */
#include "effects/effect_context.h"

namespace {

const float kZero[3] = {0, 0, 0};

}  // namespace

void EffectContext::SetScene(uint32_t sceneGraph, int groupA, int groupB) {
    values_.scene = sceneGraph;
    values_.groupA = groupA;
    values_.groupB = groupB;
}

void EffectContext::SetCamera(const EffectMatrix* m) {
    if (m == nullptr) return;
    values_.camera = *m;
    UpdateCameraAxes(*m);
}

// Leaves `camera` itself alone; SetCamera stores that one unnormalised.
void EffectContext::UpdateCameraAxes(const EffectMatrix& m) {
    Values& c = values_;
    c.normalised = m;
    c.normalised.NormaliseAxes();
    c.normalised.Inverse(&c.inverse);
    float row[3];
    for (int r = 0; r < 4; ++r) {
        c.normalised.GetRow(r, row);
        // Rows 0 and 2 are negated, 1 and 3 kept: a row 2 of (0, 0, 1) becomes vector (0, 0, -1).
        const float sign = (r == 0 || r == 2) ? -1.0f : 1.0f;
        for (int k = 0; k < 3; ++k) c.vectors[r][k] = sign * row[k];
    }
}

const float* EffectContext::CameraVector(int index) const {
    return index >= 0 && index < 4 ? values_.vectors[index] : kZero;
}

void EffectContext::AdvanceClock(float step) {
    // Steps of 0.1 and 0.2 leave a sum of 0.3 and a frame step of 0.2.
    values_.clockSum += step;
    values_.frameStep = step;
}
