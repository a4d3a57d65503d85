/*
 * Builds a label's picture from a file or from four colours, and switches its frame on request.
 * Create unpacks the look record into the look member, CreateImage paints from it, and the
 * show-frame messages end in SetFrame, which obeys the look's flags.
 */
#include "ui/label.h"

#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

UiHandle Label::Create(const char* name, int px, int py, int w, int h, int st, int id, Widget* parentWidget,
                       ScreenHandler handlerFn, const void* styleRecord) {
    if (!styleRecord) return 0;  // a label is made from its look record
    const auto* words = static_cast<const uint32_t*>(styleRecord);
    look.flags = words[0];
    for (int i = 0; i < 4; ++i) look.colours[i] = words[1 + i];
    look.key = words[5];
    // The widget base reads the same record as a style record: flags word, then frame 0's colour.
    StyleRecord asStyle{static_cast<int32_t>(look.flags), look.colours[0]};
    const UiHandle h0 = Widget::Create(name, px, py, w, h, st, id, parentWidget, handlerFn, &asStyle);
    // Style bit 0 asks for the text item; list rows are created with it and write their cells
    // there.
    if (h0 && (st & 1)) ui->AddTextItem(h0, 0, w, h, 0, 0, 0);
    return h0;
}

void Label::CreateImage(const char* name, int, int, int w, int h, int, const void*) {
    if (name) {
        fromFile = 1;
        skin = ui->Resources().LoadImage(name, 0, w, h, 1);
        UiResources::SetImageDepth(skin, GetDrawOrder());
        return;
    }
    fromFile = 0;
    skin = ui->Resources().LoadImage(nullptr, 4, w, h, 1);
    for (int f = 0; f < 4; ++f) {
        // The lowest byte is passed first: 0x00332211 is handed on as 0x11, 0x22, 0x33.
        const uint32_t c = look.colours[f];
        UiResources::FillImageFrame(skin, f, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
    UiResources::SetImageDepth(skin, GetDrawOrder());
    if (look.flags & 4)
        UiResources::SetImageColorKey(skin, look.key & 0xFF, (look.key >> 8) & 0xFF, (look.key >> 16) & 0xFF,
                                      1);
}

void Label::SetFrame(int f) {
    // Without bit 0 the picture stays as it is, though the frame number is still recorded.
    if (look.flags & 1) UiResources::SetImageFrame(Skin(), f, 0, 0);
}

void Label::OnWidgetMessage(uint32_t message, UiParam wparam, UiParam lparam) {
    if (message == UiMsgGetFrame) {
        if (wparam) *reinterpret_cast<int32_t*>(wparam) = frame;
        return;
    }
    if (message >= UiMsgShowFrame0 && message <= UiMsgShowFrame3) {
        // Relies on the four message numbers being consecutive.
        frame = static_cast<int32_t>(message - UiMsgShowFrame0);
        SetFrame(frame);
        return;
    }
    Widget::OnWidgetMessage(message, wparam, lparam);
}
