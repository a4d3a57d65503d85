// The middleware's log: a chained writer of texts and numbers into a rolling
// log file ("default.log" in the working folder), with a copy to the debugger
// output while the message level allows it, level files for errors and
// warnings, and message boxes for fatal conditions.
//
// Thread safety: every operation takes the log's own lock, so the hosted
// game's player report can write from the server thread while the main thread
// writes. A caller that wants a whole line kept together holds LockLine()
// across its chained writes.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>

#include "middleware/util/gut_file.h"
#include "middleware/util/gut_string.h"
#include "middleware/util/gut_timer.h"

// Where debug-trace text goes; the default writes to the debugger output
// stand-in and to standard output. Tests install their own (not thread-safe:
// set before other threads trace).
using GUtTraceSink = void (*)(const char* text);
void GUtSetTraceSink(GUtTraceSink sink);

class GUtDebugTrace {
  public:
    GUtDebugTrace& TraceText(const char* text);
    GUtDebugTrace& TraceInt(int32_t v);
    GUtDebugTrace& TraceUInt(uint32_t v);
    GUtDebugTrace& TraceChar(char c);
    GUtDebugTrace& TraceFloat(float v);

  protected:
    char format_[256] = {};
};

// The trace through which the file wrapper reports its own errors.
GUtDebugTrace& GUtGlobalTrace();

// Shows a message box (title, text) and waits for it. The middleware has no
// window of its own; the default writes the box to the debugger output.
using GUtMessageBoxFn = void (*)(const char* title, const char* text);
using GUtDisplayCallback = void (*)(const char* text);

class GUtLog : public GUtDebugTrace {
  public:
    explicit GUtLog(const char* baseName = "default.log");
    ~GUtLog();
    GUtLog(const GUtLog&) = delete;
    GUtLog& operator=(const GUtLog&) = delete;

    // The program-wide log, built on first use in the working folder.
    static GUtLog& Global();

    GUtLog& WriteText(const char* text);
    GUtLog& WriteInt(int32_t v);
    GUtLog& WriteUInt(uint32_t v);
    GUtLog& WriteChar(char c);
    GUtLog& WriteFloat(float v);
    GUtLog& WriteString(const GUtString& s) { return WriteText(s.CStr()); }

    void SetFileName(const char* name, int deleteOld);
    void _OpenLogEx(const char* name, int level);
    void SetLevelFile(const char* name, int level, const char* oldFile, int deleteOld);

    static void DisplayMsg(GUtLog* log, int showBox, const char* title, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void DisplayLevelMsg(GUtLog* log, int level, int showBox, const char* title, const char* format,
                                ...) __attribute__((format(printf, 5, 6)));

    void FlushIfDue();

    std::unique_lock<std::recursive_mutex> LockLine() {
        return std::unique_lock<std::recursive_mutex>(mutex_);
    }

    // One text at the given level, the level put back to the threshold after.
    void WriteAtLevel(int32_t level, const char* text) {
        auto line = LockLine();
        SetMessageLevel(level);
        WriteText(text);
        SetMessageLevel(TraceThreshold());
    }

    void SetTraceEnabled(int on) { traceEnabled_ = on; }
    void SetFileEnabled(int on) { fileEnabled_ = on; }
    void SetSizeLimit(int32_t bytes) { sizeLimit_ = bytes; }
    void SetMessageLevel(int32_t level) { messageLevel_ = level; }
    int32_t MessageLevel() const { return messageLevel_; }
    void SetTraceThreshold(int32_t t) { traceThreshold_ = t; }
    int32_t TraceThreshold() const { return traceThreshold_; }
    void SetLevelFilePrefix(const char* prefix) { levelPrefix_ = prefix; }
    void SetDisplayCallback(GUtDisplayCallback cb) { displayCallback_ = cb; }
    void SetFlushPeriod(float seconds) { flushPeriod_ = seconds; }
    // Name of the file currently written (the base name or a rolled name).
    GUtString CurrentFileName() const;
    void Flush();

    static void SetMessageBoxHook(GUtMessageBoxFn fn);

  private:
    bool OpenMain(const char* name);
    bool PrepareWrite();  // steps 1 to 4 of every writer; false when nothing is written
    void ShowText(int showBox, const char* title);

    std::recursive_mutex mutex_;
    std::unique_ptr<GUtCreateFile> errorFile_;
    std::unique_ptr<GUtCreateFile> warningFile_;
    std::unique_ptr<GUtCreateFile> mainFile_;
    GUtString baseName_;
    GUtString levelPrefix_;
    int traceEnabled_ = 1;
    int fileEnabled_ = 1;
    int32_t sizeLimit_ = 100000;
    int32_t nextRoll_ = 0;
    int32_t lastRoll_ = 99;
    int32_t messageLevel_ = 1;
    int32_t traceThreshold_ = 1;
    float flushPeriod_ = 10.0f;
    GUtTimer flushTimer_{-1.0f};
    char message_[8192] = {};
    GUtDisplayCallback displayCallback_ = nullptr;
};

// Shorthand for the program-wide log.
inline GUtLog& GUtTheLog() {
    return GUtLog::Global();
}
