/*
 * Turns a settings key table into a dialog's lists, labels and buttons, and moves values between
 * the settings record and the lists' selections. A model keeps one selection per list, at the
 * list's position in its layout, so an id is first turned into a position. Loading goes from
 * defaults to file to selections; saving goes from selections to record to file. The free layout
 * functions answer from one shared layout of the game's own table, while each model carries a
 * layout for the table it was given.
 */
#include "settings_tool/config_model.h"

#include <platform/sys.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace q7config {

namespace {

// Goes into a list's rectangle as its height; the window passes a height of its own when it places
// the closed list.
constexpr int kOpenedListHeight = 100;

// A list's place: each kind has its column; a mouse list sits one unit above
// the others of its row.
DialogRect ListRect(ListKind kind, int top) {
    switch (kind) {
        case ListKind::Keyboard:
            return {107, top, 49, kOpenedListHeight};
        case ListKind::Joystick:
            return {177, top, 43, kOpenedListHeight};
        case ListKind::Mouse:
            return {238, top - 1, 38, kOpenedListHeight};
        default:
            return {367, top, 50, kOpenedListHeight};
    }
}

// The tool's own controls: the groups around the lists and the buttons.
const StaticControl kGroupBoxes[] = {
    {StaticKind::GroupBox, -1, {303, 18, 120, 57}, "游戏设定"},
    {StaticKind::GroupBox, -1, {7, 7, 281, 151}, "操控设定"},
    {StaticKind::GroupBox, -1, {99, 15, 66, 137}, "键盘"},
    {StaticKind::GroupBox, -1, {169, 15, 57, 137}, "摇杆"},
    {StaticKind::GroupBox, -1, {230, 15, 53, 136}, "鼠标"},
    {StaticKind::GroupBox, -1, {7, 166, 281, 212}, "进阶设定"},
    {StaticKind::GroupBox, -1, {99, 181, 65, 194}, "键盘"},
    {StaticKind::GroupBox, -1, {170, 180, 57, 195}, "摇杆"},
    {StaticKind::GroupBox, -1, {229, 180, 53, 194}, "鼠标"},
};
const StaticControl kButtons[] = {
    {StaticKind::PushButton, kDefaultsButton, {305, 322, 50, 21}, "默认值"},
    {StaticKind::PushButton, kCancelButton, {305, 351, 50, 19}, "离开"},
    {StaticKind::PushButton, kStartGameButton, {365, 323, 61, 45}, "开始游戏"},
};

// The values the picture-quality choice writes besides Resolution.
struct QualityRow {
    int32_t characterQuality, farPlane, shadow, textureQ;
};
// Indexed by the picture-quality selection, so the rows must follow the order of that list's
// entries and cover all of them. Selection 1 gives characterQuality 2, farPlane 1, shadow 2 and
// textureQ 0.
constexpr QualityRow kQualityRows[] = {{1, 0, 1, 0}, {2, 1, 2, 0}, {3, 2, 3, 1}};

bool IsBindingKind(ListKind kind) {
    return kind == ListKind::Keyboard || kind == ListKind::Joystick || kind == ListKind::Mouse;
}

// The keys with a control, top to bottom: by group, then by the label's line.
std::vector<const SettingsKey*> ShownKeys(std::span<const SettingsKey> keys) {
    std::vector<const SettingsKey*> shown;
    for (const SettingsKey& key : keys)
        if (key.control.group != SettingsGroup::None) shown.push_back(&key);
    // Stable, so keys of one group whose labels share a y keep their table order. The order of the
    // lists follows from this.
    std::stable_sort(shown.begin(), shown.end(), [](const SettingsKey* a, const SettingsKey* b) {
        if (a->control.group != b->control.group) return a->control.group < b->control.group;
        return a->control.labelRect.y < b->control.labelRect.y;
    });
    return shown;
}

}  // namespace

// Lists keep pointers into the key table, so the table must outlive the layout and must not move
// in memory.
DialogLayout::DialogLayout(std::span<const SettingsKey> keys) {
    statics_.assign(std::begin(kGroupBoxes), std::end(kGroupBoxes));
    for (const SettingsKey* key : ShownKeys(keys)) {
        const SettingsControl& c = key->control;
        statics_.push_back({StaticKind::Label, -1, c.labelRect, c.label});
        for (int v = 0; v < key->count; ++v) {
            // Id 0 marks a value without a list. The value's index is stored with each list, so
            // ids {0, 21, 22} give two lists that still edit values 1 and 2.
            if (c.listIds[v] == 0) continue;
            const ListKind kind = key->choices[v];
            lists_.push_back({c.listIds[v], kind, ListRect(kind, c.listTop), key, v});
            if (kind == ListKind::Keyboard) keyboardOrder_.push_back(c.listIds[v]);
            if (kind == ListKind::Joystick) joystickOrder_.push_back(c.listIds[v]);
            if (kind == ListKind::Mouse) mouseOrder_.push_back(c.listIds[v]);
        }
    }
    statics_.insert(statics_.end(), std::begin(kButtons), std::end(kButtons));
}

