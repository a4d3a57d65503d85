/*
 * Turns the swing of a weapon into a fading textured strip. TrailSet::Build makes ribbons from
 * parsed styles; they stay off until StartAll, and FadeAll lets them run out. While a ribbon is
 * on, Update samples the weapon nodes, ages the history and rebuilds the mesh, in that order.
 * These steps share points_, oldest first, and Sample and Age also keep first_ and second_, the
 * two points the next spline starts from.
 */
#include "characters/weapon_trails.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/engine_facade.h"
#include "scene/scene_facade.h"

namespace {

// Generated points per re-smoothing are few (five per frame unit of age);
// this only bounds a run on nonsense ages.
constexpr int kMaxGenerated = 1000;

// Reads three numbers parted by underscores, with one more allowed in front; text after the third
// is ignored. "_255_128_0" gives 1, about 0.5 and 0. On false, rgb may be partly written.
bool ReadColour(const char* text, float* rgb) {
    const char* p = text;
    if (*p == '_') ++p;
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || v < 0 || v > 255) return false;
        rgb[i] = static_cast<float>(v) * (1.0f / 255.0f);
        p = end;
        if (i < 2) {
            if (*p != '_') return false;
            ++p;
        }
    }
    return true;
}

}  // namespace

TrailStyle ParseTrailStyle(const char* firstEffect, const char* secondEffect) {
    TrailStyle style;
    const char* tex = firstEffect ? std::strstr(firstEffect, "$tex_") : nullptr;
    const char* colour = secondEffect ? std::strstr(secondEffect, "$color") : nullptr;
    if (tex == nullptr || colour == nullptr) return style;
    float rgb[3];
    if (!ReadColour(colour + 6, rgb) || tex[5] == '\0') return style;
    style.enabled = true;
    style.texture = tex + 5;
    style.red = rgb[0];
    style.green = rgb[1];
    style.blue = rgb[2];
    return style;
}

// ---------------------------------------------------------------- ribbon

TrailRibbon::TrailRibbon(const ViewHandles& views) : views_(&views) {}

TrailRibbon::~TrailRibbon() {
    // The mesh goes first because its parts refer to the material, which is then released at the
    // root that made it, even if views_ holds another by now.
    mesh_.reset();
    if (material_ >= 0) {
        EngineRootHandle root;
        root.Set(materialRoot_);
        root.ReleaseMaterial(material_);
    }
}

void TrailRibbon::Start() {
    state_ = kRunning;
    clock_ = duration_;
    fadeRate_ = 0.0f;
}

void TrailRibbon::Fade() {
    state_ = kFading;
    fadeRate_ = 0.5f;
}

// The colour is read at each mesh build, but the texture only when the material is made, so a
// texture set after that has no effect.
void TrailRibbon::SetStyle(const std::string& texture, float red, float green, float blue) {
    texture_ = texture;
    colour_[0] = red;
    colour_[1] = green;
    colour_[2] = blue;
}

void TrailRibbon::SetNodes(uint32_t baseNode, uint32_t tipNode) {
    baseNode_ = baseNode;
    tipNode_ = tipNode;
}

void TrailRibbon::Update(float frameTime) {
    if (state_ == kOff) return;
    if (state_ == kFading) {
        clock_ -= frameTime;
        if (clock_ <= 0.0f) {
            state_ = kOff;
            mesh_.reset();
            return;
        }
    }
    // Sampling needs strictly increasing ages: a frame without time adds none.
    if (frameTime > 0.0f) Sample();
    // Ageing follows sampling so that the new point, entered at age 0, is already older when the
    // next sample takes that place on the spline axis.
    Age(frameTime);
    BuildMesh();
}

