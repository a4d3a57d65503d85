// Story chapters open and close with slide shows: full-screen pictures, each
// faded in and held until the player presses a key, with optional music.
// "slideshow.txt" (in the dat pack) defines an opening and a closing table
// of 20 shows each. While a show runs the world is in its slide-show state.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/world/game_timer.h"

class GameWorld;

class SlideShow {
  public:
    static constexpr int kShows = 20;
    static constexpr float kFadeRate = 0.05f;

    enum Phase : int { kFadingIn = 0, kFadingOut = 1, kHolding = 2, kStopped = 3 };

    struct Entry {
        char image[32] = {};
        int frames = 0;
        int music = 0;  // row of the Sound table; below 1 no music
    };

    // Reads the script through the world's dat pack (none when the world has no packs).
    explicit SlideShow(GameWorld* world);
    ~SlideShow();
    SlideShow(const SlideShow&) = delete;
    SlideShow& operator=(const SlideShow&) = delete;

    void LoadScript();
    // Parses the script's text (the pack entry's bytes).
    void ParseScript(const char* text, size_t size);
    // Builds the two images of entry n of the opening (flag 1) or closing table; 1.
    int Prepare(int n, int opening);
    // Builds the two images of a show that is not in the tables; 1.
    int PrepareEntry(const Entry& e);
    // 0; nothing without a prepared front image.
    int Start();
    void Update(float steps);
    // The player's key: a held picture fades out.
    void Advance();
    void Stop();
    void ReleaseImages();
    // The world's frame hides the picture and releases the images once the show stopped.
    void HideAndRelease();

    int phase = kStopped;
    GameTimer timer;
    uint32_t frontImage = 0, backImage = 0;
    float fadeRate = kFadeRate;
    float fade = 0.0f;
    float hold = 0.0f;
    int frame = 0;
    int frameCount = 0;
    int music = 0;
    int running = 0;
    Entry opening[kShows];
    Entry closing[kShows];

  private:
    void EnterPhase(int p);
    uint32_t Layer() const;

    GameWorld* world_;
};
