// Glowing ribbons behind swinging weapons. A ribbon samples two points fixed
// to the weapon (base and tip) every frame, keeps a short history of them,
// re-smooths its newest stretch with natural cubic splines (one per channel),
// lets every history point shrink and fade with age, and rebuilds a textured,
// additively blended strip from the history. TrailSet is a character's list
// of ribbons. Frame times are in 1/30-second frame units. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "characters/procedural_mesh.h"
#include "engine/core/cubic_spline.h"
#include "engine/core/engine_math.h"

// A weapon's trail styling, from its record's two effect names.
struct TrailStyle {
    bool enabled = false;
    std::string texture;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
};

// Reads the styling of a weapon: the texture named after "$tex_" in the
// first effect name and the colour "r_g_b" (0..255 each) after "$color" in
// the second. Disabled unless both are there and the colour reads whole.
TrailStyle ParseTrailStyle(const char* firstEffect, const char* secondEffect);

// Where a trail hangs, as its character hands it over: a weapon's model node
// and the two points of its WEAPON line, the base and the tip in the
// weapon's space.
struct TrailMount {
    uint32_t weapon = 0;
    Vec3 base{0, 0, 0};
    Vec3 tip{0, 0, 0};
};

// Base x, y, z; tip x, y, z; life; age. The first seven are the spline
// channels, age is the spline parameter.
struct TrailPoint {
    float channel[7] = {0, 0, 0, 0, 0, 0, 0};
    float age = 0.0f;
    float Life() const { return channel[6]; }
};

class TrailRibbon {
  public:
    enum State : int32_t { kOff = 0, kRunning = 1, kFading = 2 };
    static constexpr int kChannels = 7;
    static constexpr float kDuration = 10.0f;
    static constexpr double kSampleStep = 0.2;

    // `views` (not owned) must outlive the ribbon.
    explicit TrailRibbon(const ViewHandles& views);
    virtual ~TrailRibbon();
    TrailRibbon(const TrailRibbon&) = delete;
    TrailRibbon& operator=(const TrailRibbon&) = delete;

    void Start();
    void Fade();
    void Update(float frameTime);
    void SetStyle(const std::string& texture, float red, float green, float blue);
    void SetNodes(uint32_t baseNode, uint32_t tipNode);

    // The steps of Update, open for tests.
    void Sample();
    void Age(float frameTime);
    void BuildMesh();

    int32_t State() const { return state_; }
    float Clock() const { return clock_; }
    const std::vector<TrailPoint>& Points() const { return points_; }
    int FirstControl() const { return first_; }
    int SecondControl() const { return second_; }
    const ProceduralMesh* Mesh() const { return mesh_.get(); }
    int Material() const { return material_; }
    const std::vector<ProceduralMesh::Part>& LastParts() const { return lastParts_; }

  protected:
    const ViewHandles* views_;
    int32_t state_ = kOff;
    uint32_t baseNode_ = 0, tipNode_ = 0;
    std::vector<TrailPoint> points_;
    std::unique_ptr<ProceduralMesh> mesh_;
    float duration_ = kDuration;
    float clock_ = 0.0f;
    float fadeRate_ = 0.0f;
    NaturalCubicSpline splines_[kChannels];
    int32_t first_ = -1, second_ = -1;
    std::string texture_;
    uint32_t materialRoot_ = 0;
    int material_ = -1;
    float colour_[3] = {0, 0, 0};
    std::vector<ProceduralMesh::Part> lastParts_;
};

// A ribbon that makes its own two sample nodes under a weapon node.
class AttachedTrailRibbon : public TrailRibbon {
  public:
    explicit AttachedTrailRibbon(const ViewHandles& views) : TrailRibbon(views) {}
    ~AttachedTrailRibbon() override;
    void Bind(uint32_t weaponNode, const Vec3& basePoint, const Vec3& tipPoint);

  private:
    uint32_t sceneGraph_ = 0;
    uint32_t ownBase_ = 0, ownTip_ = 0;
};

class TrailSet {
  public:
    // `views` (not owned) must outlive the set.
    explicit TrailSet(const ViewHandles& views) : views_(&views) { ribbons_.reserve(2); }
    ~TrailSet() { Clear(); }
    TrailSet(const TrailSet&) = delete;
    TrailSet& operator=(const TrailSet&) = delete;

    // Replaces every ribbon with one per enabled style; nothing happens
    // before there is a scene graph.
    void Build(const TrailMount* mounts, const TrailStyle* styles, int count);
    void Clear();
    void Update(float frameTime);
    void StartAll();
    void FadeAll();

    size_t Count() const { return ribbons_.size(); }
    TrailRibbon* At(size_t i) const { return i < ribbons_.size() ? ribbons_[i].get() : nullptr; }

  private:
    const ViewHandles* views_;
    std::vector<std::unique_ptr<TrailRibbon>> ribbons_;
};
