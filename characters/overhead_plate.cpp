/*
 * Draws a value bar over a background quad in view pixels and, for a character's plate, a name
 * image above them. BuildQuad makes each quad once its size is scaled from the reference
 * resolution to the view; after that ApplyBar and Place edit the vertices in place. SetValue only
 * sets a goal, which Update eases toward. BarPlate builds itself on the first Show, and its Update
 * projects the owner's anchor, places the parts, runs the fade states and then the easing of the
 * bar.
 */
#include "characters/overhead_plate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_facade.h"
#include "engine/image2d/image2d_facade.h"
#include "gamedata/game_database.h"
#include "scene/scene_facade.h"

namespace {

// Layout 2: x, y, z, 1, r, g, b, u, v.
constexpr int kStride = 9;

// Points into the node's own vertex data, kStride floats per corner, so writes change the mesh
// directly. Callers test for null and call SetPartFlags(1) after writing.
float* QuadVertices(uint32_t node) {
    return static_cast<float*>(const_cast<void*>(SceneNodeHandle(node).GetMeshPartInfo(0)));
}

}  // namespace

// ---------------------------------------------------------------- the plate

OverheadPlate::OverheadPlate(const ViewHandles& views) : views_(&views) {
    SetReferenceSize(1024, 768);
}

OverheadPlate::~OverheadPlate() {
    SceneGraphHandle graph(sceneGraph_);
    EngineRootHandle root;
    root.Set(materialRoot_);
    for (PlateQuad* q : {&background_, &bar_}) {
        if (q->node != 0) graph.DestroyNode(q->node);
        if (q->material >= 0) root.ReleaseMaterial(q->material);
    }
}

// Scale is view size over reference size: a view 1280 wide against 1024 gives 1.25. Quads already
// built keep their size, as the scale is read only while building.
void OverheadPlate::SetReferenceSize(int width, int height) {
    RenderViewHandle view;
    view.Set(views_->renderView);
    int x = 0, y = 0, w = 0, h = 0;
    view.GetRect(&x, &y, &w, &h);
    viewWidth_ = w;
    viewHeight_ = h;
    scaleX_ = width > 0 ? static_cast<float>(w) / static_cast<float>(width) : 0.0f;
    scaleY_ = height > 0 ? static_cast<float>(h) / static_cast<float>(height) : 0.0f;
}

