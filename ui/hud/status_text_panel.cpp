/*
 * Cuts two marked sections out of a news page and serves each its own way. ParseNews stores both
 * texts; SetVisible turns the hot news into a text image over a band the first time it finds hot
 * news and no image yet, and Update then slides that image along. SetLines walks the other text
 * with its own read position and needs no images. Parsing must therefore come before showing or
 * reading, and the first SetLines call must ask for a restart.
 */
#include "ui/hud/status_text_panel.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/engine_facade.h"
#include "ui/hud/hud_hooks.h"
#include "ui/hud/hud_text.h"

namespace {

// An upper-cased copy of the same length for matching tags in any letter
// case: ASCII letters only, Big5 pairs (whose second byte may be a letter)
// left as they are.
std::string UpperCopy(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(out[i]);
        // Skips the second byte of a pair, so A4 61 keeps its 61 although that is also the letter
        // a. A lead byte at the very end just finishes the loop.
        if (c >= 0x80) {
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// The text between `open` and the first `close` after it in the upper-cased
// page; false when the pair is not there.
bool Section(const std::string& upper, const char* open, const char* close, std::string* out) {
    const size_t start = upper.find(open);
    if (start == std::string::npos) return false;
    const size_t from = start + std::strlen(open);
    const size_t end = upper.find(close, from);
    if (end == std::string::npos) return false;
    *out = upper.substr(from, end - from);
    return true;
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

// At 800 wide the scale is 0.78125: glyph 15, margin 7 raised to 8, band height 23, band top 560,
// text top 564. The text starts at the right screen edge, just out of view.
TickerGeometry ComputeTickerGeometry(int screenWidth) {
    const float s = screenWidth / 1024.0f;
    TickerGeometry g;
    g.glyph = static_cast<int>(s * 20);
    g.margin = static_cast<int>(s * 10);
    if (g.margin % 2 != 0) ++g.margin;
    g.bandWidth = screenWidth;
    g.bandHeight = g.margin + g.glyph;
    g.bandX = 1;
    g.bandY = static_cast<int>(s * 718);
    g.textX = screenWidth;
    g.textY = static_cast<int>((g.margin / 2 + 718) * s);
    return g;
}

int TickerTextWidth(int bytes, int glyph) {
    int w = static_cast<int>(bytes * glyph * 0.8f);
    if (w % 2 != 0) ++w;
    return w;
}

StatusTextPanel::StatusTextPanel(HudHooks* hud) {
    // Without a world there is no root: the panel has no size and no layer,
    // and draws nothing.
    EngineRootHandle root;
    root.Set(hud != nullptr ? hud->Root() : 0);
    RenderViewHandle view;
    view.Set(root.GetMainView());
    view.GetRect(nullptr, nullptr, &screenWidth_, &screenHeight_);
    layer_ = root.GetMainLayer();
}

StatusTextPanel::~StatusTextPanel() {
    Layer2DHandle layer;
    layer.Set(layer_);
    layer.DestroyImage(textImage_.Get());
    layer.DestroyImage(bandImage_.Get());
}

// A section the page lacks keeps its earlier text, since Section writes its output only on
// success. The read position of SetLines is not touched.
void StatusTextPanel::ParseNews(const char* page, size_t size) {
    if (page == nullptr) return;
    const std::string upper = UpperCopy(std::string(page, strnlen(page, size)));
    Section(upper, "<NEWS>", "</NEWS>", &news_);
    Section(upper, "<HOTNEWS>", "</HOTNEWS>", &hotNews_);
}

void StatusTextPanel::BuildTicker(const std::string& text) {
    const TickerGeometry geo = ComputeTickerGeometry(screenWidth_);
    // Whole characters up to the widest image the ticker makes.
    size_t fits = text.size();
    // A zero glyph, as with no screen width, would divide by zero below. At 1024 wide, (8192 - 10)
    // / 16 gives 511 bytes, drawn 8176 wide.
    if (geo.glyph > 0) {
        int most = static_cast<int>((kMaxTickerWidth - geo.margin) / (geo.glyph * 0.8f));
        while (most > 0 && TickerTextWidth(most, geo.glyph) + geo.margin > kMaxTickerWidth) --most;
        fits = std::min(fits, static_cast<size_t>(std::max(most, 0)));
    }
    tickerText_ = text.substr(0, Big5CutLength(text.data(), text.size(), fits));
    // Images, width and start position are set up once; later calls only redraw the text into the
    // same image.
    if (textImage_.Get() == 0) {
        textWidth_ = TickerTextWidth(static_cast<int>(tickerText_.size()), geo.glyph);
        Layer2DHandle layer;
        layer.Set(layer_);
        bandImage_.Set(layer.CreateImage(0));
        bandImage_.Load("", 1, geo.bandWidth, geo.bandHeight, 0);
        bandImage_.FillFrame(0, 0, 0, 255);
        bandImage_.SetOpacity(0.5f);
        bandImage_.SetDrawOrder(0, 0, 999999999);
        bandImage_.SetPosition(geo.bandX, geo.bandY);
        textImage_.Set(layer.CreateImage(0));
        textImage_.Load("", 1, textWidth_ + geo.margin, geo.glyph, 0);
        textImage_.FillFrame(0, 0, 0, 255);
        textImage_.SetColorKey(0, 0, 255, 1);
        textImage_.SetDrawOrder(0, 0, 1000000000);
        textX_ = static_cast<float>(geo.textX);
        textY_ = static_cast<float>(geo.textY);
        textImage_.SetPosition(geo.textX, geo.textY);
    }
    shown_ = 1;
    textImage_.FillFrame(0, 0, 0, 255);
    textImage_.SetColorKey(0, 0, 255, 1);
    textImage_.DrawText(0, geo.margin / 2, geo.glyph, tickerText_.c_str(), 255, 255, 255, kTickerFace,
                        geo.glyph, geo.glyph);
}

// Only the value 1 shows the ticker. Hiding keeps the scroll position, so showing it again resumes
// there.
void StatusTextPanel::SetVisible(int on) {
    if (textImage_.Get() == 0 && !hotNews_.empty()) BuildTicker(hotNews_);
    shown_ = on == 1 ? 1 : 0;
    textImage_.SetVisible(shown_);
    bandImage_.SetVisible(shown_);
    if (shown_) textImage_.SetPosition(static_cast<int>(textX_), static_cast<int>(textY_));
}

void StatusTextPanel::Update(float amount) {
    if (!shown_) return;
    // The negated test also turns a NaN into 3, which would otherwise stay in the position for
    // good.
    if (!(amount <= 3.0f)) amount = 3.0f;
    textX_ -= amount;
    // Once the text width has passed the left edge, the text re-enters from the right.
    if (textX_ <= static_cast<float>(-textWidth_)) textX_ = static_cast<float>(screenWidth_);
    textImage_.SetPosition(static_cast<int>(textX_), static_cast<int>(textY_));
}

char* StatusTextPanel::SetLines(int restart, char* buffer, int size) {
    if (restart) readPosition_ = 0;
    if (readPosition_ < 0 || buffer == nullptr || size <= 0) return nullptr;
    size_t at = static_cast<size_t>(readPosition_);
    while (at < news_.size() && IsLineBreak(news_[at])) ++at;
    size_t end = at;
    while (end < news_.size() && !IsLineBreak(news_[end])) ++end;
    // A line without a break after it is not finished.
    if (end >= news_.size()) return nullptr;
    // Moves past the whole line, so whatever does not fit the buffer is dropped, not returned next
    // time. Blank lines and the second half of a CR LF are skipped by the next call.
    readPosition_ = static_cast<long>(end + 1);
    const size_t n = Big5CutLength(news_.data() + at, end - at, static_cast<size_t>(size - 1));
    std::memcpy(buffer, news_.data() + at, n);
    buffer[n] = '\0';
    return buffer;
}
