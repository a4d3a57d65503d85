/*
 * Turns the settings text into a GameSettings record and back, with one compile-time table of rows
 * driving the defaults, parsing, range checks and writing. Each row carries a function that finds
 * its field in the record, so those loops need no code for single settings. A load fills in the
 * defaults, lays the file's values over them, counts lines that break the strict form and then
 * puts out-of-range values back. ReadDisplaySettings works apart from the table and matches its
 * four keys by name, so a key renamed in the table must be renamed there too.
 */
#include "gamedata/settings_file.h"

#include <platform/sys.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// In each of these lists the position is the number stored in the file, so reordering entries
// changes what existing files mean. The length also sets the upper bound: three entries here allow
// 0 to 2.
constexpr const char* kPictureQualityTexts[] = {"低", "中", "高"};
constexpr const char* kCameraDirectionTexts[] = {"预设", "反向"};
constexpr const char* kKeyboardTexts[] = {
    "无",      "UP",      "DOWN",   "LEFT",   "RIGHT",   "A",       "B",       "C",       "D",
    "E",       "F",       "G",      "H",      "I",       "J",       "K",       "L",       "M",
    "N",       "O",       "P",      "Q",      "R",       "S",       "T",       "U",       "V",
    "W",       "X",       "Y",      "Z",      "1",       "2",       "3",       "4",       "5",
    "6",       "7",       "8",      "9",      "0",       "ENTER",   "SPACE",   "TAB",     "ESC",
    "L SHIFT", "R SHIFT", "L CTRL", "R CTRL", "NUMPAD1", "NUMPAD3", "NUMPAD5", "NUMPAD7", "NUMPAD9",
};
// Catches an entry added or dropped by accident, which would shift the codes after it and move the
// upper bound from 53. It does not notice two entries that swap places.
static_assert(std::size(kKeyboardTexts) == 54);
constexpr const char* kJoystickTexts[] = {"无",      "Button1", "Button2", "Button3", "Button4", "Button5",
                                          "Button6", "Button7", "Button8", "Button9", "Button10"};
constexpr const char* kMouseTexts[] = {"无", "左键", "右键", "中键"};

// One function is made for each member, so a row can hold a plain function pointer and the table
// can stay constexpr. The pointer returned leads into the caller's record and serves both reading
// and writing.
template <auto Member>
int32_t* ValueOf(GameSettings& s, int v) {
    // The choice must be made at compile time, because an int32_t member has no keyboard,
    // controller or mouse part and the first branch would not compile for it.
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(s.*Member)>, KeyBinding>) {
        KeyBinding& b = s.*Member;
        return v == 0 ? &b.keyboard : v == 1 ? &b.controller : &b.mouse;
    } else {
        // A plain value has one slot, so v is not looked at; its rows have a count of 1.
        return &(s.*Member);
    }
}

// Row makers: a plain number 0..high, a value named by a choice list, and a
// three-value binding. `shown` is where the settings tool puts it, if at all.
template <auto Member>
constexpr SettingsKey Number(const char* name, int32_t value, int32_t high, SettingsControl shown = {}) {
    // The empty braces leave all three choices at None, which makes High fall back to the high
    // given here.
    return {name, ValueOf<Member>, 1, {value, 0, 0}, {}, high, shown};
}

template <auto Member>
constexpr SettingsKey Choice(const char* name, int32_t value, SettingsChoices choices,
                             SettingsControl shown = {}) {
    // Only value 0 gets a choice list, and the list's length bounds it, so high stays 0 and is not
    // consulted.
    return {name, ValueOf<Member>, 1, {value, 0, 0}, {choices}, 0, shown};
}

