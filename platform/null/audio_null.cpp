// The null audio device: it keeps buffers and sources like a real one and
// "plays" a buffer for its length on the process clock, so tests step time
// by hand and see sounds end, loop and resume. Also the chooser of devices.
#include <platform/audio.h>
#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace plat {
namespace detail {
// Simulates sound output by arithmetic on the process clock, keeping no samples. A buffer is
// reduced to its length in seconds; playing one stamps the source with a start time, and later
// queries work out its position or its end from the time elapsed since. Streamed sources keep a
// queue of chunk lengths instead, which is drained when the remaining time is asked for.
// CreateAudioDevice picks between this device and a real one under a mutex, and remembers a failed
// opening so that it is not repeated.
std::unique_ptr<AudioDevice> MakeOpenAlDevice(std::string* reason);

namespace {

double ClockSeconds() {
    int64_t ticks = 0, frequency = 0;
    // Without a usable counter the clock stands at 0, so sounds do not advance; the frequency test
    // also keeps the division below from dividing by zero.
    if (!QueryCounter(&ticks) || !QueryFrequency(&frequency) || frequency <= 0) return 0.0;
    return static_cast<double>(ticks) / static_cast<double>(frequency);
}

// No thread runs behind this device. State moves on only inside calls, so a sound whose time is up
// is still marked as playing until IsPlaying looks at it.
class NullAudioDevice final : public AudioDevice {
  public:
    const char* Name() const override { return "null"; }

    uint32_t CreateBuffer(const PcmSound& pcm) override {
        if ((pcm.channels != 1 && pcm.channels != 2) || pcm.rate <= 0 || pcm.samples.empty()) return 0;
        const uint32_t id = next_++;
        buffers_[id] = pcm.Seconds();
        return id;
    }
    void DeleteBuffer(uint32_t buffer) override {
        // Sources that used the buffer go back to their initial state, so none goes on playing a
        // length whose buffer is gone. Their params are kept, so gain, distances and position need
        // not be set again.
        for (auto& [id, s] : sources_)
            if (s.buffer == buffer) {
                const SourceParams keep = s.params;
                s = Source{};
                s.params = keep;
            }
        buffers_.erase(buffer);
    }
    uint32_t CreateSource(bool positional) override {
        const uint32_t id = next_++;
        Source s;
        s.params.positional = positional;
        sources_[id] = s;
        return id;
    }
    void DeleteSource(uint32_t source) override { sources_.erase(source); }

    bool Play(uint32_t source, uint32_t buffer, bool loop, double offsetSeconds) override {
        auto it = sources_.find(source);
        auto b = buffers_.find(buffer);
        if (it == sources_.end() || b == buffers_.end()) return false;
        Source& s = it->second;
        s.buffer = buffer;
        s.length = b->second;
        s.params.looping = loop;
        // The offset is held within the sound: 5.0 for a 2 s buffer becomes 2.0, and without
        // looping the sound then counts as ended at the first IsPlaying.
        s.offset = std::clamp(offsetSeconds, 0.0, s.length);
        s.startedAt = ClockSeconds();
        s.playing = true;
        return true;
    }
    void Stop(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return;
        it->second.playing = false;
        // Stopping discards the queued chunks and the progress through them; PauseStream is the
        // call that keeps both.
        it->second.stream.clear();
        it->second.streamPlayed = 0;
    }
    bool IsPlaying(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end() || !it->second.playing) return false;
        Source& s = it->second;
        // A stream with an empty queue reports false but keeps its playing flag, so chunks queued
        // later count down without another PlayStream.
        if (s.streaming) return QueuedSeconds(source) > 0.0;
        if (s.params.looping) return true;
        // A 2 s sound started at offset 1.5 ends once 0.5 s has passed. The flag is cleared here,
        // after which Position gives 0.
        if (s.offset + (ClockSeconds() - s.startedAt) >= s.length) s.playing = false;
        return s.playing;
    }
    double Position(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return 0.0;
        const Source& s = it->second;
        if (!s.playing || s.length <= 0) return 0.0;
        const double at = s.offset + (ClockSeconds() - s.startedAt);
        // A looping 2 s sound started at 1.5 is at 2.5 after one second, which wraps to 0.5.
        // Without looping the position stops at the length.
        if (s.params.looping) return std::fmod(at, s.length);
        return std::min(at, s.length);
    }
    void SetGain(uint32_t source, float gain) override {
        if (auto it = sources_.find(source); it != sources_.end())
            it->second.params.gain = std::max(gain, 0.0f);
    }
    void SetDistances(uint32_t source, float minimum, float maximum) override {
        if (auto it = sources_.find(source); it != sources_.end()) {
            it->second.params.minDistance = minimum;
            it->second.params.maxDistance = maximum;
        }
    }
    void SetPosition(uint32_t source, float x, float y, float z) override {
        if (auto it = sources_.find(source); it != sources_.end()) {
            float* p = it->second.params.position;
            p[0] = x, p[1] = y, p[2] = z;
        }
    }
    bool GetSourceParams(uint32_t source, SourceParams* out) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return false;
        *out = it->second.params;
        return true;
    }
    void SetListenerGain(float) override {}
    void SetDistanceFactor(float factor) override {
        if (factor > 0.0f) distanceFactor_ = factor;
    }
    float DistanceFactor() const override { return distanceFactor_; }

