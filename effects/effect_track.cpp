/*
 * Turns an object's keyframes into channel values at a given time. Rebuild makes one segment per
 * pair of neighbouring keys and stores the differences between them; Evaluate then finds the
 * segment for a time and writes the blended values into the track's own fields, where the caller
 * reads them. The spline track changes just the position and tangent steps and falls back to the
 * linear ones. Segments point straight into the key list, so after any change to the keys their
 * UpdateSegment must run first and Rebuild second, before the next evaluation.
 */
#include "effects/effect_track.h"

#include <algorithm>
#include <cmath>

#include "effects/effect_io.h"
#include "effects/effect_object.h"

// Without an owner or its data record the key keeps the defaults from its declaration. Later
// material changes do not reach a key that already exists.
EffectKeyframe::EffectKeyframe(EffectObject* o) : owner(o) {
    if (o != nullptr && o->data != nullptr) SetFromMaterial(o->data->material);
}

void EffectKeyframe::SetFromMaterial(const EffectMaterial& m) {
    for (int i = 0; i < 3; ++i) colour[i] = m.colour[i];
    alpha = m.alpha;
    value2 = m.value2;
}

void EffectKeyframe::Save(EffectWriter& w) const {
    w.F32(time);
    w.F32s(position, 3);
    w.F32s(rotation, 4);
    w.F32s(scale, 3);
    w.F32s(colour, 3);
    // Writes the colour three more times, 36 bytes that Load skips. They bring the record to its
    // fixed 112 bytes: 56 before them and 20 after.
    for (int i = 0; i < 3; ++i) w.F32s(colour, 3);
    w.U32(hidden);
    w.F32(alpha);
    w.F32(value2);
    w.F32(waveFrequency);
    w.F32(waveAmplitude);
}

bool EffectKeyframe::Load(EffectReader& r) {
    // Read into a copy so a short record changes nothing.
    EffectKeyframe k = *this;
    // Must mirror the field order of Save. The chain stops at the first failed read. Index, owner
    // and the cached segment times are not in the record, so they keep this key's present values.
    if (!r.F32(&k.time) || !r.F32s(k.position, 3) || !r.F32s(k.rotation, 4) || !r.F32s(k.scale, 3) ||
        !r.F32s(k.colour, 3) || !r.Skip(36) || !r.U32(&k.hidden) || !r.F32(&k.alpha) || !r.F32(&k.value2) ||
        !r.F32(&k.waveFrequency) || !r.F32(&k.waveAmplitude))
        return false;
    // The spherical blend between keys works on unit quaternions, so the rotation is brought to
    // length 1 before the key is replaced.
    EffectQuaternionNormalise(k.rotation);
    *this = k;
    return true;
}

// Caches the span to the following key. The last key gets its own time as nextTime and so a length
// of zero.
void EffectKeyframe::UpdateSegment(const EffectKeyframe* next) {
    nextTime = next != nullptr ? next->time : time;
    segmentLength = nextTime - time;
}

void EffectSegment::Prepare() {
    auto& keys = track->data->keys;
    // A segment needs a key on both sides. Without one it is left as it was, and a fresh segment
    // then keeps null key pointers, which ApplySegment checks for.
    if (index < 0 || static_cast<size_t>(index) + 1 >= keys.size()) return;
    a = keys[static_cast<size_t>(index)].get();
    b = keys[static_cast<size_t>(index) + 1].get();
    startTime = a->time;
    // Relies on the times cached by UpdateSegment, not on b->time. Keys at 1.0 and 1.5 give an end
    // of 1.5 and a length of 0.5; stale caches would give a wrong span.
    endTime = a->nextTime;
    length = a->segmentLength;
    for (int i = 0; i < 3; ++i) {
        dPosition[i] = b->position[i] - a->position[i];
        dScale[i] = b->scale[i] - a->scale[i];
        dColour[i] = b->colour[i] - a->colour[i];
    }
    dAlpha = b->alpha - a->alpha;
    dWaveFrequency = b->waveFrequency - a->waveFrequency;
    dWaveAmplitude = b->waveAmplitude - a->waveAmplitude;
}

// Takes the record pointer once and does not own it. A null record is accepted here, but Rebuild
// needs a real one.
EffectTrack::EffectTrack(EffectObject* o) : owner(o), data(o != nullptr ? o->data : nullptr) {
    if (data != nullptr) {
        const EffectMaterial& m = o->data->material;
        for (int i = 0; i < 3; ++i) colour[i] = m.colour[i];
        value2 = m.value2;
    }
}

