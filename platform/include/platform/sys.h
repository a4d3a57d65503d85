// Operating-system services: clocks, sleeping, threads, the runtime's random
// generator, files, diagnostics and the path resolver for Windows-style names.
// No OS type appears here; the POSIX backend lives in platform/posix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- clocks

// A source of monotonic ticks. Tests install their own to step time by hand.
class ClockSource {
  public:
    virtual ~ClockSource() = default;
    // Current tick count; false when the counter cannot be read.
    virtual bool Counter(int64_t* ticks) = 0;
    // Ticks per second; false when unknown.
    virtual bool Frequency(int64_t* ticksPerSecond) = 0;
};

// Performance-counter style access. Thread-safe once a source is installed.
bool QueryCounter(int64_t* ticks);
bool QueryFrequency(int64_t* ticksPerSecond);

// Replaces the clock for the whole process (null restores the steady clock).
// Only for tests: call before any thread reads the clock.
void SetClockSource(ClockSource* source);

// A clock tests move by hand; frequency 1,000,000 ticks per second.
class ManualClock : public ClockSource {
  public:
    bool Counter(int64_t* ticks) override;
    bool Frequency(int64_t* ticksPerSecond) override;
    void AdvanceSeconds(double seconds);
    void AdvanceTicks(int64_t ticks) { now_ += ticks; }
    void SetFailing(bool failing) { failing_ = failing; }

  private:
    int64_t now_ = 1'000'000;
    bool failing_ = false;
};

// Milliseconds since an arbitrary start, wrapping at 2^32 (the multimedia timer).
uint32_t Milliseconds();

void SleepMs(uint32_t milliseconds);

// ---------------------------------------------------------------- threads

// A joinable worker thread that can be waited for with a time limit.
class Thread {
  public:
    Thread();
    ~Thread();  // joins if still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Start(std::function<void()> body);
    // Waits up to `milliseconds` for the body to return; true when it has.
    bool Join(uint32_t milliseconds);
    bool Running() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

using Mutex = std::mutex;
using LockGuard = std::lock_guard<std::mutex>;

// ---------------------------------------------------------------- random

// The runtime generator the game's formulas assume: values 0..32767.
// Each thread has its own state, seeded 1 until SRand is called on it.
constexpr int kRandMax = 32767;
int Rand();
void SRand(uint32_t seed);

// ---------------------------------------------------------------- diagnostics

// Debugger-output stand-in: writes the text to standard error as it stands.
void DebugOutput(const char* text);
// Sends debugger output elsewhere (fuzz targets silence it); null restores
// standard error. Safe to call from any thread.
using DebugSink = void (*)(const char* text);
void SetDebugOutputSink(DebugSink sink);
// printf-style form of DebugOutput.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line a peer or a file can make the program repeat, kept to a few lines
// per window: each limiter (one per call site) prints at most `burst` lines
// in `windowMs` milliseconds and counts the rest; the first line after the
// window (or the destructor) reports the count as one line. Uses
// Milliseconds(), so a test clock moves it. Safe to call from any thread.
class LogLimiter {
  public:
    explicit LogLimiter(uint32_t burst = 5, uint32_t windowMs = 10000) : burst_(burst), windowMs_(windowMs) {}
    ~LogLimiter();
    LogLimiter(const LogLimiter&) = delete;
    LogLimiter& operator=(const LogLimiter&) = delete;

    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Lines held back since the last report.
    uint32_t Held() const;

