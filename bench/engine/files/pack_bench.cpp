// pack_bench [RUNS]: reads every entry of a 100 MB pack (half stored noise,
// half text-like content that zlib packs about 4-5:1, as the game's tables,
// scripts and models do) through DataPack, beside zlib's uncompress and
// libdeflate over the same stored bytes (plus a copy for stored entries).
// Prints the median time of RUNS runs (default 7) of each and the ratios.
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "engine/files/pack_writer.h"

namespace {

// Builds a temporary pack file, then times three ways of getting the same entries back into
// memory. Fixture generates the content, writes the pack and keeps a raw copy of each entry's
// stored bytes. main then runs three loops through MedianSeconds: one goes through DataPack, the
// other two start from the raw copies. All three share one output buffer and one byte counter, and
// the Fixture must outlive the loops because its destructor deletes the file.
constexpr size_t kEntry = 256 * 1024;
constexpr int kEntries = 400;

// Lines of keywords, names and numbers: repetitive in words, varied in digits.
void TextLike(std::vector<uint8_t>* out, uint32_t seed) {
    static const char* kWords[] = {"VERTEX",
                                   "NORMAL",
                                   "TEXCOORD",
                                   "FACE",
                                   "MATERIAL",
                                   "Endoffile",
                                   "SCRIPT",
                                   "TALK",
                                   "ITEM",
                                   "NPC",
                                   "SKILL",
                                   "LEVEL",
                                   "#",
                                   "wood",
                                   "stone",
                                   "m011.cha",
                                   "tex\\\\grass01.tga",
                                   "Region",
                                   "Trigger",
                                   "ENDOFFILE"};
    // The arithmetic wraps modulo 2^32. The multiplier is odd, so different seeds give different
    // starting states, and the same seed gives the same text in every run.
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped before
        // callers take a remainder.
        return x >> 8;
    };
    std::string text;
    while (text.size() < kEntry) {
        text += kWords[next() % 20];
        const int numbers = static_cast<int>(next() % 3);
        for (int i = 0; i < numbers; ++i) {
            char n[32];
            std::snprintf(n, sizeof n, " %u", next() % 200);
            text += n;
        }
        if (next() % 3 == 0) {
            text += ' ';
            text += kWords[next() % 20];
        }
        text += "\r\n";
    }
    // The loop stops only at kEntry bytes or more, so this range is always valid. The surplus of
    // the last line is cut off, which may end the entry in mid-line.
    out->assign(text.begin(), text.begin() + kEntry);
}

struct Fixture {
    std::string path;
    uint64_t totalBytes = 0;
    // Sums over the entries with method 1 alone, so their quotient is the packing ratio without
    // the noise.
    uint64_t textBytes = 0, textStored = 0;
    // An entry as it lies in the pack: bytes holds storedSize bytes, while size is the length
    // after unpacking.
    struct Stored {
        std::vector<uint8_t> bytes;
        uint32_t size;
        uint32_t method;
    };
    std::vector<Stored> stored;

    Fixture() {
        path = (std::filesystem::temp_directory_path() /
                ("vh_pack_bench_" + std::to_string(::getpid()) + ".dfo"))
                   .string();
        std::vector<PackSource> sources;
        // One state runs on through all the noise entries, so they don't repeat each other.
        uint32_t x = 1;
        for (int i = 0; i < kEntries; ++i) {
            PackSource s;
            s.name = "entry" + std::to_string(i) + ".bin";
            if (i % 2 == 0) {
                s.data.resize(kEntry);
                for (auto& b : s.data) {  // noise: stays stored
                    x = x * 1664525u + 1013904223u;
                    b = static_cast<uint8_t>(x >> 24);
                }
            } else {
                TextLike(&s.data, static_cast<uint32_t>(i));
            }
            totalBytes += kEntry;
            sources.push_back(std::move(s));
        }
        std::string error;
        if (!WritePack(path, sources, false, &error)) std::fprintf(stderr, "pack_bench: %s\n", error.c_str());
        DataPack pack;
        pack.Open(path.c_str());
        // The file is read a second time with plain stdio, because the comparison loops need the
        // bytes before any unpacking. If it can't be opened, stored stays empty and main stops.
        FILE* f = std::fopen(path.c_str(), "rb");
        for (int i = 0; f && i < pack.EntryCount(); ++i) {
            const PackFileRecord& r = pack.Entry(i);
            Stored s{std::vector<uint8_t>(r.storedSize), r.size, r.method};
            std::fseek(f, r.offset, SEEK_SET);
            if (std::fread(s.bytes.data(), 1, r.storedSize, f) != r.storedSize)
                std::fprintf(stderr, "short read\n");
            if (r.method == 1) {
                textBytes += r.size;
                textStored += r.storedSize;
            }
            stored.push_back(std::move(s));
        }
        if (f) std::fclose(f);
    }
    ~Fixture() { std::remove(path.c_str()); }
};

