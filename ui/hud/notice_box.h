// Notice boxes: small framed texts drawn straight on the engine's main 2-D
// layer, outside the widget toolkit: a half-transparent background, an icon
// frame over it and a text surface on top. Kind 0 is the "connect" box shown
// while the game waits for the network, kind 1 the larger "breakline" box of
// the link-lost message and of every message pop-up. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image2d/image2d_facade.h"

class HudHooks;

// 0 at 1024 pixels wide, 1 at 800, 2 at 640; read from the main view of the
// world `hud` serves (null: none) on the first box and kept in the
// resources of that world's UI manager for the manager's life (read again
// for each box when it has none).
int NoticeDisplaySize(HudHooks* hud);

struct NoticeSizeRow {
    const char* icon;
    const char* background;
    int width, height;
};
// Kind 0 or 1 at display size 0..2.
const NoticeSizeRow& NoticeSize(int kind, int displaySize);
// 16, 14 or 12 pixels at display size 0, 1, 2.
int NoticeFontHeight(int displaySize);

// How a pop-up text is laid out: the estimated width, the limit it was
// measured against and the text's lines (one line when the estimate is below
// the limit, else pieces of at most `lineBytes` bytes that keep Big5 pairs
// whole).
struct PopupLayout {
    int estimate = 0;
    int limit = 0;
    int lineBytes = 0;
    std::vector<std::string> lines;
};
// `centreX` is half the view's width; the margin is centreX * 60 / 1024.
PopupLayout LayoutPopupText(const char* text, int centreX, int boxWidth, int fontHeight);

// Opens the face the boxes of the world `hud` serves draw their text with and
// renders the glyphs of `text` into it, drawing nothing: a box showing the
// text later opens and renders nothing.
void ReadyPopupText(HudHooks* hud, const char* text);

// Every box is handed the hooks of the world it shows over (null: none; it
// must outlive the box) by whoever makes it.
class NoticeBox {
  public:
    // kind 0 connect, 1 breakline.
    NoticeBox(HudHooks* hud, int kind);
    virtual ~NoticeBox();
    NoticeBox(const NoticeBox&) = delete;
    NoticeBox& operator=(const NoticeBox&) = delete;

    virtual void Update(float elapsed) = 0;

    void SetVisible(int on);
    // Background and icon centred on x with their bottom at y.
    void Place(int x, int y, int depth);
    // Place, then the text surface a fifth of the box into it.
    void PlaceWithText(int x, int y, int depth);

    uint32_t IconImage() const { return icon_.Get(); }
    uint32_t TextImage() const { return text_.Get(); }
    uint32_t BackgroundImage() const { return background_.Get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int FontHeight() const { return fontHeight_; }

  protected:
    // Refills the text surface transparent blue.
    void ClearText();
    // Line n (from 1) of the text surface.
    void DrawLine(int n, const char* text);

    HudHooks* hud_ = nullptr;
    Image2DHandle icon_, text_, background_;
    int width_ = 0, height_ = 0;
    int fontHeight_ = 16;
    uint32_t layer_ = 0;
};

// The "connecting" box: string 59 followed by a cycling run of dots.
class ConnectingNotice : public NoticeBox {
  public:
    explicit ConnectingNotice(HudHooks* hud);
    void Update(float elapsed) override;
    int Dots() const { return dots_; }

  private:
    void DrawDots();
    float accumulated_ = 0.0f;
    int dots_ = 0;
};

// The "link lost" box: strings 60 and 61; Escape dismisses it for good.
class LinkLostNotice : public NoticeBox {
  public:
    explicit LinkLostNotice(HudHooks* hud);
    void Update(float elapsed) override;
    int Dismissed() const { return dismissed_; }

  private:
    uint8_t dismissed_ = 0;
};

// A "breakline" box with any text, centred on the screen and wrapped.
class MessagePopup : public NoticeBox {
  public:
    MessagePopup(HudHooks* hud, const char* text);
    void Update(float) override {}
    // Keeps the places and puts the box at `depth` (its frame at depth + 1
    // and its text at depth + 2), to show in front of other pictures.
    void Raise(int depth);
    const PopupLayout& Layout() const { return layout_; }

  private:
    PopupLayout layout_;
    int keyX_ = 0, keyY_ = 0, textKeyX_ = 0;
};
