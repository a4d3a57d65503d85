// Monotonic clocks, sleeping and worker threads on POSIX.
#include <platform/sys.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace plat {
namespace {

// Supplies time, threads, random numbers and debug output to the rest of the platform layer. Time
// readings go through one replaceable ClockSource, so installing a ManualClock also steers
// Milliseconds and the windows of LogLimiter, though not SleepMs or the timed wait in
// Thread::Join. Log text passes from DebugPrintf or LogLimiter through DebugVPrintf to
// DebugOutput, which picks the installed sink or stderr.
class SteadyClock : public ClockSource {
  public:
    bool Counter(int64_t* ticks) override {
        *ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
        return true;
    }
    bool Frequency(int64_t* ticksPerSecond) override {
        *ticksPerSecond = 1'000'000'000;
        return true;
    }
};

SteadyClock g_steady;
std::atomic<ClockSource*> g_clock{&g_steady};

}  // namespace

bool QueryCounter(int64_t* ticks) {
    return g_clock.load(std::memory_order_acquire)->Counter(ticks);
}

bool QueryFrequency(int64_t* ticksPerSecond) {
    return g_clock.load(std::memory_order_acquire)->Frequency(ticksPerSecond);
}

// Null brings back the steady clock. The source is not owned, so it must stay alive while
// installed; the release store pairs with the acquire loads, making its earlier setup visible to
// other threads.
void SetClockSource(ClockSource* source) {
    g_clock.store(source ? source : &g_steady, std::memory_order_release);
}

// While failing_ is set, both queries return false and leave the output untouched.
bool ManualClock::Counter(int64_t* ticks) {
    if (failing_) return false;
    *ticks = now_;
    return true;
}

bool ManualClock::Frequency(int64_t* ticksPerSecond) {
    if (failing_) return false;
    *ticksPerSecond = 1'000'000;
    return true;
}

void ManualClock::AdvanceSeconds(double seconds) {
    // Ticks are microseconds, so 0.25 s adds 250000; any fraction of a microsecond is cut off.
    now_ += static_cast<int64_t>(seconds * 1'000'000.0);
}

uint32_t Milliseconds() {
    int64_t ticks = 0, freq = 0;
    if (!QueryCounter(&ticks) || !QueryFrequency(&freq) || freq <= 0) return 0;
    // At 1000000000 ticks per second the divisor is 1000000, so 5000000000 ticks give 5000 ms. The
    // result wraps after about 49.7 days, so compare times by unsigned subtraction.
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks / (freq / 1000 > 0 ? freq / 1000 : 1)));
}

void SleepMs(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// ---------------------------------------------------------------- Thread

struct Thread::State {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;
};

Thread::Thread() : state_(std::make_unique<State>()) {}

// Waits without limit, because destroying a joinable std::thread ends the program; the body must
// finish by itself.
Thread::~Thread() {
    if (state_->thread.joinable()) state_->thread.join();
}

bool Thread::Start(std::function<void()> body) {
    // A finished body still leaves its std::thread joinable, and that must be joined before a new
    // one can be assigned over it.
    if (state_->thread.joinable()) {
        std::unique_lock lock(state_->mutex);
        if (state_->running) return false;
        lock.unlock();
        state_->thread.join();
    }
    {
        std::lock_guard lock(state_->mutex);
        // Set before the thread exists; set afterwards, it could overwrite the false stored by a
        // body that had already ended.
        state_->running = true;
    }
    State* s = state_.get();
    try {
        s->thread = std::thread([s, body = std::move(body)] {
            body();
            std::lock_guard lock(s->mutex);
            s->running = false;
            s->done.notify_all();
        });
    } catch (...) {
        std::lock_guard lock(s->mutex);
        s->running = false;
        return false;
    }
    return true;
}

bool Thread::Join(uint32_t milliseconds) {
    if (!state_->thread.joinable()) return true;
    std::unique_lock lock(state_->mutex);
    // std::thread has no timed join, so the wait is on the running flag and the real join follows
    // once the body is done. On a timeout the thread carries on and Join can be called again.
    if (!state_->done.wait_for(lock, std::chrono::milliseconds(milliseconds),
                               [this] { return !state_->running; })) {
        return false;
    }
    lock.unlock();
    state_->thread.join();
    return true;
}

bool Thread::Running() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

// ---------------------------------------------------------------- random

namespace {
// The classic linear congruential runtime generator: the game's formulas and
// recorded sequences assume its 15-bit output.
thread_local uint32_t t_randState = 1;
}  // namespace

int Rand() {
    // Unsigned overflow wraps by design. From the starting state 1 this gives 2745024, whose upper
    // bits yield 41.
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7fffu);
}

// The state is per thread: seeding affects only the caller, and a thread that never seeds starts
// from 1.
void SRand(uint32_t seed) {
    t_randState = seed;
}

// ---------------------------------------------------------------- diagnostics

namespace {
std::atomic<DebugSink> g_debugSink{nullptr};
}  // namespace

void SetDebugOutputSink(DebugSink sink) {
    g_debugSink.store(sink);
}

void DebugOutput(const char* text) {
    if (!text) return;
    // The sink is loaded once, so a change by another thread cannot fall between the test and the
    // call.
    if (DebugSink sink = g_debugSink.load()) {
        sink(text);
        return;
    }
    std::fputs(text, stderr);
}

namespace {

// One formatted line of at most 2 KiB to the debug output.
void DebugVPrintf(const char* format, va_list args) {
    char line[2048];
    // A longer line is cut to 2047 bytes and loses its final newline with the rest.
    std::vsnprintf(line, sizeof line, format, args);
    DebugOutput(line);
}

}  // namespace

void DebugPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DebugVPrintf(format, args);
    va_end(args);
}

LogLimiter::~LogLimiter() {
    std::lock_guard lock(mutex_);
    ReportHeld();
}

// Callers hold mutex_, which guards the counters.
void LogLimiter::ReportHeld() {
    if (held_ == 0) return;
    DebugPrintf("(%u more lines like the last one were not logged)\n", held_);
    held_ = 0;
}

void LogLimiter::Printf(const char* format, ...) {
    std::lock_guard lock(mutex_);
    const uint32_t now = Milliseconds();
    // A window opens with the first line after the last one expired. Unsigned subtraction survives
    // the clock's wrap: from 4294967290 to 5 is 11 ms. With a burst of 3, five quick calls print
    // three lines and hold two, which the next window reports first.
    if (!started_ || now - windowStart_ >= windowMs_) {
        ReportHeld();
        started_ = true;
        windowStart_ = now;
        printed_ = 0;
    }
    if (printed_ >= burst_) {
        ++held_;
        return;
    }
    ++printed_;
    va_list args;
    va_start(args, format);
    DebugVPrintf(format, args);
    va_end(args);
}

uint32_t LogLimiter::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::string EscapeLogText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Pairs are tested before single bytes because a Big5 trail byte can fall in the ASCII
        // range, and both bytes must pass through together.
        if (i + 1 < text.size() && IsBig5Pair(c, text[i + 1])) {
            out += c;
            out += text[++i];
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b <= 0x7E) {
            out += c;
            continue;
        }
        // A newline becomes \x0A, so one piece of text cannot break into several log lines. A
        // plain backslash is printable and stays as it is.
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

}  // namespace plat
