// The slider: a track with optional arrows and thumb, a position 0..100,
// thumb drags under pointer capture and arrow repeat events.
#pragma once

#include "ui/buttons.h"

// Passed to Slider::Create as its style record. Arrow and thumb sizes count only if the matching
// flag bit is set; otherwise their lengths stay 0 in the track sum.
struct SliderShape {
    uint32_t flags = 0;  // bit 0: arrows; bit 1: thumb
    int32_t arrowWidth = 0, arrowHeight = 0;
    int32_t thumbWidth = 0, thumbHeight = 0;
    const char* firstArrow = nullptr;
    const char* secondArrow = nullptr;
    const char* thumb = nullptr;
    const StyleRecord* style = nullptr;
};

struct SliderRange {
    int32_t position = 0, minimum = 0, maximum = 100;
    // Pixels along the track. The offset runs from 0 to track and is measured from the end of the
    // first arrow, not from the slider's edge.
    int32_t track = 0, arrowLength = 0, thumbLength = 0, thumbOffset = 0;
};

class Slider : public SkinnedWidget {
  public:
    static constexpr uint32_t kArrowRepeatMs = 100, kDragReportMs = 10;
    ~Slider() override = default;
    UiHandle Create(const char* name, int px, int py, int w, int h, int style, int id, Widget* parentWidget,
                    ScreenHandler handlerFn, const void* styleRecord) override;
    int AcceptsInput(uint32_t message, UiParam wparam, UiParam lparam) override;
    void OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) override;
    void SetOpacity(float value) override;
    void Tick(int ticks) override;
    void SetSliderPosition(int value);
    void Destroy() override;

    int dragging = 0;
    int32_t lastX = 0, lastY = 0;
    // Time of the last drag move or repeat event, shared by dragging and arrows; 0 means idle.
    uint32_t repeatClock = 0;
    SliderRange range;
    // Null when the flag was off or the button could not be made.
    Widget* arrows[2] = {nullptr, nullptr};
    Widget* thumb = nullptr;

  private:
    bool Vertical() const { return style == 2; }
    bool ThumbVertical() const { return (style & 2) != 0; }
    void PlaceThumb();
    void EndDrag();
};
