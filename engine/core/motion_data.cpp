/*
 * Keeps clips as separately allocated records in a slot vector, reached by index, inside an object
 * that callers reach by handle. An empty slot is a null pointer, and clipCount_ is one past the
 * highest slot filled, so gaps below it are normal. AddClip and SetClip write through Fill;
 * ModifyClip then changes single fields and keeps the derived loop length in step. Creation
 * registers the object, and the last release unregisters it before deleting it.
 */
#include "engine/core/motion_data.h"

#include "engine/core/engine_handle.h"

MotionData::MotionData(EngineRoot* o) : owner(o) {
    clips_.assign(16, nullptr);
}

MotionData::~MotionData() {
    for (MotionClip* c : clips_) delete c;
}

// Both ends are inclusive, so first 10 and last 29 give 20 frames. A negative loop bound falls
// back to the matching end of the clip. wholeRange is not written, so refilling a slot keeps it.
void MotionData::Fill(MotionClip* c, int first, int last, int loopStart, int loopEnd, int blendFrames,
                      int transition, float speed, int ease) {
    c->first = first;
    c->last = last;
    c->frameCount = last - first + 1;
    c->loopStart = loopStart < 0 ? first : loopStart;
    c->loopEnd = loopEnd < 0 ? last : loopEnd;
    c->loopLength = c->loopEnd - c->loopStart + 1;
    c->blendFrames = blendFrames;
    c->transition = transition;
    c->speed = speed;
    c->ease = ease;
}

int MotionData::AddClip(int first, int last, int loopStart, int loopEnd, int blendFrames, int transition,
                        float speed, int ease) {
    // The lowest empty slot wins, so a gap left by SetClip is filled before the table grows.
    size_t index = 0;
    while (index < clips_.size() && clips_[index] != nullptr) ++index;
    if (index == clips_.size()) clips_.resize(clips_.size() + 16, nullptr);
    clips_[index] = new MotionClip;
    Fill(clips_[index], first, last, loopStart, loopEnd, blendFrames, transition, speed, ease);
    if (clipCount_ < static_cast<int>(index) + 1) clipCount_ = static_cast<int>(index) + 1;
    return static_cast<int>(index);
}

int MotionData::SetClip(int index, int first, int last, int loopStart, int loopEnd, int blendFrames,
                        int transition, float speed, int ease) {
    if (index < 0) return 0;
    const size_t i = static_cast<size_t>(index);
    // Index 20 in a fresh table makes 21 slots and a count of 21, the skipped ones null. An
    // occupied slot is refilled in place, so pointers from Clip stay valid and see the new values.
    if (clips_.size() < i + 1) clips_.resize(i + 1, nullptr);
    if (clips_[i] == nullptr) clips_[i] = new MotionClip;
    Fill(clips_[i], first, last, loopStart, loopEnd, blendFrames, transition, speed, ease);
    if (clipCount_ < index + 1) clipCount_ = index + 1;
    return 1;
}

const MotionClip* MotionData::Clip(int index) const {
    if (index < 0 || index >= clipCount_ || static_cast<size_t>(index) >= clips_.size()) return nullptr;
    return clips_[static_cast<size_t>(index)];
}

int MotionData::GetClip(int index, int* first, int* last, int* frameCount, int* loopStart, int* loopEnd,
                        int* loopLength, int* blendFrames, int* transition, float* speed, int* ease) const {
    const MotionClip* c = Clip(index);
    // On failure no output is written.
    if (c == nullptr) return 0;
    if (first) *first = c->first;
    if (last) *last = c->last;
    if (frameCount) *frameCount = c->frameCount;
    if (loopStart) *loopStart = c->loopStart;
    if (loopEnd) *loopEnd = c->loopEnd;
    if (loopLength) *loopLength = c->loopLength;
    if (blendFrames) *blendFrames = c->blendFrames;
    if (transition) *transition = c->transition;
    if (speed) *speed = c->speed;
    if (ease) *ease = c->ease;
    return 1;
}

// Codes 0 to 2 take value as an offset from first; 5 to 7 set the same fields to absolute frames.
// With first 10 and loopEnd 29, code 0 with value 5 gives loopStart 15 and loopLength 15.
void MotionData::ModifyClip(int index, int code, int value) {
    MotionClip* c = const_cast<MotionClip*>(Clip(index));
    if (c == nullptr) return;
    switch (code) {
        case 0:
            c->loopStart = c->first + value;
            break;
        case 1:
            c->loopEnd = c->first + value;
            break;
        case 2:
            c->transition = c->first + value;
            break;
        case 3:
            c->ease = value;
            break;
        case 4:
            c->blendFrames = value;
            break;
        case 5:
            c->loopStart = value;
            break;
        case 6:
            c->loopEnd = value;
            break;
        case 7:
            c->transition = value;
            break;
        default:
            return;
    }
    if (code == 0 || code == 1 || code == 5 || code == 6) c->loopLength = c->loopEnd - c->loopStart + 1;
    // A transition of 40 with loopEnd 29 becomes 29.
    if ((code == 2 || code == 7) && c->transition > c->loopEnd) c->transition = c->loopEnd;
}

uint32_t CreateMotionData(EngineRoot* root) {
    auto* m = new MotionData(root);
    m->handle = RegisterMotionData(m);
    if (m->handle == 0) {
        delete m;
        return 0;
    }
    return m->handle;
}

void ReleaseMotionData(uint32_t handle) {
    MotionData* m = LookupMotionData(handle);
    if (m == nullptr) return;
    // refCount leaves out the first user, so a record with refCount 2 is freed by the third call.
    if (m->refCount > 0) {
        --m->refCount;
        return;
    }
    UnregisterMotionData(m);
    delete m;
}

void AddMotionDataRef(uint32_t handle) {
    if (MotionData* m = LookupMotionData(handle)) ++m->refCount;
}

void ReleaseOwnedMotionData(const EngineRoot* root) {
    HandleTable<MotionData>& table = MotionDataTable();
    for (uint32_t i = 0; i < table.Count(); ++i) {
        auto* m = static_cast<MotionData*>(table.SlotObject(i));
        // A record with further users survives with a lower count. A null root matches nothing,
        // not even records without an owner.
        if (m != nullptr && m->owner == root && root != nullptr) ReleaseMotionData(m->handle);
    }
}

int LiveMotionDataCount() {
    // Every record is made registered and unregistered as it is deleted, so
    // the table holds exactly the live ones.
    const HandleTable<MotionData>& table = MotionDataTable();
    int live = 0;
    for (uint32_t i = 0; i < table.Count(); ++i) live += table.SlotObject(i) != nullptr ? 1 : 0;
    return live;
}
