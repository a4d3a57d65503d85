/*
 * Writes log text to a size-limited file that rolls over to numbered names, with a copy to a
 * replaceable trace sink. Each writer takes the lock, traces if the level allows, lets
 * PrepareWrite roll the file, and then writes. The display functions format into the shared
 * message_ buffer, show it in a box or through the callback, and pass it to the same writers;
 * error and warning messages also go to a file of their own, named by the minute. The lock is
 * recursive because these functions call one another while holding it.
 */
#include "middleware/util/gut_log.h"

#include <platform/sys.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "middleware/util/gut_time.h"

namespace {
void DefaultSink(const char* text) {
    plat::DebugOutput(text);
    std::fputs(text, stdout);
    std::fflush(stdout);
}
std::atomic<GUtTraceSink> gSink{&DefaultSink};

void DefaultBox(const char* title, const char* text) {
    plat::DebugPrintf("[%s] %s\n", title, text);
}
std::atomic<GUtMessageBoxFn> gBox{&DefaultBox};

const char kNullText[] = "(NULL)";
}  // namespace

void GUtSetTraceSink(GUtTraceSink sink) {
    // Null restores the default, so the sink is never null and TraceText can call it unchecked.
    gSink.store(sink ? sink : &DefaultSink);
}

GUtDebugTrace& GUtDebugTrace::TraceText(const char* text) {
    gSink.load()(text ? text : kNullText);
    return *this;
}

GUtDebugTrace& GUtDebugTrace::TraceInt(int32_t v) {
    std::snprintf(format_, sizeof format_, "%i", v);
    return TraceText(format_);
}

GUtDebugTrace& GUtDebugTrace::TraceUInt(uint32_t v) {
    std::snprintf(format_, sizeof format_, "%u", v);
    return TraceText(format_);
}

GUtDebugTrace& GUtDebugTrace::TraceChar(char c) {
    std::snprintf(format_, sizeof format_, "%c", c);
    return TraceText(format_);
}

GUtDebugTrace& GUtDebugTrace::TraceFloat(float v) {
    std::snprintf(format_, sizeof format_, "%f", static_cast<double>(v));
    return TraceText(format_);
}

GUtDebugTrace& GUtGlobalTrace() {
    static GUtDebugTrace trace;
    return trace;
}

void GUtLog::SetMessageBoxHook(GUtMessageBoxFn fn) {
    gBox.store(fn ? fn : &DefaultBox);
}

GUtLog::GUtLog(const char* baseName) : baseName_(baseName ? baseName : "default.log") {
    flushTimer_.Restart(0);
    OpenMain(nullptr);
}

GUtLog::~GUtLog() = default;

GUtLog& GUtLog::Global() {
    static GUtLog log;
    return log;
}

bool GUtLog::OpenMain(const char* name) {
    const char* target = name ? name : baseName_.CStr();
    // This mode opens with "w+", so an existing file of that name is emptied. The new file is
    // opened before the old one is let go, which lets a failed roll-over keep the old one.
    auto file = std::make_unique<GUtCreateFile>(target, GUT_FILE_TEXT | GUT_FILE_READWRITE);
    if (!name) nextRoll_ = 0;
    if (!file->IsOpen() && name && mainFile_) {
        // A failed roll-over keeps the current file; the next write tries again.
        return false;
    }
    mainFile_ = std::move(file);
    // Dropping an unopened wrapper makes a null mainFile_ the one sign that there is no log file;
    // the writers test only for that.
    if (!mainFile_->IsOpen()) mainFile_.reset();
    return mainFile_ != nullptr;
}

GUtString GUtLog::CurrentFileName() const {
    return mainFile_ ? mainFile_->Name() : GUtString();
}

void GUtLog::Flush() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (mainFile_) mainFile_->Flush();
}

void GUtLog::SetFileName(const char* name, int deleteOld) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Closed before the delete because some platforms refuse to remove an open file. Only the base
    // file is deleted; rolled files stay.
    mainFile_.reset();
    if (deleteOld) GUtDeleteFile(baseName_.CStr(), 1);
    baseName_ = name ? name : "default.log";
    OpenMain(nullptr);
}

