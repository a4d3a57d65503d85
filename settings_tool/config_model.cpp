#include "settings_tool/config_model.h"

#include <platform/sys.h>

#include <iterator>
#include <vector>

namespace q7config {

namespace {

constexpr const char* kPictureQualityEntries[] = {"低", "中", "高"};
constexpr const char* kCameraDirectionEntries[] = {"预设", "反向"};
constexpr const char* kKeyboardEntries[] = {
    "无",      "UP",      "DOWN",   "LEFT",   "RIGHT",   "A",       "B",       "C",       "D",
    "E",       "F",       "G",      "H",      "I",       "J",       "K",       "L",       "M",
    "N",       "O",       "P",      "Q",      "R",       "S",       "T",       "U",       "V",
    "W",       "X",       "Y",      "Z",      "1",       "2",       "3",       "4",       "5",
    "6",       "7",       "8",      "9",      "0",       "ENTER",   "SPACE",   "TAB",     "ESC",
    "L SHIFT", "R SHIFT", "L CTRL", "R CTRL", "NUMPAD1", "NUMPAD3", "NUMPAD5", "NUMPAD7", "NUMPAD9",
};
static_assert(std::size(kKeyboardEntries) == 54);
constexpr const char* kJoystickEntries[] = {"无",      "Button1", "Button2", "Button3", "Button4", "Button5",
                                            "Button6", "Button7", "Button8", "Button9", "Button10"};
constexpr const char* kMouseEntries[] = {"无", "左键", "右键", "中键"};

// Binding rows: a label at x 21 and up to three lists whose tops sit one unit
// above the label (the mouse lists two).
constexpr int kLabelX = 21;
constexpr int kLabelHeight = 8;
constexpr int kOpenedListHeight = 100;
constexpr DialogRect KeyboardRect(int labelY) {
    return {107, labelY - 1, 49, kOpenedListHeight};
}
constexpr DialogRect JoystickRect(int labelY) {
    return {177, labelY - 1, 43, kOpenedListHeight};
}
constexpr DialogRect MouseRect(int labelY) {
    return {238, labelY - 2, 38, kOpenedListHeight};
}

#define Q7_FIELD(expr) +[](GameSettings& s) -> int32_t* { return &s.expr; }

const ListInfo kLists[kListCount] = {
    {kPictureQualityList, ListKind::PictureQuality, {367, 32, 50, 100}, Q7_FIELD(resolution)},
    {kCameraDirectionList, ListKind::CameraDirection, {367, 51, 50, 100}, Q7_FIELD(camRotDir)},
    {1008, ListKind::Keyboard, KeyboardRect(32), Q7_FIELD(up)},
    {1011, ListKind::Keyboard, KeyboardRect(48), Q7_FIELD(down)},
    {1014, ListKind::Keyboard, KeyboardRect(64), Q7_FIELD(left)},
    {1017, ListKind::Keyboard, KeyboardRect(80), Q7_FIELD(right)},
    {1023, ListKind::Keyboard, KeyboardRect(99), Q7_FIELD(jump.keyboard)},
    {1024, ListKind::Joystick, JoystickRect(99), Q7_FIELD(jump.controller)},
    {1025, ListKind::Mouse, MouseRect(99), Q7_FIELD(jump.mouse)},
    {1020, ListKind::Keyboard, KeyboardRect(115), Q7_FIELD(action.keyboard)},
    {1021, ListKind::Joystick, JoystickRect(115), Q7_FIELD(action.controller)},
    {1022, ListKind::Mouse, MouseRect(115), Q7_FIELD(action.mouse)},
    {1038, ListKind::Keyboard, KeyboardRect(131), Q7_FIELD(camRot.keyboard)},
    {1039, ListKind::Joystick, JoystickRect(131), Q7_FIELD(camRot.controller)},
    {1040, ListKind::Mouse, MouseRect(131), Q7_FIELD(camRot.mouse)},
    {1029, ListKind::Keyboard, KeyboardRect(197), Q7_FIELD(heal.keyboard)},
    {1030, ListKind::Joystick, JoystickRect(197), Q7_FIELD(heal.controller)},
    {1031, ListKind::Mouse, MouseRect(197), Q7_FIELD(heal.mouse)},
    {1032, ListKind::Keyboard, KeyboardRect(213), Q7_FIELD(mana.keyboard)},
    {1033, ListKind::Joystick, JoystickRect(213), Q7_FIELD(mana.controller)},
    {1034, ListKind::Mouse, MouseRect(213), Q7_FIELD(mana.mouse)},
    {1035, ListKind::Keyboard, KeyboardRect(229), Q7_FIELD(eng.keyboard)},
    {1036, ListKind::Joystick, JoystickRect(229), Q7_FIELD(eng.controller)},
    {1037, ListKind::Mouse, MouseRect(229), Q7_FIELD(eng.mouse)},
    {1041, ListKind::Keyboard, KeyboardRect(245), Q7_FIELD(changeEquip.keyboard)},
    {1042, ListKind::Joystick, JoystickRect(245), Q7_FIELD(changeEquip.controller)},
    {1043, ListKind::Mouse, MouseRect(245), Q7_FIELD(changeEquip.mouse)},
    {1026, ListKind::Keyboard, KeyboardRect(261), Q7_FIELD(cameraReset.keyboard)},
    {1027, ListKind::Joystick, JoystickRect(261), Q7_FIELD(cameraReset.controller)},
    {1028, ListKind::Mouse, MouseRect(261), Q7_FIELD(cameraReset.mouse)},
    {1048, ListKind::Keyboard, KeyboardRect(277), Q7_FIELD(uiOk.keyboard)},
    {1049, ListKind::Joystick, JoystickRect(277), Q7_FIELD(uiOk.controller)},
    {1051, ListKind::Keyboard, KeyboardRect(293), Q7_FIELD(uiCancel.keyboard)},
    {1052, ListKind::Joystick, JoystickRect(293), Q7_FIELD(uiCancel.controller)},
    {1050, ListKind::Keyboard, KeyboardRect(310), Q7_FIELD(camLeft)},
    {1053, ListKind::Keyboard, KeyboardRect(326), Q7_FIELD(camRight)},
    {1054, ListKind::Keyboard, KeyboardRect(342), Q7_FIELD(camZoomOut)},
    {1055, ListKind::Keyboard, KeyboardRect(358), Q7_FIELD(camZoomIn)},
};

#undef Q7_FIELD

constexpr int kKeyboardOrder[] = {1008, 1017, 1026, 1032, 1014, 1023, 1029, 1011, 1041,
                                  1020, 1035, 1048, 1051, 1038, 1050, 1053, 1055, 1054};
constexpr int kJoystickOrder[] = {1027, 1033, 1024, 1030, 1042, 1021, 1039, 1036, 1049, 1052};
constexpr int kMouseOrder[] = {1028, 1034, 1025, 1031, 1043, 1022, 1037, 1040};

constexpr DialogRect Label(int y, int width) {
    return {kLabelX, y, width, kLabelHeight};
}

const StaticControl kStatics[] = {
    {StaticKind::GroupBox, -1, {303, 18, 120, 57}, "游戏设定"},
    {StaticKind::Label, -1, {311, 33, 33, 8}, "画面品质"},
    {StaticKind::Label, -1, {312, 54, 49, 8}, "镜头旋转方向"},
    {StaticKind::GroupBox, -1, {7, 7, 281, 151}, "操控设定"},
    {StaticKind::GroupBox, -1, {99, 15, 66, 137}, "键盘"},
    {StaticKind::GroupBox, -1, {169, 15, 57, 137}, "摇杆"},
    {StaticKind::GroupBox, -1, {230, 15, 53, 136}, "鼠标"},
    {StaticKind::GroupBox, -1, {7, 166, 281, 212}, "进阶设定"},
    {StaticKind::GroupBox, -1, {99, 181, 65, 194}, "键盘"},
    {StaticKind::GroupBox, -1, {170, 180, 57, 195}, "摇杆"},
    {StaticKind::GroupBox, -1, {229, 180, 53, 194}, "鼠标"},
    {StaticKind::Label, -1, Label(32, 33), "向前移动"},
    {StaticKind::Label, -1, Label(48, 33), "向后移动"},
    {StaticKind::Label, -1, Label(64, 33), "向左移动"},
    {StaticKind::Label, -1, Label(80, 33), "向右移动"},
    {StaticKind::Label, -1, Label(99, 17), "跳跃"},
    {StaticKind::Label, -1, Label(115, 33), "执行动作"},
    {StaticKind::Label, -1, Label(131, 57), "开／关镜头旋转"},
    {StaticKind::Label, -1, Label(197, 48), "使用生命药"},
    {StaticKind::Label, -1, Label(213, 41), "使用法力药"},
    {StaticKind::Label, -1, Label(229, 41), "使用精力药"},
    {StaticKind::Label, -1, Label(245, 33), "装备切换"},
    {StaticKind::Label, -1, Label(261, 73), "镜头重置／狙击模式"},
    {StaticKind::Label, -1, Label(277, 49), "接口选项确认"},
    {StaticKind::Label, -1, Label(293, 57), "取消／关闭接口"},
    {StaticKind::Label, -1, Label(310, 41), "镜头左旋转"},
    {StaticKind::Label, -1, Label(326, 41), "镜头右旋转"},
    {StaticKind::Label, -1, Label(342, 33), "视点放大"},
    {StaticKind::Label, -1, Label(358, 33), "视点缩小"},
    {StaticKind::PushButton, kDefaultsButton, {305, 322, 50, 21}, "默认值"},
    {StaticKind::PushButton, kCancelButton, {305, 351, 50, 19}, "离开"},
    {StaticKind::PushButton, kStartGameButton, {365, 323, 61, 45}, "开始游戏"},
};

// The values the picture-quality choice writes besides Resolution.
struct QualityRow {
    int32_t characterQuality, farPlane, shadow, textureQ;
};
constexpr QualityRow kQualityRows[] = {{1, 0, 1, 0}, {2, 1, 2, 0}, {3, 2, 3, 1}};

bool IsBindingKind(ListKind kind) {
    return kind == ListKind::Keyboard || kind == ListKind::Joystick || kind == ListKind::Mouse;
}

}  // namespace

std::span<const ListInfo> Lists() {
    return kLists;
}

int ListIndexForId(int id) {
    for (int i = 0; i < kListCount; ++i) {
        if (kLists[i].id == id) return i;
    }
    return -1;
}

std::span<const char* const> ListEntries(ListKind kind) {
    switch (kind) {
        case ListKind::PictureQuality:
            return kPictureQualityEntries;
        case ListKind::CameraDirection:
            return kCameraDirectionEntries;
        case ListKind::Keyboard:
            return kKeyboardEntries;
        case ListKind::Joystick:
            return kJoystickEntries;
        case ListKind::Mouse:
            return kMouseEntries;
    }
    return {};
}

std::span<const int> DuplicateCheckOrder(ListKind column) {
    switch (column) {
        case ListKind::Keyboard:
            return kKeyboardOrder;
        case ListKind::Joystick:
            return kJoystickOrder;
        case ListKind::Mouse:
            return kMouseOrder;
        default:
            return {};
    }
}

std::span<const StaticControl> StaticControls() {
    return kStatics;
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ClientProgramPath(const std::string& toolFolder) {
    std::string path = toolFolder.empty() ? std::string(".") : toolFolder;
    if (path.back() != '/') path += '/';
    return path + kClientProgramName;
}

ConfigModel::ConfigModel() {
    for (int& s : selection_) s = -1;
    LoadDefaults();
}

int ConfigModel::Selection(int id) const {
    const int i = ListIndexForId(id);
    return i < 0 ? -1 : selection_[i];
}

void ConfigModel::Select(int id, int index) {
    const int i = ListIndexForId(id);
    if (i < 0) return;
    const int count = static_cast<int>(ListEntries(kLists[i].kind).size());
    selection_[i] = index >= 0 && index < count ? index : -1;
}

void ConfigModel::Choose(int id, int index) {
    Select(id, index);
    const int i = ListIndexForId(id);
    if (i < 0 || !IsBindingKind(kLists[i].kind)) return;
    const int chosen = selection_[i];
    for (int other : DuplicateCheckOrder(kLists[i].kind)) {
        if (other != id && Selection(other) == chosen) Select(other, 0);
    }
}

void ConfigModel::SettingsToCombos() {
    for (const ListInfo& list : kLists) Select(list.id, *list.field(settings_));
}

void ConfigModel::CombosToSettings() {
    // A list without a choice writes -1, which the client reads as its default.
    for (int i = 0; i < kListCount; ++i) *kLists[i].field(settings_) = selection_[i];
    settings_.colorDepth = 0;
    settings_.fsAntiAlias = 0;
    settings_.dynamicLight = 0;
    const int quality = Selection(kPictureQualityList);
    if (quality >= 0) {
        const QualityRow& row = kQualityRows[quality];
        settings_.characterQuality = row.characterQuality;
        settings_.farPlane = row.farPlane;
        settings_.shadow = row.shadow;
        settings_.textureQ = row.textureQ;
    }
}

int ConfigModel::LoadSettings(const char* path) {
    // A tool or game killed while writing the file leaves its copy behind.
    RemoveStaleSettingsTemporaries(path);
    SetDefaultSettings(&settings_);
    settings_.resolution = 1;
    int read = 0;
    std::vector<uint8_t> bytes;
    if (path && plat::ReadWholeFile(path, &bytes)) {
        ParseSettingsText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &settings_);
        read = 1;
    }
    SettingsToCombos();
    return read;
}

int ConfigModel::SaveSettings(const char* path) {
    CombosToSettings();
    return SaveSettingsFile(path, settings_);
}

}  // namespace q7config
