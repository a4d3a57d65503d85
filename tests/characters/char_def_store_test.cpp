/*
 * Checks how character definitions are loaded from text files or from one binary archive, shared
 * between callers and given their hit marks. A store first gets a file reader and, if needed, a
 * source mode; Acquire or AcquireFor then hands out a definition counted per character and weapon,
 * and each counted acquire needs one Release. Hit marks come from table rows and can be replaced
 * later on a live definition. The archive tests write bytes with WriteCharDefArchive, damage
 * chosen fields and read them back, and the last test shares one store between two threads.
 */
#include "characters/char_def_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// A character and its motion header as text files, held in memory.
const char kCha[] =
    "CHA m001.lmt\n"
    "NPC player player player_body\n"
    "COLLID 1 base 0 0 0 1 1 1 0\n"
    "collid 0 base 1.5 2.5 3.5 20 22 90 1\n"
    "collid 0 base 9 9 9 9 9 9 9\n"
    "Endoffile";
// A DefinePose line holds the clip number, first frame and last frame, both included, so "3 10 19"
// is ten frames. A second range, when it is not -1 -1, replaces the first: clip 7 becomes 20 to
// 24. Clip 80 lies just past the last valid index, 79.
const char kLmt[] =
    "# motion\nversion 1\nFrames 40\n"
    "DefinePose 3 10 19\n"
    "DefinePose 5 0 9 -1 -1\n"
    "DefinePose 7 0 9 20 24\n"
    "DefinePose 80 0 9\n"
    "DefinePose 22 20 29 20 29 2 29 1 0\n"
    "1 0 0\n"  // before "Speed": not a frame line
    "Speed\n";

// Frame line n reads "n 1 0.5", so a travel sum in x shows exactly which lines were added, and the
// sum in y shows how many.
std::string LmtWithFrames(int frames) {
    std::string s = kLmt;
    for (int n = 0; n < frames; ++n) s += std::to_string(n) + " 1 0.5\n";
    s += "Motion 1\n1 2 3\n";  // key data, not read here
    return s;
}

// Stands in for the disk. The reader it hands out captures this object, so it must outlive each
// store that may still load through it.
class Files {
  public:
    std::map<std::string, std::string> files;
    // Atomic because the reader can run on two threads at once; it counts failed lookups too.
    std::atomic<int> reads{0};
    CharDefStore::FileReader Reader() {
        return [this](const std::string& path, std::vector<uint8_t>* out) {
            ++reads;
            // Paths must match exactly, folder and extension included. Two threads can look up
            // together only because no test changes the map while they run.
            auto it = files.find(path);
            if (it == files.end()) return false;
            out->assign(it->second.begin(), it->second.end());
            return true;
        };
    }
};

// A row of `n` number cells.
struct Row {
    std::vector<DatabaseCell> cells;
    explicit Row(int n) : cells(static_cast<size_t>(n)) {}
    // Returns the row itself so that calls can be chained.
    Row& Set(int c, int v) {
        cells[static_cast<size_t>(c)].number = v;
        return *this;
    }
    // The record is built on a pointer to the cells, so keep the Row alive, and its cells
    // unresized, while the record is in use.
    DbRecord Record() const { return DbRecord(cells.data(), static_cast<int>(cells.size())); }
};

void ExpectSameDefinition(const CharDefinition& a, const CharDefinition& b) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(a.bodyShape[k], b.bodyShape[k]);
        EXPECT_FLOAT_EQ(a.frontShape[k], b.frontShape[k]);
    }
    for (int c = 0; c < kCharDefClips; ++c) {
        EXPECT_EQ(a.Clip(c).start, b.Clip(c).start) << c;
        EXPECT_EQ(a.Clip(c).frameCount, b.Clip(c).frameCount) << c;
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(a.Clip(c).travel[k], b.Clip(c).travel[k]) << c;
        const HitMarkList ma = a.HitMarks(c), mb = b.HitMarks(c);
        // Stops this helper when the counts differ, since the loop below indexes both lists up to
        // the first one's count.
        ASSERT_EQ(ma.count, mb.count) << c;
        for (int m = 0; m < ma.count; ++m) {
            EXPECT_EQ(ma.marks[m].value, mb.marks[m].value);
            EXPECT_EQ(ma.marks[m].frame, mb.marks[m].frame);
        }
    }
}

