/*
 * Drives the log and the file wrapper against real files and compares their exact contents. The
 * fixture gives each test an empty folder, a fixed local time, a message box hook that records
 * instead of showing, and captured trace output. Written text stays in a buffer until it is
 * flushed, while numbers are flushed at once, so tests that write text call Flush before they read
 * the file back. The hooks and the time source are global and are reset after each test.
 */
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "middleware/util/gut_log.h"
#include "middleware/util/gut_time.h"
#include "test_support.h"

namespace fs = std::filesystem;
using mwtest::ReadFile;

namespace {
// Globals, because the hook is a plain function pointer and has no way to carry a pointer to the
// fixture. SetUp resets the count but not the texts, so a text means something only together with
// the count.
std::string gBoxTitle, gBoxText;
int gBoxCount = 0;
void CaptureBox(const char* title, const char* text) {
    gBoxTitle = title;
    gBoxText = text;
    ++gBoxCount;
}

// Gives 5 January 2024, 9:30:07. The single digits show where padding is applied: file names use
// 20240105-0930, while lines in the log use 2024-1-5 9:30:7.
std::tm FixedTime() {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_sec = 7;
    return t;
}

// Each test gets its own sub-folder so file names never collide.
class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(mwtest::WorkDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // An earlier run may have left files behind, and tests here check for missing files and
        // exact folder contents.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        GUtLog::SetMessageBoxHook(&CaptureBox);
        gBoxCount = 0;
        GUtSetLocalTimeSource(&FixedTime);
        mwtest::StartCapture();
    }
    void TearDown() override {
        mwtest::StopCapture();
        GUtLog::SetMessageBoxHook(nullptr);
        GUtSetLocalTimeSource(nullptr);
    }
    // Returns the string by value, so a pointer taken with P(...).c_str() is valid only until the
    // end of that statement.
    std::string P(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};
}  // namespace

// Opening the main log drops old contents, and null text is written as a visible marker instead of
// being skipped.
TEST_F(LogTest, MainFileIsTruncatedAtStartAndNullTextIsMarked) {
    {
        // The inner block closes this file before the log opens the same path.
        GUtCreateFile old(P("default.log").c_str(), GUT_FILE_TEXT | GUT_FILE_READWRITE);
        old.WriteText("stale contents\n");
    }
    GUtLog log(P("default.log").c_str());
    log.WriteText("a")
        .WriteInt(-12)
        .WriteUInt(7)
        .WriteChar('z')
        .WriteFloat(1.5f)
        .WriteText(nullptr)
        .WriteText("\n");
    log.Flush();
    // The pieces run together without separators: a, -12, 7, z, 1.500000, the null marker and the
    // line end.
    EXPECT_EQ(ReadFile(P("default.log")), "a-127z1.500000(NULL)\n");
    EXPECT_NE(mwtest::Captured().find("(NULL)"), std::string::npos);
}

// The size is checked before each write. Seven digits exceed the limit of 5, so the following
// write opens the next file and lands there. Numbering runs from 0 to 99 and then starts over at
// 0.
TEST_F(LogTest, RollsThroughNumberedFilesAndWrapsAfter99) {
    GUtLog log(P("default.log").c_str());
    log.SetSizeLimit(5);
    log.SetTraceEnabled(0);
    // Numbers flush at once, so every second write finds the file over the limit.
    log.WriteInt(1234567);
    log.WriteInt(1);  // rolls into default.log0
    EXPECT_EQ(log.CurrentFileName().CStr(), P("default.log0"));
    for (int i = 1; i <= 99; ++i) {
        // Fills the current file: after the first roll it holds "1", which is under the limit, so
        // these seven digits still go into it.
        log.WriteInt(1234567);
        log.WriteInt(100 + i);  // rolls into default.log<i>
    }
    EXPECT_TRUE(fs::exists(P("default.log99")));
    EXPECT_EQ(ReadFile(P("default.log99")), "199");
    log.WriteInt(1234567);
    log.WriteInt(42);  // wraps: default.log0 again, truncated
    EXPECT_EQ(log.CurrentFileName().CStr(), P("default.log0"));
    // Had the old file been appended to, its earlier "1" and 1234567 would still be there in front
    // of 42.
    EXPECT_EQ(ReadFile(P("default.log0")), "42");
    EXPECT_FALSE(fs::exists(P("default.log100")));
}

// A limit of 0 turns rolling off: 50 numbers of 10 digits make 500 bytes in a single file.
TEST_F(LogTest, LimitZeroNeverRolls) {
    GUtLog log(P("default.log").c_str());
    log.SetSizeLimit(0);
    for (int i = 0; i < 50; ++i) log.WriteInt(1234567890);
    EXPECT_EQ(log.CurrentFileName().CStr(), P("default.log"));
    EXPECT_FALSE(fs::exists(P("default.log0")));
}

