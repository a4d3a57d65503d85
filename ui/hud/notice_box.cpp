/*
 * Builds small boxes out of three images on the main layer, stacked by draw order: background,
 * icon frame and text surface. The view's width chooses a display size, which in turn chooses
 * picture names, box size and font height; the base constructor loads and shows the images, and
 * the derived boxes then write their lines into the text surface. The connecting box rewrites its
 * line when enough time has accumulated, the link-lost box watches the keyboard, and the pop-up
 * wraps and places its text once, in its constructor.
 */
#include "ui/hud/notice_box.h"

#include <cmath>
#include <string>

#include "engine/core/engine_facade.h"
#include "ui/hud/hud_hooks.h"
#include "ui/hud/hud_text.h"
#include "ui/ui_resources.h"

namespace {

const NoticeSizeRow kSizes[2][3] = {
    {{"connect", "connectbg", 168, 40},
     {"mconnect", "mconnectbg", 132, 32},
     {"lconnect", "lconnectbg", 106, 26}},
    {{"breakline", "breaklingbg", 352, 62},
     {"mbreakline", "mbreaklinebg", 274, 48},
     {"lbreakline", "lbreaklinebg", 220, 38}},
};

// Text surface sizes of the two kinds.
const int kTextSize[2][2] = {{80, 20}, {360, 40}};

// The world's engine root; 0 without one, on which nothing is measured or
// drawn.
uint32_t WorldRoot(HudHooks* hud) {
    return hud != nullptr ? hud->Root() : 0;
}

// String-table entry `id`: empty without a world's table.
const char* WorldString(HudHooks* hud, int id) {
    return hud != nullptr ? hud->GameString(id) : "";
}

void MainViewSize(HudHooks* hud, int* w, int* h) {
    EngineRootHandle root;
    root.Set(WorldRoot(hud));
    RenderViewHandle view;
    view.Set(root.GetMainView());
    *w = 0;
    *h = 0;
    view.GetRect(nullptr, nullptr, w, h);
}

std::string ImageFile(const char* name) {
    return std::string("\\") + name + ".bmp";
}

}  // namespace

int NoticeDisplaySize(HudHooks* hud) {
    UiManager* ui = hud != nullptr ? hud->Ui() : nullptr;
    int* kept = ui != nullptr ? &ui->Resources().noticeDisplaySize : nullptr;
    // A negative kept value means the width has not been read yet; 0 is a real size and counts as
    // kept.
    if (kept != nullptr && *kept >= 0) return *kept;
    int w = 0, h = 0;
    MainViewSize(hud, &w, &h);
    const int size = w == 800 ? 1 : w == 640 ? 2 : 0;
    if (kept != nullptr) *kept = size;
    return size;
}

const NoticeSizeRow& NoticeSize(int kind, int displaySize) {
    if (kind < 0 || kind > 1) kind = 0;
    if (displaySize < 0 || displaySize > 2) displaySize = 0;
    return kSizes[kind][displaySize];
}

int NoticeFontHeight(int displaySize) {
    return displaySize == 1 ? 14 : displaySize == 2 ? 12 : 16;
}

PopupLayout LayoutPopupText(const char* text, int centreX, int boxWidth, int fontHeight) {
    PopupLayout out;
    const std::string s = text != nullptr ? text : "";
    const int length = static_cast<int>(s.size());
    // Half of font height plus one is taken as the width of a byte, 8.5 pixels at height 16. A
    // 1024-pixel view has centreX 512, so the margin is 30 and a 352-pixel box leaves 322: 37
    // bytes estimate 314 and stay on one line, 38 estimate 323 and wrap.
    out.estimate = static_cast<int>((fontHeight + 1) * length * 0.5);
    out.limit = boxWidth - centreX * 60 / 1024;
    if (out.estimate < out.limit) {
        out.lineBytes = length;
        out.lines.push_back(s);
        return out;
    }
    out.estimate = out.limit;
    int lineBytes = out.limit * 2 / (fontHeight + 1);
    // Limit 322 at font height 16 gives 644 / 17 = 37, made even to 36, so that a line of two-byte
    // characters can fill it.
    if (lineBytes % 2 != 0) --lineBytes;
    // A box narrower than two glyphs still shows the text, a character a line.
    if (lineBytes < 2) lineBytes = 2;
    out.lineBytes = lineBytes;
    // An even piece length alone keeps pairs whole only in text without
    // one-byte characters: cut on character boundaries.
    size_t at = 0;
    // Each cut takes at least one byte, since lineBytes is 2 or more and no character is longer,
    // so the loop ends.
    while (at < s.size()) {
        const size_t n = Big5CutLength(s.data() + at, s.size() - at, static_cast<size_t>(lineBytes));
        out.lines.push_back(s.substr(at, n));
        at += n;
    }
    return out;
}

void ReadyPopupText(HudHooks* hud, const char* text) {
    const uint32_t rootHandle = WorldRoot(hud);
    if (rootHandle == 0 || text == nullptr) return;
    EngineRootHandle root;
    root.Set(rootHandle);
    Layer2DHandle layer;
    layer.Set(root.GetMainLayer());
    // Measuring with the face renders each glyph at the size DrawLine draws it.
    const int f = NoticeFontHeight(NoticeDisplaySize(hud));
    layer.MeasureText(text, WorldString(hud, 8), f, f);
}

