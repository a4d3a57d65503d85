/*
 * Checks a pack reader against pack images built byte by byte in memory and against files made by
 * the project's own writer. BuildRaw turns a list of entries into a header, the entry data and a
 * directory, and keeps two offsets so that a test can patch single fields before opening the
 * bytes. An entry is read either by name, with OpenEntry and then Read or ReadRest moving one
 * shared position, or by index with ReadEntry in one call. The current entry belongs to the
 * calling thread. Damage to the header or directory makes the open fail, while damage to one file
 * record costs that entry alone.
 */
#include "engine/files/data_pack.h"

#include <gtest/gtest.h>
#include <platform/sys.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/pack_writer.h"

namespace {

// An independent writer that follows the byte layout by hand, so the reader is
// checked against the format rather than against our own writer.
struct RawEntry {
    std::string name;
    std::string data;
    // True stores the data as a zlib stream with method 1, false stores it as it is with method 0.
    bool compress;
};

// Low byte first, whatever the host's byte order: 0x0102 becomes 02 01.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(v & 0xff);
    b.push_back(v >> 8);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}
// Overwrites four bytes in place, low byte first. There is no range check, so at + 4 must not pass
// the end of the vector.
void Patch32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}
// Fills a fixed 68-byte field padded with zeros. A name of 68 bytes leaves no terminating zero,
// and a longer one is cut.
void PutName(std::vector<uint8_t>& b, const std::string& s) {
    uint8_t field[68] = {};
    std::memcpy(field, s.data(), std::min<size_t>(s.size(), 68));
    b.insert(b.end(), field, field + 68);
}

// The offsets let tests reach a field by arithmetic instead of searching for it. They stay valid
// for a copy of bytes as long as nothing is inserted.
struct RawPack {
    std::vector<uint8_t> bytes;
    size_t dirOffset = 0;
    size_t fileRecords = 0;  // offset of the first file record
};

// Lays out a 24-byte header, the entry data without padding, then the directory. The header has
// the version at byte 6 and the directory offset at byte 8. Records are written in the order
// given, so entries must already be sorted by name for the reader's binary search.
RawPack BuildRaw(const std::vector<RawEntry>& entries, uint16_t version = 1) {
    RawPack p;
    auto& b = p.bytes;
    b.assign(4, 'x');
    Put16(b, 0);
    Put16(b, version);
    // Holds the place of the directory offset, which is known only once the data has been written
    // and is patched in below.
    Put32(b, 0);
    b.resize(24, 0);
    struct Rec {
        uint32_t off, size, stored, method;
    };
    std::vector<Rec> recs;
    for (const auto& e : entries) {
        Rec r{static_cast<uint32_t>(b.size()), static_cast<uint32_t>(e.data.size()), 0, 0};
        if (e.compress) {
            // compressBound gives the worst case for the buffer; compress then sets n to the real
            // length, and only those n bytes go into the pack.
            uLongf n = compressBound(e.data.size());
            std::vector<uint8_t> z(n);
            compress(z.data(), &n, reinterpret_cast<const Bytef*>(e.data.data()), e.data.size());
            b.insert(b.end(), z.begin(), z.begin() + n);
            r.stored = n;
            r.method = 1;
        } else {
            b.insert(b.end(), e.data.begin(), e.data.end());
            r.stored = e.data.size();
        }
        recs.push_back(r);
    }
    p.dirOffset = b.size();
    Patch32(b, 8, p.dirOffset);
    // From this tag the directory has the level count at 8, the directory count at 12 and the file
    // count at 16. One 8-byte level record follows at 20 and one 76-byte directory record at 28,
    // so the file records begin at 104.
    b.insert(b.end(), {0x54, 0x41, 0x44, 0x48});
    Put32(b, 0);
    Put32(b, 1);
    Put32(b, 1);
    Put32(b, entries.size());
    Put32(b, 0);
    Put32(b, 0);
    PutName(b, "");
    // The index of the last file, 3 for four entries. The check for an empty list keeps size() - 1
    // from wrapping round.
    Put32(b, entries.empty() ? 0 : entries.size() - 1);
    Put32(b, 0);
    p.fileRecords = b.size();
    // A record takes 68 + 4 * 4 = 84 bytes: the name, then the data offset at 68, the size at 72,
    // the stored size at 76 and the method at 80. The tests below patch fields by these numbers.
    for (size_t i = 0; i < entries.size(); ++i) {
        PutName(b, entries[i].name);
        Put32(b, recs[i].off);
        Put32(b, recs[i].size);
        Put32(b, recs[i].stored);
        Put32(b, recs[i].method);
    }
    return p;
}