// Runs body runs + 1 times and drops the first. With 7 runs the result is times[3], the middle
// one; with 4 it is times[2], the upper of the two middle ones. runs must be at least 1, or there
// is no element to return.
double MedianSeconds(int runs, const std::function<void()>& body) {
    body();  // warm the caches and the allocator before timing
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, which becomes 1 run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    Fixture f;
    // textStored is a divisor in the report, so a pack without any method 1 entry ends here too.
    if (f.stored.size() != static_cast<size_t>(kEntries) || f.textStored == 0) return 1;
    std::vector<uint8_t> buffer(kEntry);
    // Adding up the output sizes gives the loops a result that the exit code depends on.
    size_t sink = 0;

    DataPack pack;
    pack.Open(f.path.c_str());
    // The time covers finding each entry by name, opening and closing it as well as reading; the
    // other two loops start with their input already in memory.
    const double packSeconds = MedianSeconds(runs, [&] {
        for (int i = 0; i < pack.EntryCount(); ++i) {
            pack.OpenEntry(pack.Entry(i).name);
            buffer.resize(pack.CurrentEntrySize());
            sink += pack.Read(buffer.data(), buffer.size());
            pack.CloseEntry();
        }
    });
    const double zlibSeconds = MedianSeconds(runs, [&] {
        for (const auto& s : f.stored) {
            buffer.resize(s.size);
            if (s.method == 1) {
                // uncompress takes the buffer's capacity in n and returns the unpacked length
                // there, so n is set anew for each entry.
                uLongf n = s.size;
                if (uncompress(buffer.data(), &n, s.bytes.data(), s.bytes.size()) == Z_OK) sink += n;
            } else {
                std::memcpy(buffer.data(), s.bytes.data(), s.size);
                sink += s.size;
            }
        }
    });
    // Allocated once, outside the timed body, and reused for every entry, whereas uncompress sets
    // up its state on each call.
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    const double deflateSeconds = MedianSeconds(runs, [&] {
        for (const auto& s : f.stored) {
            buffer.resize(s.size);
            if (s.method == 1) {
                size_t n = 0;
                if (libdeflate_zlib_decompress(d, s.bytes.data(), s.bytes.size(), buffer.data(), s.size,
                                               &n) == LIBDEFLATE_SUCCESS) {
                    sink += n;
                }
            } else {
                std::memcpy(buffer.data(), s.bytes.data(), s.size);
                sink += s.size;
            }
        }
    });
    libdeflate_free_decompressor(d);

    const double mb = static_cast<double>(f.totalBytes) / (1024.0 * 1024.0);
    std::printf(
        "%d entries of %zu KiB (half stored noise, half text-like packed %.1f:1), median of %d runs\n",
        kEntries, kEntry / 1024, static_cast<double>(f.textBytes) / static_cast<double>(f.textStored), runs);
    std::printf("  DataPack reads         %8.1f MB/s\n", mb / packSeconds);
    // Both sides produce the same bytes, so the quotient of times is the speedup: 0.05 s for the
    // pack and 0.20 s for zlib print 4.00x.
    std::printf("  zlib uncompress        %8.1f MB/s   pack reads / zlib       %.2fx\n", mb / zlibSeconds,
                zlibSeconds / packSeconds);
    std::printf("  libdeflate             %8.1f MB/s   pack reads / libdeflate %.2fx\n", mb / deflateSeconds,
                deflateSeconds / packSeconds);
    return sink == 0 ? 1 : 0;
}
