// Encode and decode throughput of the 29-byte periodic update beside a plain
// packer that writes and reads the same fields to the same bytes with no
// checks (a 64-bit accumulator, the floor of what bit packing costs), and
// session round trips per second on loopback. Decoding reads each message in
// place through one reused packet, as the client and the server do. Prints
// each side's rate in Gbit/s of message bits and the ratio packet / plain.
#include <benchmark/benchmark.h>
#include <platform/sys.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "link/bit_packet.h"
#include "link/session_client.h"
#include "link/test_game_server.h"

using namespace gamelink;

namespace {

// The shape of the periodic update: type, position, direction, action,
// serial, flags, four locked targets and a short name.
void WriteUpdate(BitPacket& p, int i) {
    // The same packet is written again and again, so the previous message has to be cleared first.
    // Every field below has a fixed width whatever i is, which keeps each message the same length.
    p.Reset();
    p.SetReliable(false);
    p.WriteBits(3, 6);
    const float pos[3] = {100.5f + static_cast<float>(i), -42.25f, 7.0f};
    p.WriteFloats(pos, 3);
    p.WriteDirection(0.6f, 0.8f, 8);
    // Position and the two masked counters change with i; the masks keep each value inside its
    // field, so i = 300 gives action 44 and serial 44.
    p.WriteBits(static_cast<uint32_t>(i) & 63, 6);
    p.WriteBits(static_cast<uint32_t>(i) & 255, 8);
    p.WriteBits(5, 3);
    p.WriteBits(4, 3);
    for (uint32_t t = 0; t < 4; ++t) p.WriteBits(0x8000u | t, 16);
    p.WriteString("Lan", 5);
    p.Finish();
}

// Fields must be read in the order and widths WriteUpdate used. The returned sum keeps the reads
// from being optimised away and lets BM_PlainDecode compare both readers; a bad packet adds 1. For
// i = 1 it is 131078 (ids) + 3 + 1 + 1 + 102 + 76 ('L') = 131261.
uint32_t ReadUpdate(BitPacket& p, const uint8_t* data, size_t n) {
    p.AttachReceived(data, n);
    uint32_t type = 0, action = 0, serial = 0, a = 0, b = 0, sum = 0;
    float pos[3], x, y;
    char name[32];
    p.ReadBits(&type, 6);
    p.ReadFloats(pos, 3);
    p.ReadDirection(&x, &y, 8);
    p.ReadBits(&action, 6);
    p.ReadBits(&serial, 8);
    p.ReadBits(&a, 3);
    p.ReadBits(&b, 3);
    for (int t = 0; t < 4; ++t) {
        uint32_t id = 0;
        p.ReadBits(&id, 16);
        sum += id;
    }
    p.ReadString(name, sizeof name, 5);
    return sum + type + action + serial + static_cast<uint32_t>(pos[0] + x + y) +
           static_cast<uint32_t>(name[0]) + (p.IsBad() ? 1 : 0);
}

// The plain packer: fields into an accumulator, whole bytes out, no checks.
struct PlainWriter {
    // The caller's buffer must have room for the whole message and its closing byte; nothing here
    // knows its size.
    uint8_t* out;
    size_t at = 0;
    uint64_t acc = 0;
    int bits = 0, total = 0;
    void Put(uint32_t v, int n) {
        // Earlier fields sit in the low bits, so a new one goes in above them. At most 7 bits are
        // left over between calls, so even a 32-bit field needs only 39 of the 64. Full width has
        // its own mask because shifting a 32-bit 1 by 32 is undefined.
        acc |= static_cast<uint64_t>(v & (n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u)) << bits;
        bits += n;
        total += n;
        while (bits >= 8) {
            out[at++] = static_cast<uint8_t>(acc);
            acc >>= 8;
            bits -= 8;
        }
    }
    void PutFloat(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Put(u, 32);
    }
    size_t Finish() {
        // Taken before the padding, since Put adds to total as well. The update has 223 bits: last
        // is 7, one zero bit fills byte 28, and the closing byte holding 7 makes 29.
        const uint32_t last = static_cast<uint32_t>(total % 8);
        if (bits > 0) Put(0, 8 - bits);
        Put(last, 8);
        return at;
    }
};

// The inverse of PlainWriter, lowest bits first. It has no length to check against, so the input
// must hold every bit asked for.
struct PlainReader {
    const uint8_t* in;
    size_t at = 0;
    uint64_t acc = 0;
    int bits = 0;
    uint32_t Get(int n) {
        // Loads only as many bytes as the field needs. After a 6-bit read from the first byte 2
        // bits remain, so a 32-bit read takes four more bytes and again leaves 2.
        while (bits < n) {
            acc |= static_cast<uint64_t>(in[at++]) << bits;
            bits += 8;
        }
        const uint32_t v = static_cast<uint32_t>(acc) & (n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u);
        acc >>= n;
        bits -= n;
        return v;
    }
    float GetFloat() {
        const uint32_t u = Get(32);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
};

size_t PlainWriteUpdate(uint8_t* out, int i) {
    PlainWriter w{out};
    w.Put(3, 6);
    w.PutFloat(100.5f + static_cast<float>(i));
    w.PutFloat(-42.25f);
    w.PutFloat(7.0f);
    // Uses the packet's own quantiser, so the direction comes out as the same 8-bit value on both
    // sides.
    w.Put(BitPacket::QuantiseDirection(0.6f, 0.8f, 8), 8);
    w.Put(static_cast<uint32_t>(i) & 63, 6);
    w.Put(static_cast<uint32_t>(i) & 255, 8);
    w.Put(5, 3);
    w.Put(4, 3);
    for (uint32_t t = 0; t < 4; ++t) w.Put(0x8000u | t, 16);
    const char* name = "Lan";
    // The string is its length in 5 bits, then 8 bits a character, with no terminator.
    w.Put(3, 5);
    for (int c = 0; c < 3; ++c) w.Put(static_cast<uint8_t>(name[c]), 8);
    return w.Finish();
}

// The plain reader's directions come from a table worked out once, as the
// packet's do.
struct PlainDirections {
    float x[256], y[256];
    PlainDirections() {
        for (uint32_t q = 0; q < 256; ++q) {
            // Dividing by 255 puts both 0 and 255 on the same heading, a full turn apart.
            const float angle = static_cast<float>(q) * 6.2831855f / 255.0f;
            x[q] = std::cos(angle);
            y[q] = std::sin(angle);
        }
    }
};

uint32_t PlainReadUpdate(const uint8_t* data) {
    // Built on the first call, which BM_PlainDecode makes in its check before the timed loop.
    static const PlainDirections dirs;
    PlainReader r{data};
    const uint32_t type = r.Get(6);
    float pos[3];
    for (float& v : pos) v = r.GetFloat();
    const uint32_t q = r.Get(8);
    const float x = dirs.x[q], y = dirs.y[q];
    const uint32_t action = r.Get(6), serial = r.Get(8);
    // The two 3-bit fields are left out of the sum, as in ReadUpdate, but must be consumed so that
    // the ids start at bit 130.
    r.Get(3);
    r.Get(3);
    uint32_t sum = 0;
    for (int t = 0; t < 4; ++t) sum += r.Get(16);
    char name[32];
    const uint32_t len = r.Get(5);
    for (uint32_t c = 0; c < len; ++c) {
        const uint32_t v = r.Get(8);
        // A 5-bit length is at most 31, so the longest name still leaves room for the terminator
        // in 32 bytes.
        if (c + 1 < sizeof name) name[c] = static_cast<char>(v);
    }
    name[len < sizeof name ? len : sizeof name - 1] = '\0';
    return sum + type + action + serial + static_cast<uint32_t>(pos[0] + x + y) +
           static_cast<uint32_t>(name[0]);
}

// Message bits (closing byte left out) of the update.
int UpdateBits() {
    BitPacket p(2048);
    WriteUpdate(p, 1);
    return p.BitLength();
}

void SetRate(benchmark::State& state, size_t bytes) {
    // Counts the 223 message bits, while the bytes processed below include padding and the closing
    // byte. The factor 1e-9 turns bits into Gbit, and kIsRate divides by the measured time.
    state.counters["Gbit_per_s"] =
        benchmark::Counter(static_cast<double>(UpdateBits()) * static_cast<double>(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_BitPacketEncode(benchmark::State& state) {
    BitPacket p(2048);
    int i = 0;
    for (auto _ : state) {
        WriteUpdate(p, i++);
        benchmark::DoNotOptimize(p.Data());
        benchmark::ClobberMemory();
    }
    SetRate(state, p.SendSize());
}
BENCHMARK(BM_BitPacketEncode);

void BM_PlainEncode(benchmark::State& state) {
    // Both sides must put out the same bytes, or the comparison means nothing.
    BitPacket p(2048);
    uint8_t out[64] = {};
    // 300 messages take both the 6-bit action and the 8-bit serial past their wrap, at 64 and 256.
    for (int i = 0; i < 300; ++i) {
        WriteUpdate(p, i);
        const size_t n = PlainWriteUpdate(out, i);
        if (n != p.SendSize() || std::memcmp(out, p.Data(), n) != 0) {
            state.SkipWithError("the plain packer's bytes differ from the packet's");
            return;
        }
    }
    int i = 0;
    size_t n = 0;
    for (auto _ : state) {
        n = PlainWriteUpdate(out, i++);
        // Makes the compiler treat the buffer as used, so the writes are not dropped.
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    SetRate(state, n);
}
BENCHMARK(BM_PlainEncode);

std::vector<uint8_t> UpdateBytes() {
    BitPacket p(2048);
    WriteUpdate(p, 1);
    return std::vector<uint8_t>(p.Data(), p.Data() + p.SendSize());
}

void BM_BitPacketDecode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = UpdateBytes();
    // Needs no capacity of its own, as it reads the attached bytes in place; they must outlive the
    // loop.
    BitPacket reader(0);
    for (auto _ : state) benchmark::DoNotOptimize(ReadUpdate(reader, bytes.data(), bytes.size()));
    SetRate(state, bytes.size());
}
BENCHMARK(BM_BitPacketDecode);

void BM_PlainDecode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = UpdateBytes();
    BitPacket reader(0);
    if (PlainReadUpdate(bytes.data()) != ReadUpdate(reader, bytes.data(), bytes.size())) {
        state.SkipWithError("the plain reader reads other values than the packet");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PlainReadUpdate(bytes.data()));
    SetRate(state, bytes.size());
}
BENCHMARK(BM_PlainDecode);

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
    // Port 0 lets the system pick a free port, which the client then takes from GetLocalAddress.
    if (!server.Open(0)) {
        state.SkipWithError("cannot open the server port");
        return;
    }
    std::atomic<bool> run{true};
    plat::Thread thread;
    // The lambda holds server and run by reference, so each way out after this point clears run
    // and joins the thread before they go out of scope.
    thread.Start([&] {
        while (run.load()) {
            server.Update();
            server.GetSocket().CanRead(1);
        }
    });
    CountingClient client;
    client.Connect(NetAddress(NetAddress::kLoopback, server.GetLocalAddress().port), "0105");
    // Up to 5000 passes with a 1 ms sleep each, so a failed connection gives up after some five
    // seconds.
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
        // The target is fixed before sending, so exactly one more reply ends the wait; losing the
        // connection ends it too.
        const uint64_t want = client.replies + 1;
        client.SendUserData(msg, sizeof msg, kSendReliable);
        while (client.replies < want && client.GetState() == kSessionConnected) client.Update();
    }
    state.counters["round_trips_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The client disconnects while the server thread is still updating, and only then is that
    // thread stopped.
    client.Disconnect();
    run.store(false);
    thread.Join(5000);
}
BENCHMARK(BM_SessionRoundTrips)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Reporter : benchmark::ConsoleReporter {
        std::map<std::string, double> rate;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            // A single run, or the median of repetitions (which comes after them).
            for (const Run& r : runs) {
                auto c = r.counters.find("Gbit_per_s");
                // Leaves out the round trips, which have no such counter, and runs that ended in
                // an error.
                if (c == r.counters.end() || r.error_occurred) continue;
                if (r.aggregate_name.empty() || r.aggregate_name == "median")
                    rate[r.run_name.function_name] = c->second;
            }
        }
        void Finalize() override {
            ConsoleReporter::Finalize();
            for (const char* side : {"Encode", "Decode"}) {
                // The keys must match the benchmark function names. One that was filtered out or
                // skipped reads as 0 here, and the guard on plain then prints a ratio of 0 instead
                // of dividing by zero.
                const double packet = rate["BM_BitPacket" + std::string(side)];
                const double plain = rate["BM_Plain" + std::string(side)];
                std::printf(
                    "%s of the %d-bit update: packet %.2f Gbit/s, plain packer %.2f Gbit/s, ratio %.2f\n",
                    side, UpdateBits(), packet, plain, plain > 0 ? packet / plain : 0.0);
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
