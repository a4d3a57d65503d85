/*
 * Fills ten character slots from the save folder or from the lobby's list and turns a chosen slot
 * into a loaded record. Offline, a slot keeps the base name of its file; online, the slot index
 * itself is the key and the file name stays empty. Creation builds a record from a filled slot and
 * stores it, while showing a slot reads its save into one reused record that the chapter check
 * then consults. The online flag must match the way the list was filled, since showing a slot uses
 * it to choose the source.
 */
#include "screens/save_slots.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstring>

#include "characters/actor_stats.h"
#include "characters/save_game.h"
#include "gamedata/game_database.h"

namespace {

// A missing database or string becomes an empty text, so the result can go straight to %s or a
// string_view, neither of which takes null.
const char* Text(const GameDatabase* db, int n) {
    const char* s = db != nullptr ? db->GetString(n) : nullptr;
    return s != nullptr ? s : "";
}

// Copies at most size - 1 bytes and never leaves half a two-byte character.
void CopyText(char* out, size_t size, const char* text) {
    size_t n = 0;
    if (text != nullptr) {
        while (text[n] != 0 && n + 1 < size) {
            // With size 16, plain ASCII stops at 15 bytes. A two-byte character that starts at
            // byte 14 would fill bytes 14 and 15 and leave no room for the terminator, so the copy
            // then ends at 14.
            if (static_cast<unsigned char>(text[n]) >= 0x80) {
                if (text[n + 1] == 0 || n + 2 >= size) break;
                n += 2;
            } else {
                ++n;
            }
        }
        std::memcpy(out, text, n);
    }
    // Clearing the whole tail ends the text and removes what a longer earlier value left there; a
    // null text gives an all-zero field.
    std::memset(out + n, 0, size - n);
}

// The database has no string for this refusal.
constexpr const char* kNoFreeSaveText = "No free save slot";
// "這個存檔無法讀取，不能開始": this save cannot be read and cannot be started.
constexpr const char* kUnreadableSaveText =
    "\xB3\x6F\xAD\xD3\xA6\x73\xC0\xC9\xB5\x4C\xAA\x6B\xC5\xAA\xA8\xFA\xA1\x41\xA4\xA3\xAF\xE0\xB6\x7D\xA9"
    "\x6C";

struct StartItem {
    int position, type, id;
};

}  // namespace

bool IsValidCharacterLook(int job, int bodyType, int face, int body) {
    return job >= 1 && job <= 4 && bodyType >= 1 && bodyType <= 2 && face >= 0 && face <= 6 && body >= 0 &&
           body <= 6;
}

// Only the length and the characters at index 2 and 3 are tested: "m032.cha" gives job 3 and body
// type 2. On failure the outputs stay untouched.
bool ParseModelFileName(std::string_view model, int* job, int* bodyType) {
    if (model.size() < 4 || model[2] < '1' || model[2] > '4' || model[3] < '1' || model[3] > '2')
        return false;
    if (job != nullptr) *job = model[2] - '0';
    if (bodyType != nullptr) *bodyType = model[3] - '0';
    return true;
}

// The fifth character has to be 0, so "SAVE07" gives 7 while "save10" is refused. The number can
// therefore index the ten-entry table of taken names.
bool ParseLocalSaveName(std::string_view baseName, int* number) {
    if (baseName.size() != 6 || !plat::EqualsIgnoringCase(baseName.substr(0, 4), "save") ||
        baseName[4] != '0' || baseName[5] < '0' || baseName[5] > '9') {
        return false;
    }
    if (number != nullptr) *number = baseName[5] - '0';
    return true;
}

SaveSlotList::SaveSlotList() : folder_(kSaveFolder) {}
SaveSlotList::~SaveSlotList() = default;

std::string SaveSlotList::SavePath(const char* baseName) const {
    std::string path;
    if (!SaveFilePath(folder_.c_str(), baseName, &path)) return {};
    return path;
}

