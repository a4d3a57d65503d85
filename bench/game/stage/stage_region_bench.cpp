// Chapter 1 of the sample content (the courtyard and the gate) loaded by a
// stage through the pack region loader, and one frame of the courtyard: the
// scene's object animation, octree culling, the stage frame and a draw at
// 1024x768 on the OpenGL backend (llvmpipe without a GPU; the offscreen
// driver when no display is set). The sample's stage content is written to
// a temporary folder; VH_SAMPLE_GAME_DIR names a full sample game folder
// whose texture pack is then used too.
#include "bench/hidden_root.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/files/data_pack.h"
#include "engine/render/scene_renderer.h"
#include "game/stage/pack_region_loader.h"
#include "game/stage/stage.h"
#include "game/world/data_pack_entry_source.h"
#include "scene/scene_kinds.h"
#include "tools/samplegen/sample.h"

#include <benchmark/benchmark.h>
#include <platform/sys.h>
#include <platform/window.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const char* kLevel =
    "REGION 1 c1_01.rsd c1_01.trg 1 5000 8000 12000 100 200 300 4000 6000 9000 0.5 200 200 255 0\r\n"
    "REGION 0 c1_02.rsd c1_02.trg 2 3000 4000 5000 50 60 70 2000 2500 3000 0.25 90 90 90 2\r\n"
    "END\r\n";

constexpr int kWidth = 1024, kHeight = 768;

// The stage content written once per run.
const std::string& SampleDir() {
    static const std::string dir = [] {
        std::string d = "/tmp/vh_stage_bench_" + std::to_string(::getpid());
        plat::MakeDirectories(d + "/Data/Database");
        samplegen::SampleContext ctx(d);
        samplegen::WriteStageContent(ctx);
        ctx.AddPackText("lvl001", "c1.lvl", kLevel);
        ctx.WritePacks();
        return d;
    }();
    return dir;
}

struct Level {
    plat::WindowHandle window = nullptr;
    uint32_t root = 0;
    DataPack packs[kWorldPackCount];
    DataPackEntrySource source;
    std::unique_ptr<RegionLoader> loader;
    StageServices services;

    bool Open() {
        root = bench::OpenHiddenRoot("stage bench", &window, kWidth, kHeight);
        EngineRoot* r = LookupEngineRoot(root);
        if (r == nullptr) return false;
        const std::string& dir = SampleDir();
        r->OpenPack((dir + "/Data/mdl001.dfo").c_str(), 1);
        r->OpenPack((dir + "/Data/cha001.dfo").c_str(), 5);
        if (const char* game = std::getenv("VH_SAMPLE_GAME_DIR"))
            r->OpenPack((std::string(game) + "/Data/tel001.dfo").c_str(), 2);
        const std::pair<int, const char*> files[] = {
            {kPackRsd, "rsd001"}, {kPackAdj, "adj001"}, {kPackDhe, "dhe001"}, {kPackTgr, "tgr001"}, {kPackLvl, "lvl001"}};
        for (const auto& [index, name] : files) {
            if (packs[index].Open((dir + "/Data/" + name + ".dfo").c_str()) != 1) return false;
            source.SetPack(index, &packs[index]);
        }
        loader = MakePackRegionLoader(&source, root, "");
        return true;
    }
    void Close() {
        loader.reset();
        if (root != 0) DestroyEngineRoot(root);
        if (window != nullptr) plat::DestroyAppWindow(window);
    }
};

void LoadTwoRegionLevel(benchmark::State& state) {
    Level level;
    if (!level.Open()) {
        state.SkipWithError("no engine root or sample packs");
        level.Close();
        return;
    }
    for (auto _ : state) {
        Stage stage;
        stage.loader = level.loader.get();
        stage.services = &level.services;
        stage.Init(level.root, "c1.lvl");
        if (stage.regionCount != 2 || stage.scene == nullptr) {
            state.SkipWithError("the level did not load");
            break;
        }
        stage.Exit();
    }
    level.Close();
}

void CourtyardFrame(benchmark::State& state) {
    Level level;
    if (!level.Open()) {
        state.SkipWithError("no engine root or sample packs");
        level.Close();
        return;
    }
    Stage stage;
    stage.loader = level.loader.get();
    stage.services = &level.services;
    stage.Init(level.root, "c1.lvl");
    Scene* scene = stage.scene;
    if (scene == nullptr) {
        state.SkipWithError("the level did not load");
        stage.Exit();
        level.Close();
        return;
    }
    const float start[3] = {scene->startPosition[0], scene->startPosition[1], scene->startPosition[2] + 50.0f};
    stage.SpawnActor("", "m01", 0, start);
    if (auto* camera = static_cast<CameraNode*>(LookupSceneNode(scene->cameraHandle)))
        camera->SetAspect(static_cast<float>(kWidth) / kHeight);
    EngineRoot* root = LookupEngineRoot(level.root);
    RenderView* view = LookupRenderView(root->GetMainView());
    int frames = 0;
    int64_t batches = 0;
    for (auto _ : state) {
        scene->Update(1.0f);
        scene->CullOctree();
        stage.Update(1.0f);
        view->Render(scene->cameraHandle, 0, 0);
        root->Present();
        batches += LastSceneRenderStats().batches;
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["batches_per_frame"] = frames > 0 ? static_cast<double>(batches) / frames : 0.0;
    stage.Exit();
    level.Close();
}

}  // namespace

BENCHMARK(LoadTwoRegionLevel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CourtyardFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_MAIN();
