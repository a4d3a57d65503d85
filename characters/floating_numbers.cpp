/*
 * Draws amounts as textured digit strips in the scene and recycles the strips. Spawn picks an idle
 * strip or builds one with Setup, then Show writes the digits into its mesh; Update must then run
 * each frame to age, move and finally hide it. An inactive strip keeps its node and material for
 * the next Spawn. The strips point at the pool's view handles, so SetViews changes the camera they
 * face, while each remembers the scene graph and material root it was built with.
 */
#include "characters/floating_numbers.h"

#include <cstdlib>

#include "engine/core/engine_facade.h"
#include "scene/scene_facade.h"

namespace {

// Vertex layout 1: position, the colour slot, u, v.
constexpr int kStride = 8;

}  // namespace

const float FloatingNumbers::kColours[kKinds][3] = {{72 / 255.0f, 255 / 255.0f, 96 / 255.0f},
                                                    {255 / 255.0f, 58 / 255.0f, 44 / 255.0f},
                                                    {72 / 255.0f, 128 / 255.0f, 255 / 255.0f}};

// ---------------------------------------------------------------- one number

FloatingNumber::~FloatingNumber() {
    // The stored handles are used rather than views_, which may name another scene by now; the
    // node goes before the material its faces use.
    if (node_ != 0) SceneGraphHandle(sceneGraph_).DestroyNode(node_);
    if (material_ >= 0) {
        EngineRootHandle root;
        root.Set(materialRoot_);
        root.ReleaseMaterial(material_);
    }
}

float* FloatingNumber::Vertices() const {
    // The result points into the mesh part itself, so Show edits the vertices in place, kStride
    // floats apiece.
    return static_cast<float*>(const_cast<void*>(SceneNodeHandle(node_).GetMeshPartInfo(0)));
}

int FloatingNumber::Setup(const char* texture, int cells, float cellWidth, float cellHeight, bool signCell) {
    EngineRootHandle root;
    materialRoot_ = views_->engineRoot;
    root.Set(materialRoot_);
    root.SetTextureFolder("../Data/Textures/");
    const float c0[3] = {0.2f, 0.2f, 0.2f}, c1[3] = {0.7f, 0.2f, 0.4f}, c2[3] = {0.7f, 0.4f, 0.4f},
                c3[3] = {0, 0, 0};
    material_ = root.CreateMaterial(texture, 0, c0, c1, c2, 1.0f, c3, 1, 0, 0, 255, nullptr, nullptr, 0,
                                    nullptr, 0, 0);
    cells_ = (cells < 1 ? 1 : cells) + (signCell ? 1 : 0);
    cellWidth_ = cellWidth;
    signCell_ = signCell;
    std::vector<float> v(static_cast<size_t>(cells_) * 4 * kStride, 0.0f);
    std::vector<MeshFace> faces(static_cast<size_t>(cells_) * 2);
    for (int k = 0; k < cells_; ++k) {
        // Cells run leftwards from x = 0: with a width of 3, cell 0 spans -3 to 0 and cell 1 spans
        // -6 to -3. The lowest digit therefore goes into cell 0.
        const float xs[4] = {-(k + 1) * cellWidth, -k * cellWidth, -k * cellWidth, -(k + 1) * cellWidth};
        const float ys[4] = {0, 0, cellHeight, cellHeight};
        for (int c = 0; c < 4; ++c) {
            float* p = &v[static_cast<size_t>((4 * k + c) * kStride)];
            p[0] = xs[c];
            p[1] = ys[c];
            p[2] = 0.0f;
            p[3] = p[4] = p[5] = 1.0f;
            p[6] = 1.0f;
            p[7] = 0.0f;
        }
        // Both triangles share the diagonal from corner 0 to corner 2; cell 1 uses vertices 4, 5,
        // 6 and 4, 6, 7.
        const int32_t first = 4 * k;
        faces[static_cast<size_t>(2 * k)] = MeshFace{material_, 1, {first, first + 1, first + 2}};
        faces[static_cast<size_t>(2 * k + 1)] = MeshFace{material_, 1, {first, first + 2, first + 3}};
    }
    sceneGraph_ = views_->sceneGraph;
    SceneGraphHandle graph(sceneGraph_);
    graph.SelectGroup(2);
    node_ = graph.CreateGroupNode(0);
    graph.SelectGroup(0);
    // A material already created stays in material_ and is released by the destructor.
    if (node_ == 0) return 0;
    SceneNodeHandle n(node_);
    n.AddMeshPart(v.data(), 4 * cells_, 1, faces.data(), 2 * cells_, 1, kVertexPreLit);
    n.SetVisible(0);
    n.SetRenderOption(1, 0);
    n.SetRenderOption(5, 0);
    return 1;
}

