// The front end's list of up to ten saved characters: filled from the save
// folder ("..\Save\*.sav") offline or from the lobby's saved games online,
// shown on the load screen, extended by character creation and shrunk by
// deletion. Every job, body type, face and body that comes from a save file
// or a lobby record is checked before it names a picture or a file, and save
// files are only ever named "save00".."save09" inside the save folder.
// Main thread only.
#pragma once

#include <platform/sys.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ActorStats;
class GameDatabase;

constexpr int kSaveSlotCount = 10;

struct SaveSlot {
    char iconName[16] = {};  // "m%d%di%02d": job, body type, face
    int32_t iconWidth = 0;   // 52 when used; 0 = free
    int32_t iconHeight = 0;
    char name[16] = {};  // at most 15 bytes
    int32_t job = 0;
    int32_t bodyType = 0;
    int32_t face = 0;
    int32_t body = 0;
    char fileName[128] = {};  // save file base name ("save03"); empty online

    bool Used() const { return iconWidth != 0; }
};

// A saved game as the lobby lists it.
struct OnlineSaveEntry {
    std::string modelFile;  // "m0%d%d.cha"
    int32_t head = 0;
    int32_t body = 0;
    std::string name;
};

// Job 1..4, body type 1..2, face and body 0..6.
bool IsValidCharacterLook(int job, int bodyType, int face, int body);
// Job and body type from the two digits of a model file name "m0JT.cha";
// false when they are missing or out of range.
bool ParseModelFileName(std::string_view model, int* job, int* bodyType);
// True for "save00".."save09" (any letter case); `number` gets 0..9.
bool ParseLocalSaveName(std::string_view baseName, int* number);

// Where the slots are shown and what they need of the game link and the
// lobby. The defaults stand in until the load and creation screens, the
// preview and the lobby exist.
class SaveSlotServices {
  public:
    virtual ~SaveSlotServices() = default;
    // Load screen: info text 30034 and the row highlights.
    virtual void ClearInfo() {}
    virtual void SetInfoLine(int /*line*/, const char* /*text*/) {}
    virtual void ClearRowHighlights() {}
    // Character creation: description text 60018.
    virtual void ClearJobDescription() {}
    virtual void SetJobDescriptionLine(int /*line*/, const char* /*text*/) {}
    // The front end's preview character and profile.
    virtual void SetPreviewVisible(bool /*on*/) {}
    virtual void SetPreviewCharacter(int /*job*/, int /*bodyType*/, int /*face*/, int /*body*/) {}
    virtual void SetProfileName(const char* /*name*/) {}
    virtual void ShowNotice(const char* /*text*/) {}
    // Game link and lobby.
    virtual void SetSaveGameSlot(int /*slot*/) {}
    virtual bool GetOnlineSave(int /*slot*/, ActorStats* /*record*/) { return false; }
    virtual bool StoreOnlineSave(int /*slot*/, const ActorStats& /*record*/) { return false; }
    virtual void DeleteOnlineSave(int /*slot*/) {}
    virtual std::vector<OnlineSaveEntry> OnlineSaves() { return {}; }
};

class SaveSlotList {
  public:
    SaveSlotList();
    ~SaveSlotList();

    // The save folder (default "..\Save\"); tests point it elsewhere.
    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    const std::string& Folder() const { return folder_; }
    void SetDatabase(const GameDatabase* db) { db_ = db; }
    void SetServices(SaveSlotServices* services) { services_ = services ? services : &standIn_; }

    void ClearSaveSlots();
    // Fills the first free slot; -1 when all ten are used or the look is out
    // of range (logged).
    int AddSaveSlot(int job, int bodyType, int face, int body, const char* name, const char* fileName);
    // Adds a slot for every readable save in the folder, in name order; files
    // that are not saves, cannot be read or describe no valid character are
    // skipped with a log line. Returns the slots added.
    int ScanSaveFolder();
    void LoadOnlineSaveSlots();
    // Frees the slot and deletes its save file; false when the slot is not in
    // use or its file could not be removed (the slot is freed either way).
    bool DeleteSaveSlot(int slot);
    void DeleteOnlineSaveSlot(int slot);
    int CountSaveSlots() const;
    // The first "save%02d" (0..9) that no file in the folder has taken;
    // empty when all ten are taken. False for a null or short buffer.
    bool FindFreeSaveName(char* out, size_t size) const;
    // Sets the slot's save file base name (only "save00".."save09").
    bool SetSlotFileName(int slot, const char* saveName);
    // Builds the new character of the slot into `record` (starting level and
    // equipment of its job).
    bool BuildNewCharacter(int slot, ActorStats* record) const;
    // Writes the slot's new character as `saveName`; refuses a name that is
    // not "save00".."save09" or that a file already has. True when written.
    bool CreateLocalCharacter(int slot, const char* saveName);
    bool CreateOnlineCharacter(int slot);
    // Character creation's local path in one call: a slot, a free save name
    // and the file. The slot index, or -1 (nothing kept, notice shown).
    int CreateNewLocalCharacter(int job, int bodyType, int face, int body, const char* name);

    // Shows the slot's character on the load screen for a screen of
    // `screenWidth` pixels (640, 800 or 1024).
    void ShowSaveSlot(int slot, int screenWidth);
    void ShowJobDescription(int job);
    void SetPreviewVisible(bool on);
    bool IsChapterOpen(int chapter);

    const SaveSlot& Slot(int n) const { return slots_[static_cast<size_t>(n)]; }
    const ActorStats* SelectedSave() const { return selected_; }
    bool Online() const { return online_; }
    // While another client holds the save folder, no save file is written or
    // deleted; the list still reads them.
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool ReadOnly() const { return readOnly_; }
    void SetOnline(bool on) { online_ = on; }
    bool PreviewVisible() const { return previewVisible_; }

  private:
    // Slot n (0 .. kSaveSlotCount - 1) holds this character; -1, with a log
    // line, for a look out of range.
    int FillSaveSlot(int n, int job, int bodyType, int face, int body, const char* name,
                     const char* fileName);
    std::string SavePath(const char* baseName) const;
    // Which of "save00".."save09" a file in the folder has (any letter case).
    std::array<bool, kSaveSlotCount> TakenSaveNumbers() const;

    std::array<SaveSlot, kSaveSlotCount> slots_{};
    std::string folder_;
    const GameDatabase* db_ = nullptr;
    SaveSlotServices standIn_;
    SaveSlotServices* services_ = &standIn_;
    std::unique_ptr<ActorStats> shown_;  // the record ShowSaveSlot fills
    const ActorStats* selected_ = nullptr;
    bool online_ = false;
    // What a scan says of the folder's other files: any number of them under
    // any names, so escaped and kept to a few lines a window.
    plat::LogLimiter skippedLog_{16};
    bool previewVisible_ = false;
    bool readOnly_ = false;
};

// The eight load-screen info lines of a saved character for a screen width:
// line numbers and texts.
struct SaveInfoLine {
    int line;
    std::string text;
};
std::vector<SaveInfoLine> FormatSaveInfoLines(const GameDatabase* db, const ActorStats& record,
                                              int screenWidth);
