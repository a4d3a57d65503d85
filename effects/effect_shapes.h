// The effect kinds that are plain geometry or give other objects geometry to
// follow: billboard, box, cylinder, drag ribbon, donut, path, plane, sphere.
#pragma once

#include <memory>

#include "effects/effect_object.h"

// Adds no state to EffectObject and inherits its constructors, so the shapes below share just the
// upload step and the anchor test.
class EffectShape : public EffectObject {
  public:
    using EffectObject::EffectObject;

  protected:
    // Uploads the built mesh as the object's node and, unless told not to,
    // applies the blend options.
    void Upload(bool blend);
    // The null test comes first, so a shape without a data record counts as not anchored. So does
    // a shape whose anchorMode is anything but 1.
    bool Anchored() const { return data != nullptr && data->anchorMode == 1; }
};

// Box and plane are the two shapes here that replace ComputeBounds; the others keep the inherited
// one.
class EffectBox : public EffectShape {
  public:
    EffectBox(Effect* owner, bool createData);
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    int Build() override;
    void ComputeBounds() override;
    void SamplePoint(float* outWorld, float* outLocal) override;
    int ContainsPoint(const float* p) override;
    int CopyTo(EffectObject* target) override;
    // These sizes sit in the object, not in the key record that copies share, so a copy cannot
    // pick them up through that record. A new field needs its own handling in CopyTo, Save and
    // Load.
    float width = 10, height = 10, depth = 10;
};

class EffectBillboard : public EffectShape {
  public:
    EffectBillboard(Effect* owner, bool createData);
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    int Build() override;
    void SamplePoint(float* outWorld, float* outLocal) override;
    int ContainsPoint(const float* p) override;
    // Billboard, sphere and path are the shapes here with their own visibility update.
    void UpdateVisibility() override;
    int CopyTo(EffectObject* target) override;
    float width = 10, height = 10;
};

class EffectPlane : public EffectShape {
  public:
    EffectPlane(Effect* owner, bool createData);
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    int Build() override;
    void ComputeBounds() override;
    void SamplePoint(float* outWorld, float* outLocal) override;
    int ContainsPoint(const float* p) override;
    int CopyTo(EffectObject* target) override;
    float width = 10, height = 10;
};

class EffectCylinder : public EffectShape {
  public:
    EffectCylinder(Effect* owner, bool createData);
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    int Build() override;
    void SamplePoint(float* outWorld, float* outLocal) override;
    int ContainsPoint(const float* p) override;
    int CopyTo(EffectObject* target) override;
    // The default angles run from 90 to 450 degrees, a span of 360, so an untouched cylinder is a
    // closed full turn.
    float topRadius = 10, bottomRadius = 10, height = 20, startAngle = 90, endAngle = 450;
};

class EffectDonut : public EffectShape {
  public:
    EffectDonut(Effect* owner, bool createData);
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    int Build() override;
    void SamplePoint(float* outWorld, float* outLocal) override;
    int ContainsPoint(const float* p) override;
    int CopyTo(EffectObject* target) override;
    // Two angle ranges, one for the sweep and one for the tube, each a full 360 by default.
    // Narrowing one range leaves the other as it is.
    float innerRadius = 15, outerRadius = 25, sweepStart = 0, sweepEnd = 360, tubeStart = 0, tubeEnd = 360;
};

class EffectSphere : public EffectShape {
  public:
    EffectSphere(Effect* owner, bool createData);
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    int Build() override;
    void SamplePoint(float* outWorld, float* outLocal) override;
    int ContainsPoint(const float* p) override;
    void UpdateVisibility() override;
    int CopyTo(EffectObject* target) override;
    // The unit-sphere mesh of the owner's context that every sphere uploads.
    EffectMesh& SharedMesh() const;
    // By default latitude covers -90 to 90, a span of 180, and longitude 90 to 450, a span of 360,
    // which together make the whole sphere.
    float radius = 10, latitudeStart = -90, latitudeEnd = 90, longitudeStart = 90, longitudeEnd = 450;
};

// Has no Save, Load, Build or CopyTo of its own and adds no fields, so for those it behaves as the
// base class does.
class EffectPath : public EffectShape {
  public:
    EffectPath(Effect* owner, bool createData);
    void Apply() override { ApplyPathMotion(); }
    void SamplePoint(float* outWorld, float* outLocal) override;
    int ContainsPoint(const float* p) override;
    // Deliberately empty: it replaces the inherited update, so a call through the base class
    // leaves a path's visibility alone.
    void UpdateVisibility() override {}
};

// Ties together two linked objects, each held as a name, an object pointer and a matrix pointer,
// and two paths of its own. The owned paths rule out plain C++ copying, so CopyTo has to do the
// duplicating.
class EffectDrag : public EffectShape {
  public:
    static constexpr int kSegments = 20;
    // Taken with the cap below, 4096 steps of 0.05 span about 204.8 units of time.
    static constexpr float kSampleStep = 0.05f;
    // Keys per path at most: a hostile time range cannot make the sampling
    // run for ever.
    static constexpr int kMaxSamples = 4096;

    EffectDrag(Effect* owner, bool createData);
    ~EffectDrag() override;
    void Save(EffectWriter& w) override;
    bool Load(EffectReader& r) override;
    void SetTrackType(uint32_t type) override;
    int ResolveLinks() override;
    void RecomputeTimes() override;
    int Build() override;
    int SetTime(float t) override;
    void ReleaseResources() override;
    int CopyTo(EffectObject* target) override;
    bool Prepared() const { return prepared != 0; }
    // Lends the path without giving up ownership: the pointer is null until a path exists and
    // dangles once the drag is destroyed or replaces it.
    EffectPath* PathA() const { return pathA.get(); }
    EffectPath* PathB() const { return pathB.get(); }

    uint8_t prepared = 0;
    float trailLength = 0.2f;
    int32_t segmentCount = kSegments;
    // Fixed-size buffers, zero-filled so that an unset link reads as an empty string. A name must
    // leave room for its terminating zero within kEffectNameSize.
    char link1[kEffectNameSize] = {};
    char link2[kEffectNameSize] = {};
    // Plain pointers that do not keep their targets alive. The same holds for the two matrix
    // pointers, so all four must be renewed or cleared when a linked object goes away.
    EffectObject* linked1 = nullptr;
    EffectObject* linked2 = nullptr;
    const EffectMatrix* linkedMatrix1 = nullptr;
    const EffectMatrix* linkedMatrix2 = nullptr;
    std::unique_ptr<EffectPath> pathA, pathB;

  private:
    bool sampling_ = false;
};

// A random fraction 0..1 from the runtime generator.
float EffectRandomFraction();
