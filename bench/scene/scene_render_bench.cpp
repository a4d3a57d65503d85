// Frames per second and batches per frame of a scene of 500 model nodes
// (about 200,000 triangles) drawn on the OpenGL backend (llvmpipe without a
// GPU; the offscreen driver when no display is set).
#include <benchmark/benchmark.h>
#include <platform/window.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/hidden_root.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/render/render_device.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "scene/scene_root.h"

namespace {

// A sphere of rings x segments quads: 2 x rings x segments triangles.
void Sphere(int rings, int segments, float r, std::vector<float>* v, std::vector<MeshFace>* f, int material) {
    // Both loops run one past the quad count, so the seam column and each pole are stored as
    // separate vertices with their own texture coordinates. Sphere(10, 20, ...) gives 11 x 21 =
    // 231 vertices.
    for (int i = 0; i <= rings; ++i) {
        const float phi = 3.14159265f * i / rings;
        for (int j = 0; j <= segments; ++j) {
            const float th = 6.2831853f * j / segments;
            const float n[3] = {std::sin(phi) * std::cos(th), std::sin(phi) * std::sin(th), std::cos(phi)};
            // Eight floats per vertex: position, unit normal, then texture coordinates. The caller
            // divides v.size() by 8 to get the vertex count, so a change of layout must change
            // both.
            v->insert(v->end(), {n[0] * r, n[1] * r, n[2] * r, n[0], n[1], n[2], float(j) / segments,
                                 float(i) / rings});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // b is the vertex one ring further on from a. With 20 segments, i = 1 and j = 2 give a
            // = 23 and b = 44, hence the faces {23, 44, 45} and {23, 45, 24}.
            const int a = i * (segments + 1) + j, b = a + segments + 1;
            f->push_back({material, 0, {a, b, b + 1}});
            f->push_back({material, 0, {a, b + 1, a + 1}});
        }
}

void SceneOf500Models(benchmark::State& state) {
    plat::WindowHandle window = nullptr;
    const uint32_t rootHandle = bench::OpenHiddenRoot("scene bench", &window);
    EngineRoot* root = LookupEngineRoot(rootHandle);
    if (root == nullptr) {
        state.SkipWithError("no engine root (no OpenGL context?)");
        return;
    }
    RenderView* view = LookupRenderView(root->GetMainView());
    SceneGraphHandle scene;
    scene.Set(root->GetMainScene());
    scene.SelectGroup(0);
    SceneNodeHandle camera(scene.CreateCamera(0));
    static_cast<CameraNode*>(LookupSceneNode(camera.Get()))->SetAspect(640.0f / 480.0f);
    camera.SetFarPlane(5000);
    camera.SetFieldOfView(60);
    camera.Rotate(0, 55, 0);
    camera.Translate(0, -1100, 1100, 2);
    SceneNodeHandle light(scene.CreateLight(0));
    light.SetLightType(2);
    light.Rotate(1, -60, 0);
    scene.SelectGroup(1);
    const float grey[3] = {0.7f, 0.7f, 0.7f}, white[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
    int materials[4];
    for (int m = 0; m < 4; ++m) {
        const float tint[3] = {0.4f + 0.2f * m, 0.9f - 0.2f * m, 0.6f};
        // Material 0 is white and the others take the tint; m = 3 gives (1.0, 0.3, 0.6).
        materials[m] = root->CreateMaterial(nullptr, 0, grey, m == 0 ? white : tint, zero, 10, zero, 0, 0, 0,
                                            0, nullptr, nullptr, 0, nullptr, 0, 0);
    }
    std::vector<float> v;
    std::vector<MeshFace> f;
    Sphere(10, 20, 14, &v, &f, 0);  // 400 triangles
    for (int i = 0; i < 500; ++i) {
        SceneNodeHandle n(scene.CreateModel(nullptr, -1));
        // All 500 nodes are fed from one vertex list and one face list. The faces' material is
        // rewritten before each AddMeshPart, which replaces the 0 given to Sphere and leaves 125
        // nodes on each of the four materials.
        for (MeshFace& face : f) face.material = materials[i % 4];
        n.AddMeshPart(v.data(), static_cast<int>(v.size() / 8), 1, f.data(), static_cast<int>(f.size()), 1,
                      0);
        // A grid of 25 columns and 20 rows centred on the origin: x runs from -480 to 480 and y
        // from -380 to 380. The spacing of 40 leaves a gap of 12 between spheres of radius 14.
        n.Translate(float(i % 25) * 40 - 480, float(i / 25) * 40 - 380, 0, 0);
    }
    int frames = 0;
    int64_t batches = 0, triangles = 0;
    for (auto _ : state) {
        view->Render(camera.Get(), 0, 0);
        root->Present();
        ++frames;
        batches += LookupSceneGraph(scene.Get())->LastRenderStats().batches;
        uint32_t primitives = 0, vertices = 0;
        root->GetFrameCounters(&primitives, &vertices);
        triangles += primitives;
    }
    // kIsRate divides the frame count by the measured time, which is wall-clock time because the
    // benchmark is registered with UseRealTime.
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["batches_per_frame"] = frames > 0 ? double(batches) / frames : 0.0;
    state.counters["triangles_per_frame"] = frames > 0 ? double(triangles) / frames : 0.0;
    // The root goes before the window it was opened with.
    DestroyEngineRoot(rootHandle);
    plat::DestroyAppWindow(window);
}

}  // namespace

BENCHMARK(SceneOf500Models)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_MAIN();
