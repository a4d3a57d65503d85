// OpenAL output. One device and context serve the whole process (OpenAL has
// one current context); each AudioDevice keeps its own buffers and sources.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>
#include <platform/audio.h>
#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>

namespace plat {
namespace detail {
namespace {

// Plays 16-bit PCM through OpenAL, either as whole buffers that sources can share or as a stream
// of chunks queued on one source. MakeOpenAlDevice takes a reference on the process-wide context
// and the device's destructor gives it back, so the context closes with its last user. Buffer and
// source ids are OpenAL's own names, with 0 meaning failure, and the device's maps keep the
// lengths and parameters beside them. A stream is fed by QueueSamples and started by PlayStream,
// while Recycle frees played chunks whenever more are queued or the remaining time is asked for.
struct SharedContext {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int users = 0;
};

SharedContext& Shared() {
    static SharedContext shared;
    return shared;
}

// The first caller opens the device and context; later callers only raise the count. Each success
// needs one matching ReleaseContext.
bool AcquireContext(std::string* reason) {
    SharedContext& s = Shared();
    if (s.users > 0) {
        ++s.users;
        return true;
    }
    s.device = alcOpenDevice(nullptr);
    if (!s.device) {
        *reason = "no OpenAL output device";
        return false;
    }
    // The game plays no effect sends: asking for none spares the mixer the
    // per-voice send state it would keep for each of its 256 voices (most
    // of a mebibyte, resident from the first frame).
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    s.context = alcCreateContext(s.device, attributes);
    // Creation can succeed and making the context current still fail, so the cleanup handles both
    // cases and clears the record, which lets the next caller try again from the start.
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        *reason = "cannot create an OpenAL context";
        if (s.context) alcDestroyContext(s.context);
        alcCloseDevice(s.device);
        s = SharedContext{};
        return false;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    s.users = 1;
    return true;
}

void ReleaseContext() {
    SharedContext& s = Shared();
    if (s.users <= 0 || --s.users > 0) return;
    // The context must stop being current before it is destroyed, and the device can close only
    // once its context is gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s = SharedContext{};
}

// Anything but 2 maps to mono, so callers check for 1 or 2 channels first.
ALenum FormatOf(int channels) {
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

class OpenAlDevice final : public AudioDevice {
  public:
    // Sources go before buffers because OpenAL refuses to delete a buffer still attached to a
    // source. The context goes last because the deletes need it current.
    ~OpenAlDevice() override {
        while (!sources_.empty()) DeleteSource(sources_.begin()->first);
        for (ALuint b : buffers_) alDeleteBuffers(1, &b);
        ReleaseContext();
    }

    const char* Name() const override { return "openal"; }

    uint32_t CreateBuffer(const PcmSound& pcm) override {
        if ((pcm.channels != 1 && pcm.channels != 2) || pcm.rate <= 0 || pcm.samples.empty()) return 0;
        // OpenAL holds its first error until it is read. Clearing an old one here makes the checks
        // below speak for these calls alone.
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR) return 0;
        alBufferData(b, FormatOf(pcm.channels), pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.rate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            return 0;
        }
        buffers_.insert(b);
        lengths_[b] = pcm.Seconds();
        return b;
    }

    void DeleteBuffer(uint32_t buffer) override {
        if (!buffers_.count(buffer)) return;
        // A buffer still attached to a source cannot go: detach it first.
        for (auto& [id, s] : sources_) {
            if (s.buffer == buffer) {
                alSourceStop(id);
                alSourcei(id, AL_BUFFER, 0);
                s.buffer = 0;
            }
        }
        ALuint b = buffer;
        alDeleteBuffers(1, &b);
        buffers_.erase(buffer);
        lengths_.erase(buffer);
    }

    uint32_t CreateSource(bool positional) override {
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) return 0;
        Source src;
        src.params.positional = positional;
        // A non-positional source sits at the origin relative to the listener, so it moves with
        // the listener; the zero rolloff below also keeps distance from lowering its gain.
        alSourcei(s, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        if (!positional) alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
        sources_[s] = src;
        return s;
    }

    void DeleteSource(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return;
        ALuint s = source;
        alSourceStop(s);
        // Setting buffer 0 also empties a stream's queue, without which its chunk buffers could
        // not be deleted.
        alSourcei(s, AL_BUFFER, 0);
        for (ALuint b : it->second.streamBuffers) alDeleteBuffers(1, &b);
        alDeleteSources(1, &s);
        sources_.erase(it);
    }

    bool Play(uint32_t source, uint32_t buffer, bool loop, double offsetSeconds) override {
        auto it = sources_.find(source);
        if (it == sources_.end() || !buffers_.count(buffer)) return false;
        alGetError();
        // OpenAL rejects a change of AL_BUFFER on a playing source, so the source stops first.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        const double length = lengths_[buffer];
        // Set on a stopped source, the offset takes effect at alSourcePlay. With a 2-second
        // buffer, 5.0 becomes 2.0 and -1.0 becomes 0.0.
        alSourcef(source, AL_SEC_OFFSET, static_cast<ALfloat>(std::clamp(offsetSeconds, 0.0, length)));
        alSourcePlay(source);
        // Recorded before the error check, so DeleteBuffer finds and detaches the buffer even if
        // playback failed to start.
        it->second.buffer = buffer;
        it->second.params.looping = loop;
        return alGetError() == AL_NO_ERROR;
    }

    // A stream loses all its queued chunks and must be filled again, while a source with a whole
    // buffer keeps it attached.
    void Stop(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return;
        alSourceStop(source);
        if (!it->second.streamBuffers.empty()) {
            alSourcei(source, AL_BUFFER, 0);
            for (ALuint b : it->second.streamBuffers) alDeleteBuffers(1, &b);
            it->second.streamBuffers.clear();
            it->second.streamQueued.clear();
        }
    }

    bool IsPlaying(uint32_t source) override {
        if (!sources_.count(source)) return false;
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    // For a stream, the offset counts from the oldest chunk still queued, so it drops back when
    // Recycle removes one.
    double Position(uint32_t source) override {
        if (!sources_.count(source)) return 0.0;
        ALfloat at = 0;
        alGetSourcef(source, AL_SEC_OFFSET, &at);
        return at;
    }

    void SetGain(uint32_t source, float gain) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return;
        it->second.params.gain = std::max(gain, 0.0f);
        alSourcef(source, AL_GAIN, it->second.params.gain);
    }

    void SetDistances(uint32_t source, float minimum, float maximum) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return;
        it->second.params.minDistance = minimum;
        it->second.params.maxDistance = maximum;
        // Under the clamped inverse model with the default rolloff of 1, a minimum of 10 and a
        // maximum of 100 give a gain of 10 / (10 + 30) = 0.25 at distance 40. Beyond 100 the gain
        // stays at 0.1 rather than fading to silence.
        alSourcef(source, AL_REFERENCE_DISTANCE, std::max(minimum, 0.0f));
        alSourcef(source, AL_MAX_DISTANCE, std::max(maximum, 0.0f));
    }

