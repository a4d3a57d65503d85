// The loading bar: two pictures on the world's overlay layer, a back image
// and a fill image that grows from the left. Loading runs inside one frame,
// so every advance draws the overlay layer into the main view and presents
// a frame of its own (over the last frame's contents: the view is not
// cleared). Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/engine_handle.h"

// Where the bar draws: the world's root, main view and overlay layer, and
// the display size the 1024 × 768 design is scaled to.
struct LoadingTarget {
    uint32_t root = 0;
    uint32_t view = 0;
    uint32_t layer = 0;
    int width = 1024;
    int height = 768;
};

// Draw-order depth keys on the overlay layer.
constexpr int kLoadingBarBackDepth = 21000;
constexpr int kLoadingBarFillDepth = 22000;
// The pictures and size the scene and region loaders show.
constexpr const char* kLoadingBarFillFile = "loadingbar01.bmp";
constexpr const char* kLoadingBarBackFile = "loadingbar00.bmp";
constexpr int kLoadingBarWidth = 322;
constexpr int kLoadingBarHeight = 40;

// The scale from the 1024 × 768 design to the display, in single precision.
float DesignScaleX(int width);
float DesignScaleY(int height);

class LoadingBar {
  public:
    LoadingBar() = default;
    ~LoadingBar();
    LoadingBar(const LoadingBar&) = delete;
    LoadingBar& operator=(const LoadingBar&) = delete;

    void Bind(const LoadingTarget& target) { target_ = target; }
    const LoadingTarget& Target() const { return target_; }

    // Starts again at 0 %: both pictures loaded w × h at (x, y), blue keyed,
    // the fill showing nothing yet. Draws nothing. Returns 0.
    int Show(const char* fillFile, const char* backFile, int x, int y, int w, int h);
    // Destroys both pictures. Returns 1.
    int Hide();
    // percent += delta, kept within 0..100; shows that part of the fill,
    // draws the overlay layer and presents. Nothing while hidden.
    void Advance(int delta);
    // Shows the bar at the world's position with the standard pictures.
    int ShowStandard() {
        return Show(kLoadingBarFillFile, kLoadingBarBackFile, x, y, kLoadingBarWidth, kLoadingBarHeight);
    }
    void Release() { Hide(); }

    // The fill's shown width for the current percent (design pixels).
    int ShownWidth() const { return width * percent / 100; }

    EngineHandle image;  // the handle object the two images are set up through
    uint32_t backImage = 0;
    uint32_t fillImage = 0;
    int32_t width = 0, height = 0;
    int32_t percent = 0;
    // The world's bar position for the current display size.
    int x = 0, y = 0;

  private:
    LoadingTarget target_;
};
