// Frame time of 25 to 400 skinned characters, each animated and skinned on
// the processor every frame and then drawn, beside the same meshes drawn
// unskinned (OpenGL backend; the offscreen driver when no display is set).
// The argument is the number of characters; the skinned frame should grow
// linearly with it.
#include <benchmark/benchmark.h>
#include <platform/window.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/hidden_root.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "scene/assets/motion_file.h"
#include "scene/character_model.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "scene/scene_root.h"

namespace {

// A capsule-like body of rings x segments quads standing on z = 0, 100 high;
// vertices below half height follow bone 1 (the legs), the rest bone 2.
void Body(int rings, int segments, std::vector<float>* v, std::vector<MeshFace>* f,
          std::vector<VertexWeight>* w) {
    // Both loops include their end value. The last column repeats the first position with u = 1
    // instead of 0, so the texture closes at the seam. Body(16, 24) gives 17 * 25 = 425 vertices.
    for (int i = 0; i <= rings; ++i) {
        const float z = 100.0f * i / rings;
        for (int j = 0; j <= segments; ++j) {
            const float th = 6.2831853f * j / segments;
            // Eight floats per vertex: position on a radius of 12, outward unit normal, then u and
            // v.
            v->insert(v->end(), {12 * std::cos(th), 12 * std::sin(th), z, std::cos(th), std::sin(th), 0,
                                 float(j) / segments, float(i) / rings});
            // The weights blend evenly along the height and add up to 1: at z = 25 bone 1 has 0.75
            // and bone 2 has 0.25, and at z = 50 they are equal.
            const float t = z / 100.0f;
            w->push_back(VertexWeight{1, 1.0f - t, 2, t});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // Vertex b lies straight above a, one row of segments + 1 further on. With 24
            // segments, i = 1 and j = 2 give a = 27 and b = 52.
            const int a = i * (segments + 1) + j, b = a + segments + 1;
            // Both triangles run counter-clockwise seen from outside, so they face the same way as
            // the normals.
            f->push_back({-1, 0, {a, a + 1, b + 1}});
            f->push_back({-1, 0, {a, b + 1, b}});
        }
}

std::string SwingMotion() {
    std::string s = "Frames 30\nMotion 1\n";
    for (int k = 0; k < 30; ++k) {
        // One full sine wave over the 30 frames, so the step from the last frame back to the first
        // is no larger than the others. The last two groups of four in each line get opposite
        // angles and swing against each other.
        const float a = 0.3f * std::sin(6.2831853f * k / 30);
        char line[256];
        std::snprintf(line, sizeof line, "0 0 0 1 0 0 0  %f %f 0 0  %f %f 0 0\n", std::cos(a), std::sin(a),
                      std::cos(-a), std::sin(-a));
        s += line;
    }
    return s;
}

// What both benchmarks need to draw a frame. Open must succeed before the pointers are used, and
// Close comes after the last use of them, since it destroys the root they were looked up from.
struct Stage {
    uint32_t rootHandle = 0;
    plat::WindowHandle window = nullptr;
    EngineRoot* root = nullptr;
    RenderView* view = nullptr;
    uint32_t camera = 0;
    SceneGraph* scene = nullptr;

    bool Open() {
        rootHandle = bench::OpenHiddenRoot("character bench", &window);
        root = LookupEngineRoot(rootHandle);
        if (root == nullptr) return false;
        view = LookupRenderView(root->GetMainView());
        SceneGraphHandle sceneHandle;
        sceneHandle.Set(root->GetMainScene());
        scene = LookupSceneGraph(sceneHandle.Get());
        sceneHandle.SelectGroup(0);
        SceneNodeHandle cam(sceneHandle.CreateCamera(0));
        static_cast<CameraNode*>(LookupSceneNode(cam.Get()))->SetAspect(640.0f / 480.0f);
        cam.SetFarPlane(5000);
        cam.SetFieldOfView(60);
        cam.Rotate(0, 60, 0);
        cam.Translate(0, -900, 700, 2);
        camera = cam.Get();
        SceneNodeHandle light(sceneHandle.CreateLight(0));
        light.SetLightType(2);
        light.Rotate(1, -60, 0);
        // Group 1 is still selected when Open returns; the benchmarks create their nodes after
        // that.
        sceneHandle.SelectGroup(1);
        return true;
    }
    void Close() {
        // The root goes before the window it was opened with.
        DestroyEngineRoot(rootHandle);
        plat::DestroyAppWindow(window);
    }
};

// Twenty to a row, in rows 30 apart, so that 400 still stand in view.
void Place(SceneNode* n, int i) {
    // Centred on the origin: number 0 stands at -285, -285, number 19 at 285, -285 and number 399
    // at 285, 285.
    n->Translate(float(i % 20) * 30 - 285, float(i / 20) * 30 - 285, 0, 0);
}

void SkinnedCharacters(benchmark::State& state) {
    const int kCharacters = static_cast<int>(state.range(0));
    Stage stage;
    if (!stage.Open()) {
        state.SkipWithError("no engine root (no OpenGL context?)");
        return;
    }
    std::vector<float> v;
    std::vector<MeshFace> f;
    std::vector<VertexWeight> w;
    Body(16, 24, &v, &f, &w);
    SceneGraph* scene = stage.scene;
    // The first character is built completely, with skeleton, motion and body, before the others
    // are cloned from it.
    auto* first = new CharacterModel(scene);
    first->SetRoot(scene->CreateGroupNode(0));
    const uint32_t hips = scene->CreateGroupNode(first->GetRootHandle());
    const uint32_t legs = scene->CreateGroupNode(hips);
    const uint32_t chest = scene->CreateGroupNode(hips);
    LookupSceneNode(chest)->pivotOffset[2] = 50;
    // The order gives the segments their numbers: hips 0, legs 1, chest 2. Body's weights name
    // bones 1 and 2, so changing it would bend the mesh at the wrong joints.
    for (uint32_t s : {hips, legs, chest}) first->AddSegment(s);
    first->SetSegmentPositionFlag(0, 1);
    RegisterCharacterModel(first);
    const std::string motion = SwingMotion();
    first->LoadMotionBytes(reinterpret_cast<const uint8_t*>(motion.data()), motion.size(), 12, 0, "bench");
    const uint32_t body = scene->CreateGroupNode(0);
    // There is one weight entry per vertex, so the size of w serves as the vertex count.
    LookupSceneNode(body)->AddWeightedMeshPart(v.data(), w.data(), static_cast<int>(w.size()), 1, f.data(),
                                               static_cast<int>(f.size()), 1, kVertexPlain, 0);
    first->AttachNode(body);
    std::vector<CharacterModel*> characters{first};
    // Starts at 1 because the first character is already in the list.
    for (int i = 1; i < kCharacters; ++i) characters.push_back(LookupCharacterModel(first->Clone()));
    for (int i = 0; i < kCharacters; ++i) {
        Place(characters[static_cast<size_t>(i)]->Root(), i);
        // Spreads the crowd over the 30 frames of the motion, so that neighbours do not move in
        // step.
        characters[static_cast<size_t>(i)]->SetPose(0, i % 30, 0);
    }
    for (auto _ : state) {
        // Every character is animated before the one render call, so the frame time covers
        // animation, skinning, drawing and presenting.
        for (CharacterModel* c : characters) c->Animate(1.0f, 2, 1, 0, 1, 1, 1, 0, 0, 0, 0);
        stage.view->Render(stage.camera, 0, 0);
        stage.root->Present();
    }
    // With 400 characters this is 425 * 400 = 170000.
    state.counters["vertices_skinned_per_frame"] = double(w.size()) * kCharacters;
    stage.Close();
}

void UnskinnedMeshes(benchmark::State& state) {
    const int kCharacters = static_cast<int>(state.range(0));
    Stage stage;
    if (!stage.Open()) {
        state.SkipWithError("no engine root (no OpenGL context?)");
        return;
    }
    std::vector<float> v;
    std::vector<MeshFace> f;
    std::vector<VertexWeight> w;
    // The same body as the skinned crowd has. Here w only supplies the vertex count and no bones
    // are involved.
    Body(16, 24, &v, &f, &w);
    for (int i = 0; i < kCharacters; ++i) {
        SceneNode* n = LookupSceneNode(stage.scene->CreateGroupNode(0));
        n->AddMeshPart(v.data(), static_cast<int>(w.size()), 1, f.data(), static_cast<int>(f.size()), 1,
                       kVertexPlain, 0);
        Place(n, i);
    }
    // Drawing and presenting alone. The gap between this and the skinned time at the same count is
    // roughly the price of animating and skinning.
    for (auto _ : state) {
        stage.view->Render(stage.camera, 0, 0);
        stage.root->Present();
    }
    stage.Close();
}

}  // namespace

// The same crowds, skinned and not, side by side.
void Crowds(benchmark::internal::Benchmark* b) {
    // Each step doubles the crowd, so linear growth shows as a skinned time that about doubles
    // from one line to the next, once fixed costs are small.
    for (int n : {25, 50, 100, 200, 400}) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
}
BENCHMARK(SkinnedCharacters)->Apply(Crowds);
BENCHMARK(UnskinnedMeshes)->Apply(Crowds);
BENCHMARK_MAIN();
