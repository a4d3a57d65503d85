/*
 * Runs a slider built from up to two arrow buttons and a thumb button. Presses on these parts
 * arrive as notifications in OnWidgetMessage, which starts a drag or an arrow repeat; AcceptsInput
 * then turns mouse moves into a new position, and Tick sends out the drag and step events at
 * intervals. Position and thumb offset describe the same state, and whichever one changes is used
 * to derive the other. Create has to run first, since it works out the track length on which both
 * conversions depend.
 */
#include "ui/slider.h"

#include <algorithm>

#include "ui/ui_manager.h"

namespace {

// Makes one button as a child of the slider. The id comes back in the button's notifications: 1
// and 2 for the arrows, 3 for the thumb. A failed creation yields null, so users of the parts test
// for it.
Widget* NewPart(Slider* s, int id, const char* name, int x, int y, int w, int h, const StyleRecord* style) {
    auto* b = new PushButton();
    if (!b->Create(name, x, y, w, h, 0, id, s, nullptr, style)) {
        b->Destroy();
        delete b;
        return nullptr;
    }
    return b;
}

uint32_t NowNonZero(const UiManager& m) {
    const uint32_t t = m.Now();
    return t ? t : 1;  // 0 means idle
}

}  // namespace

UiHandle Slider::Create(const char* name, int px, int py, int w, int h, int st, int id, Widget* parentWidget,
                        ScreenHandler handlerFn, const void* styleRecord) {
    // The style record must point at a SliderShape; the base class gets the StyleRecord inside it
    // instead.
    if (!styleRecord) return 0;
    const auto& shape = *static_cast<const SliderShape*>(styleRecord);
    if (!Widget::Create(name, px, py, w, h, st, id, parentWidget, handlerFn, shape.style)) return 0;
    if (shape.flags & 1) {
        arrows[0] =
            NewPart(this, 1, shape.firstArrow, 0, 0, shape.arrowWidth, shape.arrowHeight, shape.style);
        // The second arrow sits flush with the far end: a horizontal slider 200 wide with arrows
        // 16 wide puts it at x = 184.
        const int sx = Vertical() ? 0 : w - shape.arrowWidth, sy = Vertical() ? h - shape.arrowHeight : 0;
        arrows[1] =
            NewPart(this, 2, shape.secondArrow, sx, sy, shape.arrowWidth, shape.arrowHeight, shape.style);
        range.arrowLength = Vertical() ? shape.arrowHeight : shape.arrowWidth;
    }
    if (shape.flags & 2) {
        const int tx = ThumbVertical() ? 0 : range.arrowLength, ty = ThumbVertical() ? range.arrowLength : 0;
        thumb = NewPart(this, 3, shape.thumb, tx, ty, shape.thumbWidth, shape.thumbHeight, shape.style);
        range.thumbLength = ThumbVertical() ? shape.thumbHeight : shape.thumbWidth;
    }
    // The track is the distance the thumb can travel: 200 - 2 * 16 - 20 = 148 for a thumb 20 long.
    // It can be zero or negative on a short slider, so code that divides by it needs a check.
    range.track = (Vertical() ? h : w) - 2 * range.arrowLength - range.thumbLength;
    return handle;
}

void Slider::Destroy() {
    arrows[0] = arrows[1] = thumb = nullptr;
    dragging = 0;
    repeatClock = 0;
    Widget::Destroy();  // also drops the pointer capture if this slider held it
}

void Slider::PlaceThumb() {
    if (!thumb) return;
    const int along = range.arrowLength + range.thumbOffset;
    thumb->Move(ThumbVertical() ? UiPoint{0, along} : UiPoint{along, 0});
}

void Slider::SetSliderPosition(int value) {
    const int before = range.position;
    // Widened to 64 bits so that an extreme request cannot overflow before it is clamped.
    const int64_t delta = static_cast<int64_t>(value) - range.position;
    range.position =
        static_cast<int32_t>(std::clamp<int64_t>(range.position + delta, range.minimum, range.maximum));
    // An unchanged position keeps the exact offset a drag left behind. With a track of 148,
    // offsets 37 and 38 both mean position 25, and recomputing would pull the thumb from 38 back
    // to 37.
    if (range.position != before) {
        const double span = range.maximum - range.minimum;
        range.thumbOffset = range.track > 0 ? static_cast<int32_t>(range.position / span * range.track) : 0;
    }
    PlaceThumb();
}

