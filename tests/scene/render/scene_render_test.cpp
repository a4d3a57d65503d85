// Scenes drawn on the OpenGL backend (the offscreen driver when no display
// is set), checked by reading the frame back.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <platform/window.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/files/pack_writer.h"
#include "engine/image2d/image_encode.h"
#include "engine/render/device_resources.h"
#include "engine/render/render_device.h"
#include "scene/render/batch_list.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "scene/scene_root.h"
#include "tests/scene/assets/model_fixtures.h"
#include "tests/support/offscreen_root.h"

namespace {

// Opens a real engine root on an offscreen window for each test and hands out the pieces needed to
// draw: the root, its device, the main view, the main scene and a camera. A test adds nodes, calls
// Frame to draw and read back the picture, and compares pixels or device counters. The camera
// starts at the origin looking along -Z.
class SceneRenderTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 320, kHeight = 240;

    void SetUp() override {
        // The final 0 leaves a driver already named in the environment alone. The variable has to
        // be in place before the window is opened.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        plat::ResetWindowBackend();
        // The hooks are filled before Open receives them, so the root is created with scenes and
        // the scene renderer already attached.
        RootObjectHooks hooks;
        InstallSceneHooks(hooks);
        InstallSceneRenderer(hooks);
        // A fatal failure inside Open would only leave Open itself. The wrapper ends SetUp too,
        // before the lines below use a root that may not exist.
        ASSERT_NO_FATAL_FAILURE(offscreen_.Open("scene test", kWidth, kHeight, 3, hooks));
        window_ = offscreen_.window;
        rootHandle_ = offscreen_.handle;
        root_ = offscreen_.root;
        device_ = offscreen_.device;
        view_ = LookupRenderView(root_->GetMainView());
        scene_.Set(root_->GetMainScene());
        ASSERT_NE(LookupSceneGraph(scene_.Get()), nullptr);
        // The camera is made while group 0 is selected, and what a test creates later goes into
        // group 1. This is why the drawing order is read from list 1 further down.
        scene_.SelectGroup(0);
        camera_.Set(scene_.CreateCamera(0));
        // The aspect follows the frame, 320 / 240, so that shapes keep their proportions on
        // screen.
        camera_.SetAspect(float(kWidth) / kHeight);
        scene_.SelectGroup(1);
    }
    void TearDown() override { offscreen_.Close(); }
    // Camera at (0, -distance, 0) looking along +Y, Z up.
    void LookAlongY(float distance) {
        // A turn of 90 degrees about X takes the view direction from -Z to +Y. The move comes
        // after it but still counts along the scene's Y axis; a distance of 0 just turns the
        // camera.
        camera_.Rotate(0, 90, 0);
        camera_.Translate(0, -distance, 0, 2);
    }
    // Uses one colour for both ambient and diffuse, so the shade of a lit surface depends on the
    // lights and not on a difference between the two. Returns the material's number, which Add
    // writes into the faces.
    int Material(float r, float g, float b) {
        const float ambient[3] = {r, g, b}, diffuse[3] = {r, g, b}, zero[3] = {0, 0, 0};
        return root_->CreateMaterial(nullptr, 0, ambient, diffuse, zero, 10, zero, 0, 0, 0, 0, nullptr,
                                     nullptr, 0, nullptr, 0, 0);
    }
    // Starts from an empty model node and gives it the object's mesh. The faces are copied first,
    // so one ModelObject can serve several nodes with different materials. With kVertexPreLit,
    // floats 3 to 5 of a vertex are its colour instead of its normal.
    SceneNodeHandle Add(const ModelObject& o, int material, int vertexKind = 0) {
        SceneNodeHandle n(scene_.CreateModel(nullptr, -1));
        std::vector<MeshFace> faces = o.faces;
        for (MeshFace& f : faces) f.material = material;
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_EQ(n.AddMeshPart(o.vertices.data(), o.vertexCount, 1, faces.data(),
                                static_cast<int>(faces.size()), 1, vertexKind),
                  1);
        return n;
    }
    // Draws the main view and returns the whole frame row by row: pixel (x, y) is at y * kWidth +
    // x, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Tests mask the top byte
    // off, since its alpha is not part of what they check.
    std::vector<uint32_t> Frame() {
        EXPECT_EQ(view_->Render(camera_.Get(), 0, 0), 1);
        std::vector<uint32_t> px;
        EXPECT_EQ(device_->device->ReadPixels(0, 0, kWidth, kHeight, &px), plat::gfx::Result::Ok);
        return px;
    }
    // The same view as view_, reached through its handle, for the calls that the tests make on the
    // handle class, such as fog, texture preparation and the warm-up.
    RenderViewHandle MainView() {
        RenderViewHandle h;
        h.Set(root_->GetMainView());
        return h;
    }
    // Sum of the three channels, from 0 for black to 765 for white.
    static int Brightness(uint32_t argb) {
        return int((argb >> 16) & 0xFF) + int((argb >> 8) & 0xFF) + int(argb & 0xFF);
    }

    plat::WindowHandle window_ = nullptr;
    // The window, handle, root and device fields are copies of what this object opened. They are
    // of no use once TearDown has closed it.
    test_support::OffscreenRoot offscreen_;
    uint32_t rootHandle_ = 0;
    EngineRoot* root_ = nullptr;
    RenderDevice* device_ = nullptr;
    RenderView* view_ = nullptr;
    SceneGraphHandle scene_;
    SceneNodeHandle camera_;
};

// A quad 10 units on a side, facing +z, two-sided, texture coordinates 0..1.
ModelObject TenUnitQuad() {
    ModelObject quad;
    quad.vertexCount = 4;
    // Floats 3 to 5 are 1, 0, 0. A pre-lit part reads them as a colour, so the quad shows as red
    // when added with kVertexPreLit.
    const float v[4][8] = {{-5, -5, 0, 1, 0, 0, 0, 0},
                           {5, -5, 0, 1, 0, 0, 1, 0},
                           {5, 5, 0, 1, 0, 0, 1, 1},
                           {-5, 5, 0, 1, 0, 0, 0, 1}};
    for (const auto& p : v) quad.vertices.insert(quad.vertices.end(), p, p + 8);
    quad.faces = {{-1, 1, {0, 1, 2}}, {-1, 1, {0, 2, 3}}};
    return quad;
}

}  // namespace

