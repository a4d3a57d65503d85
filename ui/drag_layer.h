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

// The flat calls of the manager's drag layer and caret (see UiManager).
UiHandle UiCreateDragLayer(const char* imageName, int width, int height, const StyleRecord* style);
void UiDestroyDragLayer(UiHandle h);
int UiDragAddImage(const char* imageName, int controlId, int width, int height, int dx, int dy,
                   const StyleRecord* style);
void UiDragRemoveImage(int controlId);
void UiShowDragLayer(int show);
UiPoint* UiGetDragLayerPosition(UiPoint* out);

UiHandle UiCreateCaret(const char* imageName, int width, int height);
void UiDestroyCaret(UiHandle h);
void UiDetachCaret(UiHandle widget);
int AttachCaret(UiHandle widget, int x, int y);
// The blink counter of the flat calls' manager; tests reset it.
void UiResetCaretBlink();