void SaveSlotList::ClearSaveSlots() {
    for (SaveSlot& s : slots_) s = SaveSlot{};
}

int SaveSlotList::AddSaveSlot(int job, int bodyType, int face, int body, const char* name,
                              const char* fileName) {
    for (int n = 0; n < kSaveSlotCount; ++n) {
        if (!slots_[static_cast<size_t>(n)].Used())
            return FillSaveSlot(n, job, bodyType, face, body, name, fileName);
    }
    return -1;
}

int SaveSlotList::FillSaveSlot(int n, int job, int bodyType, int face, int body, const char* name,
                               const char* fileName) {
    // Tested before the slot is reset, so a refused look leaves the slot as it was.
    if (!IsValidCharacterLook(job, bodyType, face, body)) {
        plat::DebugPrintf(
            "SaveSlots: character (job %d, type %d, face %d, body %d) out of range; not listed\n", job,
            bodyType, face, body);
        return -1;
    }
    SaveSlot& s = slots_[static_cast<size_t>(n)];
    s = SaveSlot{};
    // Job 2, body type 1 and face 3 give "m21i03"; the body has no part in the name.
    std::snprintf(s.iconName, sizeof s.iconName, "m%d%di%02d", job, bodyType, face);
    s.iconWidth = 52;
    s.iconHeight = 52;
    CopyText(s.name, sizeof s.name, name);
    s.job = job;
    s.bodyType = bodyType;
    s.face = face;
    s.body = body;
    CopyText(s.fileName, sizeof s.fileName, fileName);
    return n;
}

// Adds to what the slots already hold, so a caller that wants a fresh list clears them first. Once
// the list is full, the remaining files are passed over without a log line.
int SaveSlotList::ScanSaveFolder() {
    plat::LogLimiter& skipped = skippedLog_;
    int added = 0;
    const std::string folder = plat::ResolvePath(folder_);
    for (const std::string& file : plat::ListFiles(folder)) {
        if (CountSaveSlots() == kSaveSlotCount) break;
        std::string profile;
        if (!ProfileNameFromSaveFile(file, &profile)) {
            skipped.Printf("SaveSlots: %s in the save folder is not a save file; skipped\n",
                           plat::EscapeLogText(file).c_str());
            continue;
        }
        ActorStats record;
        if (ReadSaveFile(&record, profile.c_str(), folder_.c_str()) == 0) {
            skipped.Printf("SaveSlots: %s cannot be read; skipped\n", plat::EscapeLogText(file).c_str());
            continue;
        }
        int job = 0, bodyType = 0;
        const std::string model(record.Filename());
        if (!ParseModelFileName(model, &job, &bodyType) ||
            !IsValidCharacterLook(job, bodyType, record.Word(stats_id::kHeadId),
                                  record.Word(stats_id::kBodyId))) {
            skipped.Printf(
                "SaveSlots: %s describes no valid character (model \"%s\", face %d, body %d); skipped\n",
                plat::EscapeLogText(file).c_str(), plat::EscapeLogText(model).c_str(),
                record.Word(stats_id::kHeadId), record.Word(stats_id::kBodyId));
            continue;
        }
        const std::string name(record.Name());
        if (AddSaveSlot(job, bodyType, record.Word(stats_id::kHeadId), record.Word(stats_id::kBodyId),
                        name.c_str(), profile.c_str()) >= 0) {
            ++added;
        }
    }
    return added;
}

