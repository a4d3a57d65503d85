#include "gamedata/settings_file.h"

#include <platform/sys.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

struct KeyInfo {
    const char* name;
    int32_t* (*field)(GameSettings&);
    int count;          // 1 value or a 3-value binding
    int32_t low, high;  // the range of the value (of the keyboard code for a binding)
};

// Keyboard codes index the game's table of 54 keys; controller buttons are
// 1..10 and mouse buttons 1..3, 0 binding none.
constexpr int32_t kMaxKeyCode = 53, kMaxControllerCode = 10, kMaxMouseCode = 3;

template <auto Member>
int32_t* Field(GameSettings& s) {
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(s.*Member)>, KeyBinding>) {
        return &(s.*Member).keyboard;
    } else {
        return &(s.*Member);
    }
}

const KeyInfo kKeys[kSettingsKeyCount] = {
    {"BeFullScreen", Field<&GameSettings::beFullScreen>, 1, 0, 1},
    {"BeHAL", Field<&GameSettings::beHAL>, 1, 0, 1},
    {"Resolution", Field<&GameSettings::resolution>, 1, 0, 2},
    {"ColorDepth", Field<&GameSettings::colorDepth>, 1, 0, 1},
    {"CharacterQuality", Field<&GameSettings::characterQuality>, 1, 0, 3},
    {"FarPlane", Field<&GameSettings::farPlane>, 1, 0, 2},
    {"Shadow", Field<&GameSettings::shadow>, 1, 0, 3},
    {"FSAntiAlias", Field<&GameSettings::fsAntiAlias>, 1, 0, 1},
    {"Gamma", Field<&GameSettings::gamma>, 1, 0, 100},
    {"BGM", Field<&GameSettings::bgm>, 1, 0, 100},
    {"Sound", Field<&GameSettings::sound>, 1, 0, 100},
    {"Up", Field<&GameSettings::up>, 1, 0, kMaxKeyCode},
    {"Down", Field<&GameSettings::down>, 1, 0, kMaxKeyCode},
    {"Left", Field<&GameSettings::left>, 1, 0, kMaxKeyCode},
    {"Right", Field<&GameSettings::right>, 1, 0, kMaxKeyCode},
    {"Action", Field<&GameSettings::action>, 3, 0, kMaxKeyCode},
    {"Jump", Field<&GameSettings::jump>, 3, 0, kMaxKeyCode},
    {"Heal", Field<&GameSettings::heal>, 3, 0, kMaxKeyCode},
    {"Mana", Field<&GameSettings::mana>, 3, 0, kMaxKeyCode},
    {"System", Field<&GameSettings::system>, 3, 0, kMaxKeyCode},
    {"Message", Field<&GameSettings::message>, 3, 0, kMaxKeyCode},
    {"CameraReset", Field<&GameSettings::cameraReset>, 3, 0, kMaxKeyCode},
    {"ChangeEquip", Field<&GameSettings::changeEquip>, 3, 0, kMaxKeyCode},
    {"MouseMove", Field<&GameSettings::mouseMove>, 1, 0, 1},
    {"CamRotDir", Field<&GameSettings::camRotDir>, 1, 0, 1},
    {"CamRot", Field<&GameSettings::camRot>, 3, 0, kMaxKeyCode},
    {"Eng", Field<&GameSettings::eng>, 3, 0, kMaxKeyCode},
    {"Uiok", Field<&GameSettings::uiOk>, 3, 0, kMaxKeyCode},
    {"Uicancel", Field<&GameSettings::uiCancel>, 3, 0, kMaxKeyCode},
    {"CamLeft", Field<&GameSettings::camLeft>, 1, 0, kMaxKeyCode},
    {"CamRight", Field<&GameSettings::camRight>, 1, 0, kMaxKeyCode},
    {"CamZoomin", Field<&GameSettings::camZoomIn>, 1, 0, kMaxKeyCode},
    {"CamZoomout", Field<&GameSettings::camZoomOut>, 1, 0, kMaxKeyCode},
    {"DynamicLight", Field<&GameSettings::dynamicLight>, 1, 0, 1},
    {"TextureQ", Field<&GameSettings::textureQ>, 1, 0, 1},
};

