// effectview [GAME_DIR [EFFECT|all [FRAMES [SCREENSHOT.bmp]]]]: plays effect
// files of the effects pack over the sample scene, each looping in its own
// place in a row; "all" (the default) plays every sample effect. With a
// screenshot name it writes the last frame as a BMP and ends. Exits 1 when an
// effect does not load. GAME_DIR holds Data/ (default "..").
#include <platform/window.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/effect.h"
#include "effects/effect_context.h"
#include "effects/effect_samples.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "engine/files/data_pack.h"
#include "gamedata/data_pack_entry_source.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "scene/scene_root.h"
#include "tools/viewer_common/viewer_common.h"

namespace {

// Loads the named effects into one scene, spaces them along a row and replays them at a fixed time
// step until the frame count is reached or the window closes. Effects get their files, scene and
// camera through a shared EffectContext, whose clock moves once per frame before each effect is
// evaluated at its own time. An effect that fails to load is reported and left out while the
// others play, and the exit code then becomes 1.
constexpr int kWidth = 800, kHeight = 600;

// One loaded effect with its own playing time, so effects of different lengths loop independently.
struct Playing {
    std::string name;
    std::unique_ptr<Effect> effect;
    float time = 0.0f;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : "..";
    const std::string which = argc > 2 ? argv[2] : "all";
    const int frames = argc > 3 ? std::atoi(argv[3]) : 1000000;
    const std::string shot = argc > 4 ? argv[4] : "";
    RootObjectHooks hooks;
    InstallSceneHooks(hooks);
    InstallSceneRenderer(hooks);
    ViewerWindow viewer;
    if (!OpenViewer("effectview", kWidth, kHeight, ViewerCloseProc, hooks, &viewer)) return 1;
    EngineRoot* root = viewer.root;
    // This pack is opened apart from the viewer's packs because the effects read it through the
    // context's file source. It is declared before the source, the context and the effects, so it
    // outlives them all.
    DataPack effects;
    if (!OpenViewerPacks(viewer, game, {{"mdl001.dfo", 1}, {"teh001.dfo", 2}})) {
        CloseViewer(viewer);
        return 1;
    }
    if (effects.Open((game + "/Data/eff001.dfo").c_str()) != 1) {
        std::fprintf(stderr, "effectview: %s/Data/eff001.dfo is missing\n", game.c_str());
        CloseViewer(viewer);
        return 1;
    }
    root->SetSoundFolder((game + "/Data/Media").c_str());
    root->SetAmbientLight(0.35f, 0.35f, 0.35f);
    RenderView* view = LookupRenderView(root->GetMainView());
    view->SetClearColor(0.2f, 0.25f, 0.35f);
    SceneGraphHandle scene;
    scene.Set(root->GetMainScene());
    SceneNodeHandle camera = AddViewerCamera(scene, kWidth, kHeight, 70);
    camera.Translate(0, -160, 70, 2);
    SceneNodeHandle sun(scene.CreateLight(0));
    sun.SetLightType(2);
    sun.Rotate(1, -50, 0);
    scene.SelectGroup(1);
    SceneNodeHandle ground(scene.CreateModel("ground.qv3", -1));
    ground.Translate(0, 0, -4, 2);

    DataPackEntrySource source;
    source.SetPack(kPackEff, &effects);
    EffectContext context;
    context.SetFileSource(&source);
    context.SetScene(scene.Get(), 2, 1);
    context.SetCloneScene(scene.Get());
    // Effects see the camera: billboards and particles turn to it.
    EffectMatrix cam;
    // Taken once, after the camera got its final place, since the loop never moves it. A moving
    // camera would need this matrix set again each frame.
    if (const float* w = camera.GetWorldMatrix()) cam.Set(w);
    context.SetCamera(&cam);

    std::vector<std::string> names;
    if (which == "all") {
        for (const SampleEffectFile& f : MakeSampleEffects()) names.push_back(f.name);
    } else {
        names.push_back(which);
    }
    std::vector<Playing> playing;
    int failed = 0;
    // The index counts names, not loaded effects, so a failed one leaves a gap in the row. The row
    // is centred on 0: three names stand at -40, 0 and 40, two at -20 and 20.
    for (size_t i = 0; i < names.size(); ++i) {
        Playing p;
        p.name = names[i];
        p.effect = std::make_unique<Effect>(context);
        if (p.effect->Load(names[i].c_str()) != 1) {
            std::fprintf(stderr, "effectview: %s\n", p.effect->LastError().c_str());
            ++failed;
            continue;
        }
        p.effect->looping = 1;
        // In a row across the ground, 40 units apart.
        p.effect->placement.Translate(40.0f * (static_cast<float>(i) - (names.size() - 1) / 2.0f), 0, 0,
                                      true);
        std::printf("effectview: %s plays %.2f to %.2f s with %d objects\n", p.name.c_str(),
                    p.effect->startTime, p.effect->endTime, p.effect->ObjectCount());
        playing.push_back(std::move(p));
    }
    // Time advances by frames, not by a real clock, so a given frame shows the same effect time on
    // a slow or fast machine: 90 frames are 3 seconds.
    const float step = 1.0f / 30.0f;
    for (int frame = 0; frame < frames && !ViewerCloseRequested(viewer); ++frame) {
        PumpViewerMessages();
        context.AdvanceClock(step);
        for (Playing& p : playing) {
            p.time += step;
            // Past the end the time jumps to the effect's start and the overshoot is dropped. The
            // first pass counts up from 0, whatever startTime is.
            if (p.time > p.effect->endTime) p.time = p.effect->startTime;
            p.effect->Evaluate(p.time);
            p.effect->UpdateVisibility();
        }
        view->Render(camera.Get(), 0, 0);
        EndViewerFrame(viewer, frame, frames, shot);
    }
    // The effects were made for the viewer's scene, so they are destroyed while it is still open.
    // Left to the end of main, they would go only after CloseViewer.
    playing.clear();
    CloseViewer(viewer);
    return failed == 0 ? 0 : 1;
}
