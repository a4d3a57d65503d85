#include "ui/hud/screen_label.h"

#include "ui/hud/hud_hooks.h"

namespace {

// The label lies in front of the play screen's pictures, behind the notices.
constexpr int kLabelDepth = 0x7FFFFFFF - 20;

}  // namespace

ScreenLabelPlace ScreenLabelPlaceFor(int screenWidth, int screenHeight) {
    const float s = screenWidth > 0 ? static_cast<float>(screenWidth) / 1024.0f : 1.0f;
    ScreenLabelPlace p{};
    p.width = static_cast<int>(400 * s);
    p.height = static_cast<int>(24 * s);
    p.x = (screenWidth - p.width) / 2;
    p.y = screenHeight / 10;
    p.fontHeight = screenWidth == 800 ? 14 : screenWidth == 640 ? 12 : 16;
    return p;
}

ScreenLabel::ScreenLabel(HudHooks* hud, uint32_t layer, int width, int height) : hud_(hud) {
    layer_.Set(layer);
    place_ = ScreenLabelPlaceFor(width, height);
    image_.Set(layer_.CreateImage(0));
    image_.Load("", 1, place_.width, place_.height, 0);
    image_.FillFrame(0, 0, 0, 255);
    image_.SetColorKey(0, 0, 255, 1);
    image_.SetPosition(place_.x, place_.y);
    image_.SetDrawOrder(place_.x, place_.y, kLabelDepth);
    image_.SetVisible(0);
}

ScreenLabel::~ScreenLabel() {
    layer_.DestroyImage(image_.Get());
}

void ScreenLabel::SetText(const char* text) {
    text_ = text != nullptr ? text : "";
    image_.FillFrame(0, 0, 0, 255);
    image_.SetColorKey(0, 0, 255, 1);
    if (text_.empty()) {
        image_.SetVisible(0);
        return;
    }
    const int f = place_.fontHeight;
    // Half a glyph a byte, as the notices estimate their width.
    const int estimate = static_cast<int>((f + 1) * static_cast<int>(text_.size()) * 0.5);
    const int x = estimate < place_.width ? (place_.width - estimate) / 2 : 0;
    // The UI font is the string table's entry 8; without a world the name is
    // empty, as for an entry the table does not have.
    const char* font = hud_ != nullptr ? hud_->GameString(8) : "";
    image_.DrawText(0, x, f + (place_.height - f) / 2, text_.c_str(), 255, 255, 255, font, f, f);
    image_.SetVisible(1);
}
