#include "game/app/client_main.h"

#include <platform/memory.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <cstdio>

#include "engine/image2d/image_pages.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_root.h"

int RunClient(GameApp& app) {
    // Before any thread starts: what the movie's decoder thread frees at the
    // end of the movie goes back to the one heap the menu trims.
    plat::ShareOneHeap();
    plat::KeepFreedMemory();
    // The engine root makes its 2-D layers and scene graphs, and draws its
    // scenes, through these hooks.
    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    InstallSceneHooks(hooks);
    InstallSceneRenderer(hooks);
    app.SetRootHooks(hooks);
    app.Context().ReadDisplay("vhconfig.ini");
    app.Context().ReadNetConfig("netcfg.ini");
    const DisplaySettings& display = app.Context().Display();
    app.windowed = display.fullScreen == 0 ? 1 : 0;
    if (kForceFullScreen) app.windowed = 0;
    app.hardwareDevice = display.hardwareDevice;
    app.colourDepth = display.colorDepth;
    int w = 0, h = 0;
    if (DisplaySizeForCode(display.resolutionCode, &w, &h)) {
        app.width = w;
        app.height = h;
    }
    // Ended from outside (a service stop, Ctrl+C in a terminal), the client
    // closes as from its window and shuts down in order.
    plat::CloseOnTerminationSignals();
    if (app.Create(plat::ModuleInstance()) < 0) {
        const char* why = app.StartupError() ? app.StartupError() : "no window or no engine root";
        std::fprintf(stderr, "varnholt: cannot start: %s\n", why);
        return 1;
    }
    return app.Run();
}