// Leaves online_ alone; it has to be set separately for ShowSaveSlot to ask the lobby.
void SaveSlotList::LoadOnlineSaveSlots() {
    ClearSaveSlots();
    const std::vector<OnlineSaveEntry> saves = services_->OnlineSaves();
    // Slot n is the lobby's entry n: showing, overwriting or deleting a slot
    // names that entry, so a record that cannot be shown leaves its slot
    // empty rather than letting the later ones move up onto another save.
    for (size_t n = 0; n < saves.size() && n < static_cast<size_t>(kSaveSlotCount); ++n) {
        const OnlineSaveEntry& e = saves[n];
        int job = 0, bodyType = 0;
        if (!ParseModelFileName(e.modelFile, &job, &bodyType)) {
            static plat::LogLimiter limiter;
            limiter.Printf("SaveSlots: lobby save \"%s\" has model \"%s\"; not listed\n",
                           plat::EscapeLogText(e.name).c_str(), plat::EscapeLogText(e.modelFile).c_str());
            continue;
        }
        // AddSaveSlot would pick the first gap and lose the match with the lobby's numbering. A
        // head or body out of range is refused inside and leaves the slot empty. With no file
        // name, DeleteSaveSlot stops before it looks for a file.
        FillSaveSlot(static_cast<int>(n), job, bodyType, e.head, e.body, e.name.c_str(), "");
    }
}

bool SaveSlotList::DeleteSaveSlot(int slot) {
    if (slot < 0 || slot >= kSaveSlotCount || !slots_[static_cast<size_t>(slot)].Used()) return false;
    if (readOnly_ && !online_) {
        plat::DebugPrintf("SaveSlots: the save folder is in use by another client; nothing deleted\n");
        return false;
    }
    SaveSlot& s = slots_[static_cast<size_t>(slot)];
    const std::string fileName = s.fileName;
    // Width 0 frees the slot; its other fields keep their old values until the slot is filled
    // again. This comes before the file is removed, so a failure from here on still leaves the
    // slot free.
    s.iconWidth = 0;
    s.iconHeight = 0;
    services_->ClearRowHighlights();
    if (fileName.empty()) return false;
    const std::string path = SavePath(fileName.c_str());
    if (path.empty()) {
        plat::DebugPrintf("SaveSlots: slot %d names no save file (\"%s\"); nothing deleted\n", slot,
                          plat::EscapeLogText(fileName).c_str());
        return false;
    }
    if (!plat::RemoveFileExact(path)) {
        plat::DebugPrintf("SaveSlots: cannot delete %s\n", plat::EscapeLogText(path).c_str());
        return false;
    }
    plat::FlushPathCache();
    return true;
}

// The slot number is the lobby's entry number. The list is fetched again after the deletion
// because later entries may have moved, and the slots must match them.
void SaveSlotList::DeleteOnlineSaveSlot(int slot) {
    if (slot < 0 || slot >= kSaveSlotCount) return;
    services_->DeleteOnlineSave(slot);
    LoadOnlineSaveSlots();
    online_ = true;
}

int SaveSlotList::CountSaveSlots() const {
    int n = 0;
    for (const SaveSlot& s : slots_) n += s.Used() ? 1 : 0;
    return n;
}

// Goes by file names alone, so a damaged save still holds its number although ScanSaveFolder does
// not list it. "Save03.SAV" marks 3.
std::array<bool, kSaveSlotCount> SaveSlotList::TakenSaveNumbers() const {
    std::array<bool, kSaveSlotCount> taken{};
    for (const std::string& file : plat::ListFiles(plat::ResolvePath(folder_))) {
        // The length test has to come first: for a shorter name, size() - 4 would wrap to a huge
        // offset and substr would throw.
        if (file.size() < 4 ||
            !plat::EqualsIgnoringCase(std::string_view(file).substr(file.size() - 4), ".sav"))
            continue;
        int number = 0;
        if (ParseLocalSaveName(std::string_view(file).substr(0, file.size() - 4), &number))
            taken[static_cast<size_t>(number)] = true;
    }
    return taken;
}

bool SaveSlotList::FindFreeSaveName(char* out, size_t size) const {
    if (out == nullptr || size < 7) return false;
    const std::array<bool, kSaveSlotCount> taken = TakenSaveNumbers();
    // Stays empty when no number is free, and the result is still true, so callers must look at
    // the text. With 0 and 1 taken and 2 free, the loop writes "save02". The name is not reserved,
    // which is why CreateLocalCharacter tests it again.
    out[0] = 0;
    for (int n = 0; n < kSaveSlotCount; ++n) {
        if (taken[static_cast<size_t>(n)]) continue;
        std::snprintf(out, size, "save%02d", n);
        break;
    }
    return true;
}