void OverheadPlate::BuildQuad(PlateQuad* quad, const char* texture, float width, float height,
                              const float corners[4][3]) {
    EngineRootHandle root;
    materialRoot_ = views_->engineRoot;
    root.Set(materialRoot_);
    root.SetTextureFolder("");
    const float c0[3] = {0.2f, 0.2f, 0.2f}, c1[3] = {0.7f, 0.2f, 0.4f}, c2[3] = {0.7f, 0.4f, 0.4f},
                c3[3] = {0, 0, 0};
    // A second build replaces the quad, so the former material and, further down, the former node
    // are given back first.
    if (quad->material >= 0) root.ReleaseMaterial(quad->material);
    quad->material =
        root.CreateMaterial(texture, 0, c0, c1, c2, 1.0f, c3, 0, 0, 0, 0, nullptr, nullptr, 0, nullptr, 0, 0);
    if (sceneGraph_ == 0) sceneGraph_ = views_->sceneGraph;
    SceneGraphHandle graph(sceneGraph_);
    if (quad->node != 0) graph.DestroyNode(quad->node);
    // Only this node is made in group 2; selecting 0 again keeps later nodes out of it.
    graph.SelectGroup(2);
    quad->node = graph.CreateGroupNode(0);
    graph.SelectGroup(0);
    quad->width = width * ScaleX();
    quad->height = height * ScaleY();
    const float w = quad->width, h = quad->height;
    // Corners run top left, top right, bottom right, bottom left, with y downward. ApplyBar relies
    // on 1 and 2 being the right edge, and Place writes in the same order.
    const float xy[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float v[4 * kStride];
    for (int c = 0; c < 4; ++c) {
        float* p = v + c * kStride;
        p[0] = xy[c][0];
        p[1] = xy[c][1];
        p[2] = 0.0f;
        p[3] = 1.0f;
        p[4] = corners[c][0];
        p[5] = corners[c][1];
        p[6] = corners[c][2];
        p[7] = uv[c][0];
        p[8] = uv[c][1];
    }
    const MeshFace faces[2] = {MeshFace{quad->material, 1, {0, 1, 2}},
                               MeshFace{quad->material, 1, {0, 2, 3}}};
    SceneNodeHandle n(quad->node);
    n.AddMeshPart(v, 4, 1, faces, 2, 1, kVertexTransformed);
    n.SetRenderOption(5, 0);
}

void OverheadPlate::BuildBackground(const char* texture, float width, float height) {
    const float white[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    BuildQuad(&background_, texture, width, height, white);
}

void OverheadPlate::BuildBar(const char* texture, float width, float height) {
    // Kept in reference units, whereas bar_.width holds the scaled pixels.
    barFullWidth_ = width;
    const float colours[4][3] = {{1, 1, 1}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    BuildQuad(&bar_, texture, width, height, colours);
}

void OverheadPlate::SetValue(float value) {
    target_ = value;
    // Restarting the clock makes the easing begin gently again for each new goal.
    time_ = 0.0f;
}

void OverheadPlate::Update(float dt) {
    const float diff = target_ - shown_;
    time_ += dt;
    if (diff != 0.0f) {
        // The share of the remaining gap grows with time and reaches 1 at time 10, which closes
        // it. With dt = 1, a rise from 0 to 100 shows 10, then 10 + 0.2 * 90 = 28, then 49.6.
        const float f = std::min(time_ * 0.1f, 1.0f);
        shown_ += diff * f;
        ApplyBar(shown_);
    }
}

// Moves the right edge and its u together, so the texture is cut off rather than squeezed. A value
// at a quarter of the maximum on a bar 120 pixels wide ends 30 pixels from the left with u = 0.25.
void OverheadPlate::ApplyBar(float value) {
    float* v = bar_.node != 0 ? QuadVertices(bar_.node) : nullptr;
    if (v == nullptr) return;
    // Without a maximum there is no fraction to show.
    float fraction = barMaximum_ > 0.0f ? value / barMaximum_ : 0.0f;
    // clamp would let a NaN through, so this test has to come first.
    if (!std::isfinite(fraction)) fraction = 0.0f;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const float left = v[0];
    for (int c : {1, 2}) {
        v[c * kStride + 0] = left + fraction * bar_.width;
        v[c * kStride + 7] = fraction;
    }
    SceneNodeHandle(bar_.node).SetPartFlags(1);
}

void OverheadPlate::SetVisible(bool on) {
    for (const PlateQuad* q : {&background_, &bar_})
        if (q->node != 0) SceneNodeHandle(q->node).SetVisible(on ? 1 : 0);
}

void OverheadPlate::SetQuadAlpha(float a) {
    for (const PlateQuad* q : {&background_, &bar_})
        if (q->node != 0) SceneNodeHandle(q->node).SetAlpha(a);
}

// Centres the background on p and hangs the bar from its top left corner by the offsets. Does
// nothing until both quads exist.
void OverheadPlate::Place(const Vec3& p) {
    float* bg = background_.node != 0 ? QuadVertices(background_.node) : nullptr;
    float* bar = bar_.node != 0 ? QuadVertices(bar_.node) : nullptr;
    if (bg == nullptr || bar == nullptr) return;
    const float w = background_.width, h = background_.height;
    const float left = p.x - w / 2, top = p.y - h / 2;
    const float bgXY[4][2] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
    for (int c = 0; c < 4; ++c) {
        bg[c * kStride + 0] = bgXY[c][0];
        bg[c * kStride + 1] = bgXY[c][1];
        bg[c * kStride + 2] = p.z;
    }
    // Read back from the vertices, because ApplyBar may have shortened the bar; bar_.width would
    // show it full again.
    const float barWidth = bar[1 * kStride] - bar[0];
    const float bx = left + barOffsetX_, by = top + barOffsetY_, bh = bar_.height;
    const float barXY[4][2] = {{bx, by}, {bx + barWidth, by}, {bx + barWidth, by + bh}, {bx, by + bh}};
    for (int c = 0; c < 4; ++c) {
        bar[c * kStride + 0] = barXY[c][0];
        bar[c * kStride + 1] = barXY[c][1];
        bar[c * kStride + 2] = p.z;
    }
    SceneNodeHandle(background_.node).SetPartFlags(1);
    SceneNodeHandle(bar_.node).SetPartFlags(1);
}

// ---------------------------------------------------------------- the bar plate

BarPlate::~BarPlate() {
    if (nameImage_ != 0) {
        Layer2DHandle layer;
        layer.Set(nameLayer_);
        layer.DestroyImage(nameImage_);
    }
}

void BarPlate::ShowName(bool on) {
    // Remembered even without an image, since Update uses it to decide whether the name returns.
    nameShown_ = on;
    if (nameImage_ == 0) return;
    Image2DHandle image;
    image.Set(nameImage_);
    image.SetVisible(on ? 1 : 0);
}

void BarPlate::Build() {
    BuildBar("bar", 120, 8);
    BuildBackground("barbg", 124, 10);
    SetBarMaximum(kBarMaximum);
    EngineRootHandle root;
    root.Set(views_->engineRoot);
    nameLayer_ = root.GetMainLayer();
    Layer2DHandle layer;
    layer.Set(nameLayer_);
    nameImage_ = layer.CreateImage(0);
    if (nameImage_ == 0) return;
    Image2DHandle image;
    image.Set(nameImage_);
    int width = static_cast<int>(ScaleX() * 120.0f);
    // Rounds an odd width up to even: at scale 0.78125, 93.75 is cut to 93 and becomes 94.
    if (width % 2 != 0) ++width;
    const int height = static_cast<int>(ScaleY() * 20.0f);
    image.Load("", 1, width, height, 0);
    image.SetColorKey(0, 0, 0, 1);
    // From here on a missing owner, record or name just leaves the image without text; the quads
    // are already built. A name of "0" counts as none.
    if (owner_ == nullptr) return;
    NpcRecord row = FindNpcRecord(db_, owner_->characterNumber());
    if (!row) return;
    const char* name = row.Text(4);
    if (name[0] == '\0' || (name[0] == '0' && name[1] == '\0')) return;
    const char* face = db_->GetString(8);
    if (face == nullptr) face = "";
    const int size_x = static_cast<int>(ScaleX() * 16.0f), size_y = static_cast<int>(ScaleY() * 16.0f);
    const int y0 = static_cast<int>(ScaleY() * 18.0f);
    image.DrawText(0, 0, y0 - 2, name, 0, 0, 0, face, size_x, size_y);
    image.DrawText(0, 0, y0, name, 0, 0, 0, face, size_x, size_y);
    image.DrawText(0, 2, y0 - 2, name, 0, 0, 50, face, size_x, size_y);
    image.DrawText(0, 2, y0, name, 0, 0, 50, face, size_x, size_y);
    // Drawn last so that the yellow text lies on top, in the middle of four copies one pixel off
    // toward each corner.
    image.DrawText(0, 1, y0 - 1, name, 255, 255, 0, face, size_x, size_y);
}

void BarPlate::Show(bool show, bool fade) {
    if (owner_ == nullptr) return;
    if (show && nameImage_ == 0 && bar_.node == 0) Build();
    if (fade) {
        // The quads must be visible for a fade in either direction; after a fade out, Update hides
        // them. The name does not fade but switches at once.
        OverheadPlate::SetVisible(true);
        ShowName(show);
        if (show) {
            showTimer_ = kShowTime;
            state_ = kFadingIn;
        } else {
            state_ = kFadingOut;
        }
    } else {
        state_ = show ? kShown : kHidden;
        OverheadPlate::SetVisible(show);
        ShowName(show);
    }
}

void BarPlate::Update(float dt) {
    if (owner_ == nullptr) return;
    if (state_ != kHidden) {
        Vec3 anchor{};
        // When the owner gives no anchor, the plate stays where it was last placed.
        if (owner_->anchor(&anchor)) {
            RenderViewHandle view;
            view.Set(views_->renderView);
            const float point[3] = {anchor.x, anchor.y, anchor.z};
            // Pixels of the view, y downward. A point behind the eye is not
            // written: the far-off start keeps the plate and name off screen.
            float s[4] = {-1e4f, -1e4f, 0, 0};
            view.ProjectPoint(views_->sceneCamera, point, s, 2, 0);
            Place(Vec3{s[0], s[1], s[2]});
            // Judged by the anchor point alone, not by the extent of the plate.
            const bool onScreen = s[0] >= 0.0f && s[0] <= static_cast<float>(ViewWidth()) && s[1] >= 0.0f &&
                                  s[1] <= static_cast<float>(ViewHeight());
            if (nameImage_ != 0) {
                Image2DHandle image;
                image.Set(nameImage_);
                if (onScreen) {
                    // Offsets are in reference pixels: at scale 1 an anchor at (500, 300) puts the
                    // image at (448, 281).
                    image.SetPosition(static_cast<int>(s[0] - 52.0f * ScaleX()),
                                      static_cast<int>(s[1] - 19.0f * ScaleY()));
                    // Back on screen: the name shows again if the plate shows it.
                    image.SetVisible(nameShown_ ? 1 : 0);
                } else {
                    image.SetVisible(0);
                }
            }
        }
    }
    if (state_ == kFadingIn) {
        // Starts from the current opacity, so a fade in that interrupts a fade out carries on from
        // there.
        opacity_ += 0.05f * dt;
        if (opacity_ >= kOpacity) {
            opacity_ = kOpacity;
            state_ = kShown;
        }
        SetQuadAlpha(opacity_);
    } else if (state_ == kFadingOut) {
        opacity_ -= 0.05f * dt;
        if (opacity_ < 0.1f) {
            opacity_ = 0.0f;
            // The full alpha goes back on before hiding, so a later Show without a fade does not
            // bring up a nearly clear plate.
            SetQuadAlpha(kOpacity);
            OverheadPlate::SetVisible(false);
            state_ = kHidden;
        } else {
            SetQuadAlpha(opacity_);
        }
    } else if (state_ == kShown) {
        // The timer runs only in this state, so the fade in does not use up show time. At zero the
        // plate starts its own fade out.
        showTimer_ -= dt;
        if (showTimer_ <= 0.0f) Show(false, true);
    }
    // Runs in the hidden state too, so the bar is up to date when the plate comes back.
    OverheadPlate::Update(dt);
}
