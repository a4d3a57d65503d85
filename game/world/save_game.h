// Saved games: a fixed 3660-byte little-endian image of a character's
// statistics record, kept as "..\Save\<profile>.sav". The same bytes travel
// to and from the lobby in online play, so the reader treats them as outside
// input: exact size, terminated texts, checked ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// A profile name becomes a file name, so it is restricted to ASCII letters,
// digits, '_', '-', blanks inside the name and Big5 characters (a lead byte
// 0x81..0xFE with a trail 0x40..0x7E or 0xA1..0xFE, but never the trail '\'),
// 1..31 bytes.
bool IsSafeSaveName(const char* name);
// The host path of the save file for `name` under `folder`; false for an
// unsafe name.
bool SaveFilePath(const char* folder, const char* name, std::string* out);

// Writes through a temporary file renamed over the old save, so a failed
// write keeps the previous save. 1 written, 0 failed (logged).
int WriteSaveFile(const ActorStats& record, const char* profileName, const char* folder = kSaveFolder);
// Reads the save into `record`. 1 read, 0 when the file is missing, of the
// wrong size or invalid (logged; the record keeps what it held).
int ReadSaveFile(ActorStats* record, const char* profileName, const char* folder = kSaveFolder);

// Marks the chapter progress of story level 1, 2 or 3 in a saved record's
// table words. Returns true when a word changed.
bool ApplyChapterProgress(ActorStats* record, int level);