    void SetPosition(uint32_t source, float x, float y, float z) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return;
        it->second.params.position[0] = x, it->second.params.position[1] = y,
        it->second.params.position[2] = z;
        alSource3f(source, AL_POSITION, x, y, z);
    }

    bool GetSourceParams(uint32_t source, SourceParams* out) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return false;
        *out = it->second.params;
        return true;
    }

    // The listener belongs to the shared context, so this gain applies to the sounds of all
    // devices.
    void SetListenerGain(float gain) override { alListenerf(AL_GAIN, std::max(gain, 0.0f)); }

    void SetDistanceFactor(float factor) override {
        // Written as a negated test so that NaN is refused along with zero and negative factors.
        if (!(factor > 0.0f)) return;
        distanceFactor_ = factor;
        // Sound travels 343.3 m/s; in world units that is 343.3 / metres per unit.
        alSpeedOfSound(343.3f / factor);
    }
    float DistanceFactor() const override { return distanceFactor_; }

    bool QueueSamples(uint32_t source, const PcmSound& pcm) override {
        auto it = sources_.find(source);
        if (it == sources_.end() || pcm.samples.empty() || (pcm.channels != 1 && pcm.channels != 2))
            return false;
        Source& s = it->second;
        Recycle(source, s);
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR) return false;
        alBufferData(b, FormatOf(pcm.channels), pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.rate);
        alSourceQueueBuffers(source, 1, &b);
        // One check covers both the upload and the queueing; on failure the chunk is not yet
        // recorded, so it is deleted here.
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            return false;
        }
        s.streamBuffers.push_back(b);
        s.streamQueued.push_back(pcm.Seconds());
        return true;
    }

    double QueuedSeconds(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return 0.0;
        Recycle(source, it->second);
        double total = 0;
        for (double d : it->second.streamQueued) total += d;
        ALfloat at = 0;
        alGetSourcef(source, AL_SEC_OFFSET, &at);
        // The offset is measured from the head of the queue, and Recycle has just dropped the
        // played chunks from both sides. Two chunks of 0.5 s with the first 0.2 s played leave 0.8
        // s.
        return std::max(0.0, total - at);
    }

    bool PlayStream(uint32_t source) override {
        auto it = sources_.find(source);
        if (it == sources_.end()) return false;
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // alSourcePlay on a playing source would start it over from the head of its queue; a
        // paused one resumes where it stood.
        if (state == AL_PLAYING) return true;
        alGetError();
        alSourcePlay(source);
        return alGetError() == AL_NO_ERROR;
    }

    void PauseStream(uint32_t source) override {
        if (sources_.count(source)) alSourcePause(source);
    }

  private:
    struct Source {
        SourceParams params;
        uint32_t buffer = 0;
        // The two queues run in step, oldest chunk first: each buffer's length in seconds has the
        // same index in streamQueued.
        std::deque<ALuint> streamBuffers;
        std::deque<double> streamQueued;
    };

    static void Recycle(uint32_t source, Source& s) {
        ALint done = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &done);
        while (done-- > 0 && !s.streamBuffers.empty()) {
            ALuint b = 0;
            // OpenAL unqueues in the order of queueing, so the buffer handed back is the front of
            // streamBuffers and both fronts are popped with it.
            alSourceUnqueueBuffers(source, 1, &b);
            alDeleteBuffers(1, &b);
            s.streamBuffers.pop_front();
            s.streamQueued.pop_front();
        }
    }

    // Holds only buffers from CreateBuffer; stream chunks belong to their source and never appear
    // here.
    std::set<ALuint> buffers_;
    std::map<ALuint, double> lengths_;
    std::map<ALuint, Source> sources_;
    float distanceFactor_ = 1.0f;
};

}  // namespace

std::unique_ptr<AudioDevice> MakeOpenAlDevice(std::string* reason) {
    if (!AcquireContext(reason)) return nullptr;
    return std::make_unique<OpenAlDevice>();
}

}  // namespace detail
}  // namespace plat
