// Chooses the backend for a media file. Music goes to libsndfile; movies, and
// whatever libsndfile cannot read, to the FFmpeg library, loaded when the
// first such stream opens and unloaded when the last one closes.
#include <platform/audio.h>
#include <platform/media.h>
#include <platform/shared_library.h>
#include <platform/sys.h>
#include <platform/window.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/common/media_backends.h"
#include "platform/ffmpeg/media_module.h"

namespace plat {
namespace detail {

double MediaClock() {
    int64_t ticks = 0, frequency = 0;
    if (!QueryCounter(&ticks) || !QueryFrequency(&frequency) || frequency <= 0) return 0.0;
    return static_cast<double>(ticks) / static_cast<double>(frequency);
}

namespace {

// The decoder library stays loaded while any of its streams lives.
struct LoadedModule {
    std::unique_ptr<SharedLibrary> library;
    OpenMediaModuleStream open = nullptr;
};

std::mutex g_moduleMutex;
std::weak_ptr<LoadedModule> g_module;

// Where the library is: VH_MEDIA_LIBRARY names it outright; else beside the
// program; else where the build put it (tests and tools run from elsewhere).
#ifdef VH_MEDIA_MODULE_PATH
const ModulePlaces kPlaces{"VH_MEDIA_LIBRARY", kMediaModuleFile, VH_MEDIA_MODULE_PATH};
#else
const ModulePlaces kPlaces{"VH_MEDIA_LIBRARY", kMediaModuleFile, nullptr};
#endif

std::shared_ptr<LoadedModule> LoadModule(std::string* error) {
    std::lock_guard<std::mutex> lock(g_moduleMutex);
    if (auto loaded = g_module.lock()) return loaded;
    std::string reasons;
    ModuleLibrary found = OpenModule(kPlaces, kMediaModuleEntry, "movie decoder library", false, &reasons);
    if (found.library) {
        auto module = std::make_shared<LoadedModule>();
        module->library = std::move(found.library);
        module->open = reinterpret_cast<OpenMediaModuleStream>(found.entry);
        g_module = module;
        return module;
    }
    if (error) *error = "the movie decoder library cannot be loaded: " + reasons;
    return nullptr;
}

std::unique_ptr<AudioDevice> CreateModuleAudioDevice() {
    return CreateAudioDevice();
}

// A stream of the library, which it keeps loaded until the stream is gone.
class ModuleStream final : public MediaStream {
  public:
    ModuleStream(std::shared_ptr<LoadedModule> module, std::unique_ptr<MediaStream> stream)
        : module_(std::move(module)), stream_(std::move(stream)) {}
    // The stream's code is in the library: it goes first (members end in reverse order).
    ~ModuleStream() override = default;

    bool HasVideo() const override { return stream_->HasVideo(); }
    bool HasAudio() const override { return stream_->HasAudio(); }
    int VideoWidth() const override { return stream_->VideoWidth(); }
    int VideoHeight() const override { return stream_->VideoHeight(); }
    double Duration() const override { return stream_->Duration(); }
    bool Run() override { return stream_->Run(); }
    bool Pause() override { return stream_->Pause(); }
    bool Stop() override { return stream_->Stop(); }
    bool Rewind() override { return stream_->Rewind(); }
    double Position() const override { return stream_->Position(); }
    bool SetVolume(float gain) override { return stream_->SetVolume(gain); }
    bool TakeVideoFrame(std::vector<uint8_t>* bgra, int* width, int* height) override {
        return stream_->TakeVideoFrame(bgra, width, height);
    }
    bool TakeEvent(int* code) override { return stream_->TakeEvent(code); }

  private:
    std::shared_ptr<LoadedModule> module_;
    std::unique_ptr<MediaStream> stream_;
};

std::unique_ptr<MediaStream> OpenModuleStream(const std::string& path, WindowHandle window, uint32_t message,
                                              const MediaOptions& options, std::string* error) {
    std::shared_ptr<LoadedModule> module = LoadModule(error);
    if (!module) return nullptr;
    MediaModuleHost host;
    host.now = MediaClock;
    host.createAudioDevice = CreateModuleAudioDevice;
    host.postMessage = PostMessageFromThread;
    std::unique_ptr<MediaStream> stream;
    if (!module->open(host, path, window, message, options, &stream, error) || !stream) return nullptr;
    return std::make_unique<ModuleStream>(std::move(module), std::move(stream));
}

}  // namespace
}  // namespace detail

std::unique_ptr<MediaStream> OpenMediaStream(const std::string& path, WindowHandle window,
                                             uint32_t eventMessage, const MediaOptions& options,
                                             std::string* error) {
    const char* forced = std::getenv("VH_MEDIA");
    if (forced && std::strcmp(forced, "null") == 0) {
        if (error) *error = "the null media backend plays nothing";
        return nullptr;
    }
    if (auto music = detail::OpenMusicStream(path, window, eventMessage, options)) return music;
    return detail::OpenModuleStream(path, window, eventMessage, options, error);
}

}  // namespace plat
