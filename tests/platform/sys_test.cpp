/*
 * Exercises the platform layer's system services: random numbers, clock, log output, threads, path
 * lookup and file access. The path and file tests each work in a fresh folder that TempDir makes
 * and removes, often filled by Touch, and compare what the plat calls report with what is on disk.
 * The clock source and the debug output sink are shared state, so a test that replaces one puts
 * the default back before it returns. Two tests fork: one needs the id of a process that has
 * ended, the other a process whose file size limit it can lower.
 */
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Owns one uniquely named folder for the length of a test. Paths built from path() are valid only
// while the object lives.
class TempDir {
  public:
    TempDir() {
        // mkdtemp overwrites the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vhsysXXXXXX";
        path_ = mkdtemp(tmpl);
    }
    // remove_all deletes symbolic links themselves and does not follow them, so tests may leave
    // links and even link loops behind.
    ~TempDir() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Makes the parent folders first, because ofstream does not. The stream is a temporary that closes
// at the end of the statement, so the text is in the file when the function returns.
void Touch(const fs::path& p, const std::string& text = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

}  // namespace

TEST(PlatformRand, MatchesRuntimeSequenceAndStaysInRange) {
    plat::SRand(1);
    // The first values of the classic runtime generator with seed 1.
    EXPECT_EQ(plat::Rand(), 41);
    EXPECT_EQ(plat::Rand(), 18467);
    EXPECT_EQ(plat::Rand(), 6334);
    // Both ends of the range, 0 and kRandMax, are allowed values.
    for (int i = 0; i < 10000; ++i) {
        int v = plat::Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, plat::kRandMax);
    }
}

TEST(PlatformRand, EachThreadHasItsOwnState) {
    plat::SRand(7);
    int mainFirst = plat::Rand();
    // -1 lies outside the range of Rand, so a thread that stored nothing cannot match by accident.
    int threadFirst = -1;
    std::thread t([&] {
        plat::SRand(7);
        threadFirst = plat::Rand();
    });
    // The join orders the thread's write before the read below, so threadFirst can be a plain int.
    t.join();
    EXPECT_EQ(mainFirst, threadFirst);
    plat::SRand(7);
    EXPECT_EQ(plat::Rand(), mainFirst);
}

