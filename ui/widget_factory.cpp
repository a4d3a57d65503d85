/*
 * Builds UI objects from a type number and shows a widget through one engine image. The factory
 * makes a bare object, and Init then runs a widget's own virtual Create to obtain its handle. The
 * skin hooks share one field: CreateImage sets it, the drawing hooks pass it on through Skin(),
 * and ReleaseImage resets it.
 */
#include "ui/widget_factory.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "ui/buttons.h"
#include "ui/drag_layer.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/slider.h"
#include "ui/ui_resources.h"

// The result is not always a Widget: TextItem derives straight from UiObject, so check the kind
// before casting for Init.
std::unique_ptr<UiObject> WidgetFactory::Create(int type) {
    switch (type) {
        case UiTypeImage:
            return std::make_unique<ImageWidget>();
        case UiTypeDragLayer:
            return std::make_unique<DragLayer>();
        case UiTypePushButton:
            return std::make_unique<PushButton>();
        case UiTypeCheckButton:
            return std::make_unique<CheckButton>();
        case UiTypeRadioButton:
            return std::make_unique<RadioButton>();
        case UiTypeEditBox:
            return std::make_unique<EditBox>();
        case UiTypeListBox:
            return std::make_unique<ListBox>();
        case UiTypeSlider:
            return std::make_unique<Slider>();
        case UiTypeTextItem:
            return std::make_unique<TextItem>();
        case UiTypeLabel:
            return std::make_unique<Label>();
        case UiTypeFont:
            return std::make_unique<UiFont>();
        case UiTypeSoundSet:
            return std::make_unique<SoundSet>();
        default:
            return nullptr;
    }
}

UiHandle WidgetFactory::Init(Widget* w, const char* name, int x, int y, int width, int height, int style,
                             int id, Widget* parent, ScreenHandler handler, const void* styleRecord) {
    // A null widget gives 0, the same result as a full handle table.
    return w ? w->Create(name, x, y, width, height, style, id, parent, handler, styleRecord) : 0;
}

bool UiIsCursorName(const char* name) {
    if (!name) return false;
    std::string s(name);
    // Only a backslash separates folders; "ui\Cursor.tga" is cut to "Cursor.tga", then to
    // "Cursor", and matches.
    const size_t slash = s.find_last_of('\\');
    if (slash != std::string::npos) s = s.substr(slash + 1);
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    // The exact length keeps the loop's indexes in range and rejects longer names such as
    // "cursor2".
    if (s.size() != 6) return false;
    for (size_t i = 0; i < 6; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != "cursor"[i]) return false;
    return true;
}

void SkinnedWidget::ReleaseImage() {
    if (skin != kNoImage && ui) ui->Resources().DestroyImage(skin);
    skin = 0;
}
void SkinnedWidget::SetDrawOrder(uint32_t order) {
    UiResources::SetImageDepth(Skin(), order);
}
void SkinnedWidget::SetColorKey(uint32_t c, int on) {
    // The lowest byte goes first: 0xFF8040 is passed as 0x40, 0x80, 0xFF.
    UiResources::SetImageColorKey(Skin(), c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, on);
}
void SkinnedWidget::SetAlpha(float opacity) {
    UiResources::SetImageOpacity(Skin(), opacity);
}
void SkinnedWidget::CreateImage(const char* name, int, int, int w, int h, int, const void*) {
    // A null or cursor name leaves the skin at 0 and loads nothing; any other name needs ui set
    // beforehand.
    skin = (name && !UiIsCursorName(name)) ? ui->Resources().LoadImage(name, 0, w, h, 1) : 0;
}
void SkinnedWidget::OnMove(const UiPoint& p) {
    // Sums parent-relative offsets: p (5,5) under a parent at (10,20) inside one at (100,0) gives
    // (115,25).
    UiPoint s = p;
    for (const Widget* a = parent; a; a = a->parent) {
        s.x += a->x;
        s.y += a->y;
    }
    UiResources::MoveImage(Skin(), s.x, s.y);
}
void SkinnedWidget::ShowImage(bool on) {
    UiResources::ShowImage(Skin(), on);
}

void ImageWidget::OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) {
    if (message == UiMsgGetImage) {
        // wparam carries the address that receives the handle; when null, the message is still
        // consumed.
        if (wparam) *reinterpret_cast<uint32_t*>(wparam) = Skin();
        return;
    }
    Widget::OnWidgetMessage(message, wparam, lparam);
}