TEST_F(SceneRenderTest, ANullCameraOnlyClears) {
    view_->SetClearColor(0, 0, 1);
    // Called directly, a null camera is accepted and the view is still cleared. The last line
    // shows the other way in: Render with camera handle 0 refuses and returns 0.
    ASSERT_EQ(RenderViewScene(view_, nullptr, 1, 1), 1);
    std::vector<uint32_t> px;
    device_->device->ReadPixels(0, 0, kWidth, kHeight, &px);
    // 320 * 240 / 2 = 38400 is the first pixel of row 120. With no node drawn, any pixel would
    // show the clear colour.
    EXPECT_EQ(px[kWidth * kHeight / 2] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(view_->Render(0, 0, 0), 0);
}

TEST_F(SceneRenderTest, FogClearsWithItsColourUntilSwitchedOffAndPointsBehindTheEyeAreNotProjected) {
    view_->SetClearColor(0, 0, 1);
    MainView().SetFogColor(1, 0, 0);
    MainView().SetFogEnable(1);
    std::vector<uint32_t> px = Frame();
    // The scene holds nothing to draw, so pixel 100 of the first row is pure background: the fog
    // colour while fog is on, then the clear colour again.
    EXPECT_EQ(px[100] & 0xFFFFFF, 0xFF0000u);
    MainView().SetFogEnable(0);
    px = Frame();
    EXPECT_EQ(px[100] & 0xFFFFFF, 0x0000FFu);
    // The camera looks along -Z from the origin.
    const float behind[3] = {0, 0, 10}, ahead[3] = {0, 0, -10};
    // Filled with a marker value to prove that a point behind the eye leaves the output untouched,
    // apart from the 0 that is returned.
    float out[3] = {-7, -7, -7};
    EXPECT_EQ(view_->ProjectPoint(camera_.Get(), behind, out, 2, 1), 0);
    EXPECT_FLOAT_EQ(out[0], -7.0f);
    EXPECT_EQ(view_->ProjectPoint(camera_.Get(), ahead, out, 2, 1), 1);
    // Mode 2 answers in pixels, so a point straight ahead lands at the middle, (160, 120).
    EXPECT_NEAR(out[0], kWidth / 2.0f, 0.5f);
    EXPECT_NEAR(out[1], kHeight / 2.0f, 0.5f);
    EXPECT_GT(out[2], 0.0f);
    // Mode 3 is refused even for a point that is plainly visible.
    EXPECT_EQ(view_->ProjectPoint(camera_.Get(), ahead, out, 3, 1), 0);
    // Mode 1: the camera's window, -1..1 by default; outside it the point is
    // still written.
    EXPECT_EQ(view_->ProjectPoint(camera_.Get(), ahead, out, 1, 0), 1);
    EXPECT_NEAR(out[0], 0.0f, 1e-4f);
    EXPECT_NEAR(out[1], 0.0f, 1e-4f);
    // 100 to the side at a depth of 10 is far beyond the window's edge. The call returns 0 but
    // still writes an x above 1, unlike the point behind the eye.
    const float aside[3] = {100, 0, -10};
    EXPECT_EQ(view_->ProjectPoint(camera_.Get(), aside, out, 1, 0), 0);
    EXPECT_GT(out[0], 1.0f);
}

TEST_F(SceneRenderTest, AScreenSpaceBatchLeavesTheNextBatchItsWorldMatrix) {
    // One node: a pre-lit red quad in the scene and a green quad in pixels at
    // the top left. The screen quad's part is added last, so it is drawn
    // first; the red quad after it must be back in its place ahead of the
    // camera.
    const ModelObject quad = TenUnitQuad();
    SceneNodeHandle n = Add(quad, -1, kVertexPreLit);
    // Nine floats per vertex here instead of eight: x, y, z and w of a position already in screen
    // space, then the colour and the texture coordinates. The corners span 40 by 40 pixels.
    const float screen[4][9] = {{0, 0, 0.5f, 1, 0, 1, 0, 0, 0},
                                {40, 0, 0.5f, 1, 0, 1, 0, 1, 0},
                                {40, 40, 0.5f, 1, 0, 1, 0, 1, 1},
                                {0, 40, 0.5f, 1, 0, 1, 0, 0, 1}};
    const MeshFace faces[2] = {{-1, 1, {0, 1, 2}}, {-1, 1, {0, 2, 3}}};
    ASSERT_EQ(n.AddMeshPart(&screen[0][0], 4, 1, faces, 2, 1, kVertexTransformed), 1);
    // Moves the node, and with it the red quad, 30 units ahead of the camera. The screen quad
    // belongs to the same node but must stay in its corner.
    n.Translate(0, 0, -30, 0);
    const std::vector<uint32_t> px = Frame();
    // Checked first, since the pixels below prove nothing about the order of two batches unless
    // both were drawn.
    ASSERT_EQ(LookupSceneGraph(scene_.Get())->LastRenderStats().batches, 2);
    EXPECT_EQ(px[static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2] & 0xFFFFFF, 0xFF0000u);
    // Read back bottom-up or top-down, one of the two corners holds the green quad.
    const uint32_t top = px[10 * kWidth + 10] & 0xFFFFFF,
                   bottom = px[(kHeight - 11) * kWidth + 10] & 0xFFFFFF;
    EXPECT_TRUE(top == 0x00FF00u || bottom == 0x00FF00u) << std::hex << top << " " << bottom;
}

TEST_F(SceneRenderTest, LitBoxCoversItsProjectedRectangleAndIsBrighterOnTheLitSide) {
    LookAlongY(200);
    SceneNodeHandle box = Add(FixtureBox(40, 40, 40, nullptr), Material(1, 1, 1));
    // The box stands on its own origin, so lowering it by half its height centres it on the view
    // axis.
    box.Translate(0, 0, -20, 0);
    box.Rotate(2, 45, 2);
    SceneNodeHandle light(scene_.CreateLight(0));
    light.SetLightType(2);
    light.Rotate(1, -90, 0);  // shining along +X onto the box's -X side
    // A little ambient light keeps the side turned away from the light above black, so the box can
    // be told from the black background there.
    root_->SetAmbientLight(0.1f, 0.1f, 0.1f);
    view_->SetClearColor(0, 0, 0);
    const std::vector<uint32_t> px = Frame();
    // The box's outline on screen: the projection of its widest corners.
    const float left[3] = {-28.28f, 0, 0}, right[3] = {28.28f, 0, 0}, top[3] = {0, -28.28f, 20},
                bottom[3] = {0, -28.28f, -20};
    float l[3], r[3], t[3], b[3];
    ASSERT_EQ(view_->ProjectPoint(camera_.Get(), left, l, 2, 0), 1);
    ASSERT_EQ(view_->ProjectPoint(camera_.Get(), right, r, 2, 0), 1);
    ASSERT_EQ(view_->ProjectPoint(camera_.Get(), top, t, 2, 0), 1);
    ASSERT_EQ(view_->ProjectPoint(camera_.Get(), bottom, b, 2, 0), 1);
    const int cy = kHeight / 2;
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * kWidth + x]; };
    // The samples lie 4 to 6 pixels inside or outside the projected outline, so rounding at the
    // edges can't decide the result.
    EXPECT_GT(Brightness(at(int(l[0]) + 4, cy)), 30);
    EXPECT_GT(Brightness(at(int(r[0]) - 4, cy)), 0);
    EXPECT_EQ(Brightness(at(int(l[0]) - 4, cy)), 0);
    EXPECT_EQ(Brightness(at(int(r[0]) + 4, cy)), 0);
    EXPECT_EQ(Brightness(at(kWidth / 2, int(t[1]) - 6)), 0);
    EXPECT_EQ(Brightness(at(kWidth / 2, int(b[1]) + 6)), 0);
    EXPECT_GT(Brightness(at(kWidth / 2, cy)), 0);
    // The side facing the light (screen left) is brighter than the other.
    EXPECT_GT(Brightness(at(int(l[0]) + 6, cy)), Brightness(at(int(r[0]) - 6, cy)) + 60);
    EXPECT_GE(LookupSceneGraph(scene_.Get())->LastRenderStats().nodes, 1);
}