template <auto Member>
constexpr SettingsKey Binding(const char* name, KeyBinding value, SettingsControl shown = {}) {
    // The defaults and the choice lists must follow the order ValueOf uses: keyboard, controller,
    // mouse. Each value is bounded by its own list, so high is unused here as well.
    return {name,
            ValueOf<Member>,
            3,
            {value.keyboard, value.controller, value.mouse},
            {SettingsChoices::Keyboard, SettingsChoices::Joystick, SettingsChoices::Mouse},
            0,
            shown};
}

// A binding row of the settings tool: its label at x 21 and its lists one
// unit above the label's top.
constexpr SettingsControl Row(SettingsGroup group, const char* label, int y, int width, int keyboard,
                              int joystick = 0, int mouse = 0) {
    // For example y 32 and width 33 give the label box {21, 32, 33, 8} and a list top of 31. A
    // list id left at 0 means that value gets no list.
    return {group, label, {21, y, width, 8}, y - 1, {keyboard, joystick, mouse}};
}

constexpr SettingsGroup kGame = SettingsGroup::Game, kControls = SettingsGroup::Controls,
                        kAdvanced = SettingsGroup::Advanced;
constexpr SettingsChoices kKeyCode = SettingsChoices::Keyboard;
using S = GameSettings;

// In file order. The settings tool's list ids are its dialog's control ids.
constexpr SettingsKey kKeys[] = {
    Number<&S::beFullScreen>("BeFullScreen", 1, 1),
    Number<&S::beHAL>("BeHAL", 1, 1),
    Choice<&S::resolution>("Resolution", 0, SettingsChoices::PictureQuality,
                           {kGame, "画面品质", {311, 33, 33, 8}, 32, {1000}}),
    Number<&S::colorDepth>("ColorDepth", 0, 1),
    Number<&S::characterQuality>("CharacterQuality", 2, 3),
    Number<&S::farPlane>("FarPlane", 1, 2),
    Number<&S::shadow>("Shadow", 2, 3),
    Number<&S::fsAntiAlias>("FSAntiAlias", 1, 1),
    Number<&S::gamma>("Gamma", 50, 100),
    Number<&S::bgm>("BGM", 50, 100),
    Number<&S::sound>("Sound", 50, 100),
    Choice<&S::up>("Up", 27, kKeyCode, Row(kControls, "向前移动", 32, 33, 1008)),
    Choice<&S::down>("Down", 23, kKeyCode, Row(kControls, "向后移动", 48, 33, 1011)),
    Choice<&S::left>("Left", 5, kKeyCode, Row(kControls, "向左移动", 64, 33, 1014)),
    Choice<&S::right>("Right", 8, kKeyCode, Row(kControls, "向右移动", 80, 33, 1017)),
    Binding<&S::action>("Action", {16, 1, 1}, Row(kControls, "执行动作", 115, 33, 1020, 1021, 1022)),
    Binding<&S::jump>("Jump", {14, 2, 2}, Row(kControls, "跳跃", 99, 17, 1023, 1024, 1025)),
    Binding<&S::heal>("Heal", {7, 3, 0}, Row(kAdvanced, "使用生命药", 197, 48, 1029, 1030, 1031)),
    Binding<&S::mana>("Mana", {28, 4, 0}, Row(kAdvanced, "使用法力药", 213, 41, 1032, 1033, 1034)),
    Binding<&S::system>("System", {26, 5, 0}),
    Binding<&S::message>("Message", {41, 0, 0}),
    Binding<&S::cameraReset>("CameraReset", {22, 7, 3},
                             Row(kAdvanced, "镜头重置／狙击模式", 261, 73, 1026, 1027, 1028)),
    Binding<&S::changeEquip>("ChangeEquip", {21, 8, 0},
                             Row(kAdvanced, "装备切换", 245, 33, 1041, 1042, 1043)),
    Number<&S::mouseMove>("MouseMove", 1, 1),
    Choice<&S::camRotDir>("CamRotDir", 0, SettingsChoices::CameraDirection,
                          {kGame, "镜头旋转方向", {312, 54, 49, 8}, 51, {1012}}),
    Binding<&S::camRot>("CamRot", {45, 0, 0}, Row(kControls, "开／关镜头旋转", 131, 57, 1038, 1039, 1040)),
    Binding<&S::eng>("Eng", {30, 9, 0}, Row(kAdvanced, "使用精力药", 229, 41, 1035, 1036, 1037)),
    // The tool edits the first two values of the two interface keys only.
    Binding<&S::uiOk>("Uiok", {51, 5, 0}, Row(kAdvanced, "接口选项确认", 277, 49, 1048, 1049)),
    Binding<&S::uiCancel>("Uicancel", {44, 6, 0}, Row(kAdvanced, "取消／关闭接口", 293, 57, 1051, 1052)),
    Choice<&S::camLeft>("CamLeft", 3, kKeyCode, Row(kAdvanced, "镜头左旋转", 310, 41, 1050)),
    Choice<&S::camRight>("CamRight", 4, kKeyCode, Row(kAdvanced, "镜头右旋转", 326, 41, 1053)),
    // Not crossed by mistake: "视点放大" edits CamZoomout and "视点缩小" CamZoomin.
    Choice<&S::camZoomIn>("CamZoomin", 2, kKeyCode, Row(kAdvanced, "视点缩小", 358, 33, 1055)),
    Choice<&S::camZoomOut>("CamZoomout", 1, kKeyCode, Row(kAdvanced, "视点放大", 342, 33, 1054)),
    Number<&S::dynamicLight>("DynamicLight", 0, 1),
    Number<&S::textureQ>("TextureQ", 0, 1),
};