bool SaveSlotList::SetSlotFileName(int slot, const char* saveName) {
    if (slot < 0 || slot >= kSaveSlotCount || saveName == nullptr || !ParseLocalSaveName(saveName, nullptr))
        return false;
    CopyText(slots_[static_cast<size_t>(slot)].fileName, sizeof slots_[0].fileName, saveName);
    return true;
}

// Name and look come from the slot. Each refusal happens before the record is touched, so on false
// it is unchanged.
bool SaveSlotList::BuildNewCharacter(int slot, ActorStats* record) const {
    if (record == nullptr || slot < 0 || slot >= kSaveSlotCount) return false;
    const SaveSlot& s = slots_[static_cast<size_t>(slot)];
    if (!s.Used() || !IsValidCharacterLook(s.job, s.bodyType, s.face, s.body)) return false;
    record->SetRules(db_);
    record->Init(nullptr);
    record->SetName(s.name);
    char model[16];
    // Job 3 and body type 2 give "m032.cha", the form ParseModelFileName takes apart when the save
    // is next listed.
    std::snprintf(model, sizeof model, "m0%d%d.cha", s.job, s.bodyType);
    record->SetFilename(model);
    record->Set(stats_id::kHeadId, s.face);
    record->Set(stats_id::kBodyId, s.body);
    record->ApplyLevel(s.job, 1);

    static constexpr StartItem kCommon[] = {{3, 13, 8}, {5, 16, 2}};
    static constexpr StartItem kJob4[] = {{3, 12, 2}, {5, 16, 2}};
    // Indexed by job. Entry 0 is a filler because jobs start at 1, and the look check above keeps
    // the index within 1 to 4.
    static constexpr int kFirstWeapon[] = {0, 1, 1, 7, 10};
    auto equip = [&](const StartItem& it) {
        ItemSlot slot0 = record->Equipment(0, it.position);
        slot0.type = it.type;
        slot0.id = it.id;
        record->SetEquipment(0, it.position, slot0);
    };
    // Job 3 gets type 7, id 2 at position 0. The loop then fills positions 3 and 5, where job 4
    // differs from the other jobs only at position 3.
    equip(StartItem{0, kFirstWeapon[s.job], 2});
    for (const StartItem& it : s.job == 4 ? kJob4 : kCommon) equip(it);
    if (s.job == 4) {
        ItemSlot bag = record->Inventory(0);
        bag.type = 1;
        bag.id = 2;
        bag.ix = 0;
        bag.iy = 0;
        record->SetInventory(0, bag);
    }
    record->ApplyEquipmentSet(-1, 0);
    return true;
}

// Nothing is written until the folder, the name, the path and the slot have been accepted. The
// slot receives its file name only after the write has succeeded, so a failed attempt leaves that
// field alone.
bool SaveSlotList::CreateLocalCharacter(int slot, const char* saveName) {
    if (readOnly_) {
        plat::DebugPrintf("SaveSlots: the save folder is in use by another client; character not written\n");
        return false;
    }
    int number = 0;
    if (saveName == nullptr || !ParseLocalSaveName(saveName, &number)) {
        plat::DebugPrintf("SaveSlots: \"%s\" is no save name; character not written\n",
                          plat::EscapeLogText(saveName ? saveName : "").c_str());
        return false;
    }
    const std::string path = SavePath(saveName);
    if (path.empty()) return false;
    plat::FlushPathCache();
    // A file of that name, in any letter case, belongs to another character.
    if (plat::FileExists(path) || TakenSaveNumbers()[static_cast<size_t>(number)]) {
        plat::DebugPrintf("SaveSlots: %s is taken; character not written\n",
                          plat::EscapeLogText(saveName).c_str());
        return false;
    }
    auto record = std::make_unique<ActorStats>();
    if (!BuildNewCharacter(slot, record.get())) return false;
    if (WriteSaveFile(*record, saveName, folder_.c_str()) == 0) return false;
    plat::FlushPathCache();
    SetSlotFileName(slot, saveName);
    return true;
}