// Kept in byte order of the names, as BuildRaw does not sort. Tests also rely on the positions 0
// to 3 and on the exact data lengths, so a new entry here means checking those.
const std::vector<RawEntry> kSample = {
    {"a.txt", "alpha", false},
    {"folder\\b.bin", std::string(3000, 'b'), true},
    {"tex\\stone.tga", "stone pixels", false},
    {"zz.txt", "last entry", true},
};

// Reads the current entry until Read returns 0. The default chunk of 7 makes the last read a short
// one for most lengths: 3000 bytes are 428 full chunks and 4 bytes more. A chunk above 64 is cut
// to the buffer.
std::string ReadAll(DataPack& pack, size_t chunk = 7) {
    std::string out;
    char buf[64];
    while (size_t n = pack.Read(buf, std::min(chunk, sizeof buf))) out.append(buf, n);
    return out;
}

// The process id in the name keeps test runs in parallel from sharing a file. The destructor
// deletes it, also when an assertion leaves the test early; a file that was not created is no
// error.
class TempPath {
  public:
    explicit TempPath(const char* name)
        : path_(std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + name)) {}
    ~TempPath() { std::filesystem::remove(path_); }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace

TEST(DataPack, ReadsStoredAndCompressedEntriesOfAnIndependentlyWrittenPack) {
    RawPack raw = BuildRaw(kSample);
    DataPack pack;
    ASSERT_EQ(pack.OpenMemory(raw.bytes.data(), raw.bytes.size(), "raw"), 1);
    ASSERT_EQ(pack.EntryCount(), 4);
    for (const auto& e : kSample) {
        ASSERT_EQ(pack.OpenEntry(e.name.c_str()), 1) << e.name;
        EXPECT_EQ(pack.CurrentEntrySize(), e.data.size());
        EXPECT_EQ(ReadAll(pack), e.data) << e.name;
        EXPECT_EQ(pack.Read(nullptr, 0), 0u);
    }
    // A compressed entry read with a larger count yields exactly its size, then 0.
    ASSERT_EQ(pack.OpenEntry("zz.txt"), 1);
    char big[100];
    EXPECT_EQ(pack.Read(big, sizeof big), 10u);
    EXPECT_EQ(pack.Read(big, sizeof big), 0u);
    // A stored read never runs into the next entry's bytes.
    ASSERT_EQ(pack.OpenEntry("a.txt"), 1);
    // The next entry's stream follows "alpha" directly in the pack, so a read of 100 bytes has to
    // be cut to the entry's 5.
    EXPECT_EQ(pack.Read(big, sizeof big), 5u);
    EXPECT_EQ(std::string(big, 5), "alpha");
    pack.CloseEntry();
    EXPECT_EQ(pack.Read(big, sizeof big), 0u);
}