// A folder with the target name makes opening the rolled file fail. The log then keeps the old
// file open, so 8 lands behind 1234567 and nothing is lost.
TEST_F(LogTest, FailedRollOverKeepsWritingToTheOldFileAndRetries) {
    fs::create_directories(P("default.log0"));  // a folder where the rolled file should go
    GUtLog log(P("default.log").c_str());
    log.SetSizeLimit(5);
    log.WriteInt(1234567);
    log.WriteInt(8);
    EXPECT_EQ(log.CurrentFileName().CStr(), P("default.log"));
    EXPECT_EQ(ReadFile(P("default.log")), "12345678");
    fs::remove_all(P("default.log0"));
    // The file is still over the limit, so this write tries again, and with the same number 0 as
    // before.
    log.WriteInt(9);
    EXPECT_EQ(log.CurrentFileName().CStr(), P("default.log0"));
    EXPECT_EQ(ReadFile(P("default.log0")), "9");
}

// The message level affects the trace output, not the file. Level 4 lies above the threshold and
// stays out of the trace; a level equal to the threshold is still shown.
TEST_F(LogTest, HigherLevelsReachTheFileButNotTheDebugger) {
    GUtLog log(P("default.log").c_str());
    log.SetMessageLevel(4);
    log.WriteText("quiet line\n");
    log.SetMessageLevel(log.TraceThreshold());
    log.WriteText("loud line\n");
    log.Flush();
    EXPECT_EQ(ReadFile(P("default.log")), "quiet line\nloud line\n");
    EXPECT_EQ(mwtest::Captured(), "loud line\n");
    EXPECT_EQ(log.MessageLevel(), 1);
}

// A level message goes to two places: the main log and a file named after its level and the
// minute. Level 1 selects the Error file and level 2 the Warning file.
TEST_F(LogTest, LevelMessagesGoToDatedFiles) {
    GUtLog log(P("default.log").c_str());
    // The prefix is put directly in front of the file name, so the slash at the end is needed to
    // place the files inside the folder.
    log.SetLevelFilePrefix((dir_.string() + "/").c_str());
    GUtLog::DisplayLevelMsg(&log, 1, 0, "Title", "value %d", 5);
    GUtLog::DisplayLevelMsg(&log, 2, 1, "Warn", "%s", "w");
    log.Flush();
    EXPECT_EQ(ReadFile(P("Error20240105-0930.log")), "2024-1-5 9:30:7 : Title value 5\n");
    EXPECT_EQ(ReadFile(P("Warning20240105-0930.log")), "2024-1-5 9:30:7 : Warn w\n");
    EXPECT_EQ(ReadFile(P("default.log")), "2024-1-5 9:30:7 : Title value 5\n2024-1-5 9:30:7 : Warn w\n");
    // Only the second call passes 1 as its third argument, and only that one raises a box.
    EXPECT_EQ(gBoxCount, 1);
    EXPECT_EQ(gBoxTitle, "Warn");
}

// Each refused call reports through exactly one message box, even where the box argument is 0. The
// titles are compared as they are, including DisplayMsg for calls made through DisplayLevelMsg.
TEST_F(LogTest, NullArgumentsAndBadLevelsAreRefusedWithTheirTexts) {
    GUtLog log(P("default.log").c_str());
    struct Case {
        std::function<void()> call;
        std::string title, text;
    };
    const std::vector<Case> cases = {
        {[&] { GUtLog::DisplayMsg(&log, 0, nullptr, "x"); }, "GUtLog::DisplayMsg() error !",
         "argument 'title' or 'describe' can't be NULL !!"},
        {[&] { GUtLog::DisplayLevelMsg(&log, 1, 0, "t", nullptr); }, "GUtLog::DisplayMsg() error !",
         "argument 'title' or 'describe' can't be NULL !!"},
        {[&] { GUtLog::DisplayLevelMsg(&log, 3, 0, "t", "x"); }, "GUtLog::DisplayMsg() error !",
         "Message Level isn't Error or Warning"},
        {[&] { log._OpenLogEx(nullptr, 1); }, "GUtLog::_OpenLogEx() error !", "Log Message can't be NULL !!"},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a box left over from the previous one cannot satisfy the
        // check.
        gBoxCount = 0;
        c.call();
        EXPECT_EQ(gBoxCount, 1);
        EXPECT_EQ(gBoxTitle, c.title);
        EXPECT_EQ(gBoxText, c.text);
    }
    // Level 3 opened no level file.
    for (const auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename(), "default.log");
}

// The callback receives title and text joined by a colon and without a line end, while the file
// gets a space and a line end. Neither carries the time stamp that level messages have.
TEST_F(LogTest, DisplayCallbackGetsTitleAndText) {
    // Static, because a lambda that captures nothing can reach it and still convert to a plain
    // function pointer.
    static std::string got;
    GUtLog log(P("default.log").c_str());
    log.SetDisplayCallback([](const char* t) { got = t; });
    GUtLog::DisplayMsg(&log, 0, "Lobby", "%s %d", "down", 3);
    EXPECT_EQ(got, "Lobby: down 3");
    log.Flush();
    EXPECT_EQ(ReadFile(P("default.log")), "Lobby down 3\n");
}