void TrailRibbon::Sample() {
    if (clock_ <= 0.0f) return;
    float base[3] = {}, tip[3] = {};
    SceneNodeHandle(baseNode_).GetWorldPose(base, nullptr, nullptr);
    SceneNodeHandle(tipNode_).GetWorldPose(tip, nullptr, nullptr);
    TrailPoint sample;
    for (int k = 0; k < 3; ++k) {
        sample.channel[k] = base[k];
        sample.channel[3 + k] = tip[k];
    }
    // A point's life starts at the clock: 10 while running, less during a fade, so late points die
    // sooner.
    sample.channel[6] = clock_;
    sample.age = 0.0f;

    const int count = static_cast<int>(points_.size());
    if (first_ >= count || second_ >= count) first_ = second_ = -1;
    // Only one index is set per call. From an empty history the first two calls just store their
    // samples; the third, if neither has expired, takes points 0 and 1 as controls and fits the
    // splines.
    if (first_ == -1 && count >= 1) {
        first_ = 0;
    } else if (second_ == -1 && count > 1) {
        second_ = 1;
    }
    if (second_ == -1) {
        points_.push_back(sample);
        return;
    }

    const TrailPoint p0 = points_[static_cast<size_t>(first_)];
    const TrailPoint p1 = points_[static_cast<size_t>(second_)];
    // Negated ages make the axis rise towards the new sample at 0: ages 2 and 1 give -2, -1, 0.
    const double xa[3] = {-static_cast<double>(p0.age), -static_cast<double>(p1.age), 0.0};
    double ya[kChannels][3];
    bool ok = xa[0] < xa[1] && xa[1] < xa[2];
    for (int k = 0; k < kChannels && ok; ++k) {
        ya[k][0] = p0.channel[k];
        ya[k][1] = p1.channel[k];
        ya[k][2] = sample.channel[k];
        ok = splines_[k].Fit(xa, ya[k], 3);
    }
    if (!ok) {
        // Control points that cannot carry a spline: keep the new sample as it
        // is and smooth from the previous one next time.
        points_.push_back(sample);
        first_ = second_;
        second_ = static_cast<int>(points_.size()) - 1;
        return;
    }

    points_.erase(points_.begin() + first_, points_.end());
    int generated = 0;
    for (double x = xa[0]; x < 0.0 && generated < kMaxGenerated; x += kSampleStep) {
        TrailPoint p;
        for (int k = 0; k < kChannels; ++k) {
            double y = 0.0;
            if (!splines_[k].Value(x, &y)) y = ya[k][0];
            p.channel[k] = static_cast<float>(y);
        }
        p.age = static_cast<float>(-x);
        points_.push_back(p);
        ++generated;
    }
    points_.push_back(sample);
    // The first control moves to the middle of the stretch just generated, so the next call
    // smooths the newer half again together with its own sample. With first_ 0 and 10 generated
    // points it becomes 5.
    first_ += (generated + 1) / 2;
    second_ = static_cast<int>(points_.size()) - 1;
}

void TrailRibbon::Age(float frameTime) {
    const float k = 0.05f * frameTime;
    for (size_t i = 0; i < points_.size();) {
        TrailPoint& p = points_[i];
        p.channel[6] -= frameTime + fadeRate_;
        p.age += frameTime;
        if (p.channel[6] <= 0.0f) {
            points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(i));
            // Erasing moves later points down one place and the control indices go down with them;
            // when first_ drops below 0 both are reset and Sample picks new ones. i stays, as the
            // next point now sits there.
            --first_;
            --second_;
            if (first_ < 0 || second_ < -1) first_ = second_ = -1;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            // d is taken before either end moves, so both close in equally: at frame time 1 a gap
            // of 100 loses 5 at each end and becomes 90.
            const float d = p.channel[3 + c] - p.channel[c];
            p.channel[3 + c] -= d * k;
            p.channel[c] += d * k;
        }
        ++i;
    }
}