bool GUtLog::PrepareWrite() {
    if (!mainFile_) return false;
    if (!fileEnabled_) return false;
    // A limit of 0 or less turns rolling off, and a failed size query gives -1, which never
    // exceeds a limit. The check comes before the write and sees only flushed bytes, so a file can
    // end up larger than the limit.
    if (sizeLimit_ > 0 && mainFile_->GetSize() > sizeLimit_) {
        GUtString rolled(baseName_);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", nextRoll_);
        rolled.AppendText(digits);
        if (OpenMain(rolled.CStr())) {
            // With base name "default.log" the rolls go to default.log0, default.log1 and so on up
            // to default.log99, then back to default.log0, which is emptied again. The number
            // advances only after a successful open, so a failed name is retried.
            nextRoll_ = nextRoll_ >= lastRoll_ ? 0 : nextRoll_ + 1;
        }
    }
    return mainFile_ != nullptr;
}

GUtLog& GUtLog::WriteText(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!mainFile_) return *this;
    // Lower levels matter more: with the threshold at 1, level 1 is traced and level 2 is not,
    // though both reach the file. Tracing comes before PrepareWrite, so it still happens when file
    // output is disabled.
    if (traceEnabled_ && traceThreshold_ >= messageLevel_) TraceText(text);
    if (!PrepareWrite()) return *this;
    const char* t = text ? text : kNullText;
    mainFile_->Write(t, std::strlen(t));
    return *this;
}

// Shared body of the number writers, in the same order as WriteText. Unlike WriteText it flushes
// after each write, which also brings the on-disk size used by the roll-over check up to date. It
// declares locals and returns, so it must be the whole function body.
#define GUT_LOG_WRITE_NUMBER(traceCall, fmt, value)                   \
    std::lock_guard<std::recursive_mutex> lock(mutex_);               \
    if (!mainFile_) return *this;                                     \
    if (traceEnabled_ && traceThreshold_ >= messageLevel_) traceCall; \
    if (!PrepareWrite()) return *this;                                \
    char text[64];                                                    \
    std::snprintf(text, sizeof text, fmt, value);                     \
    mainFile_->Write(text, std::strlen(text));                        \
    mainFile_->Flush();                                               \
    return *this

GUtLog& GUtLog::WriteInt(int32_t v) {
    GUT_LOG_WRITE_NUMBER(TraceInt(v), "%d", v);
}
// The unsigned writer keeps the original's signed decimal text.
GUtLog& GUtLog::WriteUInt(uint32_t v) {
    GUT_LOG_WRITE_NUMBER(TraceUInt(v), "%d", static_cast<int32_t>(v));
}
GUtLog& GUtLog::WriteChar(char c) {
    GUT_LOG_WRITE_NUMBER(TraceChar(c), "%c", c);
}
GUtLog& GUtLog::WriteFloat(float v) {
    GUT_LOG_WRITE_NUMBER(TraceFloat(v), "%f", static_cast<double>(v));
}

#undef GUT_LOG_WRITE_NUMBER

void GUtLog::_OpenLogEx(const char* name, int level) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!name) {
        DisplayMsg(this, 1, "GUtLog::_OpenLogEx() error !", "Log Message can't be NULL !!");
        return;
    }
    if (level == 1) {
        // Append mode keeps earlier messages when a name is opened again. A level other than 1 or
        // 2 opens nothing.
        errorFile_ = std::make_unique<GUtCreateFile>(name, GUT_FILE_TEXT | GUT_FILE_APPEND);
    } else if (level == 2) {
        warningFile_ = std::make_unique<GUtCreateFile>(name, GUT_FILE_TEXT | GUT_FILE_APPEND);
    }
}

void GUtLog::SetLevelFile(const char* name, int level, const char* oldFile, int deleteOld) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (deleteOld && oldFile) GUtDeleteFile(oldFile, 1);
    _OpenLogEx(name, level);
}