// Decimal conversion of the leading digits, as the runtime's atoi: "x" is 0.
int32_t ToInt(const char* token, size_t length) {
    // Tokens point into the file text and have no terminator, so the digits are copied here before
    // strtoll sees them. At most 31 characters are kept, leaving room for the zero byte.
    char buf[32];
    const size_t n = length < sizeof buf - 1 ? length : sizeof buf - 1;
    std::memcpy(buf, token, n);
    buf[n] = '\0';
    long long v = std::strtoll(buf, nullptr, 10);
    // Clamped rather than narrowed, so "3000000000" becomes 2147483647 and not a wrapped number
    // that might fall inside a setting's range.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

// A view into the caller's text, valid only while that text lives; length is needed because no
// zero byte follows the token.
struct Token {
    const char* text;
    size_t length;
};

// Splits one line (at most 255 characters) into blank-separated tokens.
std::vector<Token> Tokens(const char* line, size_t length) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < length) {
        while (i < length && (line[i] == ' ' || line[i] == '\r' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < length && line[i] != ' ' && line[i] != '\r' && line[i] != '\t') ++i;
        // Blanks at the end of a line leave start equal to i, and no empty token is added. A blank
        // line therefore gives an empty vector, which callers must test before reading token 0.
        if (i > start) out.push_back({line + start, i - start});
    }
    return out;
}

// Calls apply with the tokens of each line, blank lines included. The text needs no terminator, as
// the size alone bounds the search.
template <typename Apply>
void ForEachLine(const char* text, size_t size, Apply apply) {
    size_t pos = 0;
    while (pos < size) {
        const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', size - pos));
        const size_t end = nl ? static_cast<size_t>(nl - text) : size;
        // Lines are read at most 255 characters at a time; longer ones are cut.
        const size_t length = end - pos < 255 ? end - pos : 255;
        apply(Tokens(text + pos, length));
        // Continues after the newline even when the line was cut, so the rest of a long line is
        // dropped and not read as a line of its own. Without a final newline, end equals size and
        // this step ends the loop.
        pos = end + 1;
    }
}

bool IsNumber(const Token& t) {
    // The sign is skipped only when something follows it, so "-1" passes while a lone "-" fails on
    // the digit test. A plus sign is refused.
    size_t i = t.length > 1 && t.text[0] == '-' ? 1 : 0;
    for (; i < t.length; ++i)
        if (t.text[i] < '0' || t.text[i] > '9') return false;
    return t.length > 0;
}

