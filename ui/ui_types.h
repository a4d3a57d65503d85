// The toolkit's shared vocabulary: handles, message codes, parameter records
// and the packing of positions. Message parameters are pointer-sized because
// answers come back through pointers passed in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using UiHandle = uint32_t;
using UiParam = uintptr_t;

constexpr UiHandle kUiHandleBase = 0x10000000;
constexpr int kUiTableSize = 1024;

// A screen's handler; its result matters only for UiMsgInputPreview.
class UiManager;
// A handler and a timer are told the manager of the widget they are called for.
using ScreenHandler = int (*)(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                              UiParam lparam);
// Called once per UI tick; a zero result removes it.
using TimerCallback = int (*)(UiManager& ui, UiHandle widget, int callCount);

// The last creation argument of a widget. Kind 1: transparent colour key 0x00BBGGRR.
struct StyleRecord {
    int32_t kind = 0;
    uint32_t value = 0;
};

struct UiPoint {
    int32_t x = 0, y = 0;
};
struct UiSize {
    int32_t width = 0, height = 0;
};

// What UiMsgInputPreview points at.
struct UiInputRecord {
    uint32_t message;
    UiParam wparam;
    UiParam lparam;
};

// A caller's text buffer with its size in bytes (cell reads of the list box).
struct UiTextBuffer {
    char* data = nullptr;
    uint32_t size = 0;
};

// The records of a drag in progress; the screens own what they point at.
using DropQueue = std::vector<uintptr_t>;

enum UiMsg : uint32_t {
    // Input, routed by the manager and the widget tree.
    UiMsgMouseMove = 0x2002,
    UiMsgLButtonDown = 0x2003,
    UiMsgLButtonUp = 0x2004,
    UiMsgRButtonDown = 0x2005,
    UiMsgRButtonUp = 0x2006,
    UiMsgChar = 0x2009,
    UiMsgKeyDown = 0x200A,
    UiMsgKeyUp = 0x200B,
    UiMsgInputLast = 0x200C,
    // Answered by the widget base.
    UiMsgSetUserValue = 0x4002,
    UiMsgGetUserValue = 0x4003,
    UiMsgGetId = 0x4004,
    UiMsgDragEnter = 0x4005,
    UiMsgDragLeave = 0x4006,
    UiMsgDragDrop = 0x4007,
    UiMsgDragCancel = 0x4008,
    UiMsgNotify = 0x4009,
    UiMsgMouseEnter = 0x400B,
    UiMsgMouseLeave = 0x400C,
    UiMsgSetPosition = 0x400D,
    UiMsgGetPosition = 0x400E,
    UiMsgGetScreenPosition = 0x400F,
    UiMsgGetSize = 0x4010,
    UiMsgShow = 0x4011,
    UiMsgEnable = 0x4012,
    UiMsgSetMouseTransparent = 0x4013,
    UiMsgDestroy = 0x4014,
    UiMsgSetTimer = 0x4015,
    UiMsgSetOpacity = 0x403D,
    UiMsgAddToGroup = 0x4040,
    UiMsgGetImageName = 0x4043,
    UiMsgGetChildren = 0x4044,
    UiMsgBringToFront = 0x4045,
    UiMsgSetHover = 0x4046,
    UiMsgHoverChild = 0x4047,
    UiMsgInputPreview = 0x4048,
    UiMsgClick = 0x4049,
    UiMsgClickChild = 0x404A,
    UiMsgGetHoverChild = 0x404B,
    UiMsgSetFocus = 0x404C,
    UiMsgKillFocus = 0x404D,
    UiMsgHasItem = 0x404E,
    UiMsgGetFlag = 0x404F,
    UiMsgSetItemOrder = 0x4050,
    // The widget kinds.
    UiMsgSliderStep = 0x4016,
    UiMsgSliderDrag = 0x4017,
    UiMsgSetSliderPos = 0x4018,
    UiMsgGetSliderPos = 0x4019,
    UiMsgGetThumbPosition = 0x401A,
    UiMsgGetThumbSize = 0x401B,
    UiMsgSetCheck = 0x401C,
    UiMsgGetCheck = 0x401D,
    UiMsgHighlight = 0x401E,
    UiMsgListAddColumn = 0x4020,
    UiMsgListSetHeaderHeight = 0x4022,
    UiMsgListInsertRow = 0x4023,
    UiMsgListInsertText = 0x4024,
    UiMsgListInsertData = 0x4025,
    UiMsgListDeleteRow = 0x4026,
    UiMsgListGetCount = 0x4027,
    UiMsgListSetCell = 0x4028,
    UiMsgListSetData = 0x4029,
    UiMsgListGetCell = 0x402A,
    UiMsgListGetData = 0x402B,
    UiMsgListFindData = 0x402C,
    UiMsgListGetSelection = 0x402D,
    UiMsgListGetHighlight = 0x402E,
    UiMsgListSetHighlight = 0x402F,
    UiMsgListSelect = 0x4030,
    UiMsgListDrawRow = 0x4031,
    UiMsgListGetHeaders = 0x4032,
    UiMsgListGetRowWidgets = 0x4033,
    UiMsgGetFrame = 0x4034,
    UiMsgShowFrame0 = 0x4035,
    UiMsgShowFrame1 = 0x4036,
    UiMsgShowFrame2 = 0x4037,
    UiMsgShowFrame3 = 0x4038,
    UiMsgGetText = 0x4039,
    UiMsgSetText = 0x403A,
    UiMsgSetMaxLength = 0x403B,
    UiMsgSetFont = 0x4041,
    UiMsgSetTextColor = 0x4042,
    UiMsgGetImage = 0x4051,
};

// Widget factory types.
enum UiType : int {
    UiTypeImage = 1,
    UiTypeDragLayer = 2,
    UiTypePushButton = 3,
    UiTypeCheckButton = 4,
    UiTypeRadioButton = 5,
    UiTypeEditBox = 6,
    UiTypeListBox = 7,
    UiTypeSlider = 8,
    UiTypeTextItem = 9,
    UiTypeLabel = 10,
    UiTypeFont = 11,
    UiTypeSoundSet = 12,
};

// x | y << 16, each a 16-bit field.
inline UiParam UiPackPoint(int x, int y) {
    return (static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint32_t>(y) & 0xFFFFu) << 16;
}
inline int UiPointX(UiParam p) {
    return static_cast<int16_t>(p & 0xFFFF);
}
inline int UiPointY(UiParam p) {
    return static_cast<int16_t>((p >> 16) & 0xFFFF);
}
// A key or character reduced to its low byte and sign-extended (0xC0 -> -64).
inline UiParam UiKeyParam(int key) {
    return static_cast<UiParam>(static_cast<intptr_t>(static_cast<int8_t>(key & 0xFF)));
}
// What a notification carries in wparam.
inline UiParam UiNotifyWord(uint32_t event, uint16_t controlId) {
    return static_cast<UiParam>((event << 16) | controlId);
}