void FloatingNumber::Show(int value, const float* colour, const float* position) {
    active_ = 1;
    SceneNodeHandle(node_).SetVisible(1);
    age_ = 0.0f;
    int used = 0;
    if (float* v = Vertices()) {
        // Widening before taking the absolute value keeps the most negative int from overflowing.
        // The sign is not drawn.
        long long remaining = std::llabs(static_cast<long long>(value));
        for (; used < cells_ && remaining > 0; ++used) {
            const int d = static_cast<int>(remaining % 10);
            remaining /= 10;
            // The atlas has four columns and three rows, with digits 0 to 3 in the bottom row.
            // Digit 7 gives column 3 and row 1, so u runs from 0.75 to 1 and v from 1/3 to 2/3.
            const int col = d % 4, r = 2 - d / 4;
            const float u0 = col / 4.0f, u1 = (col + 1) / 4.0f, v0 = r / 3.0f, v1 = (r + 1) / 3.0f;
            const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
            for (int c = 0; c < 4; ++c) {
                float* p = v + (4 * used + c) * kStride;
                p[3] = colour[0];
                p[4] = colour[1];
                p[5] = colour[2];
                p[6] = uv[c][0];
                p[7] = uv[c][1];
            }
        }
        // Unused cells collapse to a single texture point, which also wipes digits left from a
        // longer earlier value: showing 47 after 123 must clear cell 2.
        for (int k = used; k < cells_; ++k)
            for (int c = 0; c < 4; ++c) {
                float* p = v + (4 * k + c) * kStride;
                p[6] = p[7] = 0.0f;
            }
    }
    for (int k = 0; k < 3; ++k) position_[k] = position[k];
    scale_ = 0.5f;
    position_[0] -= used * cellWidth_ * 0.5f;
    Face();
    SceneNodeHandle(node_).SetPartFlags(1);
}

void FloatingNumber::Update(float dt) {
    if (!active_) return;
    age_ += dt;
    SceneNodeHandle n(node_);
    if (age_ < 30.0f) {
        // Scale and opacity share one ramp, from 0.5 at age 0 through 0.75 at age 15, and meet the
        // constant 1 of the next phase at age 30.
        scale_ = 0.5f + age_ / 60.0f;
        n.SetAlpha(scale_);
        position_[2] += 0.2f * dt;
    } else if (age_ > kLifetime) {
        active_ = 0;
        n.SetVisible(0);
    } else {
        // Full size and opacity from age 30 on (a frame need not land on 30
        // exactly), fading out between 50 and 70.
        scale_ = 1.0f;
        // At age 60 the opacity is 1 - 10 * 0.05 = 0.5, and it reaches 0 at 70, just as the number
        // is retired.
        n.SetAlpha(age_ > 50.0f ? 1.0f - (age_ - 50.0f) * 0.05f : 1.0f);
    }
    // This adds to the 0.2 above, so the rise is 0.7 per unit until age 30 and 0.5 afterwards.
    position_[2] += 0.5f * dt;
    Face();
}

void FloatingNumber::Face() {
    const float* m = SceneNodeHandle(views_->sceneCamera).GetWorldMatrix();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (m == nullptr) m = identity;
    // Whole camera rows are scaled, so the strip keeps its shape at any
    // camera turn.
    float out[12];
    // The result is four rows of three floats: the scaled camera axes, the second one negated,
    // then the unscaled position.
    for (int c = 0; c < 3; ++c) {
        out[c] = m[c] * scale_;
        out[3 + c] = -m[4 + c] * scale_;
        out[6 + c] = m[8 + c] * scale_;
        out[9 + c] = position_[c];
    }
    SceneNodeHandle(node_).SetMatrix(out, 0);
}

// ---------------------------------------------------------------- the pool

void FloatingNumbers::Clear() {
    numbers_.clear();
}

void FloatingNumbers::Spawn(const float* position, int value, int kind) {
    if (position == nullptr || kind < 0 || kind >= kKinds) return;
    FloatingNumber* number = nullptr;
    // Busy numbers are passed over even when they belong to another scene graph; only finished
    // ones are erased or reused.
    for (auto it = numbers_.begin(); it != numbers_.end() && number == nullptr;) {
        if ((*it)->Active()) {
            ++it;
        } else if ((*it)->SceneGraph() != views_.sceneGraph) {
            // Built in a scene that is no longer drawn: it could never be seen.
            it = numbers_.erase(it);
        } else {
            number = it->get();
        }
    }
    if (number == nullptr) {
        auto made = std::make_unique<FloatingNumber>(views_);
        made->Setup("number", FloatingNumber::kCells, FloatingNumber::kCellWidth, FloatingNumber::kCellHeight,
                    false);
        number = made.get();
        // The vector owns the number through a pointer, so the raw pointer stays valid when the
        // vector grows.
        numbers_.push_back(std::move(made));
    }
    number->Show(value, kColours[kind], position);
}

void FloatingNumbers::Update(float dt) {
    for (auto& n : numbers_) n->Update(dt);
}
