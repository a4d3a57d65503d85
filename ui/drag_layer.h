// The drag layer (the pointer marker and the images being dragged, above
// every widget) and the text caret that edit boxes take as a child.
#pragma once

#include <vector>

#include "ui/ui_types.h"
#include "ui/widget.h"

struct DragImageRecord {
    int32_t dx = 0, dy = 0;
    Widget* image = nullptr;  // owned
};

class DragLayer : public UiObject {
  public:
    static constexpr uint32_t kPointerOrder = 0x7fffffff;
    static constexpr uint32_t kImageOrderBase = 0x7fff0000;

    ~DragLayer() override;
    void Destroy() override;
    void Move(int px, int py);
    void SetVisible(bool on) override;
    // Step 1 of every pointer dispatch.
    void FollowPointer(uint32_t message, UiParam position);

    Widget* pointer = nullptr;  // owned
    std::vector<DragImageRecord> images;
};
