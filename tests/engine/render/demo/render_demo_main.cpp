// render_demo [GAME_DIR]: opens the sample texture pack, draws the check
// pictures for a few frames in a window and checks the last frame.
#include <cstdio>
#include <string>

#include "tests/engine/render/demo/render_demo_app.h"

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : "..";
    RenderDemoApp app;
    app.packPath = game + "/Data/teh001.dfo";
    app.width = 640;
    app.height = 480;
    app.colourDepth = 32;
    app.maxFrames = 5;
    if (app.Create(plat::ModuleInstance()) != kAppOk) {
        std::fprintf(stderr, "render_demo: start-up failed\n");
        return 1;
    }
    // Keep the frame: Run ends with the close, which releases the device.
    std::vector<std::string> failures;
    int failed = 0;
    app.Run();
    failed = app.CheckFrame(&failures);
    for (const std::string& f : failures) std::printf("FAIL %s\n", f.c_str());
    std::printf("render_demo: %d passed, %d failed\n", 9 - failed, failed);
    return failed == 0 ? 0 : 1;
}
