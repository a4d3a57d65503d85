// The client playing chapter 1 on its in-process server, as the benchmarks
// that measure a running game start it: in a game folder of the run's own
// (the build's sample content, a game port of its own), started the way the
// menu starts it by the level visit the end-to-end tests use, on the
// offscreen video driver, and with the region's monsters sent away once it
// plays, so that each benchmark makes the crowd it measures.
#pragma once

#include <platform/sys.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/image2d/image_pages.h"
#include "game/app/game_app.h"
#include "game/net/net_glue.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "scene/render/scene_renderer.h"
#include "scene/scene_root.h"
#include "server/local_game_server.h"
#include "server/server_player.h"
#include "server/server_scene.h"
#include "tests/support/client_loop.h"
#include "tests/support/game_copy.h"
#include "tests/support/level_visit.h"

namespace chapter_bench {

inline int Fail(const char* who, const char* why) {
    std::fprintf(stderr, "%s: %s\n", who, why);
    return 1;
}

inline int StageNpcs(const GameApp& app) {
    const Stage* stage = app.World() != nullptr ? app.World()->CurrentStage() : nullptr;
    int n = 0;
    if (stage != nullptr)
        for (const auto& a : stage->Cast().Npcs()) n += a ? 1 : 0;
    return n;
}

inline bool Playing(const GameApp& app) {
    const GameWorld* world = app.World();
    return world != nullptr && world->State() == kStatePlay && world->CurrentStage() &&
           world->CurrentStage()->Active() && world->CurrentStage()->Player();
}

// Runs `change` on the server's state with its thread paused between two
// steps, then lets the thread run on.
inline bool WithServerPaused(GameApp& app, const std::function<bool(gameserver::LocalGameServer&)>& change) {
    gameserver::LocalGameServer* server = app.Glue() != nullptr ? app.Glue()->Server() : nullptr;
    if (server == nullptr) return false;
    server->Stop();
    const bool ok = change(*server);
    return server->Start() && ok;
}

// The scene of the first player that is in one, or null.
inline gameserver::ServerScene* PlayerScene(gameserver::LocalGameServer& server,
                                            gameserver::ServerPlayer** player = nullptr) {
    for (const auto& p : server.Players()) {
        if (p && p->Scene() != nullptr) {
            if (player != nullptr) *player = p.get();
            return p->Scene();
        }
    }
    return nullptr;
}

// The region's monster groups stop and their monsters are sent away.
inline bool ClearMonsters(gameserver::LocalGameServer& server) {
    gameserver::ServerScene* scene = PlayerScene(server);
    if (scene == nullptr) return false;
    for (const auto& s : scene->Spawners())
        if (s->definition != nullptr) s->definition->state = 0;
    scene->Reset();
    return true;
}

// Starts the client at `width` x `height` in a game folder named after
// `folder`, waits until chapter 1 plays, hands the keys to nobody, sends the
// region's monsters away and runs `play`; its result, or 1 with a line on
// standard error (prefixed with `who`) when the client gets no further.
inline int RunInChapterOne(const char* who, const char* folder, int width, int height,
                           const std::function<int(GameApp&)>& play) {
    namespace fs = std::filesystem;
    constexpr uint32_t kJoinMs = 60000;
    const char* sampleDir = std::getenv("VH_SAMPLE_GAME_DIR");
    const fs::path sample = fs::absolute(sampleDir != nullptr ? sampleDir : VH_GAME_DIR);
    if (!fs::exists(sample / "Data" / "dat001.dfo"))
        return Fail(who,
                    "no sample content: run scripts/make-sample.sh on the build, or set VH_SAMPLE_GAME_DIR");
    GameCopySettings settings{sample};
    // A port nobody holds now (not the default 2222, which a client or
    // another bench may have), written where the client reads its own.
    settings.netcfg = "GAMESERVERPORT=" + std::to_string(FreeGamePort()) + "\r\n";
    GameCopy game(folder, settings);
    if (::chdir(game.Bin().c_str()) != 0) return Fail(who, "cannot enter the run's game folder");
    plat::FlushPathCache();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    ::setenv("VH_INPUT", "null", 1);
    LevelVisitOptions options;
    options.level = 1;
    options.hostChapter = true;
    LevelVisit visit(options);

    RootObjectHooks hooks;
    InstallImage2DHooks(hooks);
    InstallSceneHooks(hooks);
    InstallSceneRenderer(hooks);
    GameApp app;
    app.Context().ReadDisplay("vhconfig.ini");
    // The folder's own game port, read as the program reads it: without
    // this the glue is handed the default port.
    app.Context().ReadNetConfig("netcfg.ini");
    app.SetRootHooks(hooks);
    app.SetFrameObserver(&visit);
    app.windowed = 1;
    app.width = width;
    app.height = height;
    if (app.Create(plat::ModuleInstance()) < 0) return Fail(who, "the client did not start");
    int result = 0;
    if (!client_loop::RunUntil(
            app, [&app] { return Playing(app); }, kJoinMs)) {
        result = Fail(who, "chapter 1 did not start on the in-process server");
    } else {
        // From here the benchmark holds the keys: nothing is pressed.
        app.SetFrameObserver(nullptr);
        client_loop::RunUntil(
            app, [] { return false; }, 2000);
        result = WithServerPaused(app, ClearMonsters) ? play(app)
                                                      : Fail(who, "the server has no scene for the player");
    }
    app.ShutdownGame();
    return result;
}

}  // namespace chapter_bench