// A line as the writer makes it: a known key and all its values, in decimal.
// Stray bytes, an unknown key or a missing value mark the file as damaged.
bool IsSettingsLine(const std::vector<Token>& tokens, std::span<const SettingsKey> keys) {
    for (const SettingsKey& key : keys) {
        if (!plat::EqualsIgnoringCase({tokens[0].text, tokens[0].length}, key.name)) continue;
        if (tokens.size() != static_cast<size_t>(1 + key.count)) return false;
        for (size_t v = 1; v < tokens.size(); ++v)
            if (!IsNumber(tokens[v])) return false;
        return true;
    }
    return false;
}

}  // namespace

// The spans refer to arrays that last as long as the program, so callers may keep them.
std::span<const char* const> SettingsChoiceTexts(SettingsChoices choices) {
    switch (choices) {
        case SettingsChoices::None:
            return {};
        case SettingsChoices::PictureQuality:
            return kPictureQualityTexts;
        case SettingsChoices::CameraDirection:
            return kCameraDirectionTexts;
        case SettingsChoices::Keyboard:
            return kKeyboardTexts;
        case SettingsChoices::Joystick:
            return kJoystickTexts;
        case SettingsChoices::Mouse:
            return kMouseTexts;
    }
    // Reached only by a number cast to the enum that matches none of its names; it is treated like
    // None.
    return {};
}

int32_t SettingsKey::High(int v) const {
    // With choices, the last index is the limit: 54 keyboard entries give 53, 11 joystick entries
    // give 10. v must lie below 3, the size of the choices array.
    const auto texts = SettingsChoiceTexts(choices[v]);
    return texts.empty() ? high : static_cast<int32_t>(texts.size()) - 1;
}

std::span<const SettingsKey> SettingsKeys() {
    return kKeys;
}

void SetDefaultSettings(GameSettings* s, std::span<const SettingsKey> keys) {
    *s = GameSettings{};
    // The record was cleared first, so a field that has no row in the given table ends up as 0
    // instead of keeping an old value.
    for (const SettingsKey& key : keys)
        for (int v = 0; v < key.count; ++v) *key.value(*s, v) = key.defaults[v];
}

void ParseSettingsText(const char* text, size_t size, GameSettings* settings,
                       std::span<const SettingsKey> keys) {
    if (!text || !settings) return;
    ForEachLine(text, size, [&](const std::vector<Token>& tokens) {
        // The returns inside this lambda end the current line only; ForEachLine then goes on to
        // the next one.
        if (tokens.empty()) return;
        for (const SettingsKey& key : keys) {
            if (!plat::EqualsIgnoringCase({tokens[0].text, tokens[0].length}, key.name)) continue;
            // A key without all of its values leaves the setting unchanged.
            if (tokens.size() < static_cast<size_t>(1 + key.count)) return;
            // Values are stored as read, without a range check, and tokens beyond the count are
            // ignored. ResetSettingsOutOfRange is the step that bounds them.
            for (int v = 0; v < key.count; ++v)
                *key.value(*settings, v) = ToInt(tokens[1 + v].text, tokens[1 + v].length);
            return;
        }
    });
}

int ResetSettingsOutOfRange(GameSettings* settings, std::span<const SettingsKey> keys) {
    int reset = 0;
    for (const SettingsKey& key : keys) {
        for (int v = 0; v < key.count; ++v) {
            // A reference into the record, so the assignments below change the setting itself.
            int32_t& value = *key.value(*settings, v);
            // The settings tool writes -1 for a list left without a choice:
            // the client takes its default there, and it is not damage.
            if (value == -1) {
                value = key.defaults[v];
                continue;
            }
            if (value >= 0 && value <= key.High(v)) continue;
            // Logged before the reset, while value still holds the number that was refused.
            plat::DebugPrintf(
                "Warning: settings: %s value %d is out of range 0..%d; the default %d is used\n", key.name,
                value, key.High(v), key.defaults[v]);
            value = key.defaults[v];
            ++reset;
        }
    }
    return reset;
}

