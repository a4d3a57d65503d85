// The widget factory (type number to object) and the image skin: the visual
// hooks of a widget done with one engine image of the UI layer.
#pragma once

#include <memory>

#include "ui/widget.h"

class WidgetFactory {
  public:
    virtual ~WidgetFactory() = default;
    // A new object of the type, or null for a type outside 1..12.
    virtual std::unique_ptr<UiObject> Create(int type);
    virtual UiHandle Init(Widget* w, const char* name, int x, int y, int width, int height, int style, int id,
                          Widget* parent, ScreenHandler handler, const void* styleRecord);
};

// The skin: one raw image handle, all-ones until CreateImage, 0 for none.
class SkinnedWidget : public Widget {
  public:
    static constexpr uint32_t kNoImage = 0xFFFFFFFFu;
    void ReleaseImage() override;
    void SetDrawOrder(uint32_t order) override;
    void SetColorKey(uint32_t colour, int on) override;
    void SetAlpha(float opacity) override;
    void CreateImage(const char* name, int x, int y, int w, int h, int style, const void* record) override;
    void OnMove(const UiPoint& p) override;
    void ShowImage(bool on) override;
    uint32_t Skin() const { return skin == kNoImage ? 0 : skin; }

    uint32_t skin = kNoImage;
};

class ImageWidget : public SkinnedWidget {
  public:
    void OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) override;
};

// The bare file name of a path equals "cursor" in any letter case.
bool UiIsCursorName(const char* name);