// A mesh goes to the device's buffers once; an edit of its vertices in
// place reaches the picture (the same pixels as a mesh built with the edit);
// its buffers go back when the node goes.
TEST_F(SceneRenderTest, AnUnlitNodeIgnoresTheScenesLights) {
    // A dark grey box facing a red light: lit it takes the light's colour;
    // with lighting switched off for the node it shows its plain white.
    SceneNodeHandle box = Add(FixtureBox(40, 40, 40, nullptr), Material(0.5f, 0.5f, 0.5f));
    // The camera has not been turned, so the box has to be moved along -Z to come into view. It
    // then spans depths 20 to 60.
    box.Translate(0, 0, -60, 0);
    SceneNodeHandle light(scene_.CreateLight(0));
    // Left unturned, the light shines along -Z like the camera looks, straight onto the face that
    // is seen.
    light.SetLightType(2);
    light.SetLightColor(1, 0, 0);
    root_->SetAmbientLight(0, 0, 0);
    const size_t centre = static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2;
    uint32_t c = Frame()[centre];
    EXPECT_GT((c >> 16) & 0xFF, 60u) << std::hex << c;
    // The low 16 bits are green and blue. Keeping them below 0x1010 means that green is at most 16
    // of 255, so almost nothing but the light's red arrives.
    EXPECT_LT(c & 0xFFFF, 0x1010u) << std::hex << c;
    // Option 10 set to 0 turns lighting off for this node. The result is full white although the
    // material is half grey, so an unlit node doesn't take its shade from the material's colour.
    box.SetRenderOption(10, 0);
    c = Frame()[centre];
    EXPECT_EQ(c & 0xFFFFFF, 0xFFFFFFu) << std::hex << c;
}

TEST_F(SceneRenderTest, MeshBuffersAreMadeOnceFollowVertexEditsAndGoWithTheirNode) {
    LookAlongY(200);
    view_->SetClearColor(0, 0, 0);
    // The device may already hold buffers of its own, so the checks count from this number and not
    // from zero.
    const int before = device_->device->Stats().liveBuffers;
    const int material = Material(1, 1, 1);
    ModelObject box = FixtureBox(40, 40, 40, nullptr);
    SceneNodeHandle node = Add(box, material);
    const std::vector<uint32_t> first = Frame();
    EXPECT_EQ(device_->device->Stats().liveBuffers, before + 2);  // vertices and indices
    // A second frame of an unchanged scene gives the same pixels, and the count below shows that
    // it added no buffers.
    EXPECT_EQ(Frame(), first);
    EXPECT_EQ(device_->device->Stats().liveBuffers, before + 2);
    // Stretch the box sideways through the part's own vertex array.
    auto* vertices = static_cast<float*>(const_cast<void*>(node.GetMeshPartInfo(0)));
    ASSERT_NE(vertices, nullptr);
    // A vertex is 8 floats with x first, so stepping by 8 doubles x and leaves the normals and
    // texture coordinates as they are.
    for (int i = 0; i < box.vertexCount; ++i) vertices[i * 8] *= 2.0f;
    // The array was changed directly, without a call on the node, so the part has to be told
    // before the next frame.
    node.SetPartFlags(0x2);  // positions changed
    const std::vector<uint32_t> stretched = Frame();
    EXPECT_NE(stretched, first);
    EXPECT_EQ(device_->device->Stats().liveBuffers, before + 2);
    ASSERT_EQ(scene_.DestroyNode(node.Get()), 1);
    // The buffers go back during DestroyNode; no further frame is needed to collect them.
    EXPECT_EQ(device_->device->Stats().liveBuffers, before);
    // Applies the same stretch to the source model and builds a fresh node from it. Equal pixels
    // show that the edit in place reached the device completely.
    for (int i = 0; i < box.vertexCount; ++i) box.vertices[static_cast<size_t>(i) * 8] *= 2.0f;
    SceneNodeHandle again = Add(box, material);
    EXPECT_EQ(Frame(), stretched);
    ASSERT_EQ(scene_.DestroyNode(again.Get()), 1);
    EXPECT_EQ(device_->device->Stats().liveBuffers, before);
}

// Buffer names a batch took from an earlier device (one made again after a
// display change gets the same renderer index) are neither released on nor
// drawn from the device of now: the batch makes its own anew.
TEST_F(SceneRenderTest, BatchesNeverUseBufferNamesOfAnEarlierDevice) {
    LookAlongY(200);
    view_->SetClearColor(0, 0, 0);
    SceneNodeHandle node = Add(FixtureBox(40, 40, 40, nullptr), Material(1, 1, 1));
    const std::vector<uint32_t> first = Frame();
    // Looked up after the first frame, because drawing is what builds the node's geometry and its
    // buffers.
    BatchList* list = LookupBatchList(LookupSceneNode(node.Get())->GetRenderGeometry());
    ASSERT_NE(list, nullptr);
    RenderBatch* batch = nullptr;
    // The box has a single material, so a single slot is expected to be filled and the loop finds
    // that batch wherever it sits.
    for (auto& slot : list->slots)
        if (slot != nullptr) batch = slot.get();
    ASSERT_NE(batch, nullptr);
    // A copy, since the batch overwrites its names when it makes new buffers and the old pair is
    // still needed below.
    const BatchBuffers held = batch->buffers;
    ASSERT_NE(held.vertices, 0u);
    // As if the names came from the device that had this index before.
    batch->buffers.serial = device_->serial + 100;
    // Counted while the old pair is alive, so live includes it. The numbers below are relative to
    // this.
    const int live = device_->device->Stats().liveBuffers;
    EXPECT_EQ(Frame(), first);
    // With the serial no longer matching, the batch makes two buffers without releasing the old
    // two. Had it released them, the count would have stayed the same.
    EXPECT_EQ(device_->device->Stats().liveBuffers, live + 2);  // its own, made anew
    EXPECT_NE(batch->buffers.vertices, held.vertices);
    // The earlier names were left alone, and are still this device's own.
    EXPECT_EQ(device_->device->ReleaseBuffer(held.vertices), plat::gfx::Result::Ok);
    EXPECT_EQ(device_->device->ReleaseBuffer(held.indices), plat::gfx::Result::Ok);
    ASSERT_EQ(scene_.DestroyNode(node.Get()), 1);
    // From live: 2 new buffers, 2 released by hand and 2 gone with the node, so live + 2 - 2 - 2 =
    // live - 2.
    EXPECT_EQ(device_->device->Stats().liveBuffers, live - 2);
}

