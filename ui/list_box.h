// The list box: rows of text cells under optional sorting headers, a fixed
// number of visible row labels, a vertical slider as scroll bar, pointer
// highlight, one selection and keyboard navigation in two key layouts.
#pragma once

#include <string>
#include <vector>

#include "ui/label.h"
#include "ui/slider.h"
#include "ui/ui_manager.h"

// The values are separate bits and may be combined: a row both selected and highlighted carries
// 0x4 | 0x10 = 0x14. ListRow::flags starts at 1, a bit that has no name here, so test with & and
// not with ==.
enum ListRowFlag : uint32_t { kRowSelected = 0x4, kRowHighlighted = 0x10, kRowFrame3 = 0x100 };
enum ListColumnFlag : uint32_t {
    kColumnText = 0x2,
    kColumnIndent = 0x10000,
    kColumnCentre = 0x20000,
    kColumnRight = 0x40000
};

struct ListRow {
    uint32_t value = 0;
    uint32_t flags = 1;
    std::vector<std::string> cells;
};

struct ListColumn {
    int32_t width = 0;
    uint32_t flags = 0;
    int32_t direction = 0;
    std::string header;
};

// The slider's shape is held by value, while the image name and the style are plain pointers that
// this struct neither copies nor frees; what they point at has to outlive its use.
struct ListBoxShape {
    int32_t headerHeight = 0;
    int32_t rowHeight = 0;
    uint32_t rowLook[6] = {};
    int32_t scrollStyle = 2;
    const char* scrollImage = nullptr;
    int32_t scrollX = 0, scrollY = 0, scrollWidth = 0, scrollHeight = 0;
    SliderShape scroll;
    uintptr_t further = 0;
    const StyleRecord* style = nullptr;
};

// The header is a plain pointer here but a std::string in ListColumn. Check for null before
// converting, because building a std::string from a null pointer is undefined.
struct ListColumnShape {
    uint32_t ignored = 0;
    int32_t width = 0;
    uint32_t flags = 0;
    const char* header = nullptr;
    const StyleRecord* style = nullptr;
};

// What UiMsgListDrawRow points at.
struct ListDrawRow {
    UiHandle label;
    uint32_t value;
    int32_t index;
    int32_t width, height;
};

class ListBox : public SkinnedWidget {
  public:
    static constexpr uint32_t kKeyRepeatMs = 100;
    UiHandle Create(const char* name, int px, int py, int w, int h, int style, int id, Widget* parentWidget,
                    ScreenHandler handlerFn, const void* styleRecord) override;
    void Destroy() override;
    void OnInput(uint32_t message, UiParam wparam, UiParam lparam) override;
    void OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) override;
    void OnKeyDown(int key) override;

    void Refresh();
    bool Scroll(int n);
    void SetHighlight(int visible);
    void RowEntered(int i);
    void RowLeft(int i);
    void RowClicked(int i);
    void ApplyLook(int i);
    int HighlightPosition() const;
    void Sort(int column);
    // The row comes in by value, so a caller that is done with it can std::move it in and spare a
    // copy of its cell strings.
    bool InsertRow(int index, ListRow row);
    Label* RowLabel(int i) const;

    int32_t top = 0;
    int32_t visibleRows = 0;
    int32_t headerHeight = 0;
    int32_t rowHeight = 0;
    std::vector<ListRow> rows;
    Slider* scrollBar = nullptr;
    std::vector<ListColumn> columns;
    UiFont font;
    StyleRecord ownStyle;
    bool hasOwnStyle = false;
    std::vector<Widget*> headers;  // per column, null without a header
    // Plain pointers: emptying this vector does not delete the labels.
    std::vector<Label*> labels;
};