    bool QueueSamples(uint32_t source, const PcmSound& pcm) override {
        auto it = sources_.find(source);
        if (it == sources_.end() || pcm.samples.empty() || (pcm.channels != 1 && pcm.channels != 2))
            return false;
        it->second.streaming = true;
        it->second.stream.push_back(pcm.Seconds());
        return true;
    }
    double QueuedSeconds(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return 0.0;
        Source& s = it->second;
        // Folds the time since the last look into streamPlayed and restamps startedAt, so that no
        // interval is counted twice however often this is called. A paused stream skips this and
        // keeps its progress.
        if (s.playing) {
            const double now = ClockSeconds();
            s.streamPlayed += now - s.startedAt;
            s.startedAt = now;
        }
        // Drops the chunks that are fully played and carries the rest over. With chunks of 1.0 and
        // 0.5 s and 1.2 s played, the first goes, streamPlayed becomes 0.2 and 0.3 s remain.
        while (!s.stream.empty() && s.streamPlayed >= s.stream.front()) {
            s.streamPlayed -= s.stream.front();
            s.stream.pop_front();
        }
        if (s.stream.empty()) s.streamPlayed = 0;
        double total = -s.streamPlayed;
        for (double d : s.stream) total += d;
        return std::max(0.0, total);
    }
    bool PlayStream(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return false;
        // Only a stream at rest gets a new start time. Restamping a running one would lose the
        // time played since QueuedSeconds last folded it in.
        if (!it->second.playing) it->second.startedAt = ClockSeconds();
        it->second.streaming = true;
        it->second.playing = true;
        return true;
    }
    void PauseStream(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end() || !it->second.playing) return;
        // Called for its side effect: it books the time played so far while the playing flag is
        // still set. Clearing the flag first would lose that time.
        QueuedSeconds(source);
        it->second.playing = false;
    }

  private:
    struct Source {
        SourceParams params;
        uint32_t buffer = 0;
        double length = 0, offset = 0, startedAt = 0;
        bool playing = false;
        bool streaming = false;
        std::deque<double> stream;
        double streamPlayed = 0;
    };
    std::map<uint32_t, double> buffers_;
    std::map<uint32_t, Source> sources_;
    // Buffers and sources share this counter. It starts at 1, which leaves 0 free as the failure
    // value of CreateBuffer.
    uint32_t next_ = 1;
    float distanceFactor_ = 1.0f;
};

}  // namespace
}  // namespace detail

std::unique_ptr<AudioDevice> CreateNullAudioDevice() {
    return std::make_unique<detail::NullAudioDevice>();
}

namespace {

// What the chooser remembers for the process: opening a missing device again
// and again costs time and fills the log with the same errors each time.
struct AudioChooser {
    // Held for the whole of CreateAudioDevice, including the call to the opener, so an opener must
    // not call back into the chooser: the mutex is not recursive.
    std::mutex mutex;
    RealAudioOpener opener = nullptr;
    bool refused = false;
    bool announced = false;
};

AudioChooser& Chooser() {
    static AudioChooser chooser;
    return chooser;
}

}  // namespace

std::unique_ptr<AudioDevice> CreateAudioDevice() {
    AudioChooser& c = Chooser();
    std::lock_guard<std::mutex> lock(c.mutex);
    const char* forced = std::getenv("VH_AUDIO");
    // The variable is read on each call and wins over everything else. This path leaves refused
    // alone, so a real device can still be tried once the variable no longer says null.
    if (forced && std::strcmp(forced, "null") == 0) {
        if (!c.announced) DebugPrintf("audio: using null (VH_AUDIO)\n");
        c.announced = true;
        return CreateNullAudioDevice();
    }
    if (!c.refused) {
        std::string reason;
        auto device = c.opener != nullptr ? c.opener(&reason) : detail::MakeOpenAlDevice(&reason);
        if (device) {
            if (!c.announced) DebugPrintf("audio: using %s\n", device->Name());
            c.announced = true;
            return device;
        }
        // From here on callers get the null device without another attempt, and the message below
        // is not repeated.
        c.refused = true;
        DebugPrintf("audio: no sound device (%s); the game plays without sound\n", reason.c_str());
    }
    return CreateNullAudioDevice();
}

void SetRealAudioOpenerForTests(RealAudioOpener opener) {
    AudioChooser& c = Chooser();
    std::lock_guard<std::mutex> lock(c.mutex);
    // A new opener also clears both flags, so an earlier failure does not keep it from being tried
    // and the choice is logged again. A null opener brings back the OpenAL one.
    c.opener = opener;
    c.refused = false;
    c.announced = false;
}

}  // namespace plat