bool SaveSlotList::CreateOnlineCharacter(int slot) {
    auto record = std::make_unique<ActorStats>();
    if (!BuildNewCharacter(slot, record.get())) return false;
    return services_->StoreOnlineSave(slot, *record);
}

int SaveSlotList::CreateNewLocalCharacter(int job, int bodyType, int face, int body, const char* name) {
    char saveName[16];
    // The result needs no test because a 16-byte buffer is large enough; an empty name is the sign
    // that all are taken. Asking before a slot is filled leaves nothing to undo.
    FindFreeSaveName(saveName, sizeof saveName);
    if (saveName[0] == 0) {
        services_->ShowNotice(kNoFreeSaveText);
        plat::DebugPrintf("SaveSlots: all ten save names are taken; no new character\n");
        return -1;
    }
    const int slot = AddSaveSlot(job, bodyType, face, body, name, "");
    if (slot < 0) {
        services_->ShowNotice(kNoFreeSaveText);
        return -1;
    }
    if (!CreateLocalCharacter(slot, saveName)) {
        // Gives the slot back, so no character without a file stays in the list.
        slots_[static_cast<size_t>(slot)] = SaveSlot{};
        services_->ShowNotice(kNoFreeSaveText);
        return -1;
    }
    return slot;
}

std::vector<SaveInfoLine> FormatSaveInfoLines(const GameDatabase* db, const ActorStats& r, int screenWidth) {
    static constexpr int k640[] = {0, 1, 2, 3, 4, 5, 6, 7};
    static constexpr int k800[] = {1, 2, 3, 4, 6, 7, 8, 9};
    static constexpr int k1024[] = {1, 2, 3, 4, 6, 7, 8, 10};
    const int* lines = screenWidth <= 640 ? k640 : screenWidth <= 800 ? k800 : k1024;
    const int job = r.Word(stats_id::kKind);
    const char* jobName = (job >= 1 && job <= 4) ? Text(db, job - 1) : "";
    const std::string name(r.Name());
    char buf[8][256];
    std::snprintf(buf[0], sizeof buf[0], "      %s: %-10s %s: %-4s", Text(db, 16), name.c_str(), Text(db, 17),
                  jobName);
    std::snprintf(buf[1], sizeof buf[1], "      %s: %-5d", Text(db, 18), r.Word(stats_id::kLevel));
    std::snprintf(buf[2], sizeof buf[2], "      %s: %-9d", Text(db, 19), r.Word(stats_id::kExperience));
    // Widened before the subtraction because the difference may not fit in an int; 1000 needed and
    // 300 held prints 700.
    std::snprintf(buf[3], sizeof buf[3], "      %s: %-9lld", Text(db, 20),
                  static_cast<long long>(r.Word(stats_id::kNextExperience)) - r.Word(stats_id::kExperience));
    std::snprintf(buf[4], sizeof buf[4], "      %s: %-5d       %s: %-5d", Text(db, 21),
                  r.Word(stats_id::kHealth), Text(db, 22), r.Word(stats_id::kAttack));
    std::snprintf(buf[5], sizeof buf[5], "      %s: %-5d       %s: %-5d", Text(db, 23),
                  r.Word(stats_id::kMana), Text(db, 24), r.Word(stats_id::kDefence));
    std::snprintf(buf[6], sizeof buf[6], "      %s: %-5d       %s: %-5d", Text(db, 25),
                  r.Word(stats_id::kEnergy), Text(db, 26), r.Word(stats_id::kHitLevel));
    std::snprintf(buf[7], sizeof buf[7], "                              %s: %-10d %s", Text(db, 27),
                  r.Word(stats_id::kMoney), Text(db, 28));
    std::vector<SaveInfoLine> out;
    for (int i = 0; i < 8; ++i) out.push_back(SaveInfoLine{lines[i], buf[i]});
    return out;
}

