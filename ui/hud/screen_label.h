// A fixed text label of the play screen: one transparent text surface on the
// main 2-D layer, centred near the top of the screen and sized by the display
// size. The stage creates it with the level and deletes it with the level;
// it shows nothing until it is given a text. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/image2d/image2d_facade.h"
#include "ui/hud/hud_panels.h"

class HudHooks;

struct ScreenLabelPlace {
    int x, y, width, height, fontHeight;
};
// Where the label sits for a screen size: 400 x 24 pixels at 1024 wide,
// scaled with the width, 10 % of the height down; font 16, 14 or 12.
ScreenLabelPlace ScreenLabelPlaceFor(int screenWidth, int screenHeight);

class ScreenLabel : public HudPanel {
  public:
    // Over the world `hud` serves (null: none; it must outlive the label).
    ScreenLabel(HudHooks* hud, uint32_t layer, int width, int height);
    ~ScreenLabel() override;
    ScreenLabel(const ScreenLabel&) = delete;
    ScreenLabel& operator=(const ScreenLabel&) = delete;

    // Draws the text centred in the label and shows it; null or empty hides it.
    void SetText(const char* text);
    // Nothing: the label shows the text its owner gives it, no reading.
    void Update(const HudReadings&) override {}
    const std::string& Text() const { return text_; }
    uint32_t Image() const { return image_.Get(); }

  private:
    HudHooks* hud_ = nullptr;
    Layer2DHandle layer_;
    Image2DHandle image_;
    ScreenLabelPlace place_{};
    std::string text_;
};
