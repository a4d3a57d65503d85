// Reads every entry of a 100 MB pack of mixed stored and zlib entries, beside
// zlib's own uncompress (plus a copy for stored entries) over the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "engine/files/pack_writer.h"

namespace {

struct Fixture {
    std::string path;
    uint64_t totalBytes = 0;
    // What the reader must produce, held in memory for the zlib baseline.
    struct Stored {
        std::vector<uint8_t> bytes;
        uint32_t size;
        uint32_t method;
    };
    std::vector<Stored> stored;

    Fixture() {
        path = "/tmp/vh_pack_bench_" + std::to_string(::getpid()) + ".dfo";
        std::vector<PackSource> sources;
        uint32_t x = 1;
        const size_t kEntry = 256 * 1024;
        for (int i = 0; i < 400; ++i) {
            PackSource s;
            s.name = "entry" + std::to_string(i) + ".bin";
            s.data.resize(kEntry);
            if (i % 2 == 0) {
                for (auto& b : s.data) {  // noise: stays stored
                    x = x * 1664525u + 1013904223u;
                    b = static_cast<uint8_t>(x >> 24);
                }
            } else {
                for (size_t k = 0; k < kEntry; ++k) {  // text-like: compresses
                    s.data[k] = static_cast<uint8_t>("VERTEX 0.25 1.5 -3.0 Endoffile\n"[(k * 7 + i) % 31]);
                }
            }
            totalBytes += kEntry;
            sources.push_back(std::move(s));
        }
        std::string error;
        if (!WritePack(path, sources, false, &error)) std::fprintf(stderr, "bench setup: %s\n", error.c_str());
        DataPack pack;
        pack.Open(path.c_str());
        for (int i = 0; i < pack.EntryCount(); ++i) {
            const PackFileRecord& r = pack.Entry(i);
            Stored s{std::vector<uint8_t>(r.storedSize), r.size, r.method};
            FILE* f = std::fopen(path.c_str(), "rb");
            std::fseek(f, r.offset, SEEK_SET);
            if (std::fread(s.bytes.data(), 1, r.storedSize, f) != r.storedSize) std::fprintf(stderr, "short read\n");
            std::fclose(f);
            stored.push_back(std::move(s));
        }
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_DataPackReadEveryEntry(benchmark::State& state) {
    Fixture& f = Data();
    DataPack pack;
    pack.Open(f.path.c_str());
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        for (int i = 0; i < pack.EntryCount(); ++i) {
            pack.OpenEntry(pack.Entry(i).name);
            buffer.resize(pack.CurrentEntrySize());
            benchmark::DoNotOptimize(pack.Read(buffer.data(), buffer.size()));
            pack.CloseEntry();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

void BM_ZlibUncompressSameData(benchmark::State& state) {
    Fixture& f = Data();
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        for (const auto& s : f.stored) {
            buffer.resize(s.size);
            if (s.method == 1) {
                uLongf n = s.size;
                benchmark::DoNotOptimize(uncompress(buffer.data(), &n, s.bytes.data(), s.bytes.size()));
            } else {
                std::memcpy(buffer.data(), s.bytes.data(), s.size);
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

}  // namespace

BENCHMARK(BM_DataPackReadEveryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressSameData)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
