#include "effects/effect_context.h"

namespace {

struct Context {
    uint32_t scene = 0;
    int groupA = 0;
    int groupB = 0;
    uint32_t cloneScene = 0;
    EffectMatrix camera;
    EffectMatrix normalised;
    EffectMatrix inverse;
    float vectors[4][3] = {};
    float clockSum = 0.0f;
    float frameStep = 0.0f;
    int uniqueNames = 0;
    PackEntrySource* source = nullptr;
};

Context& State() {
    static Context c;
    return c;
}

const float kZero[3] = {0, 0, 0};

}  // namespace

void SetEffectContext(uint32_t /*engineHandle*/, uint32_t sceneGraph, int groupA, int groupB) {
    State().scene = sceneGraph;
    State().groupA = groupA;
    State().groupB = groupB;
}
uint32_t EffectSceneGraph() {
    return State().scene;
}
int EffectGroupA() {
    return State().groupA;
}
int EffectGroupB() {
    return State().groupB;
}
void SetEffectCloneScene(uint32_t sceneGraph) {
    State().cloneScene = sceneGraph;
}
uint32_t EffectCloneScene() {
    return State().cloneScene;
}

void SetEffectCamera(const EffectMatrix* m) {
    if (m == nullptr) return;
    State().camera = *m;
    UpdateEffectCameraAxes(*m);
}

void UpdateEffectCameraAxes(const EffectMatrix& m) {
    Context& c = State();
    c.normalised = m;
    c.normalised.NormaliseAxes();
    c.normalised.Inverse(&c.inverse);
    float row[3];
    for (int r = 0; r < 4; ++r) {
        c.normalised.GetRow(r, row);
        const float sign = (r == 0 || r == 2) ? -1.0f : 1.0f;
        for (int k = 0; k < 3; ++k) c.vectors[r][k] = sign * row[k];
    }
}

const EffectMatrix& EffectCameraMatrix() {
    return State().camera;
}
const EffectMatrix& EffectCameraInverse() {
    return State().inverse;
}
const float* GetEffectCameraVector(int index) {
    return index >= 0 && index < 4 ? State().vectors[index] : kZero;
}

void AdvanceEffectClock(float step) {
    State().clockSum += step;
    State().frameStep = step;
}
float EffectFrameTime() {
    return State().frameStep;
}
float EffectClockSum() {
    return State().clockSum;
}

int EffectUniqueNameCounter() {
    return State().uniqueNames;
}
void SetEffectUniqueNameCounter(int value) {
    State().uniqueNames = value;
}
void IncrementEffectUniqueNameCounter() {
    ++State().uniqueNames;
}

void SetEffectFileSource(PackEntrySource* source) {
    State().source = source;
}
PackEntrySource* EffectFileSource() {
    return State().source;
}

void ResetEffectContext() {
    State() = Context{};
}
