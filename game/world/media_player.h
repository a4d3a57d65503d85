// The game's noise: the MediaPlayer streams one background music file and one
// full-screen movie through the engine's movies (and puts the world into its
// movie state); the SoundPlayer plays the short sounds named by the Sound
// table through a pool of 50 engine sound emitters used in turn. Both belong
// to the game world. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class EngineDevices;
class GameWorld;

// What the media player reads of the world it plays for, and the one change
// it makes there.
class MediaHost {
  public:
    virtual ~MediaHost() = default;
    // The folders music files and movie files are read from.
    virtual const char* MusicFolder() const = 0;
    virtual const char* MovieFolder() const = 0;
    // The display size streams are made at.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual float MusicVolume() const = 0;
    // The file name of Sound table entry n; null or empty when none.
    virtual const char* SoundName(int n) const = 0;
    // A movie has started: the world shows only it.
    virtual void EnterMovieState() = 0;
};

class MediaPlayer {
  public:
    MediaPlayer() = default;
    // Null devices or a null host: no music or movie ever plays. The host
    // outlives the player.
    MediaPlayer(EngineDevices* devices, MediaHost* host) { Init(devices, host); }
    void Init(EngineDevices* devices, MediaHost* host);

    // Replaces the music at once; the play result (0 when the file cannot play).
    int PlayMusic(const char* file, int mode);
    // Music entry n of the Sound table, its extension replaced by "mp3".
    int PlayTableMusic(int n, int mode);
    void StopMusic();
    // Enters the movie state when the movie starts; 0 (and no state change)
    // when it cannot be created or started.
    int PlayMovie(const char* file, int mode);
    void StopMovie();
    bool HasMusic() const { return music != 0; }
    bool IsMoviePlaying() const { return moviePlaying != 0; }
    // Later volume changes reach the music, never a playing movie.
    void SetMusicVolume(float v);

    uint32_t music = 0;  // the music stream's movie handle, 0 when none
    uint32_t movie = 0;  // the movie's handle, 0 when none
    int moviePlaying = 0;

  private:
    uint32_t CreateStream(const char* path, int width, int height);
    void DestroyStream(uint32_t stream);

    EngineDevices* devices_ = nullptr;
    MediaHost* host_ = nullptr;
};

class SoundPlayer {
  public:
    static constexpr int kSlotCount = 50;

    struct Slot {
        int sound = -1;  // sound number, -1 before first use
        int mode = 0;
        uint32_t emitter = 0;
        int playing = 0;
        int paused = 0;
    };

    void Init(GameWorld* world);
    void Release();
    // Stops every sound and frees the slots; the player stays usable and
    // starts again at slot 0.
    void Reset();
    // The slot index used; -1 for a sound number outside the table.
    int Play(int n, int mode);
    void StopSound(int n);
    void PauseSound(int n);
    void StopSlot(int i);
    void SetSlotVolume(int i, float v);
    void SetVolume(float v);

    const Slot* GetSlot(int i) const {
        return i >= 0 && i < kSlotCount ? slots_[static_cast<size_t>(i)].get() : nullptr;
    }
    int Next() const { return next_; }

    int enabled = 0;

  private:
    GameWorld* world_ = nullptr;
    std::array<std::unique_ptr<Slot>, kSlotCount> slots_;
    int next_ = 0;
};
