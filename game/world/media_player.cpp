/*
 * Plays music and movies as engine streams, and short sounds through a ring of reusable emitters.
 * MediaPlayer builds paths, sizes and volume from its host, and moves the world into the movie
 * state only after a movie has really started. SoundPlayer makes emitters as slots are first
 * reached, then reuses them in turn. Both keep raw engine handles, so streams and emitters must be
 * stopped or released while the devices and the world still exist.
 */
#include "game/world/media_player.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/app/engine_devices.h"
#include "engine/core/engine_facade.h"
#include "engine/video/movie_handle.h"
#include "game/world/game_world.h"
#include "gamedata/game_database.h"

namespace {

EngineRootHandle Root(uint32_t root) {
    EngineRootHandle h;
    h.Set(root);
    return h;
}

MovieHandle Stream(uint32_t movie) {
    MovieHandle h;
    h.Set(movie);
    return h;
}

SoundEmitterHandle Emitter(uint32_t emitter) {
    SoundEmitterHandle h;
    h.Set(emitter);
    return h;
}

}  // namespace

// ---------------------------------------------------------------- media player

void MediaPlayer::Init(EngineDevices* devices, MediaHost* host) {
    devices_ = devices;
    host_ = host;
    // The handles are only zeroed, not destroyed, so streams from earlier use must be stopped
    // before Init runs again.
    music = movie = 0;
    moviePlaying = 0;
}

uint32_t MediaPlayer::CreateStream(const char* path, int width, int height) {
    return devices_ != nullptr ? devices_->CreateMovie(path, 0, 0, width, height) : 0;
}

void MediaPlayer::DestroyStream(uint32_t stream) {
    if (devices_ != nullptr) devices_->DestroyMovie(stream);
}

int MediaPlayer::PlayMusic(const char* file, int mode) {
    // The old stream goes before the arguments are checked, so a null file name ends the current
    // music and returns 0.
    if (music != 0) {
        DestroyStream(music);
        music = 0;
    }
    if (host_ == nullptr || file == nullptr) return 0;
    char path[512];
    std::snprintf(path, sizeof path, "%s//%s", host_->MusicFolder(), file);
    music = CreateStream(path, host_->ScreenWidth(), host_->ScreenHeight());
    MovieHandle stream = Stream(music);
    // The volume is set before Play so that the stream starts at the current setting.
    stream.SetVolume(host_->MusicVolume());
    return stream.Play(mode);
}

int MediaPlayer::PlayTableMusic(int n, int mode) {
    const char* name = host_ != nullptr ? host_->SoundName(n) : nullptr;
    if (name == nullptr || name[0] == '\0') return 0;
    std::string file = name;
    const size_t dot = file.find_last_of('.');
    // The last dot marks an extension only if no path separator follows it: "a.b/tune" keeps its
    // name and becomes "a.b/tune.mp3", while "tune.wav" becomes "tune.mp3".
    if (dot != std::string::npos && file.find_first_of("\\/", dot) == std::string::npos) file.erase(dot);
    file += ".mp3";
    return PlayMusic(file.c_str(), mode);
}

void MediaPlayer::StopMusic() {
    if (music == 0) return;
    Stream(music).Stop();
    DestroyStream(music);
    music = 0;
}

int MediaPlayer::PlayMovie(const char* file, int mode) {
    if (movie != 0) {
        DestroyStream(movie);
        movie = 0;
    }
    if (host_ == nullptr || file == nullptr) return 0;
    char path[512];
    std::snprintf(path, sizeof path, "%s%s", host_->MovieFolder(), file);
    // The new handle stays local until playback succeeds, so a failed start never leaves a dead
    // stream in movie.
    const uint32_t created = CreateStream(path, host_->ScreenWidth(), host_->ScreenHeight());
    if (created == 0) return 0;
    MovieHandle stream = Stream(created);
    stream.SetVolume(host_->MusicVolume());
    const int played = stream.Play(mode);
    // Only a result of 1 counts as started; anything else destroys the stream and skips the state
    // change.
    if (played != 1) {
        // A movie that does not start would never end: the world stays where it is.
        plat::DebugPrintf("Error: MediaPlayer::PlayMovie(): %s did not start\n",
                          plat::EscapeLogText(path).c_str());
        DestroyStream(created);
        return 0;
    }
    movie = created;
    host_->EnterMovieState();
    moviePlaying = 1;
    return played;
}

// Ends the stream and clears the playing flag, but does not take the world out of its movie state;
// that is left to the caller.
void MediaPlayer::StopMovie() {
    if (movie != 0) {
        Stream(movie).Stop();
        DestroyStream(movie);
        movie = 0;
    }
    moviePlaying = 0;
}

void MediaPlayer::SetMusicVolume(float v) {
    if (music != 0) Stream(music).SetVolume(v);
}

