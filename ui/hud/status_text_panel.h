// The front end's news ticker: a half-transparent band across the lower
// screen in which the hot-news text scrolls from right to left, and a reader
// that hands out the lines of the news text. Both texts come from the news
// page the game link fetches over HTTP. The network glue owns the one the
// front end shows, made with the first page; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/image2d/image2d_facade.h"

class HudHooks;

// Sizes of the ticker for a screen width (all truncated to whole pixels).
struct TickerGeometry {
    int glyph = 0;   // g: glyph width and height
    int margin = 0;  // p: even
    int bandWidth = 0, bandHeight = 0, bandX = 0, bandY = 0;
    int textX = 0, textY = 0;  // start of the scrolling text image
};
TickerGeometry ComputeTickerGeometry(int screenWidth);
// The drawn width of a text of `bytes` bytes at glyph size g, made even.
int TickerTextWidth(int bytes, int glyph);

class StatusTextPanel {
  public:
    // The widest ticker image made: longer hot news is cut (on a character
    // boundary) to what fits, so a large page cannot make a huge image.
    static constexpr int kMaxTickerWidth = 8192;
    static constexpr const char* kTickerFace = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9";

    // Over the world `hud` serves (null: none, and the ticker draws nothing;
    // it is only read here).
    explicit StatusTextPanel(HudHooks* hud);
    virtual ~StatusTextPanel();
    StatusTextPanel(const StatusTextPanel&) = delete;
    StatusTextPanel& operator=(const StatusTextPanel&) = delete;

    // Takes the news and hot-news sections out of a page (up to its first
    // NUL). Tags match in any letter case; the texts come out upper-cased
    // (ASCII letters only: a Big5 pair is kept whole).
    void ParseNews(const char* page, size_t size);
    void SetVisible(int on);
    // Moves the ticker left by `amount` pixels (at most 3).
    void Update(float amount);
    // The next news line (from the start when `restart` is non-zero), cut to
    // size - 1 bytes and terminated in `buffer`; null when none is left.
    char* SetLines(int restart, char* buffer, int size);

    const std::string& NewsText() const { return news_; }
    const std::string& HotNewsText() const { return hotNews_; }
    // The hot-news text as the ticker draws it (cut to the width cap).
    const std::string& TickerText() const { return tickerText_; }
    int Shown() const { return shown_; }
    float TextX() const { return textX_; }
    float TextY() const { return textY_; }
    int TextWidth() const { return textWidth_; }
    uint32_t TextImage() const { return textImage_.Get(); }
    uint32_t BandImage() const { return bandImage_.Get(); }

  private:
    void BuildTicker(const std::string& text);

    Image2DHandle textImage_, bandImage_;
    float textX_ = 0.0f, textY_ = 0.0f;
    int textWidth_ = 0;
    int shown_ = 0;
    std::string news_, hotNews_, tickerText_;
    long readPosition_ = -1;
    int screenWidth_ = 0, screenHeight_ = 0;
    uint32_t layer_ = 0;
};