  private:
    void ReportHeld();
    const uint32_t burst_, windowMs_;
    mutable std::mutex mutex_;
    uint32_t windowStart_ = 0;
    uint32_t printed_ = 0;
    uint32_t held_ = 0;
    bool started_ = false;
};

// Text that came from outside (a peer's name, chat, a place name) made safe
// for a log line: bytes below 0x20 and above 0x7E become "\xNN", except the
// two bytes of a Big5 character, which stay as they are.
std::string EscapeLogText(std::string_view text);
// The same for a C string; a null one logs as "(null)", as printf would.
inline std::string EscapeLogText(const char* text) {
    return text != nullptr ? EscapeLogText(std::string_view(text)) : std::string("(null)");
}

// ---------------------------------------------------------------- text

// Keys and keywords of the game's text files compare without regard to case:
// ASCII letters only, every other byte (Big5 included) as it stands.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// ---------------------------------------------------------------- paths

// True when the two bytes form one Big5 character: a lead byte 0x81..0xFE and
// a trail byte 0x40..0x7E or 0xA1..0xFE. The trail may be '\' (功 is A5 5C),
// which is then part of the character, never a separator; '/' and '.' are
// never trail bytes.
bool IsBig5Pair(char lead, char trail);

// Turns a Windows-style path ("..\Data\stg001.dfo") into a host path: '\'
// becomes '/' (except as the trail byte of a Big5 pair), and each component that does not exist as written is
// matched without regard to case against the folder's listing (listings are cached and re-read only when the
// folder changes). The result names the file even when it does not exist (the unmatched tail keeps its
// spelling).
std::string ResolvePath(std::string_view windowsPath);

// For names that come from outside input (a packet, a saved game, a chat
// line): joins `name` under `base` and resolves it like ResolvePath, but
// refuses absolute names, drive letters and ".." components. False on refusal.
bool ResolveConfinedPath(std::string_view base, std::string_view name, std::string* out);
// For a name that must stand for exactly one file (a saved game): `folder` is
// resolved like ResolvePath, `fileName` is kept byte for byte, so names that
// differ only in letter case are different files. Open, write and remove the
// result with the "Exact" calls, which resolve nothing again. False for an empty name,
// "." or "..", a separator or a NUL byte in it.
bool ResolveExactFileName(std::string_view folder, std::string_view fileName, std::string* out);

// Forgets cached folder listings (tests that create files behind our back).
void FlushPathCache();

// ---------------------------------------------------------------- files

// A hold on a folder for this process: a lock file in it, locked for as long
// as the object lives. The operating system lets go of the lock when the
// process ends, so a killed program leaves the file but no stale hold. Two
// holders in one process exclude each other as two programs do. Main thread
// only.
class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Creates (or opens) `name` in `folder` (Windows-style or host form) and
    // takes the hold. False when another holder has it or the file cannot be
    // made; true at once when this object already holds it.
    bool Acquire(std::string_view folder, std::string_view name);
    void Release();
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// A file opened through the resolver. Reads and writes are plain byte counts.
class File {
  public:
    enum Mode { kRead, kWrite, kReadWrite, kAppend };
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens `path` (Windows-style or host form). kWrite creates or truncates.
    // Only a regular file opens: the open never waits (a FIFO or a device
    // named like a data file is refused at once, as a folder is).
    bool Open(std::string_view path, Mode mode);
    // The same for a host path taken exactly as written, its last name
    // matched in no other letter case (a path from ResolveExactFileName).
    bool OpenExact(std::string_view hostPath, Mode mode);
    // OpenExact, for a file that must lie in the folder its path names (a
    // saved game): a symbolic link is followed only to a regular file of that
    // same folder, never out of it.
    bool OpenInFolder(std::string_view hostPath, Mode mode);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Bytes read; 0 at the end or on failure.
    size_t Read(void* buffer, size_t count);
    // Reads exactly `count` bytes at `offset` without moving the file position
    // (safe for several threads on one file). False on a short read.
    bool ReadAt(uint64_t offset, void* buffer, size_t count) const;
    // Bytes written; less than count on failure.
    size_t Write(const void* buffer, size_t count);
    // origin: 0 start, 1 current, 2 end. Returns the new position or -1.
    int64_t Seek(int64_t offset, int origin);
    int64_t Tell() const;
    int64_t Size() const;

  private:
    bool OpenHost(const std::string& host, Mode mode, int extraFlags);
    int fd_ = -1;
};

bool FileExists(std::string_view path);
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>* out);
// Writes through a temporary file in the same folder and renames it over the
// target, so a failed write never destroys the previous file and a reader
// sees the whole old or the whole new file, even with several writers at once.
// A symbolic link is never written through: the write is refused and the link
// and what it names are left as they are. The file keeps its permissions. A target the user may not write (or
// that nobody may write) is refused. A file-size limit makes the write fail instead of ending the program
// (SIGXFSZ is ignored from the first call on).
bool WriteFileAtomic(std::string_view path, const void* data, size_t size);
// The same for a host path taken exactly as written (see File::OpenExact).
bool WriteFileAtomicExact(std::string_view hostPath, const void* data, size_t size);
// A writer killed between creating its temporary file and renaming it leaves
// ".NAME.PID.N.RAND.tmp" beside NAME. Removes those in `folder` whose NAME
// ends with `suffix` and whose writing process has ended (another program's
// write in flight is left alone); returns how many were removed.
int RemoveStaleWriteTemporaries(std::string_view folder, std::string_view suffix);
// The same for the temporaries of the one file `fileName` in `folder`.
int RemoveStaleWriteTemporariesOf(std::string_view folder, std::string_view fileName);
bool MakeDirectories(std::string_view path);
bool RemoveFile(std::string_view path);
// Removes the file at a host path taken exactly as written.
bool RemoveFileExact(std::string_view hostPath);
// Names (not paths) of the regular files in a folder, sorted.
std::vector<std::string> ListFiles(std::string_view folder);

}  // namespace plat
