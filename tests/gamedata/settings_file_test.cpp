#include "gamedata/settings_file.h"

#include <gtest/gtest.h>
#include <platform/sys.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

GameSettings Parse(const std::string& text) {
    GameSettings s;
    SetDefaultSettings(&s);
    ParseSettingsText(text.data(), text.size(), &s);
    return s;
}

std::string TempFile(const char* name) {
    return (fs::temp_directory_path() / (std::to_string(::getpid()) + name)).string();
}

}  // namespace

TEST(SettingsFile, DefaultsMatchTheTable) {
    GameSettings s;
    SetDefaultSettings(&s);
    EXPECT_EQ(s.beFullScreen, 1);
    EXPECT_EQ(s.resolution, 0);
    EXPECT_EQ(s.gamma, 50);
    EXPECT_EQ(s.up, 27);
    EXPECT_EQ(s.action.keyboard, 16);
    EXPECT_EQ(s.cameraReset.mouse, 3);
    EXPECT_EQ(s.uiOk.controller, 5);
    EXPECT_EQ(s.camZoomOut, 1);
    EXPECT_EQ(s.textureQ, 0);
    EXPECT_EQ(s.mouseMove, 1);
}

// The 35 keys in write order with their defaults, worked out from the file's
// description: the key table must hold exactly these, and a file without a
// key's line must leave that key at this default while the other lines read.
TEST(SettingsFile, EveryKeyInWriteOrderTakesItsDefaultWhereTheFileHasNoLine) {
    struct Expected {
        const char* name;
        std::vector<int32_t> defaults;
    } expected[] = {
        {"BeFullScreen", {1}},
        {"BeHAL", {1}},
        {"Resolution", {0}},
        {"ColorDepth", {0}},
        {"CharacterQuality", {2}},
        {"FarPlane", {1}},
        {"Shadow", {2}},
        {"FSAntiAlias", {1}},
        {"Gamma", {50}},
        {"BGM", {50}},
        {"Sound", {50}},
        {"Up", {27}},
        {"Down", {23}},
        {"Left", {5}},
        {"Right", {8}},
        {"Action", {16, 1, 1}},
        {"Jump", {14, 2, 2}},
        {"Heal", {7, 3, 0}},
        {"Mana", {28, 4, 0}},
        {"System", {26, 5, 0}},
        {"Message", {41, 0, 0}},
        {"CameraReset", {22, 7, 3}},
        {"ChangeEquip", {21, 8, 0}},
        {"MouseMove", {1}},
        {"CamRotDir", {0}},
        {"CamRot", {45, 0, 0}},
        {"Eng", {30, 9, 0}},
        {"Uiok", {51, 5, 0}},
        {"Uicancel", {44, 6, 0}},
        {"CamLeft", {3}},
        {"CamRight", {4}},
        {"CamZoomin", {2}},
        {"CamZoomout", {1}},
        {"DynamicLight", {0}},
        {"TextureQ", {0}},
    };
    const auto keys = SettingsKeys();
    ASSERT_EQ(keys.size(), std::size(expected));

    // Every value moved off its default, still in range (each range holds 0 and 1).
    GameSettings moved;
    SetDefaultSettings(&moved);
    for (const SettingsKey& key : keys)
        for (int v = 0; v < key.count; ++v) *key.value(moved, v) = key.defaults[v] == 0 ? 1 : 0;
    const std::string whole = FormatSettingsText(moved);

    for (size_t k = 0; k < keys.size(); ++k) {
        const SettingsKey& key = keys[k];
        SCOPED_TRACE(key.name);
        EXPECT_STREQ(key.name, expected[k].name);
        ASSERT_EQ(static_cast<size_t>(key.count), expected[k].defaults.size());

        // The file without this key's line.
        const size_t at = whole.find(std::string("\n") + key.name + " ");
        const size_t start = k == 0 ? 0 : at + 1;
        ASSERT_TRUE(k == 0 || at != std::string::npos);
        const std::string text = whole.substr(0, start) + whole.substr(whole.find('\n', start) + 1);
        GameSettings read;
        const SettingsReadReport report = ReadSettingsText(text.data(), text.size(), &read);
        EXPECT_EQ(report.badLines, 0);
        EXPECT_EQ(report.outOfRange, 0);
        for (int v = 0; v < key.count; ++v) {
            EXPECT_EQ(key.defaults[v], expected[k].defaults[v]) << "value " << v;
            EXPECT_EQ(*key.value(read, v), expected[k].defaults[v]) << "value " << v;
        }
        // The other lines still read.
        const SettingsKey& other = keys[(k + 1) % keys.size()];
        EXPECT_EQ(*other.value(read, 0), *other.value(moved, 0)) << other.name;
    }
}

