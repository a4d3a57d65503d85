// The settings tool's dialog without its window: the drop-down lists with
// their entries and selections, how they map onto the settings record, the
// dialog layout in dialog units, and where the client program is started from.
// The lists and their labels come from the settings file's key table, so a key
// given a control there shows here by itself. The Qt window in config_dialog.*
// is a thin view over this.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gamedata/settings_file.h"

namespace q7config {

// The client program, started from the tool's own folder.
inline constexpr const char* kClientProgramName = "varnholt";
// The settings file, in the client's folder (the tool's own).
inline constexpr const char* kSettingsFileName = "vhconfig.ini";

// Control ids of the dialog.
enum : int {
    kPictureQualityList = 1000,
    kStartGameButton = 1005,
    kDefaultsButton = 1007,
    kCameraDirectionList = 1012,
    kCancelButton = 2,
};

// What a list offers (its entries are SettingsChoiceTexts); the three binding
// kinds are also the three columns whose duplicates are cleared.
using ListKind = SettingsChoices;

using DialogRect = SettingsRect;

struct ListInfo {
    int id;
    ListKind kind;
    DialogRect rect;  // height is that of the opened list
    const SettingsKey* key;
    int value;  // which of the key's values the list edits

    int32_t* Field(GameSettings& settings) const { return key->value(settings, value); }
};

// The lists in binding-table order: picture quality, camera direction, then
// the binding rows from top to bottom, keyboard before joystick before mouse.
std::span<const ListInfo> Lists();
// Position of a list id in Lists(); -1 when no list has that id.
int ListIndexForId(int id);

// The texts a list kind offers; an entry's index is the value it stands for.
std::span<const char* const> ListEntries(ListKind kind);

// For a binding column, the other lists checked when one of them changes, in
// checking order (the order does not change the outcome). Empty for the two
// single lists.
std::span<const int> DuplicateCheckOrder(ListKind column);

// Everything else the dialog shows.
enum class StaticKind { GroupBox, Label, PushButton };
struct StaticControl {
    StaticKind kind;
    int id;  // -1 for group boxes and labels
    DialogRect rect;
    const char* text;  // UTF-8
};
std::span<const StaticControl> StaticControls();

// What the dialog shows for a key table: its lists, their labels beside the
// tool's own group boxes and buttons, and each binding column's checking order.
class DialogLayout {
  public:
    explicit DialogLayout(std::span<const SettingsKey> keys);

    std::span<const ListInfo> Lists() const { return lists_; }
    std::span<const StaticControl> StaticControls() const { return statics_; }
    std::span<const int> DuplicateCheckOrder(ListKind column) const;
    int ListIndexForId(int id) const;

  private:
    std::vector<ListInfo> lists_;
    std::vector<StaticControl> statics_;
    std::vector<int> keyboardOrder_, joystickOrder_, mouseOrder_;
};

// The layout of the game's own key table.
const DialogLayout& GameDialogLayout();

inline constexpr int kDialogWidth = 449;   // dialog units
inline constexpr int kDialogHeight = 391;  // dialog units
inline constexpr const char* kDialogCaption = "Varnholt游戏设定";
inline constexpr const char* kDialogFontFace = "新细明体";
inline constexpr int kDialogFontPoints = 9;

// Message box texts.
inline constexpr const char* kStartFailedText = "游戏执行档错误!";
inline constexpr const char* kErrorCaption = "错误!";
inline constexpr const char* kSaveFailedText = "设定档写入错误!";

// The folder part of the tool's own path ("." when it has none) and the client
// program beside it.
std::string FolderOfPath(const std::string& path);
std::string ClientProgramPath(const std::string& toolFolder);

// The dialog's state: the settings record and the selection of every list.
class ConfigModel {
  public:
    ConfigModel() : ConfigModel(SettingsKeys()) {}
    // Over another key table: the file is read and written with it, and its
    // keys with controls get lists.
    explicit ConfigModel(std::span<const SettingsKey> keys);

    const DialogLayout& Layout() const { return layout_; }

    const GameSettings& Settings() const { return settings_; }
    GameSettings& Settings() { return settings_; }

    // Selected entry of a list, -1 for none or an unknown id.
    int Selection(int id) const;
    // Selects an entry as the program does: an index outside the list's
    // entries leaves the list without a selection. Nothing else changes.
    void Select(int id, int index);
    // Selects an entry as the player does: a binding list then clears every
    // other list of its column that shows the same entry (to entry 0, "none").
    void Choose(int id, int index);

    // Selects in every list the entry of its settings value.
    void SettingsToCombos();
    // Reads every selection back into the record and applies the picture
    // quality. A list without a selection leaves its value as read, so a
    // value the lists do not offer survives a save.
    void CombosToSettings();

    // The tool's reader: the client's defaults with picture quality "middle"
    // (Resolution 1), then the file when `path` is given and can be read; the
    // lists show the result either way. 1 when the file was read.
    int LoadSettings(const char* path);
    // Reads the lists back and rewrites the file whole. 1/0; on failure the
    // previous file stays as it was.
    int SaveSettings(const char* path);
    // The defaults button: defaults shown, nothing written.
    void LoadDefaults() { LoadSettings(nullptr); }

  private:
    std::span<const SettingsKey> keys_;
    DialogLayout layout_;
    GameSettings settings_{};
    std::vector<int> selection_;
};

}  // namespace q7config