TEST(CharDefText, ReadsClipsTravelAndShapes) {
    Files f;
    f.files["chars/m001.cha"] = kCha;
    f.files["chars/m001.lmt"] = LmtWithFrames(40);
    CharDefStore store;
    store.SetFileReader(f.Reader());
    // Mode 0 reads text files; the folder is put in front of both file names.
    store.SetSource(0, "chars/");
    CharDefinition* d = store.Acquire(1, "m001", nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->characterNumber, 1);
    EXPECT_EQ(d->weaponNumber, 0);
    // The first "collid" line, case-sensitive; the upper-case one is the model's.
    EXPECT_FLOAT_EQ(d->frontShape[0], 1.5f);
    EXPECT_FLOAT_EQ(d->frontShape[2], 3.5f);
    EXPECT_FLOAT_EQ(d->bodyShape[1], 22.0f);
    EXPECT_FLOAT_EQ(d->bodyShape[2], 90.0f);
    struct Case {
        int clip, start, frames;
        float travelX;  // frame line n carries x = n
    };
    // Clip 3 (10..19) sums frame lines 11 to 17; clip 7 uses its second range.
    const Case cases[] = {{3, 10, 10, 11 + 12 + 13 + 14 + 15 + 16 + 17},
                          {5, 0, 10, 1 + 2 + 3 + 4 + 5 + 6 + 7},
                          {7, 20, 5, 21 + 22},
                          {22, 20, 10, 21 + 22 + 23 + 24 + 25 + 26 + 27},
                          {79, 0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(d->Clip(c.clip).start, c.start) << c.clip;
        EXPECT_EQ(d->Clip(c.clip).frameCount, c.frames) << c.clip;
        EXPECT_FLOAT_EQ(d->Clip(c.clip).travel[0], c.travelX) << c.clip;
    }
    // Seven lines, 11 to 17, each add 1.
    EXPECT_FLOAT_EQ(d->Clip(3).travel[1], 7.0f);
    EXPECT_EQ(d->Clip(80).frameCount, 0);  // outside: the empty clip
    store.Release(d);
}

TEST(CharDefText, WeaponMotionFileAndMissingFiles) {
    Files f;
    f.files["m001.cha"] = kCha;
    f.files["m001w03.lmt"] = "DefinePose 1 4 9";  // last line without a line end
    CharDefStore store;
    store.SetFileReader(f.Reader());
    // The weapon name replaces the character's as the motion file's name, and the digits after its
    // "w" give weapon number 3.
    CharDefinition* w = store.Acquire(1, "m001", "m001w03", nullptr);
    EXPECT_EQ(w->weaponNumber, 3);
    EXPECT_EQ(w->Clip(1).start, 4);
    // 9 - 4 + 1 = 6, which also shows that a line ended by the end of the file is still parsed.
    EXPECT_EQ(w->Clip(1).frameCount, 6);
    // Character numbers from 900 on read no motion header; a missing file
    // leaves the definition empty but usable.
    CharDefinition* fixed = store.Acquire(900, "m001", nullptr, nullptr);
    EXPECT_EQ(fixed->Clip(22).frameCount, 0);
    EXPECT_FLOAT_EQ(fixed->bodyShape[0], 20.0f);
    CharDefinition* missing = store.AcquireFor(5, "x404", nullptr, nullptr, nullptr);
    // In text mode the requested number is set even when no file could be read; the archive tests
    // below expect -1 instead.
    EXPECT_EQ(missing->characterNumber, 5);
    EXPECT_FLOAT_EQ(missing->bodyShape[0], 0.0f);
    EXPECT_EQ(store.Count(), 3);
    for (CharDefinition* d : {w, fixed, missing}) store.Release(d);
    EXPECT_EQ(store.Count(), 0);
}

TEST(CharDefStore, SharesCountsAndReloads) {
    Files f;
    f.files["m001.cha"] = kCha;
    f.files["m001.lmt"] = LmtWithFrames(5);
    CharDefStore store;
    store.SetFileReader(f.Reader());
    CharDefinition* a = store.Acquire(1, "m001", nullptr, nullptr);
    CharDefinition* b = store.Acquire(1, "m001", nullptr, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->ReferenceCount(), 2);
    EXPECT_EQ(store.Count(), 1);
    // Another weapon is another definition.
    CharDefinition* c = store.Acquire(1, "m001", "m001w02", nullptr);
    EXPECT_NE(c, a);
    // Pointers a and b are the same definition, so this release only lowers the count and b stays
    // usable until its own release.
    store.Release(a);
    EXPECT_EQ(b->ReferenceCount(), 1);
    store.Release(b);
    store.Release(c);
    EXPECT_EQ(store.Count(), 0);
    // Taken after the count fell to zero, so any later read proves that the definition was dropped
    // and not kept for reuse.
    const int reads = f.reads;
    CharDefinition* again = store.Acquire(1, "m001", nullptr, nullptr);
    EXPECT_GT(f.reads, reads);  // loaded afresh
    store.Release(again);
}

// No motion file is supplied here, so the clips have no frames: marks come from the rows alone and
// do not depend on loaded clips.
TEST(CharDefStore, HitMarksFromRows) {
    Files f;
    f.files["m001.cha"] = kCha;
    CharDefStore store;
    store.SetFileReader(f.Reader());
    // Each clip has two frame cells followed by two value cells, and the next clip's group starts
    // 8 cells on: 2 to 5, 10 to 13 and 18 to 21. A frame of 0 means no mark, whatever the value
    // cell holds, so the 31 in cell 5 is ignored.
    Row hit(26);
    hit.Set(2, 8).Set(4, 30).Set(3, 0).Set(5, 31);      // clip 22: one mark
    hit.Set(10, 5).Set(12, 32).Set(11, 9).Set(13, 33);  // clip 23: two
    hit.Set(18, 7).Set(20, 35).Set(19, 0).Set(21, 36);  // clip 24: one
    const HitFrameRecord hitRow = hit.Record();
    CharDefinition* p = store.Acquire(1, "m001", nullptr, &hitRow);
    HitMarkList m22 = p->HitMarks(22), m23 = p->HitMarks(23);
    ASSERT_EQ(m22.count, 1);
    EXPECT_EQ(m22.marks[0].value, 30);
    EXPECT_EQ(m22.marks[0].frame, 8);
    ASSERT_EQ(m23.count, 2);
    EXPECT_EQ(m23.marks[1].value, 33);
    EXPECT_EQ(m23.marks[1].frame, 9);
    HitMarkList m24 = p->HitMarks(24);
    ASSERT_EQ(m24.count, 1);
    EXPECT_EQ(m24.marks[0].value, 35);
    EXPECT_EQ(m24.marks[0].frame, 7);

    // These rows hold frames in cells 91 and 92 and values in 93 and 94. The three row arguments
    // serve clips 22, 23 and 24 in that order.
    Row k1(115), k3(115);
    k1.Set(91, 6).Set(93, 34).Set(92, 12).Set(94, 30);
    k3.Set(91, 0).Set(92, 4).Set(94, 29);
    const KongFuRecord r1 = k1.Record(), r3 = k3.Record();
    CharDefinition* n = store.AcquireFor(2, "m001", &r1, nullptr, &r3);
    EXPECT_EQ(n->HitMarks(22).count, 2);
    EXPECT_EQ(n->HitMarks(22).marks[0].value, 34);
    EXPECT_EQ(n->HitMarks(23).count, 0);
    ASSERT_EQ(n->HitMarks(24).count, 1);
    // The first frame cell of this row is 0, so the second mark moves up to index 0.
    EXPECT_EQ(n->HitMarks(24).marks[0].frame, 4);
    // A row not given keeps the clip's marks.
    store.AttachKongFuMarks(n, nullptr, &r3, nullptr);
    EXPECT_EQ(n->HitMarks(22).count, 2);
    // The second argument serves clip 23, which had no marks until now.
    EXPECT_EQ(n->HitMarks(23).count, 1);
    store.Release(p);
    store.Release(n);
}

// The text loader's result written as an archive and read back in archive
// mode gives the same clips, shapes and marks.
TEST(CharDefArchive, MatchesTextLoading) {
    Files f;
    f.files["m001.cha"] = kCha;
    f.files["m001.lmt"] = LmtWithFrames(40);
    Row hit(26);
    hit.Set(2, 8).Set(4, 30).Set(18, 3).Set(20, 34);
    const HitFrameRecord hitRow = hit.Record();
    CharDefStore text;
    text.SetFileReader(f.Reader());
    CharDefinition* fromText = text.Acquire(1, "m001", nullptr, &hitRow);

    CharDefinition other;
    other.characterNumber = 7;
    other.clips[0].frameCount = 2;
    // Entry order matters, because the first one with an equal weapon number and a fitting name
    // wins. For m001 without a weapon, the first m00 is passed over for its weapon 5, and m001 has
    // to stand before the last m00, which would fit as well.
    const std::vector<uint8_t> archive =
        WriteCharDefArchive({{"m00", 5, &other}, {"m001", 0, fromText}, {"m00", 0, &other}});
    f.files["ropose.dat"] = std::string(archive.begin(), archive.end());

    CharDefStore packed;
    packed.SetFileReader(f.Reader());
    packed.SetSource(1, "ropose.dat");
    // The same hit row is passed as for the text load, so the marks can be compared too.
    CharDefinition* fromArchive = packed.Acquire(1, "m001", nullptr, &hitRow);
    EXPECT_EQ(fromArchive->characterNumber, 1);
    ExpectSameDefinition(*fromText, *fromArchive);
    // An entry's name matches as a prefix of the requested one: m0012 with
    // weapon 5 finds the first entry, m00.
    CharDefinition* prefix = packed.Acquire(3, "m0012", "m001w05", nullptr);
    EXPECT_EQ(prefix->characterNumber, 7);
    // The key is the requested pair, not what the record stored.
    EXPECT_EQ(packed.Acquire(3, "m0012", "m001w05", nullptr), prefix);
    EXPECT_EQ(prefix->ReferenceCount(), 2);
    // No entry for a non-player character: the uncounted fallback.
    CharDefinition* none = packed.AcquireFor(40, "z999", nullptr, nullptr, nullptr);
    EXPECT_EQ(none, packed.Fallback());
    // Releasing the fallback does not destroy it, as the next line still reads it.
    packed.Release(none);
    EXPECT_EQ(none->characterNumber, -1);
    // A player without an entry gets a listed empty definition.
    CharDefinition* empty = packed.Acquire(41, "z999", nullptr, nullptr);
    EXPECT_NE(empty, packed.Fallback());
    EXPECT_EQ(empty->characterNumber, -1);
    // The listed definitions are fromArchive, prefix and empty; the fallback is not among them.
    EXPECT_EQ(packed.Count(), 3);
    // The prefix definition appears twice because it was acquired twice.
    for (CharDefinition* d : {fromArchive, prefix, prefix, empty}) packed.Release(d);
    EXPECT_EQ(packed.Count(), 0);
    text.Release(fromText);
}

// Builds the smallest useful archive for the damage tests. Only the two clips that have frames get
// a record.
std::vector<uint8_t> OneEntryArchive() {
    CharDefinition d;
    d.characterNumber = 4;
    d.bodyShape[0] = 12;
    d.clips[2] = ClipInfo{5, 6, {1, 2, 3}};
    d.clips[9] = ClipInfo{20, 4, {0, 0, 0}};
    return WriteCharDefArchive({{"b001", 0, &d}});
}

// Writes the value lowest byte first over four existing bytes; the vector is not grown, so at + 4
// must not pass its end.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

TEST(CharDefArchive, BrokenArchivesFailCleanly) {
    const std::vector<uint8_t> good = OneEntryArchive();
    // An 8-byte header, one 24-byte entry, a 28-byte record head and two clip records of 22 bytes
    // make 104. The patches below rely on these offsets, so the test stops here if the layout
    // changes.
    ASSERT_EQ(good.size(), 8u + 24u + 28u + 2 * 22u);
    {
        CharDefinition d;
        EXPECT_EQ(ReadCharDefArchive(good.data(), good.size(), "b001", 0, &d, "t"),
                  CharArchiveResult::kFound);
        EXPECT_EQ(d.Clip(2).frameCount, 6);
        EXPECT_EQ(d.Clip(9).start, 20);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        CharArchiveResult result;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 7), CharArchiveResult::kBroken});
    // A complete header with a count of zero is a valid empty archive, so the answer is no match
    // and not broken.
    cases.push_back({"no entries", std::vector<uint8_t>(8, 0), CharArchiveResult::kNoMatch});
    {
        std::vector<uint8_t> b = good;
        // The count sits at byte 4. The one real entry would still match, so kBroken shows that
        // the count is held against the data size before a match is accepted.
        PutU32(b, 4, 0x7FFFFFFF);
        cases.push_back({"count past the data", b, CharArchiveResult::kBroken});
    }
    {
        std::vector<uint8_t> b = good;
        // Read as a signed number this is -1, which counts as no entries.
        PutU32(b, 4, 0xFFFFFFFF);
        cases.push_back({"negative count", b, CharArchiveResult::kNoMatch});
    }
    {
        std::vector<uint8_t> b(good.begin(), good.end() - 1);
        // The entry's size field, 20 bytes into it, claims 72 bytes while only 71 are left after
        // the cut.
        PutU32(b, 8 + 20, static_cast<uint32_t>(28 + 2 * 22));
        cases.push_back({"record one byte short", b, CharArchiveResult::kBroken});
    }
    {
        std::vector<uint8_t> b = good;
        // The offset field is 16 bytes into the entry. In 32-bit arithmetic this offset plus the
        // size of 72 would wrap round to 56, inside the file, so a plain check of the sum would
        // miss it.
        PutU32(b, 8 + 16, 0xFFFFFFF0u);
        cases.push_back({"offset past the end", b, CharArchiveResult::kBroken});
    }
    {
        std::vector<uint8_t> b = good;
        // One byte less than the 28-byte head.
        PutU32(b, 8 + 20, 27);
        cases.push_back({"record shorter than its head", b, CharArchiveResult::kBroken});
    }
    for (const Case& c : cases) {
        CharDefinition d;
        EXPECT_EQ(ReadCharDefArchive(c.bytes.data(), c.bytes.size(), "b001", 0, &d, "t"), c.result) << c.what;
    }
    // A clip index of 80 or more is skipped; a partial trailing record is not read.
    {
        std::vector<uint8_t> b = good;
        b[8 + 24 + 28] = 80;  // first clip record's index
        // The size now covers the head, one whole clip record and 21 of the 22 bytes of the next.
        // The first clip is dropped for its index and the second for its length, yet the head's
        // shape values are still read.
        PutU32(b, 8 + 20, 28 + 22 + 21);
        CharDefinition d;
        EXPECT_EQ(ReadCharDefArchive(b.data(), b.size(), "b001", 0, &d, "t"), CharArchiveResult::kFound);
        EXPECT_EQ(d.Clip(2).frameCount, 0);
        EXPECT_EQ(d.Clip(9).frameCount, 0);
        EXPECT_FLOAT_EQ(d.bodyShape[0], 12.0f);
    }
    // A name filling all 12 bytes without a terminator is read over 12 bytes.
    {
        CharDefinition d;
        d.characterNumber = 9;
        // Eleven letters and the terminator fill the 12-byte name field exactly.
        std::vector<uint8_t> b = WriteCharDefArchive({{"abcdefghijk", 0, &d}});
        // Overwrites the terminator, so the entry's name is now 12 letters long. The 11-letter
        // request is shorter than that and fails, while the 13-letter one begins with it and
        // matches.
        b[8 + 11] = 'l';
        CharDefinition out;
        EXPECT_EQ(ReadCharDefArchive(b.data(), b.size(), "abcdefghijk", 0, &out, "t"),
                  CharArchiveResult::kNoMatch);
        EXPECT_EQ(ReadCharDefArchive(b.data(), b.size(), "abcdefghijklm", 0, &out, "t"),
                  CharArchiveResult::kFound);
        EXPECT_EQ(out.characterNumber, 9);
    }
    // The store: a broken matching record hands out an empty definition, or
    // the fallback for a non-player character.
    Files f;
    std::vector<uint8_t> b = good;
    PutU32(b, 8 + 16, 0xFFFFFFF0u);
    f.files["r.dat"] = std::string(b.begin(), b.end());
    CharDefStore store;
    store.SetFileReader(f.Reader());
    store.SetSource(1, "r.dat");
    CharDefinition* p = store.Acquire(4, "b001", nullptr, nullptr);
    EXPECT_EQ(p->characterNumber, -1);
    EXPECT_EQ(store.AcquireFor(5, "b001", nullptr, nullptr, nullptr), store.Fallback());
    // Changes the source while p is still held; its release below must work all the same.
    store.SetSource(1, "missing.dat");
    EXPECT_EQ(store.AcquireFor(6, "b001", nullptr, nullptr, nullptr), store.Fallback());
    store.Release(p);
}