void SaveSlotList::SetPreviewVisible(bool on) {
    previewVisible_ = on;
    services_->SetPreviewVisible(on);
}

void SaveSlotList::ShowSaveSlot(int slot, int screenWidth) {
    services_->ClearInfo();
    if (slot < 0 || slot >= kSaveSlotCount || !slots_[static_cast<size_t>(slot)].Used()) {
        SetPreviewVisible(false);
        return;
    }
    const SaveSlot& s = slots_[static_cast<size_t>(slot)];
    // One record is kept and refilled for each slot shown, so a pointer taken from SelectedSave()
    // sees the new contents after the next call.
    if (!shown_) shown_ = std::make_unique<ActorStats>();
    shown_->SetRules(db_);
    shown_->Init(nullptr);
    const bool read = online_ ? services_->GetOnlineSave(slot, shown_.get())
                              : ReadSaveFile(shown_.get(), s.fileName, folder_.c_str()) != 0;
    if (!read) {
        // Deleted or damaged since it was listed: started, it would be an
        // empty character. Without the preview, start (and delete) refuse.
        plat::DebugPrintf("SaveSlots: the save of slot %d cannot be read; shown as unreadable\n", slot);
        selected_ = nullptr;
        SetPreviewVisible(false);
        services_->SetInfoLine(0, kUnreadableSaveText);
        return;
    }
    SetPreviewVisible(true);
    selected_ = shown_.get();
    for (const SaveInfoLine& line : FormatSaveInfoLines(db_, *shown_, screenWidth))
        services_->SetInfoLine(line.line, line.text.c_str());
    // The preview takes the look that was checked when the slot was filled, not the words just
    // read from the save.
    services_->SetPreviewCharacter(s.job, s.bodyType, s.face, s.body);
    services_->SetProfileName(s.fileName);
    services_->SetSaveGameSlot(slot);
}

void SaveSlotList::ShowJobDescription(int job) {
    services_->ClearJobDescription();
    if (job < 1 || job > 4) return;
    char line[64];
    std::snprintf(line, sizeof line, "%s   ", Text(db_, job - 1));
    services_->SetJobDescriptionLine(0, line);
    const std::string_view text = Text(db_, 28 + job);
    // Pieces of 24 bytes; a two-byte character that would be cut moves whole
    // to the next piece.
    size_t pos = 0;
    int n = 2;
    while (pos < text.size()) {
        size_t end = pos;
        // With 23 ASCII bytes before a two-byte character, 23 + 2 exceeds 24, so the piece ends at
        // 23 bytes and the character opens the next one.
        while (end < text.size()) {
            // A high byte at the very end counts as one, so end never passes the text. A width of
            // 1 or 2 fits an empty piece, so each turn of the outer loop moves forward.
            const size_t width =
                (static_cast<unsigned char>(text[end]) >= 0x80 && end + 1 < text.size()) ? 2 : 1;
            if (end + width - pos > 24) break;
            end += width;
        }
        const std::string piece(text.substr(pos, end - pos));
        services_->SetJobDescriptionLine(n++, piece.c_str());
        pos = end;
    }
}

bool SaveSlotList::IsChapterOpen(int chapter) {
    if (selected_ == nullptr) return false;
    // Only chapters 2 to 8 have a gate, and other numbers pass freely. Chapter 2 reads 149 + 2 =
    // 151 and chapter 8 reads 157.
    if (chapter < 2 || chapter >= 9) return true;
    // Words 51..57 of the record hold the chapter gates (attribute ids 151..157).
    if (selected_->Word(149 + chapter) > 0) return true;
    services_->ShowNotice(Text(db_, 142));
    return false;
}