TEST(SettingsFile, ReadingRules) {
    struct Case {
        const char* text;
        int32_t GameSettings::*field;
        int32_t expected;
    } cases[] = {
        {"bgm 80\n", &GameSettings::bgm, 80},                       // keys ignore case
        {"BGM 10\r\nBGM 20\r\n", &GameSettings::bgm, 20},           // last one wins
        {"Sound\n", &GameSettings::sound, 50},                      // key without value: unchanged
        {"Sound abc\n", &GameSettings::sound, 0},                   // not a number reads as 0
        {"Unknown 5\n\n  Gamma   7  \n", &GameSettings::gamma, 7},  // unknown keys and blanks skipped
        {"Resolution 2", &GameSettings::resolution, 2},             // last line without a line end
        {"ShadowX 1\nShadow 0\n", &GameSettings::shadow, 0},        // whole-token match only
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.text).*c.field, c.expected) << c.text;

    GameSettings s = Parse("Jump 1 2 3\nHeal 9 9\n");
    EXPECT_EQ(s.jump.keyboard, 1);
    EXPECT_EQ(s.jump.controller, 2);
    EXPECT_EQ(s.jump.mouse, 3);
    EXPECT_EQ(s.heal.keyboard, 7);  // a binding needs all three values
}

TEST(SettingsFile, WritesEveryKeyInTableOrderWithCrLf) {
    GameSettings s = Parse("TextureQ 1\nUp 99\nAction 4 5 6\n");
    const std::string text = FormatSettingsText(s);
    EXPECT_EQ(text.rfind("BeFullScreen 1\r\nBeHAL 1\r\nResolution 0\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nUp 99\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nAction 4 5 6\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nMouseMove 1\r\nCamRotDir 0\r\nCamRot 45 0 0\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 28), "DynamicLight 0\r\nTextureQ 1\r\n");
    size_t lines = 0;
    for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
    EXPECT_EQ(lines, 35u);
    // What is written reads back to the same record.
    GameSettings back = Parse(text);
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST(SettingsFile, SaveAndLoadThroughAFile) {
    const std::string path = TempFile("_vhconfig.ini");
    GameSettings s;
    EXPECT_EQ(LoadSettingsFile(path.c_str(), &s), 0);  // missing: defaults
    EXPECT_EQ(s.gamma, 50);
    s.bgm = 33;
    ASSERT_EQ(SaveSettingsFile(path.c_str(), s), 1);
    GameSettings back;
    ASSERT_EQ(LoadSettingsFile(path.c_str(), &back), 1);
    EXPECT_EQ(back.bgm, 33);
    // A write that cannot happen keeps the old file.
    EXPECT_EQ(SaveSettingsFile((path + ".d/x/none.ini").c_str(), s), 0);
    fs::remove(path);
}

// A damaged file says how many lines did not read; values out of range go
// back to their defaults instead of surviving (an "Up" of 9999 would leave
// the forward key unbound).
TEST(SettingsFile, DamageIsReportedAndValuesOutOfRangeTakeTheirDefaults) {
    struct Case {
        std::string text;
        int badLines, outOfRange;
    } cases[] = {
        {FormatSettingsText([] {
             GameSettings d;
             SetDefaultSettings(&d);
             return d;
         }()),
         0, 0},                                         // what the writer writes reads clean
        {"\x01\xFF\xFEgarbage\nUp 9999\n", 1, 1},       // junk bytes and a key code past the table
        {"Gamma 101\nBGM -2\nSound 100\n", 0, 2},       // volumes are 0..100
        {"BGM -1\nUp -1\n", 0, 0},                      // -1, a list left without a choice: the default
        {"Action 16 11 4\n", 0, 2},                     // controller 1..10, mouse 1..3
        {"Sound abc\nHeal 9 9\nJump 1 2 3 4\n", 3, 0},  // not a number, a value short, one too many
        {"Unknown 5\n\n  \r\n", 1, 0},                  // blank lines are fine, an unknown key is not
    };
    for (const Case& c : cases) {
        GameSettings s;
        const SettingsReadReport r = ReadSettingsText(c.text.data(), c.text.size(), &s);
        EXPECT_EQ(r.badLines, c.badLines) << c.text;
        EXPECT_EQ(r.outOfRange, c.outOfRange) << c.text;
    }
    GameSettings s;
    const std::string text = "Up 9999\nDown 3\nAction 16 11 2\nGamma 101\n";
    ReadSettingsText(text.data(), text.size(), &s);
    EXPECT_EQ(s.up, 27);
    EXPECT_EQ(s.down, 3);
    EXPECT_EQ(s.action.keyboard, 16);
    EXPECT_EQ(s.action.controller, 1);
    EXPECT_EQ(s.action.mouse, 2);
    EXPECT_EQ(s.gamma, 50);
}

TEST(SettingsFile, DisplaySettingsTranslateResolutionAndDepth) {
    const std::string path = TempFile("_display.ini");
    DisplaySettings d;
    EXPECT_EQ(ReadDisplaySettings(path.c_str(), &d), 0);
    EXPECT_EQ(d.resolutionCode, 2);  // 800x600 without a file
    EXPECT_EQ(d.colorDepth, 16);
    struct Case {
        const char* text;
        int code, depth;
    } cases[] = {{"Resolution 0\nColorDepth 1\n", 3, 32},
                 {"resolution 2\r\ncolordepth 0\r\n", 1, 16},
                 {"Resolution 7\n", 2, 16}};
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        ASSERT_EQ(ReadDisplaySettings(path.c_str(), &d), 1);
        EXPECT_EQ(d.resolutionCode, c.code) << c.text;
        EXPECT_EQ(d.colorDepth, c.depth) << c.text;
    }
    fs::remove(path);
    EXPECT_EQ(ResolutionSettingForCode(2), 1);
    EXPECT_EQ(ResolutionSettingForCode(3), 0);
}

TEST(SettingsFile, GammaRampAndMusicVolume) {
    uint16_t ramp[256];
    BuildGammaRamp(1.0f, 1.0f, 50 * 0.01f, ramp);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[128], 32767);
    EXPECT_EQ(ramp[255], 65279);
    uint16_t dark[256], bright[256];
    BuildGammaRamp(1.0f, 1.0f, 0.0f, dark);
    BuildGammaRamp(1.0f, 1.0f, 1.0f, bright);
    EXPECT_LT(dark[128], ramp[128]);
    EXPECT_GT(bright[128], ramp[128]);
    uint16_t dim[256];
    BuildGammaRamp(0.5f, 1.0f, 0.5f, dim);  // brightness offsets the ramp down, floored at 0
    EXPECT_EQ(dim[64], 0);
    EXPECT_EQ(dim[255], 65279 - 32767);

    EXPECT_FLOAT_EQ(MusicVolumeForSetting(0), 0.7f);
    EXPECT_FLOAT_EQ(MusicVolumeForSetting(30), 1.0f);
    EXPECT_FLOAT_EQ(MusicVolumeForSetting(100), 1.0f);
}

// Writers killed between their temporary file and its rename leave copies of
// "vhconfig.ini" behind: the ones of ended writers go, a write in flight and
// other files' temporaries stay.
TEST(SettingsFile, StaleTemporariesOfEndedWritersAreRemoved) {
    const fs::path folder = fs::temp_directory_path() / ("vh_settings_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
    const std::vector<std::string> stale = {".vhconfig.ini." + dead + ".0.0a1b2c3d.tmp",
                                            ".vhconfig.ini." + dead + ".7.DEADBEEF.tmp"};
    const std::vector<std::string> kept = {
        "vhconfig.ini",
        ".vhconfig.ini." + alive + ".1.0a1b2c3d.tmp",     // a write in flight
        ".old.vhconfig.ini." + dead + ".0.0a1b2c3d.tmp",  // another file's
        ".Hero.sav." + dead + ".0.0a1b2c3d.tmp",
    };
    for (const auto& n : stale) std::ofstream(folder / n) << "x";
    for (const auto& n : kept) std::ofstream(folder / n) << "x";
    plat::FlushPathCache();
    EXPECT_EQ(RemoveStaleSettingsTemporaries((folder / "vhconfig.ini").string().c_str()), 2);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    fs::remove_all(folder);
}
