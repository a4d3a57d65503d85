// sceneview [GAME_DIR [FRAMES [SCREENSHOT.bmp]]]: shows the sample models of
// the model pack lit and textured, turning slowly; with a screenshot name it
// writes the last frame as a BMP and ends. GAME_DIR holds Data/ (default
// "..", as for the programs in bin/).
#include <platform/window.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine_root.h"
#include "engine/core/render_view.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_kinds.h"
#include "scene/scene_root.h"
#include "tools/viewer_common/viewer_common.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
// A model that fails to load, or loads with no parts, is only reported on stderr. The handle is
// still turned, moved and returned, so main carries on with the remaining models.
SceneNodeHandle Place(SceneGraphHandle& scene, const char* file, float x, float y, float z, float turn) {
    SceneNodeHandle n(scene.CreateModel(file, -1));
    if (LookupSceneNode(n.Get()) == nullptr || LookupSceneNode(n.Get())->PartCount() == 0)
        std::fprintf(stderr, "sceneview: %s did not load\n", file);
    n.Rotate(2, turn, 0);
    n.Translate(x, y, z, 2);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : "..";
    // Text that is not a number makes atoi return 0: the loop then never runs and no screenshot is
    // written.
    const int frames = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const std::string shot = argc > 3 ? argv[3] : "";
    // The hooks must be filled before OpenViewer, which passes them on to the creation of the
    // engine root.
    RootObjectHooks hooks;
    InstallSceneHooks(hooks);
    InstallSceneRenderer(hooks);
    ViewerWindow viewer;
    if (!OpenViewer("sceneview", kWidth, kHeight, ViewerCloseProc, hooks, &viewer)) return 1;
    EngineRoot* root = viewer.root;
    // The packs are opened before any Place call, since the models are created by file name alone.
    if (!OpenViewerPacks(viewer, game, {{"mdl001.dfo", 1}, {"teh001.dfo", 2}})) {
        CloseViewer(viewer);
        return 1;
    }
    root->SetAmbientLight(0.35f, 0.35f, 0.35f);
    RenderView* view = LookupRenderView(root->GetMainView());
    view->SetClearColor(0.45f, 0.6f, 0.8f);
    SceneGraphHandle scene;
    scene.Set(root->GetMainScene());
    SceneNodeHandle camera = AddViewerCamera(scene, kWidth, kHeight, 72);
    camera.Translate(0, -420, 170, 2);
    AddViewerSun(scene);
    scene.SelectGroup(1);
    Place(scene, "ground.qv3", 0, 0, -4, 0);
    SceneNodeHandle box = Place(scene, "box.lb3", -110, -20, 0, 20);
    Place(scene, "box.qvp", -150, 90, 0, 50);
    Place(scene, "pillar.qv3", 110, 40, 0, 0);
    Place(scene, "pillar.lb3", 160, 120, 0, 0);
    SceneNodeHandle dome = Place(scene, "dome.qvp", 0, 140, 0, 0);
    dome.SetAutoDetail(1, 0);
    Place(scene, "dome.qv3", -40, 40, 40, 0);
    Place(scene, "pane.lb3", 10, -120, 0, 10);
    // Closing the window early also skips the screenshot, because only frame number frames - 1 is
    // saved.
    for (int frame = 0; frame < frames && !ViewerCloseRequested(viewer); ++frame) {
        PumpViewerMessages();
        // The step is fixed per frame and ignores the clock, so the box turns faster at a higher
        // frame rate.
        box.Rotate(2, 0.5f, 1);
        // Rendering comes before EndViewerFrame, which reads back the picture and then presents
        // it.
        view->Render(camera.Get(), 0, 0);
        EndViewerFrame(viewer, frame, frames, shot);
    }
    CloseViewer(viewer);
    return 0;
}
