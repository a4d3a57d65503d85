// "vhconfig.ini": the client's display options, quality choices, volumes and
// key bindings, one key a line. The client and the settings tool share this
// reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A key binding: keyboard, controller and mouse codes.
struct KeyBinding {
    int32_t keyboard;
    int32_t controller;
    int32_t mouse;
};

// The record, fields in the order the game keeps them. Each field has its row
// in SettingsKeys (settings_file.cpp), which gives its key, default and range.
struct GameSettings {
    int32_t beFullScreen;
    int32_t beHAL;
    int32_t resolution;  // 0 640x480, 1 800x600, 2 1024x768
    int32_t colorDepth;  // 1 = 32-bit
    int32_t characterQuality;
    int32_t farPlane;
    int32_t shadow;
    int32_t fsAntiAlias;
    int32_t gamma;  // 0..100
    int32_t bgm;    // 0..100
    int32_t sound;  // 0..100
    int32_t up;
    int32_t down;
    int32_t left;
    int32_t right;
    KeyBinding action;
    KeyBinding jump;
    KeyBinding heal;
    KeyBinding mana;
    KeyBinding system;
    KeyBinding message;
    KeyBinding cameraReset;
    KeyBinding changeEquip;
    int32_t mouseMove;
    int32_t textureQ;
    int32_t dynamicLight;
    int32_t camRotDir;
    KeyBinding camRot;
    KeyBinding eng;
    KeyBinding uiOk;
    KeyBinding uiCancel;
    int32_t camLeft;
    int32_t camRight;
    int32_t camZoomIn;
    int32_t camZoomOut;
};

// What the values of a setting name, index = value: the entries its list in
// the settings tool offers. A value with choices lies in 0 .. entries - 1.
enum class SettingsChoices : uint8_t { None, PictureQuality, CameraDirection, Keyboard, Joystick, Mouse };

// The entries of a choice list, UTF-8; empty for None. Keyboard codes index
// the game's table of 54 keys; joystick buttons are 1..10 and mouse buttons
// 1..3, 0 binding none.
std::span<const char* const> SettingsChoiceTexts(SettingsChoices choices);

// Where the settings tool shows a key.
enum class SettingsGroup : uint8_t {
    None,      // no control: the tool writes the value back as it read it
    Game,      // "游戏设定": picture quality and camera direction
    Controls,  // "操控设定"
    Advanced,  // "进阶设定"
};

struct SettingsRect {
    int x, y, width, height;  // dialog units of the settings tool
};

// How the settings tool shows a key: a label, and a drop-down list for each
// value it edits, offering that value's choices.
struct SettingsControl {
    SettingsGroup group = SettingsGroup::None;
    const char* label = nullptr;  // UTF-8
    SettingsRect labelRect{};
    int listTop = 0;      // the lists' top (a mouse list's one unit higher)
    int listIds[3] = {};  // the control id of each value's list; 0 for none
};

// One key of "vhconfig.ini": the file, the client's defaults and the settings
// tool all go through the table of these (SettingsKeys), so a key is one row.
struct SettingsKey {
    const char* name;                         // in the file; read without regard to case
    int32_t* (*value)(GameSettings&, int v);  // value v (0 .. count - 1) of the record
    int count;                                // 1, or 3 for a binding (keyboard, joystick, mouse)
    int32_t defaults[3];                      // what the record holds where the file has no line
    SettingsChoices choices[3];               // what each value names, which also bounds it
    int32_t high;                             // the largest value of a value without choices
    SettingsControl control;

    // The largest value v may take; the smallest is 0.
    int32_t High(int v) const;
};

// The keys in file (write) order.
std::span<const SettingsKey> SettingsKeys();

// Every key of `keys` to its default. Each function below takes the key table
// too: the game's by default, another only where a test adds a key.
void SetDefaultSettings(GameSettings* settings, std::span<const SettingsKey> keys = SettingsKeys());

// Applies the lines of a settings text over `settings`: keys compare without
// regard to case, the last of a repeated key wins, unknown keys and lines
// without their values leave things unchanged.
void ParseSettingsText(const char* text, size_t size, GameSettings* settings,
                       std::span<const SettingsKey> keys = SettingsKeys());

// One line per key in table order, each ended by CR LF.
std::string FormatSettingsText(const GameSettings& settings,
                               std::span<const SettingsKey> keys = SettingsKeys());

// What reading a settings text found wrong.
struct SettingsReadReport {
    int badLines = 0;    // non-blank lines that are no "key value(s)" line of the table
    int outOfRange = 0;  // values outside their range, put back to their defaults
};

// Puts every value outside its range (options, volumes, quality choices,
// key, controller and mouse codes) back to its default; the number changed.
// A -1 (a list the settings tool left without a choice) takes its default too
// but is not counted.
int ResetSettingsOutOfRange(GameSettings* settings, std::span<const SettingsKey> keys = SettingsKeys());

// ParseSettingsText over the defaults, then ResetSettingsOutOfRange; says
// what did not read.
SettingsReadReport ReadSettingsText(const char* text, size_t size, GameSettings* settings,
                                    std::span<const SettingsKey> keys = SettingsKeys());

// Defaults, then the file (ReadSettingsText). 1 when the file was read, 0
// when it could not be opened (the defaults stay). `report` may be null.
int LoadSettingsFile(const char* path, GameSettings* settings, SettingsReadReport* report = nullptr);

// The name a damaged settings file is kept under beside the new one.
std::string DamagedSettingsName(const char* path);

// Rewrites the file whole through a temporary file, so a failed write keeps
// the previous file. 1/0.
int SaveSettingsFile(const char* path, const GameSettings& settings,
                     std::span<const SettingsKey> keys = SettingsKeys());

// Removes the temporary files that settings writers killed before their
// rename left beside the file at `path` (never a write in flight of a program
// that still runs); logs and returns how many. Run once at start, by each
// program that writes the file.
int RemoveStaleSettingsTemporaries(const char* path);

// The four display keys the program reads before its window exists.
struct DisplaySettings {
    int32_t fullScreen = 1;
    int32_t hardwareDevice = 1;
    int32_t resolutionCode = 2;  // 1 1024x768, 2 800x600, 3 640x480
    int32_t colorDepth = 16;
};

int ReadDisplaySettings(const char* path, DisplaySettings* display);

// The settings file's resolution value for a display resolution code
// (1 -> 2, 2 -> 1, 3 -> 0); -1 for other codes.
int32_t ResolutionSettingForCode(int32_t code);

// Gamma ramp of 256 16-bit entries, the same for red, green and blue.
void BuildGammaRamp(float brightness, float contrast, float gammaFactor, uint16_t ramp[256]);

// Music volume for a 0..100 setting: setting * 0.01 + 0.7, at most 1.0.
float MusicVolumeForSetting(int32_t music);