// The rest of an entry in one call: whole, after a partial read, at its end
// and with no entry open, for stored and compressed entries alike.
TEST(DataPack, ReadRestGivesTheRestOfTheEntryOnce) {
    RawPack raw = BuildRaw(kSample);
    DataPack pack;
    ASSERT_EQ(pack.OpenMemory(raw.bytes.data(), raw.bytes.size(), "raw"), 1);
    // Starts with old contents, so the checks also show that ReadRest replaces the vector instead
    // of appending to it.
    std::vector<uint8_t> out = {9, 9};
    for (const auto& e : kSample) {
        ASSERT_EQ(pack.OpenEntry(e.name.c_str()), 1) << e.name;
        EXPECT_EQ(pack.ReadRest(&out), e.data.size()) << e.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), e.data) << e.name;
        EXPECT_EQ(pack.ReadRest(&out), 0u) << e.name;
        EXPECT_TRUE(out.empty()) << e.name;
        char c;
        EXPECT_EQ(pack.Read(&c, 1), 0u) << e.name;
        // Opened again, the entry reads whole again, and after a partial read
        // the rest follows on.
        ASSERT_EQ(pack.OpenEntry(e.name.c_str()), 1) << e.name;
        // Guards the size() - 1 below from wrapping if an empty entry is ever added to the sample.
        if (e.data.empty()) continue;
        ASSERT_EQ(pack.Read(&c, 1), 1u) << e.name;
        EXPECT_EQ(pack.ReadRest(&out), e.data.size() - 1) << e.name;
        EXPECT_EQ(std::string(1, c) + std::string(out.begin(), out.end()), e.data) << e.name;
    }
    pack.CloseEntry();
    EXPECT_EQ(pack.ReadRest(&out), 0u);
    EXPECT_EQ(pack.ReadRest(nullptr), 0u);
}

TEST(DataPack, NamesAreExactAndCaseSensitive) {
    RawPack raw = BuildRaw(kSample);
    DataPack pack;
    ASSERT_EQ(pack.OpenMemory(raw.bytes.data(), raw.bytes.size(), "raw"), 1);
    int index = -1;
    EXPECT_EQ(pack.FindEntry("tex\\stone.tga", &index), 1);
    EXPECT_EQ(index, 2);
    // The misses cover other case, a name one letter short, one letter long, an empty name and one
    // that sorts after the last entry, where a binary search runs off the end.
    for (const char* miss : {"Tex\\stone.tga", "A.TXT", "a.tx", "a.txtx", "", "zzz"}) {
        EXPECT_EQ(pack.FindEntry(miss, &index), 0) << miss;
        EXPECT_EQ(pack.OpenEntry(miss), 0) << miss;
    }
}

TEST(DataPack, BrokenPacksFailToOpenCleanly) {
    RawPack good = BuildRaw(kSample);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, const RawPack&)> damage;
    };
    // Offsets count from the directory tag. 20 + 8 + 68 = 96 is the word after the directory
    // record's name, which BuildRaw sets to 3 for four entries; 9 claims files that do not exist.
    const std::vector<Case> cases = {
        {"version 2", [](auto& b, auto&) { b[6] = 2; }},
        {"nonzero word before version", [](auto& b, auto&) { b[4] = 1; }},
        {"bad tag", [](auto& b, const RawPack& p) { b[p.dirOffset] = 'X'; }},
        {"directory offset past end", [](auto& b, auto&) { Patch32(b, 8, 0x7fffffff); }},
        {"lying file count", [](auto& b, const RawPack& p) { Patch32(b, p.dirOffset + 16, 0x10000000); }},
        {"lying level count", [](auto& b, const RawPack& p) { Patch32(b, p.dirOffset + 8, 0xffffffff); }},
        {"no directories", [](auto& b, const RawPack& p) { Patch32(b, p.dirOffset + 12, 0); }},
        {"top directory span too large",
         [](auto& b, const RawPack& p) { Patch32(b, p.dirOffset + 20 + 8 + 68, 9); }},
        {"truncated in the records", [](auto& b, auto&) { b.resize(b.size() - 10); }},
        {"truncated in the header", [](auto& b, auto&) { b.resize(20); }},
        {"empty", [](auto& b, auto&) { b.clear(); }},
    };
    for (const auto& c : cases) {
        // Each case damages its own copy, so the faults do not add up, and good keeps the offsets
        // they are aimed by.
        std::vector<uint8_t> bytes = good.bytes;
        c.damage(bytes, good);
        DataPack pack;
        EXPECT_EQ(pack.OpenMemory(bytes.data(), bytes.size(), c.what), 0) << c.what;
        EXPECT_FALSE(pack.IsOpen()) << c.what;
        EXPECT_EQ(pack.OpenEntry("a.txt"), 0) << c.what;
    }
}