// The main thread acquires, reads marks and releases while the server thread
// does the same and replaces the marks of the shared definition.
TEST(CharDefStore, TwoThreadsAcquireAndRelease) {
    // One definition stays held throughout, so its address must never change, while a second one
    // can be loaded and dropped again and again. Each thread pairs its own acquires and releases.
    Files f;
    CharDefinition seed;
    seed.characterNumber = 11;
    seed.clips[22] = ClipInfo{0, 20, {}};
    const std::vector<uint8_t> archive = WriteCharDefArchive({{"b001", 0, &seed}, {"v001", 0, &seed}});
    f.files["ropose.dat"] = std::string(archive.begin(), archive.end());
    CharDefStore store;
    store.SetFileReader(f.Reader());
    store.SetSource(1, "ropose.dat");
    Row k1(115), k2(115);
    k1.Set(91, 5).Set(93, 30);
    // The rows differ in length, one mark against two, so a half-replaced list would show up as a
    // wrong count or a wrong second value.
    k2.Set(91, 7).Set(93, 31).Set(92, 9).Set(94, 32);
    const KongFuRecord r1 = k1.Record(), r2 = k2.Record();

    // Attaching a row before the threads start means clip 22 has at least one mark from the first
    // pass on.
    CharDefinition* held = store.AcquireFor(11, "b001", &r1, nullptr, nullptr);
    std::atomic<bool> bad{false};
    auto work = [&](bool server) {
        for (int i = 0; i < 300; ++i) {
            CharDefinition* d = store.AcquireFor(11, "b001", nullptr, nullptr, nullptr);
            if (d != held) bad = true;
            if (server) store.AttachKongFuMarks(d, (i & 1) ? &r2 : &r1, nullptr, nullptr);
            // Count and marks come from a single call; two calls could fall on either side of a
            // replacement.
            const HitMarkList m = d->HitMarks(22);
            if (m.count < 1 || m.count > 2 || (m.count == 2 && m.marks[1].value != 32)) bad = true;
            CharDefinition* other = store.AcquireFor(12, "v001", nullptr, nullptr, nullptr);
            if (other->Clip(22).frameCount != 20) bad = true;
            store.Release(other);
            store.Release(d);
        }
    };
    // The lambda captures locals by reference, so the thread has to be joined before they go out
    // of scope.
    std::thread server(work, true);
    work(false);
    server.join();
    EXPECT_FALSE(bad);
    // Only the first acquire is left; any other count would mean an increment or decrement was
    // lost between the threads.
    EXPECT_EQ(held->ReferenceCount(), 1);
    store.Release(held);
    EXPECT_EQ(store.Count(), 0);
}

}  // namespace