TEST_F(SceneRenderTest, TranslucentPanesDrawFarthestFirst) {
    // The camera looks along -Z from the origin; panes at depths 10, 20, 30.
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Created in the order middle, nearest, farthest, so neither the order of creation nor its
    // reverse would pass for a sort by depth.
    const float depths[3] = {-20, -10, -30};
    std::vector<SceneNode*> panes;
    for (int i = 0; i < 3; ++i) {
        ModelObject quad;
        quad.vertexCount = 4;
        const float s = 20;
        const float v[4][8] = {{-s, -s, 0, colours[i][0], colours[i][1], colours[i][2], 0, 0},
                               {s, -s, 0, colours[i][0], colours[i][1], colours[i][2], 1, 0},
                               {s, s, 0, colours[i][0], colours[i][1], colours[i][2], 1, 1},
                               {-s, s, 0, colours[i][0], colours[i][1], colours[i][2], 0, 1}};
        for (const auto& p : v) quad.vertices.insert(quad.vertices.end(), p, p + 8);
        quad.faces = {{-1, 1, {0, 1, 2}}, {-1, 1, {0, 2, 3}}};
        SceneNodeHandle n = Add(quad, -1, kVertexPreLit);
        n.Translate(0, 0, depths[i], 0);
        n.SetAlpha(0.6f);
        panes.push_back(LookupSceneNode(n.Get()));
    }
    // Made last and without parts, yet expected at the head of the drawn list: nodes at full
    // opacity come before the translucent ones.
    SceneNodeHandle opaque(scene_.CreateGroupNode(0));
    const std::vector<uint32_t> px = Frame();
    std::vector<float> order;
    for (ObjectListEntry* e = LookupSceneGraph(scene_.Get())->GetDrawnList(1)->first; e != nullptr;
         e = e->next) {
        auto* n = static_cast<SceneNode*>(e->object);
        // Keeps the panes and passes over the opaque node. Depths are negative ahead of the
        // camera, so farthest first means rising values: -30, -20, -10.
        if (n->opacityByte < 255) order.push_back(n->viewDepth);
    }
    EXPECT_EQ(order, (std::vector<float>{-30, -20, -10}));
    EXPECT_EQ(LookupSceneGraph(scene_.Get())->GetDrawnList(1)->first->object, LookupSceneNode(opaque.Get()));
    // The nearest pane (green) was drawn last and dominates the centre.
    const uint32_t c = px[static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2];
    EXPECT_GT((c >> 8) & 0xFF, (c >> 16) & 0xFF);
    EXPECT_GT((c >> 8) & 0xFF, c & 0xFF);
}

TEST_F(SceneRenderTest, ShownBoundsAreOutlinedUnlit) {
    // A red pre-lit quad ahead; its bounds, when shown, are drawn as white
    // lines with the default material and lighting off.
    const ModelObject quad = TenUnitQuad();
    SceneNodeHandle n = Add(quad, -1, kVertexPreLit);
    n.Translate(0, 0, -30, 0);
    auto whitePixels = [](const std::vector<uint32_t>& px) {
        return std::count_if(px.begin(), px.end(), [](uint32_t c) { return (c & 0xFFFFFF) == 0xFFFFFFu; });
    };
    // Shows that neither the red quad nor the background has white pixels, so whatever is counted
    // later comes from the outline.
    EXPECT_EQ(whitePixels(Frame()), 0);
    n.SetShowBounds(1);
    n.SetRenderOption(10, 1);  // a lit node outlines its bounds in the same white
    // The outline is made of thin lines, so the test asks for a modest number of exactly white
    // pixels and not for an exact count.
    EXPECT_GT(whitePixels(Frame()), 40);
}

TEST_F(SceneRenderTest, FogDarkensAFarObject) {
    LookAlongY(0);
    const int white = Material(1, 1, 1);
    SceneNodeHandle nearBox = Add(FixtureBox(10, 10, 10, nullptr), white);
    // The boxes stand left and right of the view axis, so neither hides the other, and both are
    // lowered by half their height to centre them on it.
    nearBox.Translate(-8, 60, -5, 0);
    SceneNodeHandle farBox = Add(FixtureBox(60, 60, 60, nullptr), white);
    farBox.Translate(30, 420, -30, 0);
    for (SceneNodeHandle n : {nearBox, farBox}) n.SetRenderOption(10, 0);  // unlit: only fog changes them
    MainView().SetFogEnable(1);
    // If the fog is taken as linear from 0 to 500, the near box's front at 55 keeps 0.89 of its
    // white and the far box's front at 390 keeps 0.22. As sums of channels this is about 680
    // against 168, well within the limits below.
    MainView().SetFogRange(0, 500);
    MainView().SetFogColor(0, 0, 0);
    const std::vector<uint32_t> px = Frame();
    float nearCentre[3] = {-8, 60, 0}, farCentre[3] = {30, 420, 0}, a[3], b[3];
    ASSERT_EQ(view_->ProjectPoint(camera_.Get(), nearCentre, a, 2, 0), 1);
    ASSERT_EQ(view_->ProjectPoint(camera_.Get(), farCentre, b, 2, 0), 1);
    // The row is cut to a whole number before it is multiplied by the width. Multiplying the
    // fraction as well would shift the sample sideways into another column.
    const int nearLevel = Brightness(px[static_cast<size_t>(a[1]) * kWidth + int(a[0])]);
    const int farLevel = Brightness(px[static_cast<size_t>(b[1]) * kWidth + int(b[0])]);
    EXPECT_GT(nearLevel, 300);
    EXPECT_GT(farLevel, 0);
    EXPECT_LT(farLevel, nearLevel - 200);
}

