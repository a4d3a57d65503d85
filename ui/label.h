// The label: a picture file or four plain colour frames, with an optional
// text item covering it (list rows switch its frames).
#pragma once

#include "ui/widget_factory.h"

// The six words a label is created with.
struct LabelLook {
    uint32_t flags = 0;  // bit 0: frames follow the index; bit 2: colour key below
    uint32_t colours[4] = {};
    uint32_t key = 0;
};

class Label : public SkinnedWidget {
  public:
    UiHandle Create(const char* name, int px, int py, int w, int h, int style, int id, Widget* parentWidget,
                    ScreenHandler handlerFn, const void* styleRecord) override;
    void CreateImage(const char* name, int x, int y, int w, int h, int style, const void* record) override;
    void OnEnable(bool) override {}
    void OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) override;
    virtual void SetFrame(int f);

    int32_t frame = 0;
    LabelLook look;
    int fromFile = 0;
};