void GUtLog::FlushIfDue() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // No background timer exists: buffered text is flushed here only when a call arrives after
    // more than flushPeriod_ has passed.
    if (flushTimer_.Elapsed() > flushPeriod_) {
        if (mainFile_) mainFile_->Flush();
        flushTimer_.Restart(0);
    }
}

// Expects message_ to be filled and the lock held by the caller. The callback is used only when no
// box is asked for, and its line is cut to 399 characters.
void GUtLog::ShowText(int showBox, const char* title) {
    if (showBox) {
        gBox.load()(title, message_);
    } else if (displayCallback_) {
        char line[400];
        std::snprintf(line, sizeof line, "%s: %s", title, message_);
        displayCallback_(line);
    }
}

void GUtLog::DisplayMsg(GUtLog* log, int showBox, const char* title, const char* format, ...) {
    if (!log) log = &Global();
    std::lock_guard<std::recursive_mutex> lock(log->mutex_);
    if (!title || !format) {
        // The nested call passes a title and a format, so it cannot recurse further.
        DisplayMsg(log, 1, "GUtLog::DisplayMsg() error !", "%s",
                   "argument 'title' or 'describe' can't be NULL !!");
        return;
    }
    va_list args;
    va_start(args, format);
    // message_ is shared by all callers of this log, so the lock is held from here until the text
    // is written. Longer text is cut to 8191 characters.
    std::vsnprintf(log->message_, sizeof log->message_, format, args);
    va_end(args);
    log->ShowText(showBox, title);
    if (log->fileEnabled_) {
        log->WriteText(title).WriteText(" ").WriteText(log->message_).WriteText("\n");
        std::fflush(stdout);
        log->FlushIfDue();
    }
}

void GUtLog::DisplayLevelMsg(GUtLog* log, int level, int showBox, const char* title, const char* format,
                             ...) {
    if (!log) log = &Global();
    std::lock_guard<std::recursive_mutex> lock(log->mutex_);
    if (!title || !format) {
        DisplayMsg(log, 1, "GUtLog::DisplayMsg() error !", "%s",
                   "argument 'title' or 'describe' can't be NULL !!");
        return;
    }
    if (level != 1 && level != 2) {
        DisplayMsg(log, 1, "GUtLog::DisplayMsg() error !", "%s", "Message Level isn't Error or Warning");
        return;
    }
    const std::tm now = GUtLocalTime();
    char name[512];
    // tm_year counts from 1900 and tm_mon from 0, so 124 gives 2024 and month 0 gives 01.
    std::snprintf(name, sizeof name, "%s%s%04d%02d%02d-%02d%02d.log", log->levelPrefix_.CStr(),
                  level == 1 ? "Error" : "Warning", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                  now.tm_hour, now.tm_min);
    // A reference to the owning pointer, not to the file, so that it sees the new wrapper after
    // SetLevelFile replaces it.
    std::unique_ptr<GUtCreateFile>& file = level == 1 ? log->errorFile_ : log->warningFile_;
    // The name changes with the minute, so the first message in a new minute opens a new file. A
    // failed open still leaves a wrapper with this name, so it is not retried until the name
    // changes.
    if (!file || !file->Name().EqualsText(name)) {
        const GUtString old = file ? file->Name() : GUtString();
        log->SetLevelFile(name, level, old.CStr(), 0);
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(log->message_, sizeof log->message_, format, args);
    va_end(args);
    log->ShowText(showBox, title);

    GUtString stamp;
    GUtTimeStamp(stamp, 0);
    // Not guarded by fileEnabled_, unlike DisplayMsg: the trace still gets the line when file
    // output is off, and the writers skip the file themselves.
    log->WriteText(stamp.CStr())
        .WriteText(" : ")
        .WriteText(title)
        .WriteText(" ")
        .WriteText(log->message_)
        .WriteText("\n");
    std::fflush(stdout);
    log->FlushIfDue();
    if (log->fileEnabled_ && file) {
        file->WriteText(stamp.CStr());
        file->WriteText(" : ");
        file->WriteText(title);
        file->WriteText(" ");
        file->WriteText(log->message_);
        file->WriteText("\n");
        // The level file is flushed after each message, while the main log waits for its flush
        // period.
        file->Flush();
    }
}