SettingsReadReport ReadSettingsText(const char* text, size_t size, GameSettings* settings,
                                    std::span<const SettingsKey> keys) {
    SettingsReadReport report;
    SetDefaultSettings(settings, keys);
    if (text == nullptr) return report;
    // The order matters: the defaults have to be in place for keys the text lacks, and the range
    // check has to follow the parsing. Bad lines are counted in a second pass, since parsing
    // passes over them without a sign.
    ParseSettingsText(text, size, settings, keys);
    ForEachLine(text, size, [&](const std::vector<Token>& tokens) {
        if (!tokens.empty() && !IsSettingsLine(tokens, keys)) ++report.badLines;
    });
    report.outOfRange = ResetSettingsOutOfRange(settings, keys);
    return report;
}

std::string FormatSettingsText(const GameSettings& settings, std::span<const SettingsKey> keys) {
    // The value getters serve the reader too, hence not const; nothing is changed here.
    GameSettings& record = const_cast<GameSettings&>(settings);
    std::string out;
    for (const SettingsKey& key : keys) {
        out += key.name;
        // Each value is preceded by one blank, so the default action binding comes out as "Action
        // 16 1 1". IsSettingsLine accepts this form.
        for (int v = 0; v < key.count; ++v) out += " " + std::to_string(*key.value(record, v));
        out += "\r\n";
    }
    return out;
}

int LoadSettingsFile(const char* path, GameSettings* settings, SettingsReadReport* report) {
    // Done before the file is opened, so a null path or a failed read still leaves a usable record
    // and a zeroed report.
    SetDefaultSettings(settings);
    if (report != nullptr) *report = SettingsReadReport{};
    std::vector<uint8_t> bytes;
    if (!path || !plat::ReadWholeFile(path, &bytes)) return 0;
    const SettingsReadReport read =
        ReadSettingsText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), settings);
    if (read.badLines > 0)
        plat::DebugPrintf("Warning: settings file \"%s\": %d line(s) do not read\n",
                          plat::EscapeLogText(path).c_str(), read.badLines);
    if (report != nullptr) *report = read;
    // Means only that the bytes were read. Damaged lines and reset values also end here with 1, so
    // a caller that cares must look at the report.
    return 1;
}

// Only builds the name and touches no file: "vhconfig.ini" gives "vhconfig.ini.bad".
std::string DamagedSettingsName(const char* path) {
    return std::string(path != nullptr ? path : "") + ".bad";
}

int SaveSettingsFile(const char* path, const GameSettings& settings, std::span<const SettingsKey> keys) {
    if (!path) return 0;
    // The whole text is built before the write starts. Values are written as they stand, without a
    // range check.
    const std::string text = FormatSettingsText(settings, keys);
    if (!plat::WriteFileAtomic(path, text.data(), text.size())) {
        plat::DebugPrintf("Warning: cannot write settings file \"%s\"; the old file is kept\n",
                          plat::EscapeLogText(path).c_str());
        return 0;
    }
    return 1;
}

int RemoveStaleSettingsTemporaries(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    const std::string_view whole(path);
    // Either kind of slash splits the path. "data/vhconfig.ini" gives the folder "data/", with its
    // slash kept, and the name "vhconfig.ini"; a bare name is looked for in ".".
    const size_t slash = whole.find_last_of("/\\");
    const std::string folder =
        slash == std::string_view::npos ? "." : std::string(whole.substr(0, slash + 1));
    const std::string name(slash == std::string_view::npos ? whole : whole.substr(slash + 1));
    // A path that ends in a slash names no file, so there is nothing to match temporaries against.
    if (name.empty()) return 0;
    const int removed = plat::RemoveStaleWriteTemporariesOf(folder, name);
    if (removed > 0)
        plat::DebugPrintf("Settings: removed %d unfinished copies of \"%s\" left by ended writers\n", removed,
                          plat::EscapeLogText(name).c_str());
    return removed;
}