void Slider::EndDrag() {
    dragging = 0;
    repeatClock = 0;
    UiManager& m = *ui;
    // Another widget may hold the capture by now, and its capture must stay.
    if (m.capture == this) m.capture = nullptr;
}

int Slider::AcceptsInput(uint32_t message, UiParam wparam, UiParam lparam) {
    if (!dragging || message != UiMsgMouseMove || lparam) return 1;
    UiPoint origin = ScreenPosition();
    const int nx = UiPointX(wparam) - origin.x, ny = UiPointY(wparam) - origin.y;
    const int delta = ThumbVertical() ? ny - lastY : nx - lastX;
    if (delta == 0) return 0;
    lastX = nx;
    lastY = ny;
    range.thumbOffset = std::clamp(range.thumbOffset + delta, 0, range.track);
    // The division needs a track above zero, which the start of a drag ensures. In the default
    // range and a track of 148, offset 74 gives 100 * 74 / 148 = 50.
    range.position = (range.maximum - range.minimum) * range.thumbOffset / range.track;
    if (thumb) {
        const int along = range.arrowLength + range.thumbOffset;
        thumb->Move(ThumbVertical() ? UiPoint{thumb->x, along} : UiPoint{along, thumb->y});
    }
    repeatClock = NowNonZero(*ui);
    return 0;
}

void Slider::OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) {
    switch (message) {
        case UiMsgSetSliderPos:
            SetSliderPosition(static_cast<int32_t>(wparam));
            return;
        case UiMsgGetSliderPos:
            if (wparam) *reinterpret_cast<int32_t*>(wparam) = range.position;
            return;
        case UiMsgGetThumbPosition:
            if (wparam && thumb) *reinterpret_cast<UiPoint*>(wparam) = thumb->ScreenPosition();
            return;
        case UiMsgGetThumbSize:
            if (wparam && thumb) *reinterpret_cast<UiSize*>(wparam) = UiSize{thumb->width, thumb->height};
            return;
        case UiMsgNotify: {
            const uint32_t event = static_cast<uint32_t>(wparam >> 16);
            const uint16_t id = static_cast<uint16_t>(wparam & 0xFFFF);
            if (id == 3 && thumb) {
                if (event == UiMsgLButtonDown) {
                    // A slider without room to move its thumb cannot turn a drag into a position.
                    if (range.track > 0) {
                        dragging = 1;
                        // Adding the thumb's own position brings the point into slider
                        // coordinates, the same ones AcceptsInput compares it with. The repeat
                        // clock is not started here, so a press without movement starts no drag
                        // reports.
                        lastX = UiPointX(lparam) + thumb->x;
                        lastY = UiPointY(lparam) + thumb->y;
                        ui->capture = this;
                    }
                } else if (event == UiMsgLButtonUp || event == UiMsgMouseLeave) {
                    if (dragging) EndDrag();
                }
            } else if (id == 1 || id == 2) {
                if (event == UiMsgLButtonDown)
                    repeatClock = NowNonZero(*ui);
                else if (event == UiMsgLButtonUp || event == UiMsgMouseLeave)
                    repeatClock = 0;
            }
            break;
        }
        default:
            break;
    }
    Widget::OnWidgetMessage(message, wparam, lparam);
}

void Slider::SetOpacity(float value) {
    SetAlpha(value);
    for (Widget* p : {arrows[0], arrows[1], thumb})
        if (p) p->SetOpacity(value);
}

void Slider::Tick(int ticks) {
    Widget::Tick(ticks);
    if (!repeatClock) return;
    const uint32_t now = ui->Now();
    if (dragging) {
        // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFFA to 4 is 10 ms.
        if (now - repeatClock >= kDragReportMs) {
            repeatClock = NowNonZero(*ui);
            Notify(UiMsgSliderDrag, 0, 0);
        }
    } else if (now - repeatClock >= kArrowRepeatMs) {
        repeatClock = NowNonZero(*ui);
        // The first step comes after a full interval of holding, not at the press. The argument is
        // 0 with the pointer over the first arrow, otherwise 1.
        Notify(UiMsgSliderStep, hoverChild && hoverChild == arrows[0] ? 0 : 1, 0);
    }
}
