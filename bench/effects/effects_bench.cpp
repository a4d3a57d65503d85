// Frame time of a small scene drawn on the OpenGL backend (llvmpipe without a
// GPU; the offscreen driver when no display is set) at 800 x 600 with 200
// live effects updated and drawn each frame, 25 of them particle sprays of
// 200 particles (5,000 particles), beside the same scene without effects.
#include <benchmark/benchmark.h>
#include <platform/window.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/hidden_root.h"
#include "effects/effect.h"
#include "effects/effect_context.h"
#include "effects/effect_particle.h"
#include "effects/effect_samples.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/render/render_device.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "scene/scene_root.h"

namespace {

// Setup, from the root and window to the ground, templates and copies, runs once before the timed
// loop, so the measured time covers only updating, drawing and presenting. Teardown follows the
// loop.
void SceneFrames(benchmark::State& state) {
    const int effectCount = static_cast<int>(state.range(0));
    setenv("VH_AUDIO", "null", 1);
    plat::WindowHandle window = nullptr;
    const uint32_t rootHandle = bench::OpenHiddenRoot("effects bench", &window, 800, 600);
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
    camera.SetAspect(800.0f / 600.0f);
    camera.Rotate(0, 70, 0);
    camera.Translate(0, -400, 150, 2);
    scene.SelectGroup(1);
    {
        // The scene itself: a ground slab of 20 x 20 quads.
        std::vector<float> v;
        std::vector<MeshFace> f;
        // A grid of 21 x 21 vertices, eight floats each, spanning -300 to 300 on both axes; the
        // last two floats run from 0 to 1 across the slab.
        for (int y = 0; y <= 20; ++y)
            for (int x = 0; x <= 20; ++x)
                v.insert(v.end(), {-300 + 30.0f * x, -300 + 30.0f * y, 0, 0, 0, 1, x / 20.0f, y / 20.0f});
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                // Rows are 21 vertices apart, so a + 21 is the neighbour in the next row. For x =
                // 2, y = 1, a is 23 and the triangles are 23, 24, 45 and 23, 45, 44, wound the
                // same way.
                const int a = y * 21 + x;
                f.push_back({-1, 0, {a, a + 1, a + 22}});
                f.push_back({-1, 0, {a, a + 22, a + 21}});
            }
        SceneNodeHandle ground(scene.CreateGroupNode(0));
        // 441 is 21 * 21 and must change with the grid above; the face count, 800, follows the
        // vector.
        ground.AddMeshPart(v.data(), 441, 1, f.data(), static_cast<int>(f.size()), 1, 0);
    }
    EffectContext context;
    context.SetScene(scene.Get(), 1, 1);
    context.SetCloneScene(scene.Get());
    EffectMatrix cam;
    // The camera stays put from here on, so its matrix is taken once, before the loop.
    if (const float* w = camera.GetWorldMatrix()) cam.Set(w);
    context.SetCamera(&cam);
    // Templates from the sample files; the instances are copies of them.
    std::vector<std::unique_ptr<Effect>> templates;
    std::vector<Effect*> shapes;
    Effect* spray = nullptr;
    for (const SampleEffectFile& file : MakeSampleEffects()) {
        auto e = std::make_unique<Effect>(context);
        // A sample that does not load is dropped. Without the spray its slots stay empty, so fewer
        // effects than asked for may run; the "effects" counter gives the real number.
        if (e->LoadFromMemory(file.bytes.data(), file.bytes.size(), file.name.c_str()) != 1) continue;
        if (file.name == "fx_spray.ef")
            spray = e.get();
        else
            shapes.push_back(e.get());
        templates.push_back(std::move(e));
    }
    std::vector<std::unique_ptr<Effect>> live;
    for (int i = 0; i < effectCount; ++i) {
        // Every eighth is a spray of 200 particles: 25 sprays, 5,000 particles.
        Effect* from =
            (i % 8 == 0 || shapes.empty()) ? spray : shapes[static_cast<size_t>(i) % shapes.size()];
        if (from == nullptr) continue;
        auto e = std::make_unique<Effect>(context);
        e->looping = 1;
        // Rows of 15, 40 units apart, inside the slab: effect 37 is in column 7, row 2, at (0,
        // -200).
        e->placement.Translate(-280.0f + 40.0f * static_cast<float>(i % 15),
                               -280.0f + 40.0f * static_cast<float>(i / 15), 0, true);
        from->CopyTo(e.get());
        // Set again so that looping is on whatever the copy wrote to it.
        e->looping = 1;
        live.push_back(std::move(e));
    }
    std::vector<float> times(live.size());
    // Start times are staggered from 0 to 0.95 s, so the copies don't all play the same moment:
    // effect 23 starts at 0.15.
    for (size_t i = 0; i < times.size(); ++i) times[i] = 0.05f * static_cast<float>(i % 20);
    const float step = 1.0f / 30.0f;
    int particles = 0;
    for (auto _ : state) {
        // Each iteration advances the effects by a fixed 1/30 s, however long the frame took, so
        // the work doesn't depend on the machine's speed.
        context.AdvanceClock(step);
        for (size_t i = 0; i < live.size(); ++i) {
            times[i] += step;
            if (times[i] > live[i]->endTime) times[i] = live[i]->startTime;
            live[i]->Evaluate(times[i]);
            live[i]->UpdateVisibility();
        }
        view->Render(camera.Get(), 0, 0);
        root->Present();
    }
    // Counted once, after the last frame: a snapshot of that moment, not an average over the run.
    for (auto& e : live)
        for (int k = 0; k < e->ObjectCount(); ++k)
            if (e->Object(k)->kind == kEffectParticle)
                particles += static_cast<EffectParticle*>(e->Object(k))->liveCount;
    state.counters["effects"] = static_cast<double>(live.size());
    state.counters["particles"] = particles;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The effects go before the root and window they were set up with; left to their destructors,
    // they would outlive both.
    live.clear();
    templates.clear();
    DestroyEngineRoot(rootHandle);
    plat::DestroyAppWindow(window);
}

}  // namespace

// Wall-clock time is used because the main thread's processor time would miss work done on a
// software rasterizer's threads.
BENCHMARK(SceneFrames)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK_MAIN();
