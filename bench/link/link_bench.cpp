// Encode and decode throughput of a typical player-update message beside a
// memcpy of the same bytes, and session round trips per second on loopback.
#include <benchmark/benchmark.h>
#include <platform/sys.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "link/bit_packet.h"
#include "link/session_client.h"
#include "link/test_game_server.h"

using namespace gamelink;

namespace {

// The shape of the periodic update: type, position, direction, action,
// serial, flags and four locked targets.
void WriteUpdate(BitPacket& p, int i) {
    p.Reset();
    p.SetReliable(false);
    p.WriteBits(3, 6);
    const float pos[3] = {100.5f + static_cast<float>(i), -42.25f, 7.0f};
    p.WriteFloats(pos, 3);
    p.WriteDirection(0.6f, 0.8f, 8);
    p.WriteBits(static_cast<uint32_t>(i) & 63, 6);
    p.WriteBits(static_cast<uint32_t>(i) & 255, 8);
    p.WriteBits(5, 3);
    p.WriteBits(4, 3);
    for (uint32_t t = 0; t < 4; ++t) p.WriteBits(0x8000u | t, 16);
    p.WriteString("Lan", 5);
    p.Finish();
}

uint32_t ReadUpdate(const uint8_t* data, size_t n) {
    auto p = BitPacket::FromBytes(data, n);
    uint32_t type = 0, action = 0, serial = 0, a = 0, b = 0, sum = 0;
    float pos[3], x, y;
    char name[32];
    p->ReadBits(&type, 6);
    p->ReadFloats(pos, 3);
    p->ReadDirection(&x, &y, 8);
    p->ReadBits(&action, 6);
    p->ReadBits(&serial, 8);
    p->ReadBits(&a, 3);
    p->ReadBits(&b, 3);
    for (int t = 0; t < 4; ++t) {
        uint32_t id = 0;
        p->ReadBits(&id, 16);
        sum += id;
    }
    p->ReadString(name, sizeof name, 5);
    return sum + type + action + serial + (p->IsBad() ? 1 : 0);
}

void BM_BitPacketEncode(benchmark::State& state) {
    BitPacket p(2048);
    int i = 0;
    for (auto _ : state) {
        WriteUpdate(p, i++);
        benchmark::DoNotOptimize(p.Data());
    }
    state.counters["bits_per_second"] =
        benchmark::Counter(static_cast<double>(p.BitLength()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.SendSize()));
}
BENCHMARK(BM_BitPacketEncode);

void BM_BitPacketDecode(benchmark::State& state) {
    BitPacket p(2048);
    WriteUpdate(p, 1);
    const std::vector<uint8_t> bytes(p.Data(), p.Data() + p.SendSize());
    for (auto _ : state) benchmark::DoNotOptimize(ReadUpdate(bytes.data(), bytes.size()));
    state.counters["bits_per_second"] =
        benchmark::Counter(static_cast<double>(p.BitLength()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_BitPacketDecode);

void BM_MemcpySameBytes(benchmark::State& state) {
    BitPacket p(2048);
    WriteUpdate(p, 1);
    const std::vector<uint8_t> src(p.Data(), p.Data() + p.SendSize());
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["bits_per_second"] =
        benchmark::Counter(static_cast<double>(src.size() * 8) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_MemcpySameBytes);

class EchoServer : public TestGameServer {
  protected:
    void OnMessage(int id, const uint8_t* data, size_t length) override {
        SendTo(id, data, length, kSendReliable);
    }
};

class CountingClient : public SessionClient {
  public:
    uint64_t replies = 0;

  protected:
    void OnReceive(const uint8_t*, size_t) override { ++replies; }
};

// One reliable message out, its echo back, then the next.
void BM_SessionRoundTrips(benchmark::State& state) {
    EchoServer server;
    if (!server.Open(0)) {
        state.SkipWithError("cannot open the server port");
        return;
    }
    std::atomic<bool> run{true};
    plat::Thread thread;
    thread.Start([&] {
        while (run.load()) {
            server.Update();
            server.GetSocket().CanRead(1);
        }
    });
    CountingClient client;
    client.Connect(NetAddress(NetAddress::kLoopback, server.GetLocalAddress().port), "0105");
    for (int i = 0; i < 5000 && client.GetState() != kSessionConnected; ++i) {
        client.Update();
        plat::SleepMs(1);
    }
    if (client.GetState() != kSessionConnected) {
        run.store(false);
        thread.Join(5000);
        state.SkipWithError("no connection");
        return;
    }
    const uint8_t msg[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        const uint64_t want = client.replies + 1;
        client.SendUserData(msg, sizeof msg, kSendReliable);
        while (client.replies < want && client.GetState() == kSessionConnected) client.Update();
    }
    state.counters["round_trips_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    client.Disconnect();
    run.store(false);
    thread.Join(5000);
}
BENCHMARK(BM_SessionRoundTrips)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