// A line is made of three separate writes, so the threads would mix their pieces if each did not
// hold the line lock for the whole line.
TEST_F(LogTest, TwoThreadsWritingKeepEveryLineWhole) {
    GUtLog log(P("default.log").c_str());
    log.SetTraceEnabled(0);
    // Rolling would spread the lines over several files, and the count below reads just one.
    log.SetSizeLimit(0);
    auto writer = [&log](const char* tag) {
        for (int i = 0; i < 500; ++i) {
            // Held until the end of the loop body, which covers all three writes.
            auto line = log.LockLine();
            log.WriteText(tag).WriteInt(i).WriteText("\n");
        }
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    log.Flush();
    const std::string all = ReadFile(P("default.log"));
    int lines = 0;
    size_t start = 0;
    for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
        const std::string line = all.substr(start, nl - start);
        // A whole line is one tag followed by digits alone; a second tag or a missing line end in
        // the middle breaks one of these two checks.
        ASSERT_TRUE(line[0] == 'A' || line[0] == 'B') << line;
        ASSERT_EQ(line.find_first_not_of("0123456789", 1), std::string::npos) << line;
        ++lines;
    }
    EXPECT_EQ(lines, 1000);
}

// Compares the two file modes, then covers a failed open and deletion with and without an error
// text.
TEST_F(LogTest, FileWrapperModesSizesAndDeletion) {
    const std::string bin = P("data.bin");
    {
        GUtCreateFile f(bin.c_str(), GUT_FILE_BINARY | GUT_FILE_READWRITE);
        ASSERT_TRUE(f.IsOpen());
        f.WriteString("ab");
        f.WriteInt(-2);
        f.WriteText("");
        EXPECT_EQ(f.GetSize(), 0);  // nothing flushed yet
        f.Flush();
        // In binary mode a string is a 4-byte length and its characters, 4 + 2 = 6. The integer
        // adds 4, and the empty text adds 4 zero bytes, which makes 14.
        EXPECT_EQ(f.GetSize(), 14);
    }
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(ReadFile(bin), std::string("\x02\0\0\0ab\xFE\xFF\xFF\xFF\0\0\0\0", 14));
    {
        GUtCreateFile t(P("data.txt").c_str(), GUT_FILE_TEXT | GUT_FILE_APPEND);
        t.WriteInt(-2);
        t.WriteUInt(7);
        t.WriteFloat(0.25f);
        t.WriteString("");
        t.WriteChar('!');
    }
    // Text mode writes numbers as digits and no lengths, so the empty string leaves no trace.
    EXPECT_EQ(ReadFile(P("data.txt")), "-270.250000!");
    GUtCreateFile missing(P("none.txt").c_str(), GUT_FILE_READ);
    EXPECT_FALSE(missing.IsOpen());
    // A file that failed to open reports size -1, and writing to it does nothing.
    EXPECT_EQ(missing.GetSize(), -1);
    missing.WriteText("ignored");

    EXPECT_EQ(GUtDeleteFile(bin.c_str(), 0), 1);
    EXPECT_FALSE(fs::exists(bin));
    // With 1 as the second argument a failed delete is silent; with 0, as further down, the error
    // is printed. The return value is 0 either way.
    EXPECT_EQ(GUtDeleteFile(bin.c_str(), 1), 0);
    EXPECT_EQ(mwtest::Captured(), "");
    EXPECT_EQ(GUtDeleteFile(bin.c_str(), 0), 0);
    // The system's own message follows this prefix and differs between platforms, so just the
    // start is compared.
    EXPECT_EQ(mwtest::Captured().rfind("GUtCreateFile:: Error, error code: 2 error msg: ", 0), 0u);
}

// The name is relative, so the file belongs in the process's working folder and not in the folder
// of this test.
TEST_F(LogTest, ProgramLogLivesInTheWorkingFolder) {
    GUtTheLog().WriteText("");
    EXPECT_STREQ(GUtTheLog().CurrentFileName().CStr(), "default.log");
    EXPECT_TRUE(fs::exists(fs::path(mwtest::WorkDir()) / "default.log"));
}

// Text is flushed once more than ten seconds have passed: at exactly 10.0 the file is still empty,
// at 10.5 the text is there.
TEST_F(LogTest, TextIsFlushedOnlyAfterTheFlushPeriod) {
    plat::ManualClock clock;
    // Set before the log is created, so that the log measures from the manual clock. The inner
    // block destroys the log before the clock is taken away again.
    plat::SetClockSource(&clock);
    {
        GUtLog log(P("default.log").c_str());
        log.WriteText("pending text\n");
        clock.AdvanceSeconds(10.0);
        log.FlushIfDue();
        EXPECT_EQ(ReadFile(P("default.log")), "");  // exactly the period: not yet
        clock.AdvanceSeconds(0.5);
        log.FlushIfDue();
        EXPECT_EQ(ReadFile(P("default.log")), "pending text\n");
    }
    plat::SetClockSource(nullptr);
}