EffectTrack::~EffectTrack() = default;

// The direction is the same all along a straight segment, so the fraction is not used.
void EffectTrack::Tangent(float* out, float, const EffectSegment& s) {
    for (int i = 0; i < 3; ++i) out[i] = s.dPosition[i];
    EffectVectorNormalise(out);
}

void EffectTrack::InterpolatePosition(float f, const EffectSegment& s) {
    for (int i = 0; i < 3; ++i) position[i] = s.a->position[i] + f * s.dPosition[i];
}

void EffectTrack::InterpolateWave(float f, const EffectSegment& s) {
    waveFrequency = s.a->waveFrequency + f * s.dWaveFrequency;
    waveAmplitude = s.a->waveAmplitude + f * s.dWaveAmplitude;
}

void EffectTrack::InterpolateRotationScale(float f, const EffectSegment& s) {
    // Blending the four components one by one would shorten the quaternion and make the turning
    // speed uneven, so rotation is the one channel that is not linear.
    EffectQuaternionSlerp(rotation, s.a->rotation, s.b->rotation, f);
    for (int i = 0; i < 3; ++i) scale[i] = s.a->scale[i] + f * s.dScale[i];
}

void EffectTrack::InterpolateColour(float f, const EffectSegment& s) {
    for (int i = 0; i < 3; ++i) colour[i] = s.a->colour[i] + f * s.dColour[i];
    alpha = s.a->alpha + f * s.dAlpha;
    // value2 is not blended: it holds the first key's value for the whole segment and jumps at the
    // next key, as hidden does.
    value2 = s.a->value2;
}

void EffectTrack::ClearSegments() {
    segments.clear();
}

void EffectTrack::Rebuild() {
    const int keys = static_cast<int>(data->keys.size());
    // Segments are reused while the key count stays the same. Five keys need four segments; with
    // no keys segmentCount becomes -1 while the list is empty, hence the separate clamp to zero.
    if (segmentCount != keys - 1 || static_cast<int>(segments.size()) != (keys > 1 ? keys - 1 : 0)) {
        ClearSegments();
        for (int i = 0; i + 1 < keys; ++i) segments.push_back(std::make_unique<EffectSegment>(this, i));
    }
    segmentCount = keys - 1;
    // Runs for reused segments too, because key values, times or the key objects themselves may
    // have changed although the count did not.
    for (auto& s : segments) s->Prepare();
    ++rebuildCount;
}

const EffectSegment* EffectTrack::FindSegment(float t) const {
    // The segments follow the sorted keys, so their start times rise: halve
    // to the last one that starts at or before t. Keys that share a time give
    // empty segments, which never hold t, and the one before them is tried.
    auto it = std::upper_bound(segments.begin(), segments.end(), t,
                               [](float v, const auto& s) { return v < s->startTime; });
    while (it != segments.begin()) {
        --it;
        const EffectSegment& s = **it;
        // The span is half open, so a time shared by two segments belongs to the later one. With
        // keys at 0, 1, 1 and 2, time 1 falls in the segment from 1 to 2.
        if (s.startTime <= t && t < s.endTime) return &s;
        // A segment of real length that does not hold t ends the walk, since the segments before
        // it end no later than it starts.
        if (s.startTime < s.endTime) break;
    }
    // A key time that is not a number sorts last and breaks the order the
    // halving relies on: only then look at every segment.
    if (segments.empty() || !std::isnan(segments.back()->endTime)) return nullptr;
    // Comparisons with a value that is not a number are false, so segments with such a bound are
    // passed over here.
    for (const auto& s : segments) {
        if (s->startTime <= t && t < s->endTime) return s.get();
    }
    return nullptr;
}

void EffectTrack::ApplySegment(float f, const EffectSegment& s) {
    if (s.a == nullptr || s.b == nullptr) return;
    hidden = s.a->hidden;
    InterpolatePosition(f, s);
    InterpolateWave(f, s);
    InterpolateRotationScale(f, s);
    InterpolateColour(f, s);
}

// Outside the key range the nearest end is applied, yet the result is still 0. A zero therefore
// does not mean the fields were left unchanged.
int EffectTrack::Evaluate(float t) {
    if (segments.empty()) return 0;
    const EffectObjectData* d = data;
    if (t < d->startTime) {
        ApplySegment(0.0f, *segments.front());
        return 0;
    }
    if (t > d->endTime) {
        ApplySegment(1.0f, *segments.back());
        return 0;
    }
    if (const EffectSegment* s = FindSegment(t)) {
        // FindSegment returns just segments that start before they end, so the length is above
        // zero. Time 1.25 in a segment from 1.0 to 1.5 gives 0.25 / 0.5 = 0.5.
        ApplySegment((t - s->startTime) / s->length, *s);
        return 1;
    }
    return 0;
}

