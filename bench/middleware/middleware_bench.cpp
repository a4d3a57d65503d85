// Packet throughput of a TCP connection over loopback on channel 1, and the
// memory bit stream's encode and decode rates for a typical message.
#include <benchmark/benchmark.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "middleware/net/gnw_tcp_socket.h"
#include "middleware/util/ds_framework_msgs.h"
#include "middleware/util/gut_log.h"

namespace {
namespace fs = std::filesystem;

// The log may create files in the working folder: run in a scratch folder of
// our own and take it away when the program ends.
fs::path& ScratchDir() {
    // One path shared by QuietLog, which fills it, and the exit handler, which removes what it
    // names.
    static fs::path dir;
    return dir;
}

// Steps out of the scratch folder before deleting it. Changing folder and removing it report
// failures through ec instead of throwing while the program exits.
void RemoveScratchDir() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(ScratchDir(), ec);
}

void QuietLog() {
    static bool done = [] {
        ScratchDir() = fs::temp_directory_path() / ("vh-mw-bench-" + std::to_string(::getpid()));
        fs::create_directories(ScratchDir());
        fs::current_path(ScratchDir());
        // Registered after the first call of ScratchDir, so the handler runs before the static
        // path is destroyed.
        std::atexit(RemoveScratchDir);
        GUtSetTraceSink([](const char*) {});
        GUtTheLog().SetFileEnabled(0);
        return true;
    }();
    (void)done;
}

// A connected pair of sockets made on one thread. If the connection is not made in time, server
// stays null, and the user must test for that before sending.
struct Link {
    Link() {
        listener = std::make_unique<GNwTCPSocket>(true, false);
        // Port 0 lets the system pick a free port, which is read back for the connect below.
        listener->Bind("127.0.0.1", 0);
        listener->Listen();
        client = std::make_unique<GNwTCPSocket>(false, false);
        client->Connect("127.0.0.1", listener->Socket().LocalAddress().port, 5, 0);
        // The connect completes while the sockets are pumped. With a sleep of 1 ms per try, 5000
        // tries wait for about five seconds or somewhat more.
        for (int i = 0; i < 5000 && client->ConnectionState() != GNW_TCP_CONNECTED; ++i) {
            GNwTCPSocket::Pump(1, 1);
            plat::SleepMs(1);
        }
        // A null result from Accept means another try after a sleep. The accepted socket belongs
        // to the link.
        for (int i = 0; i < 5000 && !server; ++i) {
            server.reset(listener->Accept());
            if (!server) plat::SleepMs(1);
        }
    }
    std::unique_ptr<GNwTCPSocket> listener, client, server;
};

void BM_LoopbackChannel1(benchmark::State& state) {
    QuietLog();
    Link link;
    if (!link.server) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const auto payload = static_cast<int32_t>(state.range(0));
    constexpr int kBatch = 64;
    int64_t packets = 0;
    for (auto _ : state) {
        // Packets go out 64 at a time, and the next batch starts only when the whole of this one
        // has arrived.
        for (int i = 0; i < kBatch; ++i) {
            link.client->Send(std::make_unique<GNwPacket>(payload), PT_GUARANTEED_ORDERED, 0);
        }
        int got = 0;
        while (got < kBatch) {
            // Sending and receiving take turns on this thread: each pass sends, then empties
            // channel 1 of what has come in.
            link.client->_Send();
            while (auto p = link.server->GetPacket(1)) ++got;
        }
        packets += kBatch;
    }
    state.SetItemsProcessed(packets);
    // Headers count as traffic too, so the byte rate is higher than payload alone would give.
    state.SetBytesProcessed(packets * (payload + kGNwHeaderSize));
    state.counters["packets_per_s"] =
        benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(packets) * (payload + kGNwHeaderSize) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopbackChannel1)->Arg(128)->Arg(1024)->Arg(16000)->UseRealTime();

// A service list of 8 servers: ids, names and addresses.
GDsMServiceList TypicalMessage() {
    GDsMServiceList m;
    // Gives ids 1 to 8 with ports 8251 to 8258.
    for (int i = 0; i < 8; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "lobby server %d", i);
        m.servers.push_back({i + 1, GDsAddress("192.168.10.20", 8251 + i), name});
    }
    return m;
}

void BM_StreamEncode(benchmark::State& state) {
    QuietLog();
    GDsMServiceList m = TypicalMessage();
    GUtMemoryStream s(4096);
    uint64_t bytes = 0;
    for (auto _ : state) {
        // Without the reset each message would be appended to the last, and PayloadBytes would
        // count the earlier ones again.
        s.Reset();
        s.WriteInt(static_cast<int32_t>(m.GetId()), kGDsFactoryIdBits);
        m.SerializeTo(s);
        bytes += s.PayloadBytes();
        benchmark::DoNotOptimize(s.Buffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamEncode);

void BM_StreamDecode(benchmark::State& state) {
    QuietLog();
    GDsMServiceList m = TypicalMessage();
    GUtMemoryStream s(4096);
    // The id goes in front of the body, in the same layout as the encode benchmark writes. It is
    // encoded once, outside the timed loop.
    s.WriteInt(static_cast<int32_t>(m.GetId()), kGDsFactoryIdBits);
    m.SerializeTo(s);
    const uint32_t size = s.PayloadBytes();
    auto& factory = GDsServiceMsgFactory::Instance();
    GUtMemoryStream in;
    for (auto _ : state) {
        // Attaching anew in each iteration makes every decode start from the same bytes.
        in.Attach(s.Buffer(), size);
        GDsMsg* msg = factory.ConstructMessage(&in, 0);
        benchmark::DoNotOptimize(msg);
        in.Detach();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamDecode);
}  // namespace

BENCHMARK_MAIN();