TEST_F(SceneRenderTest, LevelOfDetailFollowsTheViewDistance) {
    LookAlongY(0);
    ModelObject disc = FixtureProgressive(101, 3);
    SceneNodeHandle n(scene_.CreateModel(nullptr, -1));
    SceneNode* node = LookupSceneNode(n.Get());
    // 101 vertices and 99 faces at full detail; the collapse table tells how vertices merge on the
    // way down to the minimum of 3.
    ASSERT_NE(node->AddLodMeshPart(disc.vertices.data(), 101, 1, disc.faces.data(), 99, disc.collapse.data(),
                                   3, 0, 1, 0),
              nullptr);
    n.SetAutoDetail(1, 0);
    n.Rotate(0, 90, 0);  // face the camera
    // The rows build on each other, because a level stays in force until a distance changes it.
    // The count is 3 + int(98 * level): 0.9 gives 3 + 88 = 91, and 0.255 gives 3 + 24 = 27. The
    // last row still has 27 although the disc is close again, so don't reorder them.
    const struct {
        float distance;
        int vertices;
    } cases[] = {{40, 101},
                 {100, 3 + int(98 * 0.9f)},
                 {250, 3 + int(98 * 0.9f)},  // 0.85 is within 0.05 of 0.9: no change
                 {1000, 3 + int(98 * 0.255f)},
                 {30, 3 + int(98 * 0.255f)}};  // nearer than 50: the level stays
    // The farthest row puts the disc at 1000, which has to lie inside the view range for the node
    // to be drawn at all.
    camera_.SetFarPlane(2000);
    for (const auto& c : cases) {
        n.Translate(0, c.distance, 0, 2);
        // The level is chosen while drawing, so a frame is needed at each distance before it can
        // be read. The move back afterwards makes the next distance count from the camera again.
        Frame();
        EXPECT_EQ(node->FirstPart()->Lod()->levelVertexCount, c.vertices) << c.distance;
        n.Translate(0, -c.distance, 0, 2);
    }
}