void EffectTrack::TangentAt(float* out, float t) {
    // The x axis is the answer whenever no segment applies. Times outside the range are not
    // clamped to an end as Evaluate does.
    out[0] = 1;
    out[1] = 0;
    out[2] = 0;
    const EffectObjectData* d = data;
    if (t < d->startTime || t > d->endTime) return;
    if (const EffectSegment* s = FindSegment(t)) Tangent(out, (t - s->startTime) / s->length, *s);
}

namespace {

// Gives each track class a creator with the same signature, so that the table can hold plain
// function pointers.
template <class Track>
std::unique_ptr<EffectTrack> MakeTrack(EffectObject* owner) {
    return std::make_unique<Track>(owner);
}

struct TrackKindEntry {
    EffectTrackKind kind;
    std::unique_ptr<EffectTrack> (*make)(EffectObject* owner);
};
constexpr TrackKindEntry kTrackKinds[] = {
    {kLinearTrack, MakeTrack<EffectTrack>},
    {kSplineTrack, MakeTrack<SplineTrack>},
};

}  // namespace

std::unique_ptr<EffectTrack> MakeEffectTrack(uint32_t kind, EffectObject* owner) {
    for (const TrackKindEntry& e : kTrackKinds)
        if (e.kind == kind) return e.make(owner);
    // The first entry serves as the fallback, so the linear track must stay at the head of the
    // table.
    return kTrackKinds[0].make(owner);
}

SplineTrack::SplineTrack(EffectObject* o) : EffectTrack(o) {
    trackType = kSplineTrack;
}

SplineTrack::~SplineTrack() {
    FreeSplines();
}

void SplineTrack::FreeSplines() {
    for (NaturalCubicSpline& axis : axis_) axis.Clear();
}

// The base rebuild comes first because the segments are needed with or without splines. The old
// splines are dropped before the early returns, so that a track that no longer qualifies turns
// inactive.
void SplineTrack::Rebuild() {
    EffectTrack::Rebuild();
    FreeSplines();
    const auto& keys = data->keys;
    const size_t n = keys.size();
    if (n < 3) return;
    // The cubic spline needs strictly increasing times; keys that share a
    // time (or a time that is not a number) leave the track linear.
    for (size_t i = 1; i < n; ++i)
        if (!(keys[i]->time > keys[i - 1]->time)) return;
    std::vector<double> times(n), axis(n);
    for (size_t i = 0; i < n; ++i) times[i] = keys[i]->time;
    for (int a = 0; a < 3; ++a) {
        for (size_t i = 0; i < n; ++i) axis[i] = keys[i]->position[a];
        // Active looks at the first axis alone, so one failed fit clears all three; a partly
        // fitted set would otherwise pass as usable.
        if (!axis_[a].Fit(times.data(), axis.data(), n)) {
            FreeSplines();
            return;
        }
    }
}

void SplineTrack::InterpolatePosition(float f, const EffectSegment& s) {
    if (!Active()) {
        EffectTrack::InterpolatePosition(f, s);
        return;
    }
    // The splines are fitted over absolute key times, so the fraction is turned back into a time:
    // 0.5 in a segment of length 0.5 starting at 1.0 gives 1.25.
    const double u = static_cast<double>(f) * s.length + s.startTime;
    for (int a = 0; a < 3; ++a) {
        double v = 0.0;
        if (axis_[a].Value(u, &v))
            position[a] = static_cast<float>(v);
        else
            position[a] = s.a->position[a] + f * s.dPosition[a];
    }
}

void SplineTrack::Tangent(float* out, float f, const EffectSegment& s) {
    if (!Active()) {
        EffectTrack::Tangent(out, f, s);
        return;
    }
    const double u = static_cast<double>(f) * s.length + s.startTime;
    for (int a = 0; a < 3; ++a) {
        double v = 0.0;
        if (!axis_[a].Slope(u, &v)) v = s.dPosition[a];
        out[a] = static_cast<float>(v);
    }
    // The slope also carries the speed along the curve; normalising leaves the direction.
    EffectVectorNormalise(out);
}
