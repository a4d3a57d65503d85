// Chapter 1 of the sample content (the courtyard and the gate) loaded by a
// stage through the pack region loader, beside the sample's one-region versus
// arena loaded the same way, in turns, each from cold; and frames of the courtyard with the
// sample's player standing in it: the scene's object animation, octree
// culling, the stage frame and a draw at 1024x768 on the OpenGL backend
// (llvmpipe without a GPU; the offscreen driver when no display is set).
// Everything comes from the sample game folder as the client reads it (its
// models, textures and world packs): VH_SAMPLE_GAME_DIR, else the build's.
// Prints the median load times, their ratio chapter 1 / arena, and the
// courtyard's frames per second and batches a frame.
#include <benchmark/benchmark.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/hidden_root.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/files/data_pack.h"
#include "game/stage/pack_region_loader.h"
#include "game/stage/stage.h"
#include "gamedata/data_pack_entry_source.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"

namespace {

constexpr const char* kChapterLevel = "chapter1.lvl";
constexpr const char* kArenaLevel = "CH_Mode_DeadMatch.lvl";
constexpr int kWidth = 1024, kHeight = 768;

std::string GameDir() {
    const char* dir = std::getenv("VH_SAMPLE_GAME_DIR");
    return dir != nullptr ? dir : VH_GAME_DIR;
}

struct Level {
    plat::WindowHandle window = nullptr;
    uint32_t root = 0;
    DataPack packs[kWorldPackCount];
    DataPackEntrySource source;
    std::unique_ptr<RegionLoader> loader;
    StageServices services;
    NoActorServices actors;

    bool Open() {
        root = bench::OpenHiddenRoot("stage bench", &window, kWidth, kHeight);
        EngineRoot* r = LookupEngineRoot(root);
        if (r == nullptr) return false;
        const std::string data = GameDir() + "/Data/";
        // The engine packs in the slots the world opens them in.
        if (!r->OpenPack((data + "mdl001.dfo").c_str(), 1) ||
            !r->OpenPack((data + "tel001.dfo").c_str(), 2) || !r->OpenPack((data + "img001.dfo").c_str(), 3))
            return false;
        r->OpenPack((data + "cha001.dfo").c_str(), 5);
        const std::pair<int, const char*> files[] = {{kPackRsd, "rsd001"},
                                                     {kPackAdj, "adj001"},
                                                     {kPackDhe, "dhe001"},
                                                     {kPackTgr, "tgr001"},
                                                     {kPackLvl, "lvl001"}};
        for (const auto& [index, name] : files) {
            if (packs[index].Open((data + name + ".dfo").c_str()) != 1) return false;
            source.SetPack(index, &packs[index]);
        }
        loader = MakePackRegionLoader(&source, actors, root, "");
        return true;
    }
    void Close() {
        loader.reset();
        if (root != 0) DestroyEngineRoot(root);
        if (window != nullptr) plat::DestroyAppWindow(window);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Seconds to load `file` into a new stage and leave it again, cold: a root
// of its own (no model, texture or scene kept from an earlier load), whose
// opening is not counted. Negative when it did not load.
double LoadOnce(const char* file, int wantRegions) {
    Level level;
    if (!level.Open()) {
        level.Close();
        return -1.0;
    }
    const auto t0 = std::chrono::steady_clock::now();
    bool ok;
    {
        Stage stage(level.services, level.actors);
        stage.ReadRegionsFrom(level.loader.get());
        stage.Init(level.root, file);
        ok = stage.Regions().Count() == wantRegions && stage.CurrentScene() != nullptr;
        stage.Exit();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    level.Close();
    return ok ? seconds : -1.0;
}

double g_chapterMs = 0, g_arenaMs = 0;

// Chapter 1 and the arena in turns, the arena first in every other pair.
void LoadChapterBesideArena(benchmark::State& state) {
    std::vector<double> chapter, arena, ratios;
    int pair = 0;
    for (auto _ : state) {
        double c, a;
        if (pair++ % 2 == 0) {
            c = LoadOnce(kChapterLevel, 2);
            a = LoadOnce(kArenaLevel, 1);
        } else {
            a = LoadOnce(kArenaLevel, 1);
            c = LoadOnce(kChapterLevel, 2);
        }
        if (c < 0 || a < 0) {
            state.SkipWithError(c < 0
                                    ? "chapter 1 did not load (no sample content? run scripts/make-sample.sh)"
                                    : "the arena did not load");
            break;
        }
        chapter.push_back(c);
        arena.push_back(a);
        ratios.push_back(c / a);
    }
    if (!chapter.empty()) {
        g_chapterMs = Median(chapter) * 1e3;
        g_arenaMs = Median(arena) * 1e3;
        state.counters["chapter1_ms"] = g_chapterMs;
        state.counters["arena_ms"] = g_arenaMs;
        state.counters["ratio"] = Median(ratios);
    }
}

void CourtyardFrame(benchmark::State& state) {
    Level level;
    if (!level.Open()) {
        state.SkipWithError("no engine root or sample packs");
        level.Close();
        return;
    }
    Stage stage(level.services, level.actors);
    stage.ReadRegionsFrom(level.loader.get());
    stage.Init(level.root, kChapterLevel);
    Scene* scene = stage.CurrentScene();
    if (scene == nullptr) {
        state.SkipWithError("the level did not load");
        stage.Exit();
        level.Close();
        return;
    }
    const float start[3] = {scene->startPosition[0], scene->startPosition[1],
                            scene->startPosition[2] + 50.0f};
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
        if (const SceneNode* camera = LookupSceneNode(scene->cameraHandle))
            batches += camera->scene->LastRenderStats().batches;
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["batches_per_frame"] = frames > 0 ? static_cast<double>(batches) / frames : 0.0;
    stage.Exit();
    level.Close();
}

}  // namespace

BENCHMARK(LoadChapterBesideArena)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CourtyardFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_chapterMs > 0 && g_arenaMs > 0)
        std::printf(
            "chapter 1 loads in %.1f ms, the arena in %.1f ms (medians of pairs in turns): ratio %.2f\n",
            g_chapterMs, g_arenaMs, g_chapterMs / g_arenaMs);
    return 0;
}