// A record that cannot be right costs only its own entry: the pack opens,
// names the record once, refuses it, and every other entry reads.
TEST(DataPack, DamagedRecordsAreRefusedAndTheRestOfThePackReads) {
    const RawPack good = BuildRaw(kSample);
    struct Case {
        const char* what;
        int index;
        std::function<void(std::vector<uint8_t>&, const RawPack&)> damage;
    };
    // Record i starts at fileRecords + i * 84. A stored entry must have equal size and stored
    // size: "stone pixels" has 12 bytes and is made to claim 13, "alpha" has 5 and claims 2.
    // Deflate expands at most about 1032 to 1, so the short stream of entry 1 cannot hold nearly 4
    // GB.
    const std::vector<Case> cases = {
        {"entry offset past the end", 0,
         [](auto& b, const RawPack& p) { Patch32(b, p.fileRecords + 68, 0xfffffff0); }},
        {"last entry truncated", 3,
         [](auto& b, const RawPack& p) {
             // The stored size becomes the length of the whole pack. As the entry starts after the
             // header, its end must lie past the last byte.
             Patch32(b, p.fileRecords + 3 * 84 + 76, static_cast<uint32_t>(b.size()));
         }},
        {"stored entry claims more than it stores", 2,
         [](auto& b, const RawPack& p) { Patch32(b, p.fileRecords + 2 * 84 + 72, 13); }},
        {"stored entry claims less than it stores", 0,
         [](auto& b, const RawPack& p) { Patch32(b, p.fileRecords + 72, 2); }},
        {"inflated size beyond any ratio", 1,
         [](auto& b, const RawPack& p) { Patch32(b, p.fileRecords + 84 + 72, 0xfffffff0); }},
        {"unknown method", 2, [](auto& b, const RawPack& p) { Patch32(b, p.fileRecords + 2 * 84 + 80, 7); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good.bytes;
        c.damage(bytes, good);
        DataPack pack;
        ASSERT_EQ(pack.OpenMemory(bytes.data(), bytes.size(), c.what), 1) << c.what;
        EXPECT_EQ(pack.DamagedCount(), 1) << c.what;
        EXPECT_TRUE(pack.IsDamaged(c.index)) << c.what;
        // The damaged record still counts in EntryCount, so an index in the pack stays the index
        // in kSample.
        for (int i = 0; i < pack.EntryCount(); ++i) {
            const RawEntry& e = kSample[static_cast<size_t>(i)];
            std::vector<uint8_t> out;
            if (i == c.index) {
                EXPECT_EQ(pack.OpenEntry(e.name.c_str()), 0) << c.what;
                EXPECT_EQ(pack.ReadEntry(i, &out), 0) << c.what;
                EXPECT_EQ(pack.Read(&out, 1), 0u) << c.what;
                continue;
            }
            ASSERT_EQ(pack.OpenEntry(e.name.c_str()), 1) << c.what << " " << e.name;
            EXPECT_EQ(ReadAll(pack), e.data) << c.what << " " << e.name;
            ASSERT_EQ(pack.ReadEntry(i, &out), 1) << c.what << " " << e.name;
            EXPECT_EQ(std::string(out.begin(), out.end()), e.data) << c.what;
        }
    }
}

// Gathers what the debug sink receives. It is a global because the sink lambda captures nothing.
std::vector<std::string> g_packLog;

// A hostile pack's names reach the log escaped, and its thousand damaged
// records a few lines, not one each.
TEST(DataPack, DamagedEntryNamesAreLoggedEscapedAndLimited) {
    std::vector<RawEntry> entries;
    // Counting from 1000 gives each name four digits, so byte order and number order agree and the
    // records come out sorted.
    for (int i = 0; i < 1000; ++i)
        entries.push_back({"e\x1b]2;x\x07" + std::to_string(1000 + i), "d", false});
    RawPack raw = BuildRaw(entries);
    // Gives each record the unknown method 7, which makes the whole list damaged while the pack
    // itself can still be opened.
    for (size_t i = 0; i < entries.size(); ++i) Patch32(raw.bytes, raw.fileRecords + i * 84 + 80, 7);
    // A clock of its own, far from the real one, opens a fresh window for
    // the limiter whatever the tests before this one logged.
    plat::ManualClock clock;
    clock.AdvanceSeconds(100000.0);
    plat::SetClockSource(&clock);
    g_packLog.clear();
    plat::SetDebugOutputSink([](const char* text) { g_packLog.emplace_back(text); });
    DataPack pack;
    const int opened = pack.OpenMemory(raw.bytes.data(), raw.bytes.size(), "hostile");
    // Sink and clock are taken off before the first ASSERT. An assertion that returned earlier
    // would leave the clock source pointing at a local that is gone.
    plat::SetDebugOutputSink(nullptr);
    plat::SetClockSource(nullptr);
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(pack.DamagedCount(), 1000);
    EXPECT_LE(g_packLog.size(), 6u);
    ASSERT_FALSE(g_packLog.empty());
    for (const std::string& line : g_packLog) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
    }
    bool shown = false;
    for (const std::string& line : g_packLog)
        shown = shown || line.find("e\\x1B]2;x\\x071000") != std::string::npos;
    EXPECT_TRUE(shown) << "the first damaged entry is named, escaped";
}

TEST(DataPack, CompressedEntryOfTheWrongLengthIsRefused) {
    RawPack raw = BuildRaw(kSample);
    // Claim one byte more than the stream inflates to: the tail would be garbage.
    Patch32(raw.bytes, raw.fileRecords + 84 + 72, 3001);
    DataPack pack;
    ASSERT_EQ(pack.OpenMemory(raw.bytes.data(), raw.bytes.size(), "raw"), 1);
    // OpenEntry itself has to refuse, not a later Read, so a caller does not get part of the data
    // before the wrong length shows.
    EXPECT_EQ(pack.OpenEntry("folder\\b.bin"), 0);
    std::vector<uint8_t> out;
    EXPECT_EQ(pack.ReadEntry(1, &out), 0);
    EXPECT_EQ(pack.OpenEntry("a.txt"), 1);  // the rest of the pack still reads
}

TEST(DataPack, UnterminatedNamesDoNotOverrun) {
    std::vector<RawEntry> entries = {{std::string(68, 'n'), "full-width name", false}};
    RawPack raw = BuildRaw(entries);
    DataPack pack;
    ASSERT_EQ(pack.OpenMemory(raw.bytes.data(), raw.bytes.size(), "raw"), 1);
    // The field after the name is the entry's offset, 24, whose first byte is not zero. A strlen
    // on the raw record would run on and give 69, so Entry must hand out a terminated name.
    EXPECT_EQ(std::strlen(pack.Entry(0).name), 68u);
    EXPECT_EQ(pack.OpenEntry(std::string(68, 'n').c_str()), 1);
    // A lookup that compared just the first 68 bytes would accept this longer name.
    EXPECT_EQ(pack.OpenEntry(std::string(69, 'n').c_str()), 0);
}

TEST(DataPack, WriterRoundTripsByteIdenticalThroughAFile) {
    TempPath path("_roundtrip.dfo");
    std::vector<PackSource> sources;
    std::string incompressible;
    uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
        // A fixed seed gives the same noise in each run. The top byte is taken because the low
        // bits of such a generator repeat after a short period.
        x = x * 1103515245u + 12345u;
        incompressible.push_back(static_cast<char>(x >> 24));
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Models/Box.LB3", std::string(10000, 'm')},
        {"readme.txt", "hello"},
        {"noise.bin", incompressible},
        {"empty.txt", ""},
        // Big5 names sort after every ASCII name by unsigned bytes, which is
        // how the reader's binary search compares them.
        {"\xB2\xC4\xA4\x40.txt", "chapter"},
        {"fx\\\xAE\x78.bmp", "fire"}};
    // The list is not in byte order, for example readme.txt comes before noise.bin. The lookups
    // below succeed only if WritePack sorts the records itself.
    for (const auto& [n, d] : files) sources.push_back({n, std::vector<uint8_t>(d.begin(), d.end())});
    std::string error;
    ASSERT_TRUE(WritePack(path.str(), sources, false, &error)) << error;

    DataPack pack;
    ASSERT_EQ(pack.Open(path.str().c_str()), 1);
    int index = -1;
    // The writer stores names in lower case with '\\' between folders, and lookups are exact, so
    // the name as given would miss. PackEntryName does the same conversion in the loop below.
    ASSERT_EQ(pack.FindEntry("models\\box.lb3", &index), 1);
    EXPECT_EQ(pack.Entry(index).method, 1u);  // compressible: zlib
    ASSERT_EQ(pack.FindEntry("noise.bin", &index), 1);
    EXPECT_EQ(pack.Entry(index).method, 0u);  // zlib would not shrink it
    for (const auto& [n, d] : files) {
        const std::string key = PackEntryName(n);
        ASSERT_EQ(pack.FindEntry(key.c_str(), &index), 1) << key;
        std::vector<uint8_t> out;
        ASSERT_EQ(pack.ReadEntry(index, &out), 1) << key;
        EXPECT_EQ(std::string(out.begin(), out.end()), d) << key;
    }

    TempPath stored("_stored.dfo");
    ASSERT_TRUE(WritePack(stored.str(), sources, true, &error)) << error;
    DataPack storedPack;
    ASSERT_EQ(storedPack.Open(stored.str().c_str()), 1);
    // With the third argument true the writer compresses nothing, not even the 10000 equal bytes
    // that got method 1 before.
    for (int i = 0; i < storedPack.EntryCount(); ++i) EXPECT_EQ(storedPack.Entry(i).method, 0u);

    EXPECT_FALSE(WritePack(path.str(), {{"a", {}}, {"A", {}}}, false, &error));  // same stored name
    // The writer refuses a name that fills the 68-byte field, although the reader accepts one.
    EXPECT_FALSE(WritePack(path.str(), {{std::string(68, 'x'), {}}}, false, &error));
    ASSERT_EQ(pack.Open(path.str().c_str()), 1);  // the failed writes left the pack alone
    EXPECT_EQ(pack.EntryCount(), 6);
}

