// The driven client: the same program as `varnholt` (RunClient over GameApp)
// with the scripted level visit looking on after each frame; it closes the
// client when the visit is over. The arguments are the visit's
// (level_visit.h). Exit code: the client's, or 64 for bad arguments.
#include <cstdio>
#include <string>

#include "game/app/client_main.h"
#include "tests/support/level_visit.h"

int main(int argc, char** argv) {
    LevelVisitOptions options;
    std::string error;
    if (!ParseLevelVisitArguments(argc, argv, &options, &error)) {
        std::fprintf(
            stderr,
            "level_client: %s\nusage: level_client [--level N] [--walk-frames K] [--change-region NAME] "
            "[--host-chapter] [--fight [--fight-frames K]] [--look DIR [--every-body]]\n",
            error.c_str());
        return 64;
    }
    LevelVisit visit(options);
    GameApp app;
    app.SetFrameObserver(&visit);
    return RunClient(app);
}
