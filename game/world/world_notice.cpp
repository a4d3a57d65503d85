#include "game/world/world_notice.h"

#include "ui/hud/notice_box.h"

WorldNotice::WorldNotice() = default;
WorldNotice::~WorldNotice() = default;

void WorldNotice::Show(const char* text) {
    text_ = text != nullptr ? text : "";
    shown_ = true;
    popup_.reset();
}

void WorldNotice::SetPopup(std::unique_ptr<MessagePopup> popup) {
    popup_ = std::move(popup);
}

void WorldNotice::Age(float steps, float lifetime) {
    if (!shown_) return;
    clock_ += steps;
    if (clock_ > lifetime) Clear();
}

void WorldNotice::Clear() {
    text_.clear();
    popup_.reset();
    shown_ = false;
    clock_ = 0.0f;
}
