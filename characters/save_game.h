// Saved games: a fixed 3660-byte little-endian image of a character's
// statistics record, kept as "..\Save\<profile>.sav". The same bytes travel
// to and from the lobby in online play, so the reader treats them as outside
// input: exact size, terminated texts, checked ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ActorStats;

constexpr size_t kSaveFileSize = 3660;
constexpr const char* kSaveFolder = "..\\Save\\";
// Longest profile name that names a save file (the record's name field holds 31).
constexpr size_t kSaveNameMax = 31;

// The record's saved fields in file order.
void EncodeSaveRecord(const ActorStats& record, uint8_t out[kSaveFileSize]);
// Fills the saved fields of `record` from exactly kSaveFileSize bytes; words
// that are not saved keep their values. A record that fails validation (wrong
// size, a level outside 0..50) leaves `record` untouched and returns false.
bool DecodeSaveRecord(const uint8_t* data, size_t size, ActorStats* record);

// Any name of 1..31 bytes that a player can type names a save: blanks and
// dots anywhere, Big5 characters whose trail byte is '\' (功, 許) included.
bool IsValidSaveName(const char* name);
// The file name (without folder) of a profile's save: the name itself and
// ".sav", except that '%', '/', ':' and a '\' that is not the trail byte of a
// Big5 pair are written as "%25", "%2F", "%3A" and "%5C", so the name stays
// one file inside the save folder (never taken for a drive or a folder) and
// different names never share a file.
bool SaveFileName(const char* name, std::string* out);
// The profile name a save file name stands for (the inverse of SaveFileName);
// false for a name that SaveFileName cannot have produced, in any other
// letter case included.
bool ProfileNameFromSaveFile(std::string_view fileName, std::string* out);
// The host path of the save file for `name` under `folder`: the folder in any
// letter case, the file name exactly as SaveFileName gives it, so names that
// differ only in case never share a file. False for a name that is empty or
// too long.
bool SaveFilePath(const char* folder, const char* name, std::string* out);

// Writes through a temporary file renamed over the old save, so a failed
// write keeps the previous save. 1 written, 0 failed (logged).
int WriteSaveFile(const ActorStats& record, const char* profileName, const char* folder = kSaveFolder);
// Removes the temporary files that save writes killed before their rename
// left in `folder` (never another running game's write in flight); logs and
// returns how many. Run once when the game starts.
int RemoveStaleSaveTemporaries(const char* folder = kSaveFolder);
// Reads the save into `record`. 1 read, 0 when the file is missing, of the
// wrong size or invalid (logged; the record keeps what it held).
int ReadSaveFile(ActorStats* record, const char* profileName, const char* folder = kSaveFolder);

// Marks the chapter progress of story level 1, 2 or 3 in a saved record's
// table words. Returns true when a word changed.
bool ApplyChapterProgress(ActorStats* record, int level);