// Decimal conversion of the leading digits, as the runtime's atoi: "x" is 0.
int32_t ToInt(const char* token, size_t length) {
    char buf[32];
    const size_t n = length < sizeof buf - 1 ? length : sizeof buf - 1;
    std::memcpy(buf, token, n);
    buf[n] = '\0';
    long long v = std::strtoll(buf, nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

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
        if (i > start) out.push_back({line + start, i - start});
    }
    return out;
}

template <typename Apply>
void ForEachLine(const char* text, size_t size, Apply apply) {
    size_t pos = 0;
    while (pos < size) {
        const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', size - pos));
        const size_t end = nl ? static_cast<size_t>(nl - text) : size;
        // Lines are read at most 255 characters at a time; longer ones are cut.
        const size_t length = end - pos < 255 ? end - pos : 255;
        apply(Tokens(text + pos, length));
        pos = end + 1;
    }
}

bool IsNumber(const Token& t) {
    size_t i = t.length > 1 && t.text[0] == '-' ? 1 : 0;
    for (; i < t.length; ++i)
        if (t.text[i] < '0' || t.text[i] > '9') return false;
    return t.length > 0;
}

// A line as the writer makes it: a known key and all its values, in decimal.
// Stray bytes, an unknown key or a missing value mark the file as damaged.
bool IsSettingsLine(const std::vector<Token>& tokens) {
    for (const KeyInfo& key : kKeys) {
        if (!plat::EqualsIgnoringCase({tokens[0].text, tokens[0].length}, key.name)) continue;
        if (tokens.size() != static_cast<size_t>(1 + key.count)) return false;
        for (size_t v = 1; v < tokens.size(); ++v)
            if (!IsNumber(tokens[v])) return false;
        return true;
    }
    return false;
}

}  // namespace

const char* SettingsKeyName(int index) {
    return index >= 0 && index < kSettingsKeyCount ? kKeys[index].name : nullptr;
}

void SetDefaultSettings(GameSettings* s) {
    *s = GameSettings{1,          1,          0,          0,         2,          1,          2,
                      1,          50,         50,         50,        27,         23,         5,
                      8,          {16, 1, 1}, {14, 2, 2}, {7, 3, 0}, {28, 4, 0}, {26, 5, 0}, {41, 0, 0},
                      {22, 7, 3}, {21, 8, 0}, 1,          0,         0,          0,          {45, 0, 0},
                      {30, 9, 0}, {51, 5, 0}, {44, 6, 0}, 3,         4,          2,          1};
}

void ParseSettingsText(const char* text, size_t size, GameSettings* settings) {
    if (!text || !settings) return;
    ForEachLine(text, size, [&](const std::vector<Token>& tokens) {
        if (tokens.empty()) return;
        for (const KeyInfo& key : kKeys) {
            if (!plat::EqualsIgnoringCase({tokens[0].text, tokens[0].length}, key.name)) continue;
            // A key without all of its values leaves the setting unchanged.
            if (tokens.size() < static_cast<size_t>(1 + key.count)) return;
            int32_t* field = key.field(*settings);
            for (int v = 0; v < key.count; ++v) field[v] = ToInt(tokens[1 + v].text, tokens[1 + v].length);
            return;
        }
    });
}