TEST_F(SceneRenderTest, ModelsFromTheRootsPacksGetRealMaterials) {
    ModelFile box;
    box.objects.push_back(FixtureBox(40, 40, 40, "crate.tga"));
    RgbaImage crate(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) crate.Set(x, y, 250, 20, 20);
    // The process id in the name keeps test runs at the same time out of each other's files. The
    // other tests that write packs do the same.
    const std::string dir =
        std::filesystem::temp_directory_path() / ("vh_scene_render_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(WritePack(dir + "/mdl.dfo", {{"crate.lb3", WriteDb3Model(box)}}, false, &error)) << error;
    ASSERT_TRUE(WritePack(dir + "/tex.dfo", {{"crate.tga", EncodeTga(crate, 24)}}, false, &error)) << error;
    // The second argument tells the kinds of pack apart: the models are opened with 1 and the
    // textures with 2.
    ASSERT_EQ(root_->OpenPack((dir + "/mdl.dfo").c_str(), 1), 1);
    ASSERT_EQ(root_->OpenPack((dir + "/tex.dfo").c_str(), 2), 1);
    LookAlongY(200);
    // The name is given without an extension and is found as crate.lb3 in the model pack. Its
    // faces name crate.tga, which comes from the texture pack.
    SceneNodeHandle n(scene_.CreateModel("crate", -1));
    SceneNode* node = LookupSceneNode(n.Get());
    ASSERT_EQ(node->PartCount(), 1);
    const int m = node->FirstPart()->Mesh()->faces[0].material;
    ASSERT_NE(LookupMaterial(m), nullptr);
    EXPECT_EQ(GetMaterialTextureCount(m), 1);
    EXPECT_EQ(LookupMaterial(m)->references, 12);  // creator + one per face
    n.Translate(0, 0, -20, 0);
    // Without lighting the centre pixel shows the texture itself, near (250, 20, 20), and the
    // limits below leave room for filtering.
    n.SetRenderOption(10, 0);
    const std::vector<uint32_t> px = Frame();
    const uint32_t c = px[static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2];
    EXPECT_GT((c >> 16) & 0xFF, 200u);  // the texture's red
    EXPECT_LT(c & 0xFF, 60u);
    scene_.DestroyNode(n.Get());
    // The node's references go with it, and the count reaches 0. The material number can still be
    // looked up at this point.
    EXPECT_EQ(LookupMaterial(m)->references, 0);
    std::filesystem::remove_all(dir);
}

TEST_F(SceneRenderTest, ChosenNodesRenderIntoARenderTexture) {
    const float grey[3] = {0.5f, 0.5f, 0.5f}, zero[3] = {0, 0, 0};
    const int target = root_->CreateRenderTargetMaterial("shadow", 64, 64, grey, grey, zero, 1, zero);
    ASSERT_EQ(GetMaterialTextureCount(target), 1);
    ModelObject quad;
    quad.vertexCount = 4;
    const float v[4][8] = {{-5, -5, 0, 1, 1, 1, 0, 0},
                           {5, -5, 0, 1, 1, 1, 1, 0},
                           {5, 5, 0, 1, 1, 1, 1, 1},
                           {-5, 5, 0, 1, 1, 1, 0, 1}};
    for (const auto& p : v) quad.vertices.insert(quad.vertices.end(), p, p + 8);
    quad.faces = {{-1, 1, {0, 1, 2}}, {-1, 1, {0, 2, 3}}};
    SceneNodeHandle caster = Add(quad, -1, kVertexPreLit);
    caster.Translate(0, 0, -30, 0);
    SceneNodeHandle other = Add(quad, -1, kVertexPreLit);
    other.Translate(20, 0, -30, 0);
    // The first handle is the caster. The second is not one this test was given by the scene, and
    // the call still has to succeed and draw the caster.
    const uint32_t nodes[2] = {caster.Get(), 0xDEAD};
    const int depthTest = device_->states.depthTest;
    ASSERT_EQ(RenderNodesToTexture(view_, static_cast<CameraNode*>(LookupSceneNode(camera_.Get())), target,
                                   nodes, 2, 1),
              1);
    // Drawing into a texture must leave the depth test as it found it. Both the remembered state
    // and the device's own are compared, because a mismatch between them would make later state
    // changes go wrong.
    EXPECT_EQ(device_->states.depthTest, depthTest);
    EXPECT_EQ(device_->device->GetRenderState(plat::gfx::RenderState::ZEnable),
              static_cast<uint32_t>(depthTest));
    DeviceTexture* t = LookupDeviceTexture(GetMaterialTexture(target, 0));
    ASSERT_NE(t, nullptr);
    // ReadPixels reads from the current target, so the texture is made the target for the reading
    // and the normal one is restored with 0 afterwards.
    ASSERT_EQ(device_->device->SetRenderTarget(t->image.videoCopy), plat::gfx::Result::Ok);
    std::vector<uint32_t> px;
    ASSERT_EQ(device_->device->ReadPixels(0, 0, 64, 64, &px), plat::gfx::Result::Ok);
    device_->device->SetRenderTarget(0);
    EXPECT_EQ(px[32 * 64 + 32] & 0xFFFFFF, 0xFFFFFFu);  // the caster, white
    EXPECT_EQ(px[32 * 64 + 2] & 0xFFFFFF, 0u);          // the other node was not asked for
    // No camera and no target material are both refused with 0, unlike RenderViewScene, which
    // accepts a null camera and clears.
    EXPECT_EQ(RenderNodesToTexture(view_, nullptr, target, nodes, 2, 1), 0);
    EXPECT_EQ(RenderNodesToTexture(view_, static_cast<CameraNode*>(LookupSceneNode(camera_.Get())), -1, nodes,
                                   2, 1),
              0);
}

TEST_F(SceneRenderTest, AMaterialVertexShaderDrawsWithItsConstants) {
    const std::string dir = std::filesystem::temp_directory_path() / ("vh_vs_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/c16.vsh";
    // m4x4 multiplies the position by the matrix in c0 to c3, so the renderer has to load that
    // matrix for the box to appear at all. The colour is taken straight from c16, with no part for
    // the normal or the texture.
    const std::string text = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, c16\n";
    ASSERT_TRUE(plat::WriteFileAtomic(file, text.data(), text.size()));
    const float white[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
    const int m = root_->CreateMaterial(nullptr, 0, white, white, zero, 10, zero, 0, 0, 0, 0, nullptr,
                                        file.c_str(), 0, nullptr, 0, 0);
    ASSERT_GE(m, 0);
    // Checked apart from the material's number, so that a shader which did not load is reported
    // here and not as a wrong colour later.
    ASSERT_NE(LookupMaterial(m)->vertexShader, nullptr);
    LookAlongY(200);
    SceneNodeHandle n = Add(FixtureBox(40, 40, 40, nullptr), m);
    n.Translate(0, 0, -20, 0);
    n.SetRenderOption(10, 0);
    const std::vector<uint32_t> px = Frame();
    const uint32_t c = px[static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2];
    // c16 = (0.5, 0, 0, 1): half red, not the Material's white.
    EXPECT_NEAR(int((c >> 16) & 0xFF), 128, 3);
    EXPECT_LT((c >> 8) & 0xFF, 8u);
    EXPECT_LT(c & 0xFF, 8u);
    std::filesystem::remove_all(dir);
}

TEST_F(SceneRenderTest, ALightMapSamplesItsOwnCoordinateSet) {
    // Base: plain grey. Light map: red on its left half, blue on its right.
    RgbaImage base(16, 16), light(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            base.Set(x, y, 128, 128, 128);
            if (x < 8)
                light.Set(x, y, 255, 0, 0);
            else
                light.Set(x, y, 0, 0, 255);
        }
    const std::string dir =
        std::filesystem::temp_directory_path() / ("vh_lightmap_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(WritePack(dir + "/tex.dfo",
                          {{"base.tga", EncodeTga(base, 24)}, {"light.tga", EncodeTga(light, 24)}}, false,
                          &error))
        << error;
    ASSERT_EQ(root_->OpenPack((dir + "/tex.dfo").c_str(), 2), 1);
    // Both textures are meant to be drawn as two stages of one pass, so the device must offer at
    // least two.
    ASSERT_GE(device_->textureStages, 2);
    const float white[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
    const int m = root_->CreateMaterial("base.tga", 0, white, white, zero, 10, zero, 0, 0, 0, 0, nullptr,
                                        nullptr, 0, nullptr, 0, 0);
    // Mode 2 multiplies the texture with what is below it, as a light map needs.
    ASSERT_EQ(root_->AddMaterialTextures(m, "light.tga", 0, 2, 0, 0, 0, 0, nullptr, 0, 0), 1);
    ASSERT_EQ(GetMaterialTextureCount(m), 2);
    // The base coordinates stay on the light map's red half; the second set
    // sits on its blue half.
    ModelObject quad;
    quad.vertexCount = 4;
    const float v[4][8] = {{-20, 0, -20, 0, -1, 0, 0.1f, 0.1f},
                           {20, 0, -20, 0, -1, 0, 0.3f, 0.1f},
                           {20, 0, 20, 0, -1, 0, 0.3f, 0.3f},
                           {-20, 0, 20, 0, -1, 0, 0.1f, 0.3f}};
    for (const auto& p : v) quad.vertices.insert(quad.vertices.end(), p, p + 8);
    quad.faces = {{-1, 1, {0, 1, 2}}, {-1, 1, {0, 2, 3}}};
    LookAlongY(100);
    SceneNodeHandle n = Add(quad, m);
    n.SetRenderOption(10, 0);
    MeshData* mesh = LookupSceneNode(n.Get())->FirstPart()->Mesh();
    ASSERT_NE(mesh, nullptr);
    // One extra set with two floats per vertex, so extraCoords holds 4 * 2 = 8 values in vertex
    // order. Their u runs from 0.75 to 0.8, inside the blue half; the base u of 0.1 to 0.3 is
    // inside the red one.
    mesh->extraSetCount = 1;
    mesh->extraSetSize[0] = 2;
    mesh->extraCoords = {0.75f, 0.5f, 0.8f, 0.5f, 0.8f, 0.6f, 0.75f, 0.6f};
    // The mesh was changed behind the part's back, so the flag asks for its batches to be built
    // again with the new set. It is added with |= to keep the flags already there.
    LookupSceneNode(n.Get())->FirstPart()->flags |= kPartRebuild;
    const std::vector<uint32_t> px = Frame();
    const uint32_t c = px[static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2];
    // Light map x base: blue x grey.
    EXPECT_LT((c >> 16) & 0xFF, 8u) << std::hex << c;
    EXPECT_LT((c >> 8) & 0xFF, 8u) << std::hex << c;
    // Blue 255 times grey 128 / 255 gives 128. Had the light map used the base coordinates, the
    // 128 would be in red and blue would be 0.
    EXPECT_NEAR(int(c & 0xFF), 128, 4) << std::hex << c;
    std::filesystem::remove_all(dir);
}

TEST_F(SceneRenderTest, EachBlendModeJoinsTheSecondTextureAsItsRulesSay) {
    // Two plain textures; the second takes each blend mode, drawn as a later
    // pass (one stage) and as the second stage of one pass (two stages).
    RgbaImage one(16, 16), two(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            one.Set(x, y, 200, 100, 50);
            two.Set(x, y, 128, 255, 64);
        }
    const std::string dir = std::filesystem::temp_directory_path() / ("vh_blend_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(WritePack(dir + "/tex.dfo",
                          {{"one.tga", EncodeTga(one, 24)}, {"two.tga", EncodeTga(two, 24)}}, false, &error))
        << error;
    ASSERT_EQ(root_->OpenPack((dir + "/tex.dfo").c_str(), 2), 1);
    ASSERT_GE(device_->textureStages, 2);
    LookAlongY(200);
    struct Row {
        int stages, mode;
        int r, g, b;
    };
    // A later pass blends with the node's source alpha / inverse source alpha
    // (the light map's mode 2: destination colour x texture); within a pass
    // 1 modulates with the diffuse colour (white), 2 and 3 with the stage
    // before, 4 keeps the stage as the row before left it, 5 and 6 add.
    const Row rows[] = {
        {1, 1, 128, 255, 64}, {1, 2, 100, 100, 13},  {1, 3, 128, 255, 64},  {1, 4, 128, 255, 64},
        {1, 5, 128, 255, 64}, {1, 6, 255, 255, 255}, {2, 1, 128, 255, 64},  {2, 2, 100, 100, 13},
        {2, 3, 100, 100, 13}, {2, 4, 100, 100, 13},  {2, 5, 255, 255, 114}, {2, 6, 255, 255, 114},
    };
    const float white[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
    const int stageCount = device_->textureStages;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "stages " << row.stages << " mode " << row.mode);
        // Overrides the number of stages the renderer believes it has: with 1 the second texture
        // needs a pass of its own, with 2 both fit into one.
        device_->textureStages = row.stages;
        const int m = root_->CreateMaterial("one.tga", 0, white, white, zero, 10, zero, 0, 0, 0, 0, nullptr,
                                            nullptr, 0, nullptr, 0, 0);
        ASSERT_EQ(root_->AddMaterialTextures(m, "two.tga", 0, row.mode, 0, 0, 0, 0, nullptr, 0, 0), 1);
        SceneNodeHandle n = Add(FixtureBox(40, 40, 40, nullptr), m);
        n.Translate(0, 0, -20, 0);
        n.SetRenderOption(10, 0);
        const std::vector<uint32_t> px = Frame();
        const uint32_t c = px[static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2];
        EXPECT_NEAR(int((c >> 16) & 0xFF), row.r, 3) << std::hex << c;
        EXPECT_NEAR(int((c >> 8) & 0xFF), row.g, 3) << std::hex << c;
        EXPECT_NEAR(int(c & 0xFF), row.b, 3) << std::hex << c;
        // The box goes before the next row adds its own in the same place, and before the material
        // that its faces refer to is released.
        scene_.DestroyNode(n.Get());
        root_->ReleaseMaterial(m);
    }
    device_->textureStages = stageCount;
    std::filesystem::remove_all(dir);
}

TEST_F(SceneRenderTest, AMaterialWithMoreTexturesThanStagesDrawsInSeveralPasses) {
    // Five textures on two stages: passes of 2, 2 and 1 textures, the later
    // ones blended onto the first.
    RgbaImage one(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) one.Set(x, y, 200, 100, 50);
    const std::string dir =
        std::filesystem::temp_directory_path() / ("vh_passes_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(WritePack(dir + "/tex.dfo", {{"one.tga", EncodeTga(one, 24)}}, false, &error)) << error;
    ASSERT_EQ(root_->OpenPack((dir + "/tex.dfo").c_str(), 2), 1);
    LookAlongY(200);
    const float white[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
    const int stageCount = device_->textureStages;
    // Set before the material is drawn, since the renderer splits the textures into passes by this
    // number.
    device_->textureStages = 2;
    const int m = root_->CreateMaterial("one.tga", 0, white, white, zero, 10, zero, 0, 0, 0, 0, nullptr,
                                        nullptr, 0, nullptr, 0, 0);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(root_->AddMaterialTextures(m, "one.tga", 0, 1, 0, 0, 0, 0, nullptr, 0, 0), 1);
    ASSERT_EQ(GetMaterialTextureCount(m), 5);
    SceneNodeHandle n = Add(FixtureBox(40, 40, 40, nullptr), m);
    // The starting state, so that the 1 found after the frame must have come from the drawing.
    ASSERT_EQ(device_->states.alphaBlend, 0);
    Frame();
    uint32_t primitives = 0, vertices = 0;
    GetDeviceFrameCounters(device_->index, &primitives, &vertices);
    EXPECT_EQ(primitives, 3u * 12u) << "the box's 12 triangles, three times";
    EXPECT_EQ(device_->states.alphaBlend, 1) << "the last pass blends";
    device_->textureStages = 5;
    Frame();
    // The counters cover the latest frame and do not add up: 12 here, not 36 + 12.
    GetDeviceFrameCounters(device_->index, &primitives, &vertices);
    EXPECT_EQ(primitives, 12u) << "one pass when the stages suffice";
    device_->textureStages = stageCount;
    scene_.DestroyNode(n.Get());
    // The test's own hold on the material is released after the node that used it is gone.
    root_->ReleaseMaterial(m);
    std::filesystem::remove_all(dir);
}

TEST_F(SceneRenderTest, AnEnvironmentLayerLooksUpTheViewSpaceNormal) {
    // Black base; the environment map's quarters across u are red, green,
    // blue, white, so the colour tells which u the normal gave.
    const uint8_t quarters[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    RgbaImage base(16, 16), env(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            base.Set(x, y, 0, 0, 0);
            // x / 4 picks the quarter, so columns 0 to 3 are red, 4 to 7 green, 8 to 11 blue and
            // 12 to 15 white.
            env.Set(x, y, quarters[x / 4][0], quarters[x / 4][1], quarters[x / 4][2]);
        }
    const std::string dir =
        std::filesystem::temp_directory_path() / ("vh_envmap_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(WritePack(dir + "/tex.dfo",
                          {{"black.tga", EncodeTga(base, 24)}, {"env.tga", EncodeTga(env, 24)}}, false,
                          &error))
        << error;
    ASSERT_EQ(root_->OpenPack((dir + "/tex.dfo").c_str(), 2), 1);
    const float white[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
    const int m = root_->CreateMaterial("black.tga", 0, white, white, zero, 10, zero, 0, 0, 0, 0, nullptr,
                                        nullptr, 0, nullptr, 0, 0);
    // Mode 6 adds the looked-up colour to the base. The base is black, so the pixel shows the
    // environment map's colour unchanged.
    ASSERT_EQ(root_->AddMaterialTextures(m, "env.tga", 0, 6, 0, 0, 0, 0, nullptr, 0, 0), 1);
    ModelObject quad;
    quad.vertexCount = 4;
    const float v[4][8] = {{-10, 0, -10, 0, -1, 0, 0, 0},
                           {10, 0, -10, 0, -1, 0, 1, 0},
                           {10, 0, 10, 0, -1, 0, 1, 1},
                           {-10, 0, 10, 0, -1, 0, 0, 1}};
    for (const auto& p : v) quad.vertices.insert(quad.vertices.end(), p, p + 8);
    quad.faces = {{-1, 1, {0, 1, 2}}, {-1, 1, {0, 2, 3}}};
    LookAlongY(100);
    SceneNodeHandle left = Add(quad, m), right = Add(quad, m);
    left.Translate(-12, 0, 0, 0);
    right.Translate(12, 0, 0, 0);
    // Opposite tilts give the two quads different normals toward the camera, and so different
    // values of u.
    left.Rotate(2, 30, 2);
    right.Rotate(2, -30, 2);
    left.SetRenderOption(10, 0);
    right.SetRenderOption(10, 0);
    const std::vector<uint32_t> px = Frame();
    int seen[2] = {-1, -1};
    int k = 0;
    for (SceneNodeHandle* h : {&left, &right}) {
        SCOPED_TRACE(k);
        SceneNode* node = LookupSceneNode(h->Get());
        // The view-space normal, and u = (nx - ny + nz) / 2 from the
        // environment layer's texture matrix.
        const Matrix44& wv = node->viewMatrix;
        Vec3 n{-wv.m[1][0], -wv.m[1][1], -wv.m[1][2]};
        Vec3Normalize(&n);
        // A normal of (0.5, 0, 0.866) gives u = 0.683, so u * 4 = 2.73 and quarter 2, blue. Its
        // mirror image (-0.5, 0, 0.866) gives u = 0.183, so 0.73 and quarter 0, red.
        float u = 0.5f * (n.x - n.y + n.z);
        // Brings u into 0 to 1 the way a repeating texture would, so the index into quarters stays
        // within 0 to 3.
        u -= std::floor(u);
        const float q = u * 4 - std::floor(u * 4);
        ASSERT_GT(q, 0.15f) << u;  // well inside a quarter, away from filtering across it
        ASSERT_LT(q, 0.85f) << u;
        const uint8_t* want = quarters[int(u * 4)];
        const float world[3] = {k == 0 ? -12.0f : 12.0f, 0, 0};
        float out[3];
        ASSERT_EQ(view_->ProjectPoint(camera_.Get(), world, out, 2, 0), 1) << out[0] << " " << out[1];
        const uint32_t c = px[static_cast<size_t>(out[1]) * kWidth + static_cast<size_t>(out[0])];
        EXPECT_NEAR(int((c >> 16) & 0xFF), want[0], 4) << std::hex << c << " u " << u;
        EXPECT_NEAR(int((c >> 8) & 0xFF), want[1], 4) << std::hex << c << " u " << u;
        EXPECT_NEAR(int(c & 0xFF), want[2], 4) << std::hex << c << " u " << u;
        seen[k++] = int(u * 4);
    }
    EXPECT_NE(seen[0], seen[1]);  // the two tilts land on different quarters
    std::filesystem::remove_all(dir);
}

// A region is readied behind the loading picture: every texture of the
// scene goes on the device, also one whose node the camera does not see yet
// and one of a hidden node, so that the frames that follow make none.
TEST_F(SceneRenderTest, PreparingASceneMakesEveryTextureItDrawsWithSeenOrNot) {
    RgbaImage grey(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) grey.Set(x, y, 128, 128, 128);
    const std::string dir =
        std::filesystem::temp_directory_path() / ("vh_prepare_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(WritePack(dir + "/tex.dfo",
                          {{"ahead.tga", EncodeTga(grey, 24)},
                           {"behind.tga", EncodeTga(grey, 24)},
                           {"hidden.tga", EncodeTga(grey, 24)}},
                          false, &error))
        << error;
    ASSERT_EQ(root_->OpenPack((dir + "/tex.dfo").c_str(), 2), 1);
    const float white[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
    auto textured = [&](const char* file) {
        return root_->CreateMaterial(file, 0, white, white, zero, 10, zero, 0, 0, 0, 0, nullptr, nullptr, 0,
                                     nullptr, 0, 0);
    };
    LookAlongY(100);
    SceneNodeHandle ahead = Add(TenUnitQuad(), textured("ahead.tga"));
    ahead.Rotate(0, 90, 0);
    SceneNodeHandle behind = Add(TenUnitQuad(), textured("behind.tga"));
    // The camera is at y = -100 looking toward +Y, so a quad at y = -300 is 200 units behind it.
    behind.Translate(0, -300, 0, 2);
    SceneNodeHandle hidden = Add(TenUnitQuad(), textured("hidden.tga"));
    hidden.SetVisible(0);
    // A reference, so its counters move with the device. The values to compare with are therefore
    // copied out below, after the preparation.
    const plat::gfx::DeviceStats& stats = device_->device->Stats();

    // One texture for each of the three materials, including the one behind the camera and the one
    // of the hidden node.
    EXPECT_EQ(MainView().PrepareTextures(camera_.Get()), 3);
    const uint64_t uploads = stats.textureUploads;
    const int live = stats.liveTextures;
    // Shown before the frame, so that the hidden node would now cause an upload if its texture had
    // been missed.
    hidden.SetVisible(1);
    Frame();
    EXPECT_EQ(stats.textureUploads, uploads) << "the frame drew with textures already made";
    EXPECT_EQ(stats.liveTextures, live);
    EXPECT_EQ(MainView().PrepareTextures(camera_.Get()), 0) << "nothing is left to make";
    EXPECT_EQ(MainView().PrepareTextures(0), 0) << "no camera";
    std::filesystem::remove_all(dir);
}

TEST_F(SceneRenderTest, AWarmUpDrawsEveryNodeSeenOrNotAndLeavesTheNextFrameAsItWas) {
    LookAlongY(100);
    SceneNodeHandle ahead = Add(TenUnitQuad(), Material(1, 0, 0));
    ahead.Rotate(0, 90, 0);
    SceneNodeHandle behind = Add(TenUnitQuad(), Material(0, 1, 0));
    behind.Translate(0, -300, 0, 2);
    SceneNodeHandle hidden = Add(TenUnitQuad(), Material(0, 0, 1));
    hidden.SetVisible(0);

    const std::vector<uint32_t> before = Frame();
    EXPECT_EQ(LookupSceneGraph(scene_.Get())->LastRenderStats().nodes, 1);
    // The node behind the camera is counted as culled. The hidden one is in neither number, which
    // is why 1 and 1 do not add up to three.
    EXPECT_EQ(LookupSceneGraph(scene_.Get())->LastRenderStats().culled, 1);

    ASSERT_EQ(MainView().WarmUp(camera_.Get()), 1);
    // The warm-up passes over both visibility and culling: 3 drawn and 0 culled, where the frame
    // before had 1 and 1.
    EXPECT_EQ(LookupSceneGraph(scene_.Get())->LastRenderStats().nodes, 3)
        << "the node behind the camera and the hidden one too";
    EXPECT_EQ(LookupSceneGraph(scene_.Get())->LastRenderStats().culled, 0);

    // Compares whole frames, and the count after it shows that the hidden node is hidden again and
    // the far one is left out as before.
    EXPECT_EQ(Frame(), before) << "the warm-up changes nothing the next frame shows";
    EXPECT_EQ(LookupSceneGraph(scene_.Get())->LastRenderStats().nodes, 1);
    EXPECT_EQ(MainView().WarmUp(0), 0) << "no camera";
}