int ReadDisplaySettings(const char* path, DisplaySettings* display) {
    *display = DisplaySettings{};
    std::vector<uint8_t> bytes;
    if (!path || !plat::ReadWholeFile(path, &bytes)) return 0;
    ForEachLine(reinterpret_cast<const char*>(bytes.data()), bytes.size(), [&](const std::vector<Token>& t) {
        // One value is enough and further tokens are ignored. A key that is missing or has no
        // value keeps the default from DisplaySettings.
        if (t.size() < 2) return;
        const int32_t v = ToInt(t[1].text, t[1].length);
        const std::string_view key(t[0].text, t[0].length);
        if (plat::EqualsIgnoringCase(key, "BeFullScreen")) {
            display->fullScreen = v;
        } else if (plat::EqualsIgnoringCase(key, "BeHAL")) {
            display->hardwareDevice = v;
        } else if (plat::EqualsIgnoringCase(key, "Resolution")) {
            // The file counts upwards with size and the code downwards, so 0, 1, 2 become 3, 2, 1.
            // Another number matches none of the three tests and leaves the code as it was.
            if (v == 0) display->resolutionCode = 3;
            if (v == 1) display->resolutionCode = 2;
            if (v == 2) display->resolutionCode = 1;
        } else if (plat::EqualsIgnoringCase(key, "ColorDepth")) {
            // Only 1 selects 32 bits; other numbers give 16.
            display->colorDepth = v == 1 ? 32 : 16;
        }
    });
    return 1;
}

// The inverse of the mapping in ReadDisplaySettings, so the two must change together. The -1 for
// an unknown code is the value ResetSettingsOutOfRange replaces with the default without counting
// it.
int32_t ResolutionSettingForCode(int32_t code) {
    switch (code) {
        case 1:
            return 2;
        case 2:
            return 1;
        case 3:
            return 0;
        default:
            return -1;
    }
}

void BuildGammaRamp(float brightness, float contrast, float gammaFactor, uint16_t ramp[256]) {
    // The darkening step, taken off each entry at the end: brightness 1.0 gives 0, and 0.5 gives
    // 32767.
    const int32_t offset = static_cast<int32_t>((1.0f - brightness) * 65535.0f);
    // A gammaFactor of 0.5 gives exponent 1, a straight ramp. Values between 0.5 and 1.5 give an
    // exponent below 1, which lifts the middle tones.
    const float exponent = (1.5f - gammaFactor) * (1.5f - gammaFactor);
    for (int i = 0; i < 256; ++i) {
        // Dividing by 256 keeps the last entry just short of full scale. With exponent 1, entry
        // 128 is 32767 and entry 255 is 65279.
        const uint16_t base = static_cast<uint16_t>(
            static_cast<int64_t>(65535.0 * std::pow(i / 256.0, static_cast<double>(exponent))));
        const uint16_t value = static_cast<uint16_t>(static_cast<int64_t>(base * contrast));
        const uint16_t off = static_cast<uint16_t>(offset);
        // Compared before subtracting, because an unsigned result below zero would wrap to a
        // bright value; dark entries stop at 0 instead.
        ramp[i] = value > off ? static_cast<uint16_t>(value - off) : 0;
    }
}

float MusicVolumeForSetting(int32_t music) {
    // Setting 0 still plays at 0.7, and 20 gives about 0.9. From about 30 upwards the sum reaches
    // the limit, so higher settings sound the same.
    float v = static_cast<float>(music) * 0.01f + 0.7f;
    return v > 1.0f ? 1.0f : v;
}