std::span<const int> DialogLayout::DuplicateCheckOrder(ListKind column) const {
    switch (column) {
        case ListKind::Keyboard:
            return keyboardOrder_;
        case ListKind::Joystick:
            return joystickOrder_;
        case ListKind::Mouse:
            return mouseOrder_;
        default:
            return {};
    }
}

int DialogLayout::ListIndexForId(int id) const {
    for (size_t i = 0; i < lists_.size(); ++i) {
        if (lists_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// Built at the first call and kept until the program ends, so spans taken from it stay valid.
const DialogLayout& GameDialogLayout() {
    static const DialogLayout layout(SettingsKeys());
    return layout;
}

std::span<const ListInfo> Lists() {
    return GameDialogLayout().Lists();
}

int ListIndexForId(int id) {
    return GameDialogLayout().ListIndexForId(id);
}

std::span<const char* const> ListEntries(ListKind kind) {
    return SettingsChoiceTexts(kind);
}

std::span<const int> DuplicateCheckOrder(ListKind column) {
    return GameDialogLayout().DuplicateCheckOrder(column);
}

std::span<const StaticControl> StaticControls() {
    return GameDialogLayout().StaticControls();
}

// "/opt/game/tool" gives "/opt/game", "tool" gives "." and "/tool" gives "/", where cutting at the
// slash would leave an empty string.
std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ClientProgramPath(const std::string& toolFolder) {
    std::string path = toolFolder.empty() ? std::string(".") : toolFolder;
    // Keeps the root folder from getting a second slash; the empty case is replaced above because
    // back() needs at least one character.
    if (path.back() != '/') path += '/';
    return path + kClientProgramName;
}

// The selection count is taken from layout_, so layout_ must stay declared before selection_ in
// the class.
ConfigModel::ConfigModel(std::span<const SettingsKey> keys)
    : keys_(keys), layout_(keys), selection_(layout_.Lists().size(), -1) {
    LoadDefaults();
}

int ConfigModel::Selection(int id) const {
    const int i = layout_.ListIndexForId(id);
    return i < 0 ? -1 : selection_[i];
}

void ConfigModel::Select(int id, int index) {
    const int i = layout_.ListIndexForId(id);
    if (i < 0) return;
    const int count = static_cast<int>(ListEntries(layout_.Lists()[i].kind).size());
    // Entry positions run from 0 to count - 1: with 5 entries, 4 is kept, while 5 and -3 both
    // become -1.
    selection_[i] = index >= 0 && index < count ? index : -1;
}

void ConfigModel::Choose(int id, int index) {
    Select(id, index);
    const int i = layout_.ListIndexForId(id);
    if (i < 0 || !IsBindingKind(layout_.Lists()[i].kind)) return;
    const int chosen = selection_[i];
    // Clears through Select, not Choose, so one clearing does not set off another round. If
    // keyboard list A takes entry 5 and keyboard list B shows 5, B drops to 0; a joystick list
    // showing 5 is left alone.
    for (int other : layout_.DuplicateCheckOrder(layout_.Lists()[i].kind)) {
        if (other != id && Selection(other) == chosen) Select(other, 0);
    }
}

void ConfigModel::SettingsToCombos() {
    // Uses Select, so two lists that hold the same value in the file both show it; duplicates are
    // cleared when the player chooses.
    for (const ListInfo& list : layout_.Lists()) Select(list.id, *list.Field(settings_));
}

void ConfigModel::CombosToSettings() {
    // A list without a choice writes -1, which the client reads as its default.
    const auto lists = layout_.Lists();
    for (size_t i = 0; i < lists.size(); ++i) *lists[i].Field(settings_) = selection_[i];
    // Set on every save, whatever the file held for these three fields.
    settings_.colorDepth = 0;
    settings_.fsAntiAlias = 0;
    settings_.dynamicLight = 0;
    // Applied after the list loop, so the quality row has the last word on its four fields.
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
    SetDefaultSettings(&settings_, keys_);
    // Must come after the defaults, which it overrides, and before the parse, so that a value in
    // the file can replace it.
    settings_.resolution = 1;
    int read = 0;
    std::vector<uint8_t> bytes;
    if (path && plat::ReadWholeFile(path, &bytes)) {
        ParseSettingsText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &settings_, keys_);
        read = 1;
    }
    SettingsToCombos();
    return read;
}

int ConfigModel::SaveSettings(const char* path) {
    // The selections overwrite the record's list fields here, so a caller that changes such a
    // field through Settings() must call SettingsToCombos before saving.
    CombosToSettings();
    return SaveSettingsFile(path, settings_, keys_);
}

}  // namespace q7config