// ---------------------------------------------------------------- sound player

void SoundPlayer::Init(GameWorld* world) {
    world_ = world;
    enabled = 1;
    // This frees only the slot records. Engine emitters are destroyed in Release, which must run
    // first if slots are in use.
    for (auto& slot : slots_) slot.reset();
    next_ = 0;
}

void SoundPlayer::Release() {
    // The emitters belong to the engine root, which is looked up through the world, so both must
    // still exist here.
    EngineRootHandle root = Root(world_ != nullptr ? world_->ViewState().rootHandle : 0);
    for (auto& slot : slots_) {
        if (!slot) continue;
        if (slot->playing) Emitter(slot->emitter).Stop();
        root.DestroySoundEmitter(slot->emitter);
        slot.reset();
    }
}

void SoundPlayer::Reset() {
    Release();
    next_ = 0;
}

int SoundPlayer::Play(int n, int mode) {
    // A script may name any number: only rows of the table are sounds.
    if (n < 0 || n >= GameDatabase::kSoundCount || world_ == nullptr) return -1;
    const GameDatabase* db = world_->Database();
    const char* name = db != nullptr ? db->SoundName(n) : nullptr;
    char path[512];
    std::snprintf(path, sizeof path, "%s%s", world_->Limits().Folder(6), name != nullptr ? name : "");
    // The next slot is taken even if its sound is still playing. After slot 49 the index wraps,
    // (49 + 1) % 50 = 0, so the 51st sound replaces the first.
    auto& slot = slots_[static_cast<size_t>(next_)];
    if (!slot) {
        slot = std::make_unique<Slot>();
        slot->emitter = Root(world_->ViewState().rootHandle).CreateSoundEmitter();
        // The sound setting was applied to the slots there were; a new one joins at it.
        Emitter(slot->emitter).SetVolume(world_->Levels().soundVolume);
    }
    slot->sound = n;
    slot->mode = mode;
    slot->playing = 1;
    slot->paused = 0;
    SoundEmitterHandle emitter = Emitter(slot->emitter);
    // An empty name never reaches Load, since the path would then be just the folder. The playing
    // flag takes Play's result, so it can be 0 even after a good load.
    if (name != nullptr && name[0] != '\0' && emitter.Load(path) == 1) {
        slot->playing = emitter.Play(mode);
    } else {
        // Without its file the slot must not play whatever it held before.
        emitter.Stop();
        // With -1 here, StopSound and PauseSound no longer match this slot by number.
        slot->sound = -1;
        slot->playing = 0;
        plat::DebugPrintf("Warning: SoundPlayer::Play(): sound %d (%s) cannot be played\n", n,
                          plat::EscapeLogText(path).c_str());
    }
    // The index is returned and the ring moves on even when the sound could not be played, so a
    // result of 0 or more does not prove that anything is heard.
    const int used = next_;
    next_ = (next_ + 1) % kSlotCount;
    return used;
}

void SoundPlayer::StopSound(int n) {
    for (auto& slot : slots_) {
        // The same sound can occupy several slots, and every one of them is stopped.
        if (!slot || slot->sound != n) continue;
        Emitter(slot->emitter).Stop();
        slot->playing = 0;
    }
}

void SoundPlayer::PauseSound(int n) {
    for (auto& slot : slots_) {
        if (!slot || slot->sound != n) continue;
        SoundEmitterHandle emitter = Emitter(slot->emitter);
        emitter.Halt();
        // Works as a toggle: the first call halts the sound and marks it paused, the next clears
        // the mark and plays it again with the mode it was started with.
        slot->paused = slot->paused ? 0 : 1;
        slot->playing = slot->paused ? 0 : 1;
        if (!slot->paused) emitter.Play(slot->mode);
    }
}

void SoundPlayer::StopSlot(int i) {
    // Slots are created on first use, so an index within range can still have none.
    if (i < 0 || i >= kSlotCount || !slots_[static_cast<size_t>(i)]) return;
    Slot& slot = *slots_[static_cast<size_t>(i)];
    Emitter(slot.emitter).Stop();
    slot.playing = 0;
}

void SoundPlayer::SetSlotVolume(int i, float v) {
    if (i < 0 || i >= kSlotCount || !slots_[static_cast<size_t>(i)]) return;
    // Lasts beyond the current sound as far as this class goes: Play sets a volume only when it
    // creates a slot.
    Emitter(slots_[static_cast<size_t>(i)]->emitter).SetVolume(v);
}

void SoundPlayer::SetVolume(float v) {
    // Reaches only slots that already exist. Later ones read the world's sound level in Play, so
    // that level must be updated as well.
    for (auto& slot : slots_)
        if (slot) Emitter(slot->emitter).SetVolume(v);
}