NoticeBox::NoticeBox(HudHooks* hud, int kind) : hud_(hud) {
    // Corrected here as well as in NoticeSize, because kind also indexes kTextSize directly.
    if (kind < 0 || kind > 1) kind = 0;
    const int size = NoticeDisplaySize(hud);
    const NoticeSizeRow& row = NoticeSize(kind, size);
    width_ = row.width;
    height_ = row.height;
    fontHeight_ = NoticeFontHeight(size);

    EngineRootHandle root;
    root.Set(WorldRoot(hud_));
    root.SetImageFolder("../Data/");
    layer_ = root.GetMainLayer();
    Layer2DHandle layer;
    layer.Set(layer_);

    background_.Set(layer.CreateImage(0));
    background_.Load(ImageFile(row.background).c_str(), 0, width_, height_, 0);
    background_.SetColorKey(0, 0, 255, 1);
    background_.SetOpacity(0.5f);
    icon_.Set(layer.CreateImage(0));
    icon_.Load(ImageFile(row.icon).c_str(), 0, width_, height_, 0);
    icon_.SetColorKey(0, 0, 255, 1);
    text_.Set(layer.CreateImage(0));
    text_.Load("", 1, kTextSize[kind][0], kTextSize[kind][1], 0);
    ClearText();
    SetVisible(1);
}

NoticeBox::~NoticeBox() {
    Layer2DHandle layer;
    layer.Set(layer_);
    layer.DestroyImage(background_.Get());
    layer.DestroyImage(icon_.Get());
    layer.DestroyImage(text_.Get());
}

void NoticeBox::SetVisible(int on) {
    background_.SetVisible(on);
    icon_.SetVisible(on);
    text_.SetVisible(on);
}

void NoticeBox::Place(int x, int y, int depth) {
    // For the 168 x 40 box, x 512 and y 700 give left 428 and top 660; PlaceWithText then puts the
    // text at 461, 668.
    const int left = static_cast<int>(x - width_ * 0.5);
    const int top = y - height_;
    background_.SetPosition(left, top);
    background_.SetDrawOrder(left, top, depth);
    icon_.SetPosition(left, top);
    icon_.SetDrawOrder(left, top, depth + 1);
}

void NoticeBox::PlaceWithText(int x, int y, int depth) {
    Place(x, y, depth);
    const int left = static_cast<int>(x - width_ * 0.5);
    const int top = y - height_;
    text_.SetPosition(static_cast<int>(left + width_ * 0.2), static_cast<int>(top + height_ * 0.2));
    text_.SetDrawOrder(left, top, depth + 2);
}

void NoticeBox::ClearText() {
    // New text goes over what the surface holds, so without this refill the old dots would still
    // show when the run starts again from none.
    text_.FillFrame(0, 0, 0, 255);
    text_.SetColorKey(0, 0, 255, 1);
}

void NoticeBox::DrawLine(int n, const char* text) {
    text_.DrawText(0, 0, n * (fontHeight_ + 2), text, 255, 255, 255, WorldString(hud_, 8), fontHeight_,
                   fontHeight_);
}

ConnectingNotice::ConnectingNotice(HudHooks* hud) : NoticeBox(hud, 0) {
    DrawDots();
}

void ConnectingNotice::DrawDots() {
    std::string line = WorldString(hud_, 59);
    line.append(static_cast<size_t>(dots_), '.');
    DrawLine(1, line.c_str());
}

void ConnectingNotice::Update(float elapsed) {
    accumulated_ += elapsed;
    // With steps of 1.0 the eleventh call is the first above 10; the reset below drops the excess
    // instead of carrying it over.
    if (!(accumulated_ > 10.0f)) return;
    dots_ = (dots_ + 1) % 4;
    ClearText();
    DrawDots();
    accumulated_ = 0.0f;
}

LinkLostNotice::LinkLostNotice(HudHooks* hud) : NoticeBox(hud, 1) {
    DrawLine(1, WorldString(hud_, 60));
    DrawLine(2, WorldString(hud_, 61));
}

void LinkLostNotice::Update(float) {
    // Without a world's console no key dismisses the box.
    const uint8_t* keys = hud_ != nullptr ? hud_->KeyboardState() : nullptr;
    // Bit 0x80 marks a key as down. dismissed_ is not set back, so releasing the key does not undo
    // the dismissal.
    if (keys != nullptr && (keys[1] & 0x80) != 0) dismissed_ = 1;
}

MessagePopup::MessagePopup(HudHooks* hud, const char* text) : NoticeBox(hud, 1) {
    int w = 0, h = 0;
    MainViewSize(hud, &w, &h);
    const int cx = static_cast<int>(w * 0.5), cy = static_cast<int>(h * 0.5);
    Place(cx, cy, 100);
    layout_ = LayoutPopupText(text, cx, width_, fontHeight_);
    // Lines below the 40-pixel surface would be cut by it anyway.
    const int shown = 40 / (fontHeight_ + 2) + 1;
    // shown is 3 at each of the font heights 16, 14 and 12: 40 / 18, 40 / 16 and 40 / 14 all give
    // 2, plus one.
    for (size_t i = 0; i < layout_.lines.size() && static_cast<int>(i) < shown; ++i)
        DrawLine(static_cast<int>(i) + 1, layout_.lines[i].c_str());
    // The text starts half its estimate left of the centre: wrapped at limit 322 in a 1024-pixel
    // view, it starts at 351.
    const int x = static_cast<int>(cx - layout_.estimate * 0.5);
    text_.SetPosition(x, static_cast<int>(cy - height_ + height_ * 0.2));
    text_.SetDrawOrder(x, cy - height_, 102);
    textKeyX_ = x;
    keyX_ = static_cast<int>(cx - width_ * 0.5);
    keyY_ = cy - height_;
}

void MessagePopup::Raise(int depth) {
    background_.SetDrawOrder(keyX_, keyY_, depth);
    icon_.SetDrawOrder(keyX_, keyY_, depth + 1);
    text_.SetDrawOrder(textKeyX_, keyY_, depth + 2);
}