TEST(DataPack, EachThreadHasItsOwnCurrentEntry) {
    std::vector<RawEntry> entries;
    for (int i = 0; i < 8; ++i) {
        // Lengths from 4000 to 4007 and a letter for each entry make a mix-up visible in the size
        // or the bytes.
        entries.push_back(
            {"e" + std::to_string(i), std::string(4000 + i, static_cast<char>('a' + i)), i % 2 == 0});
    }
    RawPack raw = BuildRaw(entries);
    DataPack pack;
    ASSERT_EQ(pack.OpenMemory(raw.bytes.data(), raw.bytes.size(), "raw"), 1);
    // Counted in an atomic and checked after both joins, because both workers add to it.
    std::atomic<int> bad{0};
    auto worker = [&](int offset) {
        for (int round = 0; round < 200; ++round) {
            const auto& e = entries[(round + offset) % entries.size()];
            if (!pack.OpenEntry(e.name.c_str()) || ReadAll(pack, 33) != e.data) ++bad;
            pack.CloseEntry();
        }
    };
    // Starting 3 apart puts the threads on different entries in the same round, one compressed and
    // one stored. A current entry shared between them would mix their data.
    std::thread a(worker, 0), b(worker, 3);
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(DataPack, MissingFileFails) {
    DataPack pack;
    EXPECT_EQ(pack.Open("/nonexistent/none.dfo"), 0);
    EXPECT_EQ(pack.Open(nullptr), 0);
    // Neither failed Open left anything to search, and with no match the null index is accepted.
    EXPECT_EQ(pack.FindEntry("a", nullptr), 0);
}