void TrailRibbon::BuildMesh() {
    const size_t n = points_.size();
    if (n < 2) return;
    auto mesh = std::make_unique<ProceduralMesh>(*views_);
    if (material_ < 0) {
        // One material for the ribbon's life, released with it.
        EngineRootHandle root;
        materialRoot_ = views_->engineRoot;
        root.Set(materialRoot_);
        root.SetTextureFolder("../Data/Textures/");
        const float white[3] = {1, 1, 1};
        material_ = root.CreateMaterial(texture_.c_str(), 0, white, white, white, 1.0f, white, 0, 0, 0, 0,
                                        nullptr, nullptr, 0, nullptr, 0, 0);
    }
    ProceduralMesh::Part part;
    part.material = material_;
    part.faceFlag = 1;
    part.vertices.resize(2 * n);
    const float a0 = points_.front().age, an = points_.back().age;
    const float span = an - a0;
    for (size_t i = 0; i < n; ++i) {
        const TrailPoint& p = points_[i];
        // v runs from 0 at the oldest point to 1 at the newest: with ages from 4 down to 1, age
        // 2.5 gives 0.5. The test avoids dividing by zero when the ages are equal.
        const float v = span != 0.0f ? (p.age - a0) / span : 0.0f;
        const float f = p.Life() / duration_;
        ProceduralMesh::Vertex& b = part.vertices[i];
        ProceduralMesh::Vertex& t = part.vertices[n + i];
        b.x = p.channel[0];
        b.y = p.channel[1];
        b.z = p.channel[2];
        t.x = p.channel[3];
        t.y = p.channel[4];
        t.z = p.channel[5];
        // The normal fields carry the colour, not a direction, dimmed by remaining life: red 0.5
        // at life 5 of 10 gives 0.25.
        b.nx = t.nx = colour_[0] * f;
        b.ny = t.ny = colour_[1] * f;
        b.nz = t.nz = colour_[2] * f;
        b.u = 0.0f;
        t.u = 1.0f;
        b.v = t.v = v;
    }
    const int32_t nn = static_cast<int32_t>(n);
    for (int32_t k = 1; k < nn; ++k) {
        // Bases fill indices 0 to n - 1 and tips n to 2n - 1, so two neighbouring points span two
        // triangles: n 3 and k 1 give (0, 1, 3) and (3, 1, 4).
        part.faces.push_back(ProceduralMesh::Face{{k - 1, k, nn + k - 1}});
        part.faces.push_back(ProceduralMesh::Face{{nn + k - 1, k, nn + k}});
    }
    lastParts_.assign(1, part);
    mesh->BuildNode(lastParts_, 1, 2);
    if (mesh->Node() != 0) {
        SceneNodeHandle node(mesh->Node());
        node.SetAlpha(0.95f);
        node.SetRenderOption(11, 5);
        node.SetRenderOption(12, 2);
        node.SetVertexMode(1);
    }
    mesh_ = std::move(mesh);
}

// ---------------------------------------------------------------- attached ribbon

AttachedTrailRibbon::~AttachedTrailRibbon() {
    SceneGraphHandle graph(sceneGraph_);
    if (ownBase_ != 0) graph.DestroyNode(ownBase_);
    if (ownTip_ != 0) graph.DestroyNode(ownTip_);
}

void AttachedTrailRibbon::Bind(uint32_t weaponNode, const Vec3& basePoint, const Vec3& tipPoint) {
    // A non-zero sceneGraph_ also marks that the nodes exist: a later Bind moves the two points
    // but leaves them under the first weaponNode.
    if (sceneGraph_ == 0) {
        sceneGraph_ = views_->sceneGraph;
        SceneGraphHandle graph(sceneGraph_);
        ownBase_ = graph.CreateGroupNode(weaponNode);
        ownTip_ = graph.CreateGroupNode(weaponNode);
    }
    // Absolute placement in the weapon's space, so binding again does not add up.
    SceneNodeHandle(ownBase_).Translate(basePoint.x, basePoint.y, basePoint.z, 0);
    SceneNodeHandle(ownTip_).Translate(tipPoint.x, tipPoint.y, tipPoint.z, 0);
    SetNodes(ownBase_, ownTip_);
}

// ---------------------------------------------------------------- set

void TrailSet::Build(const TrailMount* mounts, const TrailStyle* styles, int count) {
    if (views_->sceneGraph == 0) return;
    Clear();
    // Mounts and styles are matched by index. Clear has already run, so null arrays or a count of
    // 0 leave the set empty.
    for (int i = 0; i < count && styles != nullptr && mounts != nullptr; ++i) {
        const TrailStyle& s = styles[i];
        if (!s.enabled) continue;
        auto ribbon = std::make_unique<AttachedTrailRibbon>(*views_);
        ribbon->Bind(mounts[i].weapon, mounts[i].base, mounts[i].tip);
        ribbon->SetStyle(s.texture, s.red, s.green, s.blue);
        ribbons_.push_back(std::move(ribbon));
    }
}

void TrailSet::Clear() {
    ribbons_.clear();
}

void TrailSet::Update(float frameTime) {
    for (auto& r : ribbons_) r->Update(frameTime);
}

void TrailSet::StartAll() {
    for (auto& r : ribbons_) r->Start();
}

void TrailSet::FadeAll() {
    for (auto& r : ribbons_) r->Fade();
}
