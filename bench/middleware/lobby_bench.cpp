// The lobby client against the test lobby on loopback: time from the first
// connection to the first game list, lobby round trips per second, and the
// encode and decode rate of the largest lobby message (a whole saved game).
#include <benchmark/benchmark.h>
#include <platform/sys.h>
#include <unistd.h>

#include <filesystem>

#include "game/net/lobby_client.h"
#include "middleware/ds/gds_transport.h"
#include "middleware/net/gnw_tcp_socket.h"
#include "middleware/util/gut_log.h"
#include "test_lobby.h"

namespace {
// The static's initialiser does the work, so however often the benchmarks call this, the folder,
// working directory and log settings are set once per process.
void QuietLog() {
    static bool done = [] {
        namespace fs = std::filesystem;
        // The process id keeps two runs at the same time out of each other's folder.
        const fs::path dir = fs::temp_directory_path() / ("vh-lobby-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
        GUtSetTraceSink([](const char*) {});
        GUtTheLog().SetFileEnabled(0);
        GUtTheLog().SetTraceEnabled(0);
        return true;
    }();
    (void)done;
}

// Counts the calls of QueryServers, so that the login benchmark can wait for the first one.
class ListHooks : public LobbyClientHooks {
  public:
    void QueryServers() override { ++lists; }
    int lists = 0;
};

std::unique_ptr<LobbyClient> NewClient(const TestLobby& lobby) {
    LobbyConfig cfg;
    cfg.metaServer = GDsAddress("127.0.0.1", lobby.MetaPort());
    auto c = std::make_unique<LobbyClient>(cfg);
    c->SetAccount("alice", "secret");
    return c;
}

void BM_LoginToGameList(benchmark::State& state) {
    QuietLog();
    TestLobby lobby;
    if (!lobby.Start()) {
        state.SkipWithError("no test lobby");
        return;
    }
    for (auto _ : state) {
        auto c = NewClient(lobby);
        ListHooks hooks;
        c->SetHooks(&hooks);
        // The game list is requested only if the login succeeded. On failure the loop is left with
        // break, so the lobby is still stopped below.
        if (!c->LogIn(30) || !c->RequestGameList()) {
            state.SkipWithError("login failed");
            break;
        }
        // The sleep lies inside the timed region, so each pass of this wait adds at least a
        // millisecond to the result.
        while (hooks.lists == 0) {
            c->Update(1.0f);
            plat::SleepMs(1);
        }
    }
    lobby.Stop();
    GNwTCPSocket::Pump(0, 0);
}
// Real time is needed because the sleeps use almost no processor time.
BENCHMARK(BM_LoginToGameList)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LobbyRoundTrips(benchmark::State& state) {
    QuietLog();
    TestLobby lobby;
    if (!lobby.Start()) {
        state.SkipWithError("no test lobby");
        return;
    }
    auto c = NewClient(lobby);
    if (!c->LogIn(30)) {
        state.SkipWithError("login failed");
        return;
    }
    for (auto _ : state) {
        // Cleared before the request, or the flag left by the previous reply would end the wait at
        // once.
        c->saveListReady = 0;
        c->RequestSaveGames();
        while (!c->saveListReady) c->Update(1.0f);
    }
    state.SetItemsProcessed(2 * state.iterations());  // a request and its reply
    // The client is destroyed here rather than at the end of the scope, so that it goes before the
    // lobby stops.
    c.reset();
    lobby.Stop();
    GNwTCPSocket::Pump(0, 0);
}
BENCHMARK(BM_LobbyRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SavedGameCodec(benchmark::State& state) {
    QuietLog();
    GUtSerializableFactory factory;
    BuildLobbyFactory(factory);
    auto msg = std::make_unique<LoadSaveGameResultMsg>();
    msg->tuple.key = 5;
    msg->tuple.SetString(savegame::kName, "Wind Walker");
    for (int i = savegame::kAttr0; i < savegame::kEntryCount; ++i) msg->tuple.SetInt(i, i * 31);
    for (auto _ : state) {
        // Decoding takes the packet over, so every iteration encodes a new one and the time covers
        // both directions.
        auto packet = GDsEncodeMsg(*msg);
        GDsMsg* back = GDsDecodeMsg(factory, std::move(packet));
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SavedGameCodec);
}  // namespace

BENCHMARK_MAIN();
