// The cost of one whole server tick (messages in, the world's update on 15 of
// 20 ticks, snapshots and sends out) with 64, 128 and 256 connected bots, each
// sending its periodic update 15 times a second over loopback UDP. As in the
// product, the server ticks on a thread of its own; the bots run on the
// benchmark's thread between ticks, on another processor where the process
// has two, so their work does not empty the server's caches as remote
// clients could not. Only the tick is timed, from when every entry message
// has been acknowledged ("resends" counts the reliable resends during the
// timed ticks). The server loop ticks every 50 ms (20 times a second), so the
// tick time times 20 is the server's share of one core; printed at the end
// with how the tick grows as the bots double. With
// VH_TICK_BENCH_SAME_THREAD=1 the bots and the server share one thread, for
// comparison.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/local_game_server.h"
#include "tests/server/bot_client.h"

using namespace botrig;

namespace {

constexpr int kMostBots = 256;

// Admits every bot: a host's join asks for seven players at most. The
// benchmark ticks on its own thread, so no server thread outlives this class.
class LoadServer : public gameserver::LocalGameServer {
  public:
    using LocalGameServer::LocalGameServer;

  protected:
    int AdmissionLimit() const override { return kMostBots; }
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The processors this process may run on, in order.
std::vector<int> AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

void PinTo(pthread_t thread, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(thread, sizeof set, &set);
}

bool SameThread() {
    const char* v = std::getenv("VH_TICK_BENCH_SAME_THREAD");
    return v && *v == '1';
}

// The server's thread: runs one tick at a time when asked and reports its
// wall-clock and processor seconds. Every tick of the server, the set-up's
// too, runs here; the bots read the server only while it waits.
class TickThread {
  public:
    explicit TickThread(gameserver::LocalGameServer& server) : server_(server) {
        if (SameThread()) return;
        thread_ = std::thread([this] { Loop(); });
        // Read once, before the first pinning narrows the main thread's set.
        static const std::vector<int> cpus = AllowedCpus();
        if (cpus.size() >= 2) {
            PinTo(thread_.native_handle(), cpus[0]);
            PinTo(pthread_self(), cpus[1]);
        }
    }
    ~TickThread() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    TickThread(const TickThread&) = delete;
    TickThread& operator=(const TickThread&) = delete;

    // One tick; wall-clock and processor seconds.
    std::pair<double, double> Tick() {
        if (!thread_.joinable()) return Timed();
        std::unique_lock lock(mutex_);
        pending_ = true;
        wake_.notify_all();
        wake_.wait(lock, [this] { return !pending_; });
        return last_;
    }

  private:
    std::pair<double, double> Timed() {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuSeconds();
        server_.Tick();
        const double c1 = ThreadCpuSeconds();
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), c1 - c0};
    }
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stop_; });
            if (stop_) return;
            last_ = Timed();
            pending_ = false;
            wake_.notify_all();
        }
    }

    gameserver::LocalGameServer& server_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stop_ = false;
    std::pair<double, double> last_;
    std::thread thread_;
};

void BM_ServerTick(benchmark::State& state) {
    const int botCount = static_cast<int>(state.range(0));
    LoadServer server(105);
    server.SetLinkTimeout(60000);
    if (!server.Open(true, 0)) {
        state.SkipWithError("cannot open the server");
        return;
    }
    const uint16_t port = server.GetLocalAddress().port;
    TickThread ticks(server);
    std::vector<std::unique_ptr<BotClient>> bots;
    auto settle = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            ticks.Tick();
            for (auto& b : bots) b->Update();
        }
        return done();
    };
    for (int i = 0; i < botCount; ++i) {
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
    // Every bot's entry tells every other bot (reliably): a crowd's entries
    // overflow the sockets and are resent for seconds after. The tick is
    // timed once they are through, so it measures play, not the entries.
    auto resends = [&] {
        uint64_t queued = 0, sent = 0;
        for (int id = 1; id <= server.GetClientCount(); ++id) {
            if (const gamelink::ServerClientRecord* c = server.FindClient(id)) {
                queued += c->channel.QueueLength();
                sent += c->channel.GetStats().resends;
            }
        }
        return std::make_pair(queued, sent);
    };
    uint32_t lastUpdate = 0;
    // One tick of play: ticks come every kTickMs (50 ms), updates every
    // 1/15 s: on average 0.75 updates per bot per tick. The updates carry
    // the bots' acknowledgements.
    double cpuSeconds = 0;
    auto play = [&](auto&& timeTick) {
        const uint32_t now = plat::Milliseconds();
        if (now - lastUpdate >= 66) {
            lastUpdate = now;
            for (auto& b : bots) b->SendUpdate(1);
        }
        const auto [seconds, cpu] = ticks.Tick();
        timeTick(seconds, cpu);
        for (auto& b : bots) {
            b->Update();
            b->received.clear();
        }
        plat::SleepMs(gameserver::LocalGameServer::kTickMs);
    };
    for (int i = 0; i < 1200 && resends().first > 0; ++i) play([](double, double) {});
    if (resends().first > 0) {
        state.SkipWithError("the entry messages were never all acknowledged");
        return;
    }
    const uint64_t resentBefore = resends().second;
    for (auto _ : state) {
        play([&](double seconds, double cpu) {
            state.SetIterationTime(seconds);
            cpuSeconds += cpu;
        });
    }
    state.counters["clients"] = static_cast<double>(server.GetClientCount());
    // The processor time of the server's thread in the tick, which other
    // work on a shared machine does not stretch as it stretches the wall
    // clock.
    state.counters["cpu_us"] = cpuSeconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["resends"] = static_cast<double>(resends().second - resentBefore);
}

BENCHMARK(BM_ServerTick)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256);

}  // namespace

// With --benchmark_repetitions each size's figure is the median of its
// repetitions; aggregate rows are skipped so they cannot stand in for it.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Reporter : benchmark::ConsoleReporter {
        std::map<int, std::vector<double>> micros, cpuMicros;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& r : runs) {
                if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
                micros[std::stoi(r.run_name.args)].push_back(
                    r.GetAdjustedRealTime());  // microseconds per tick
                if (auto c = r.counters.find("cpu_us"); c != r.counters.end())
                    cpuMicros[std::stoi(r.run_name.args)].push_back(c->second);
            }
        }
        static double Median(std::vector<double>& v) {
            if (v.empty()) return 0;
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
        }
        double Micros(int bots) { return Median(micros[bots]); }
        double CpuMicros(int bots) { return Median(cpuMicros[bots]); }
        void Finalize() override {
            ConsoleReporter::Finalize();
            const double ticksPerSecond = 1000.0 / gameserver::LocalGameServer::kTickMs;
            for (int bots : {64, 128, 256}) {
                const double tick = Micros(bots);
                if (tick <= 0) continue;
                std::printf("server with %d bots at its %.0f ticks a second: %.2f %% of one core\n", bots,
                            ticksPerSecond, tick * 1e-6 * ticksPerSecond * 100.0);
                const double half = Micros(bots / 2);
                if (half > 0)
                    std::printf("tick with %d bots / with %d: %.2f (%.1f us / %.1f us)\n", bots, bots / 2,
                                tick / half, tick, half);
                const double cpu = CpuMicros(bots), cpuHalf = CpuMicros(bots / 2);
                if (cpu > 0 && cpuHalf > 0)
                    std::printf(
                        "processor time of the tick with %d bots / with %d: %.2f (%.1f us / %.1f us)\n", bots,
                        bots / 2, cpu / cpuHalf, cpu, cpuHalf);
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
