// The cost of one server tick with 64 connected bots, each sending its
// periodic update 15 times a second over loopback UDP. The bots run on the
// benchmark's thread between ticks; only the tick is timed. The server loop
// ticks every 50 ms (20 times a second, the world updating on 15 of them), so
// the tick time times 20 is the server's share of one core; printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "server/local_game_server.h"
#include "tests/server/bot_client.h"

using namespace botrig;

namespace {

constexpr int kBots = 64;

// Admits every bot: a host's join asks for seven players at most. The
// benchmark ticks on its own thread, so no server thread outlives this class.
class LoadServer : public gameserver::LocalGameServer {
  public:
    using LocalGameServer::LocalGameServer;

  protected:
    int AdmissionLimit() const override { return kBots; }
};

void BM_ServerTick64Bots(benchmark::State& state) {
    SetLinkTimeout(60000);
    LoadServer server(105);
    server.SetMaxClientsPerAddress(0);
    if (!server.Open(true, 0)) {
        state.SkipWithError("cannot open the server");
        return;
    }
    const uint16_t port = server.GetLocalAddress().port;
    std::vector<std::unique_ptr<BotClient>> bots;
    auto settle = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            server.Tick();
            for (auto& b : bots) b->Update();
        }
        return done();
    };
    for (int i = 0; i < kBots; ++i) {
        bots.push_back(std::make_unique<BotClient>());
        BotClient& b = *bots.back();
        b.ConnectTo(port, 105);
        if (!settle([&] { return b.GetState() == kSessionConnected; })) {
            state.SkipWithError("a bot could not connect");
            return;
        }
        b.SendJoin(i == 0 ? HostSettings(4) : JoinSettings{});
        b.SendEnter(1, "Bot");
        if (!settle([&] { return b.Count(kMsgEntityList) > 0; })) {
            state.SkipWithError("a bot could not enter");
            return;
        }
    }
    BitPacket ready(kClientPacketBytes);
    BeginMessage(ready, MsgDirection::kClientToServer, kMsgClientReady);
    bots[0]->Send(ready);
    settle([&] { return server.IsRunningGame(); });

    using Clock = std::chrono::steady_clock;
    uint32_t lastUpdate = 0;
    for (auto _ : state) {
        // Ticks come every kTickMs (50 ms), updates every 1/15 s: on average
        // 0.75 updates per bot per tick.
        const uint32_t now = plat::Milliseconds();
        if (now - lastUpdate >= 66) {
            lastUpdate = now;
            for (auto& b : bots) b->SendUpdate(1);
        }
        const auto t0 = Clock::now();
        server.Tick();
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        for (auto& b : bots) {
            b->Update();
            b->received.clear();
        }
        plat::SleepMs(gameserver::LocalGameServer::kTickMs);
    }
    state.counters["clients"] = static_cast<double>(server.GetClientCount());
}

BENCHMARK(BM_ServerTick64Bots)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Reporter : benchmark::ConsoleReporter {
        double tickSeconds = -1;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& r : runs)
                if (!r.error_occurred) tickSeconds = r.GetAdjustedRealTime() * 1e-6;  // microseconds per tick
        }
        void Finalize() override {
            ConsoleReporter::Finalize();
            if (tickSeconds < 0) return;
            const double ticksPerSecond = 1000.0 / gameserver::LocalGameServer::kTickMs;
            std::printf("server with %d bots at its %.0f ticks a second: %.2f %% of one core\n", kBots,
                        ticksPerSecond, tickSeconds * ticksPerSecond * 100.0);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
