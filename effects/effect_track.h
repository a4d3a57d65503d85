// Keyframes of an effect object and the tracks that interpolate them: the
// linear track (every channel linear, the rotation spherical) and the spline
// track (natural cubic splines through the key positions).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/cubic_spline.h"

class EffectObject;
struct EffectObjectData;
class EffectReader;
class EffectWriter;
struct EffectMaterial;

struct EffectKeyframe {
    static constexpr size_t kRecordSize = 112;

    // Colour, alpha and value2 come from the owner's material.
    explicit EffectKeyframe(EffectObject* owner);
    virtual ~EffectKeyframe() = default;

    void Save(EffectWriter& w) const;
    // False on a short read (the reader says where).
    bool Load(EffectReader& r);
    void UpdateSegment(const EffectKeyframe* next);
    void SetFromMaterial(const EffectMaterial& m);

    int32_t index = -1;
    float time = -1.0f;
    float nextTime = -1.0f;
    float segmentLength = 0.0f;
    EffectObject* owner = nullptr;
    uint32_t hidden = 0;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    float colour[3] = {1, 1, 1};
    float alpha = 1.0f;
    float value2 = 1.0f;
    float waveFrequency = 5.0f;
    float waveAmplitude = 5.0f;
};

class EffectTrack;

struct EffectSegment {
    EffectSegment(EffectTrack* track, int index) : track(track), index(index) {}
    virtual ~EffectSegment() = default;
    void Prepare();

    EffectTrack* track;
    const EffectKeyframe* a = nullptr;
    const EffectKeyframe* b = nullptr;
    int32_t index;
    float startTime = 0, endTime = 0, length = 0;
    float dPosition[3] = {}, dScale[3] = {}, dColour[3] = {};
    float dAlpha = 0, dWaveFrequency = 0, dWaveAmplitude = 0;
};

// The track kinds an effect file names by number in its object record.
enum EffectTrackKind : uint32_t {
    kLinearTrack = 0,
    kSplineTrack = 1,
};

class EffectTrack {
  public:
    explicit EffectTrack(EffectObject* owner);
    virtual ~EffectTrack();
    EffectTrack(const EffectTrack&) = delete;
    EffectTrack& operator=(const EffectTrack&) = delete;

    virtual void Tangent(float* out, float f, const EffectSegment& s);
    virtual void InterpolatePosition(float f, const EffectSegment& s);
    void InterpolateWave(float f, const EffectSegment& s);
    void InterpolateRotationScale(float f, const EffectSegment& s);
    void InterpolateColour(float f, const EffectSegment& s);
    void ClearSegments();
    virtual void Rebuild();
    void ApplySegment(float f, const EffectSegment& s);
    // 1 when a segment was applied inside the key range.
    int Evaluate(float t);
    void TangentAt(float* out, float t);
    // The segment whose time span holds t, or null.
    const EffectSegment* FindSegment(float t) const;

    uint32_t trackType = kLinearTrack;
    EffectObject* owner;
    // The shared record whose keys the track reads; copies of the owner
    // share it and may outlive the owner.
    EffectObjectData* data;
    int32_t segmentCount = 0;
    uint32_t hidden = 0;
    float position[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float rotation[4] = {0, 0, 0, 1};
    // Until a segment is applied these hold the owner material's defaults.
    float colour[3] = {1, 1, 1};
    float alpha = 1.0f;
    float value2 = 1.0f;
    float waveFrequency = 5.0f;
    float waveAmplitude = 5.0f;
    std::vector<std::unique_ptr<EffectSegment>> segments;
    // How often the segments were rebuilt: each rebuild costs the whole key
    // list, so loaders that add many keys rebuild once at the end.
    uint32_t rebuildCount = 0;
};

class SplineTrack : public EffectTrack {
  public:
    explicit SplineTrack(EffectObject* owner);
    ~SplineTrack() override;

    void Tangent(float* out, float f, const EffectSegment& s) override;
    void InterpolatePosition(float f, const EffectSegment& s) override;
    void Rebuild() override;
    // True when the splines are in use (at least 3 keys, strictly
    // increasing times); otherwise the track behaves as the linear one.
    bool Active() const { return !axis_[0].Empty(); }

  private:
    void FreeSplines();

    NaturalCubicSpline axis_[3];
};

// The track of a kind, from the one table of track kinds; a number with no
// kind gets the linear track, as an object without a track could not be
// evaluated.
std::unique_ptr<EffectTrack> MakeEffectTrack(uint32_t kind, EffectObject* owner);