TEST(PlatformClock, ManualClockDrivesCounterAndMilliseconds) {
    plat::ManualClock clock;
    // The clock is handed over by address and stays owned by the test, so the source must be reset
    // before the local object ends.
    plat::SetClockSource(&clock);
    int64_t f = 0, a = 0, b = 0;
    ASSERT_TRUE(plat::QueryFrequency(&f));
    EXPECT_EQ(f, 1'000'000);
    ASSERT_TRUE(plat::QueryCounter(&a));
    // Only differences are compared, so the starting value of the clock does not matter. At
    // 1,000,000 ticks a second, 0.25 s is 250,000 ticks or 250 ms.
    uint32_t ms = plat::Milliseconds();
    clock.AdvanceSeconds(0.25);
    ASSERT_TRUE(plat::QueryCounter(&b));
    EXPECT_EQ(b - a, 250'000);
    EXPECT_EQ(plat::Milliseconds() - ms, 250u);
    clock.SetFailing(true);
    EXPECT_FALSE(plat::QueryCounter(&a));
    plat::SetClockSource(nullptr);
    EXPECT_TRUE(plat::QueryCounter(&a));
}

std::vector<std::string> g_logged;
// Copies the text, so g_logged does not depend on how long the caller's buffer lives.
void KeepLine(const char* text) {
    g_logged.emplace_back(text);
}

TEST(PlatformDiagnostics, LogLimiterPrintsABurstThenOneLineWithTheCount) {
    plat::ManualClock clock;
    plat::SetClockSource(&clock);
    g_logged.clear();
    plat::SetDebugOutputSink(KeepLine);
    {
        // Three lines are let through per 1000 ms. The manual clock stands still during the loop,
        // so scenes 0 to 2 are printed and the other 7 are held.
        plat::LogLimiter limiter(3, 1000);
        for (int i = 0; i < 10; ++i) limiter.Printf("scene %d\n", i);
        EXPECT_EQ(limiter.Held(), 7u);
        clock.AdvanceSeconds(1.0);
        // The window has passed, so this call first reports the 7 held lines and then prints 99.
        // With 100 and 101 the new window is full, and 102 is held.
        limiter.Printf("scene %d\n", 99);
        limiter.Printf("scene %d\n", 100);
        limiter.Printf("scene %d\n", 101);
        limiter.Printf("scene %d\n", 102);
    }
    // The limiter has already ended with the inner scope. Its destructor logs through the sink, so
    // resetting the sink earlier would lose the last expected line.
    plat::SetDebugOutputSink(nullptr);
    plat::SetClockSource(nullptr);
    const std::vector<std::string> expected = {"scene 0\n", "scene 1\n", "scene 2\n",
                                               "(7 more lines like the last one were not logged)\n",
                                               "scene 99\n", "scene 100\n", "scene 101\n",
                                               // The destructor reports what the last window held back.
                                               "(1 more lines like the last one were not logged)\n"};
    EXPECT_EQ(g_logged, expected);
}

TEST(PlatformDiagnostics, LogTextEscapesControlAndHighBytesButKeepsBig5) {
    // Printable ASCII and complete Big5 pairs pass unchanged; other bytes become \x and two
    // upper-case digits. A newline is escaped too, so one text cannot start a second log line.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain text ~!", "plain text ~!"},
        {"a\nb\x01\x1B[2J\x7F", "a\\x0Ab\\x01\\x1B[2J\\x7F"},
        {"\xA5\x5C\xB3\x5C", "\xA5\x5C\xB3\x5C"},  // two Big5 characters, trail bytes '\\'
        {"\xA4\x40"
         "A",
         "\xA4\x40"
         "A"},
        {"\xA5", "\\xA5"},           // a lead byte at the end
        {"\xA5\x0A", "\\xA5\\x0A"},  // a lead byte without a trail
        {"\xFF\xA1", "\\xFF\\xA1"},  // 0xFF leads nothing
        {"\x80", "\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::EscapeLogText(c.in), c.out) << c.in;
    // The explicit length of 3 takes in the zero byte, where a C string would end.
    EXPECT_EQ(plat::EscapeLogText(std::string_view("a\0b", 3)), "a\\x00b");
    EXPECT_EQ(plat::EscapeLogText(static_cast<const char*>(nullptr)), "(null)");
}

TEST(PlatformThread, JoinWithTimeLimit) {
    std::atomic<bool> release{false};
    plat::Thread t;
    ASSERT_TRUE(t.Start([&] {
        while (!release) plat::SleepMs(1);
    }));
    EXPECT_TRUE(t.Running());
    // The thread is still waiting for release, so this join must give up after 20 ms. It leaves
    // the thread running and joinable, which the second join depends on.
    EXPECT_FALSE(t.Join(20));
    release = true;
    EXPECT_TRUE(t.Join(5000));
    EXPECT_FALSE(t.Running());
    EXPECT_TRUE(t.Start([] {}));  // restartable after a join
    EXPECT_TRUE(t.Join(5000));
}

TEST(PlatformPaths, BackslashesAndCaseInsensitiveComponents) {
    TempDir dir;
    Touch(fs::path(dir.path()) / "Data" / "Stg001.dfo");
    const std::string base = dir.path();
    EXPECT_EQ(plat::ResolvePath(base + "\\data\\STG001.DFO"), base + "/Data/Stg001.dfo");
    EXPECT_EQ(plat::ResolvePath(base + "/Data/Stg001.dfo"), base + "/Data/Stg001.dfo");
    // A missing name keeps its spelling.
    EXPECT_EQ(plat::ResolvePath(base + "\\data\\nothing.txt"), base + "/Data/nothing.txt");
    // From the first component that is not found, the rest keeps its spelling too; only the
    // separators change.
    EXPECT_EQ(plat::ResolvePath(base + "\\none\\Thing"), base + "/none/Thing");
    // A file created later is found: the folder listing is refreshed on change.
    EXPECT_FALSE(plat::FileExists(base + "\\DATA\\late.TXT"));
    // The failed lookup above has to come first: it looks into Data before the file exists, so a
    // listing kept from then would miss Late.txt.
    Touch(fs::path(base) / "Data" / "Late.txt");
    EXPECT_TRUE(plat::FileExists(base + "\\DATA\\late.TXT"));
}

TEST(PlatformPaths, ConfinedPathsRefuseEscapes) {
    TempDir dir;
    Touch(fs::path(dir.path()) / "Save" / "Hero.sav");
    const std::string save = dir.path() + "/Save";
    std::string out;
    EXPECT_TRUE(plat::ResolveConfinedPath(save, "hero.SAV", &out));
    EXPECT_EQ(out, save + "/Hero.sav");
    // Covers parent components with either separator, a path that enters a folder and then climbs
    // out twice, absolute paths, a drive letter and the empty name.
    for (const char* bad : {"..\\secret", "../secret", "a/../../b", "/etc/passwd", "\\x", "C:\\x", ""}) {
        EXPECT_FALSE(plat::ResolveConfinedPath(save, bad, &out)) << bad;
    }
    // The folder sub does not exist here, and the path is still accepted: confinement is judged
    // from the name, not from what is on disk.
    EXPECT_TRUE(plat::ResolveConfinedPath(save, "sub\\..name", &out));  // not a ".." component
}

// Big5 names whose trail byte is '\\' (功 A5 5C, 許 B3 5C) or an ASCII letter
// are one character each: never split, never case-folded.
TEST(PlatformPaths, Big5PairsAreNeverSplitOrCaseFolded) {
    TempDir dir;
    const std::string save = dir.path() + "/Save";
    const std::string kung = "\xA5\x5C";
    Touch(fs::path(save) / (kung + ".sav"));
    // The trail byte of kung equals the backslash used as separator. Replacing bytes one by one
    // would split the name into A5 and an extra component; only the suffix may change case here.
    EXPECT_EQ(plat::ResolvePath(dir.path() + "\\save\\" + kung + ".SAV"), save + "/" + kung + ".sav");
    EXPECT_TRUE(plat::FileExists(dir.path() + "\\Save\\" + kung + ".sav"));
    std::string out;
    ASSERT_TRUE(plat::ResolveConfinedPath(save, "\xB3\x5C.sav", &out));
    EXPECT_EQ(out, save + "/\xB3\x5C.sav");
    // A pair hides no separator from the checks: '/' and '.' are never trail bytes.
    EXPECT_FALSE(plat::ResolveConfinedPath(save, "\xA4/../x", &out));
    // A4 5C is one character, so "\xA4\\.." is a plain name, not "..".
    ASSERT_TRUE(plat::ResolveConfinedPath(save, "\xA4\\..\\x", &out));
    // The first 5C belongs to the pair A4 5C and stays; the second stands alone and becomes a
    // slash.
    EXPECT_EQ(out, save + "/\xA4\\../x");
    // A4 61 and A4 41 are different characters, though 'a' and 'A' are one letter.
    Touch(fs::path(save) / "\xA4\x61.txt");
    // No file matches A4 41, so the whole name comes back as asked, suffix included. The next
    // lookup has the right pair and picks up the lower-case suffix from disk.
    EXPECT_EQ(plat::ResolvePath(save + "/\xA4\x41.TXT"), save + "/\xA4\x41.TXT");
    EXPECT_EQ(plat::ResolvePath(save + "/\xA4\x61.TXT"), save + "/\xA4\x61.txt");
}

TEST(PlatformFiles, AtomicWriteKeepsOldFileOnFailureAndReplacesOnSuccess) {
    TempDir dir;
    const std::string path = dir.path() + "/settings.ini";
    const char first[] = "one";
    ASSERT_TRUE(plat::WriteFileAtomic(path, first, 3));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(path, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "one");
    // The target folder vanishes: the write fails and reports it.
    EXPECT_FALSE(plat::WriteFileAtomic(dir.path() + "/missing/x.ini", first, 3));
    const char second[] = "second";
    ASSERT_TRUE(plat::WriteFileAtomic(path, second, 6));
    ASSERT_TRUE(plat::ReadWholeFile(path, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
    // ListFiles also reports names with a leading dot, so this shows that one failed and two
    // successful writes left no temporary.
    EXPECT_EQ(plat::ListFiles(dir.path()), std::vector<std::string>{"settings.ini"});
}

TEST(PlatformFiles, StaleTemporariesOfEndedWritersAreRemovedOthersKept) {
    TempDir dir;
    // A process that has ended: a child that exits at once and is reaped.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or print twice.
    if (child == 0) ::_exit(0);
    // Until it is reaped, an ended child still holds its process id and would look alive.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
    // The pattern is a dot, a file name with the given suffix, the writer's process id, a number,
    // eight hex digits in either case, and .tmp. Each name in the kept list breaks one part of it
    // or has a living writer.
    const std::vector<std::string> removed = {
        ".ann.sav." + dead + ".0.0a1b2c3d.tmp",
        ".A b.c.sav." + dead + ".15.DEADBEEF.tmp",  // blanks and dots in the profile name
    };
    const std::vector<std::string> kept = {
        "ann.sav",
        ".ann.sav." + alive + ".1.0a1b2c3d.tmp",      // a write in flight
        ".vhconfig.ini." + dead + ".0.0a1b2c3d.tmp",  // not the folder's own kind
        ".sav." + dead + ".0.0a1b2c3d.tmp",           // no name before the suffix
        ".ann.sav." + dead + ".0.0a1b2c3.tmp",        // seven hex digits
        ".ann.sav.x" + dead + ".0.0a1b2c3d.tmp",
        ".ann.sav." + dead + ".0.0a1b2c3d.tmp.bak",
        "ann.sav." + dead + ".0.0a1b2c3d.tmp",  // no leading dot
    };
    for (const auto& n : removed) Touch(fs::path(dir.path()) / n);
    for (const auto& n : kept) Touch(fs::path(dir.path()) / n);
    EXPECT_EQ(plat::RemoveStaleWriteTemporaries(dir.path(), ".sav"), 2);
    std::vector<std::string> expected = kept;
    // ListFiles returns its names sorted, so the expected list is put in the same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(plat::ListFiles(dir.path()), expected);
    EXPECT_EQ(plat::RemoveStaleWriteTemporaries(dir.path() + "/missing", ".sav"), 0);
}

// Nothing but the named files: no temporary left behind.
std::set<std::string> Entries(const std::string& folder) {
    // A set makes the comparison independent of directory order. directory_iterator also yields
    // names with a leading dot.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

TEST(PlatformFiles, ConcurrentAtomicWritersNeverLeaveAnEmptyOrMixedFile) {
    TempDir dir;
    const std::string path = dir.path() + "/slot.sav";
    // The texts differ in both letter and length, so an empty, cut or mixed read equals neither of
    // them.
    const std::string a(3660, 'a'), b(1800, 'b');
    // The file must exist before the poller starts, or a first read that finds nothing would count
    // as torn.
    ASSERT_TRUE(plat::WriteFileAtomic(path, a.data(), a.size()));
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0}, torn{0}, polls{0};
    std::thread poller([&] {
        while (!stop) {
            std::ifstream in(path, std::ios::binary);
            const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (got != a && got != b) ++torn;
            ++polls;
        }
    });
    auto writer = [&](const std::string& text) {
        for (int i = 0; i < 1000; ++i) {
            if (!plat::WriteFileAtomic(path, text.data(), text.size())) ++failures;
        }
    };
    std::thread w1(writer, a), w2(writer, b);
    w1.join();
    w2.join();
    // Stopping only after both writers have joined keeps the poller reading through all 2000
    // replacements.
    stop = true;
    poller.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0) << "of " << polls << " reads";
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"slot.sav"});
}

TEST(PlatformFiles, AtomicWriteRefusesLinksAndKeepsModesAndReadOnlyFiles) {
    TempDir dir;
    const std::string real = dir.path() + "/real.ini", link = dir.path() + "/vhconfig.ini";
    Touch(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.ini", link);
    // Never through a link, even to a file of the same folder.
    EXPECT_FALSE(plat::WriteFileAtomic(link, "new", 3));
    // Renaming a new file onto the link would have replaced the link itself and left real.ini
    // untouched, so both are checked.
    EXPECT_TRUE(fs::is_symlink(link));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(real, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
    ASSERT_TRUE(plat::WriteFileAtomic(real, "new", 3));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A read-only file stays as it is, even for a user who could write it anyway.
    fs::permissions(real, fs::perms::owner_read | fs::perms::group_read);
    // Replacing a file by rename needs write permission on the folder only, so the file's own mode
    // has to be looked at separately.
    EXPECT_FALSE(plat::WriteFileAtomic(real, "newer", 5));
    ASSERT_TRUE(plat::ReadWholeFile(real, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");

    // A loop of links is refused rather than followed for ever.
    fs::create_symlink("loop2", dir.path() + "/loop1");
    // A link may name a target that does not exist yet, which is why the loop can be built in two
    // steps.
    fs::create_symlink("loop1", dir.path() + "/loop2");
    EXPECT_FALSE(plat::WriteFileAtomic(dir.path() + "/loop1", "x", 1));
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"loop1", "loop2", "real.ini", "vhconfig.ini"}));
}

TEST(PlatformFiles, FileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.path() + "/big.sav";
    const std::string old(1000, 'o');
    ASSERT_TRUE(plat::WriteFileAtomic(path, old.data(), old.size()));
    // The limit applies to a whole process, and an ordinary user cannot raise a lowered hard limit
    // again, so only a child gets it. The child reports through its exit code: 0 when the write
    // failed as wanted, 1 when it claimed success.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As `ulimit -f 8` would: 4 KiB of the 64 KiB fit.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(64 * 1024, 'n');
        ::_exit(plat::WriteFileAtomic(path, big.data(), big.size()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Writing past the limit raises SIGXFSZ, which ends a process by default. A normal exit shows
    // that the failure came back as a result instead.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(path, &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"big.sav"});
}

TEST(PlatformFiles, ReadSeekAndPositionalReads) {
    TempDir dir;
    const std::string path = dir.path() + "/f.bin";
    {
        // The inner scope ends the writing File before the file is opened for reading.
        plat::File f;
        ASSERT_TRUE(f.Open(path, plat::File::kWrite));
        EXPECT_EQ(f.Write("abcdef", 6), 6u);
    }
    plat::File f;
    ASSERT_TRUE(f.Open(path, plat::File::kRead));
    EXPECT_EQ(f.Size(), 6);
    char buf[8] = {};
    // The second argument 0 counts from the start. From offset 2 four of the six bytes remain, so
    // the read of 8 below returns 4, and the zeroed buffer ends the string.
    EXPECT_EQ(f.Seek(2, 0), 2);
    EXPECT_EQ(f.Read(buf, 8), 4u);
    EXPECT_STREQ(buf, "cdef");
    char two[3] = {};
    EXPECT_TRUE(f.ReadAt(1, two, 2));
    EXPECT_STREQ(two, "bc");
    EXPECT_FALSE(f.ReadAt(5, two, 2));  // short
    // Still 6 from the Read above: neither the complete nor the short ReadAt moved the position.
    EXPECT_EQ(f.Tell(), 6);
    plat::File missing;
    EXPECT_FALSE(missing.Open(dir.path() + "/none", plat::File::kRead));
    // A File that failed to open reads 0 bytes.
    EXPECT_EQ(missing.Read(buf, 1), 0u);
    EXPECT_FALSE(f.Open(dir.path(), plat::File::kRead));  // a folder is not a file
}
