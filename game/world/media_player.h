// The game's music and movie player and its sound player, as the world uses
// them before movies and sounds play: a movie "starts" by putting the world in
// its movie state and is over at once (so the opening movie leads straight to
// the menu); no music is ever loaded; volumes are only kept.
#pragma once

#include <cstdint>

class GameWorld;

class MediaPlayer {
  public:
    explicit MediaPlayer(uint32_t root) : root_(root) {}
    // Enters the movie state; 1.
    int PlayMovie(const char* file, int mode);
    void StopMovie() {
        movie = 0;
        moviePlaying = 0;
    }
    void StopMusic() { music = 0; }
    bool HasMusic() const { return music != 0; }
    bool IsMoviePlaying() const { return moviePlaying != 0; }
    void SetMusicVolume(float v) {
        if (music != 0) musicVolume = v;
    }

    uint32_t music = 0;  // the music stream's movie handle, 0 when none
    uint32_t movie = 0;  // the movie's handle, 0 when none
    int moviePlaying = 0;
    float musicVolume = 0.0f;

  private:
    uint32_t root_;
};

class SoundPlayer {
  public:
    void Init(GameWorld* /*world*/) { enabled = 1; }
    void SetVolume(float v) { volume = v; }

    int enabled = 0;
    float volume = 0.0f;
};