int ResetSettingsOutOfRange(GameSettings* settings) {
    GameSettings defaults;
    SetDefaultSettings(&defaults);
    int reset = 0;
    for (const KeyInfo& key : kKeys) {
        int32_t* field = key.field(*settings);
        const int32_t* fallback = key.field(defaults);
        const int32_t high[3] = {key.high, kMaxControllerCode, kMaxMouseCode};
        for (int v = 0; v < key.count; ++v) {
            // The settings tool writes -1 for a list left without a choice:
            // the client takes its default there, and it is not damage.
            if (field[v] == -1) {
                field[v] = fallback[v];
                continue;
            }
            if (field[v] >= key.low && field[v] <= high[v]) continue;
            plat::DebugPrintf(
                "Warning: settings: %s value %d is out of range %d..%d; the default %d is used\n", key.name,
                field[v], key.low, high[v], fallback[v]);
            field[v] = fallback[v];
            ++reset;
        }
    }
    return reset;
}

SettingsReadReport ReadSettingsText(const char* text, size_t size, GameSettings* settings) {
    SettingsReadReport report;
    SetDefaultSettings(settings);
    if (text == nullptr) return report;
    ParseSettingsText(text, size, settings);
    ForEachLine(text, size, [&](const std::vector<Token>& tokens) {
        if (!tokens.empty() && !IsSettingsLine(tokens)) ++report.badLines;
    });
    report.outOfRange = ResetSettingsOutOfRange(settings);
    return report;
}

std::string FormatSettingsText(const GameSettings& settings) {
    GameSettings copy = settings;
    std::string out;
    char line[96];
    for (const KeyInfo& key : kKeys) {
        const int32_t* f = key.field(copy);
        if (key.count == 1) {
            std::snprintf(line, sizeof line, "%s %d\r\n", key.name, f[0]);
        } else {
            std::snprintf(line, sizeof line, "%s %d %d %d\r\n", key.name, f[0], f[1], f[2]);
        }
        out += line;
    }
    return out;
}

int LoadSettingsFile(const char* path, GameSettings* settings, SettingsReadReport* report) {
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
    return 1;
}

std::string DamagedSettingsName(const char* path) {
    return std::string(path != nullptr ? path : "") + ".bad";
}

int SaveSettingsFile(const char* path, const GameSettings& settings) {
    if (!path) return 0;
    const std::string text = FormatSettingsText(settings);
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
    const size_t slash = whole.find_last_of("/\\");
    const std::string folder =
        slash == std::string_view::npos ? "." : std::string(whole.substr(0, slash + 1));
    const std::string name(slash == std::string_view::npos ? whole : whole.substr(slash + 1));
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
        if (t.size() < 2) return;
        const int32_t v = ToInt(t[1].text, t[1].length);
        const std::string_view key(t[0].text, t[0].length);
        if (plat::EqualsIgnoringCase(key, "BeFullScreen")) {
            display->fullScreen = v;
        } else if (plat::EqualsIgnoringCase(key, "BeHAL")) {
            display->hardwareDevice = v;
        } else if (plat::EqualsIgnoringCase(key, "Resolution")) {
            if (v == 0) display->resolutionCode = 3;
            if (v == 1) display->resolutionCode = 2;
            if (v == 2) display->resolutionCode = 1;
        } else if (plat::EqualsIgnoringCase(key, "ColorDepth")) {
            display->colorDepth = v == 1 ? 32 : 16;
        }
    });
    return 1;
}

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
    const int32_t offset = static_cast<int32_t>((1.0f - brightness) * 65535.0f);
    const float exponent = (1.5f - gammaFactor) * (1.5f - gammaFactor);
    for (int i = 0; i < 256; ++i) {
        const uint16_t base = static_cast<uint16_t>(
            static_cast<int64_t>(65535.0 * std::pow(i / 256.0, static_cast<double>(exponent))));
        const uint16_t value = static_cast<uint16_t>(static_cast<int64_t>(base * contrast));
        const uint16_t off = static_cast<uint16_t>(offset);
        ramp[i] = value > off ? static_cast<uint16_t>(value - off) : 0;
    }
}

float MusicVolumeForSetting(int32_t music) {
    float v = static_cast<float>(music) * 0.01f + 0.7f;
    return v > 1.0f ? 1.0f : v;
}
