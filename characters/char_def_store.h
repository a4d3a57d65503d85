// Character definitions: the motion facts every character of one character
// number (and, for players, one weapon number) shares: the frames of each
// clip, the root travel over it, the body and front shapes, and the hit marks
// of the three attack clips. The CharDefStore is the one program-wide cache
// of them, shared by the client's main thread and the game server's thread,
// loading each from the archive "ropose.dat" or from the character's text
// files the first time it is asked for, and counting its users.
//
// Thread safety: every store operation takes the store's lock. A
// definition's clips and shapes never change once it is handed out and are
// read without the lock; its hit marks can be replaced (AttachKongFuMarks on
// the server thread), so they are read and written only through the
// definition's HitMarks / the store, which copy them under the lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gamedata/game_database.h"

constexpr int kCharDefClips = 80;

// One hit of an attack clip: the clip the character who is hit plays (of its
// own definition) and the frame of the attack clip, from its start, at which
// the hit lands.
struct HitMark {
    int32_t value = 0;
    int32_t frame = 0;
};

// A clip's hit marks: at most two, in the order of the hits.
struct HitMarkList {
    int32_t count = 0;
    HitMark marks[2];

    void Add(int32_t value, int32_t frame) {
        if (count < 2) marks[count++] = HitMark{value, frame};
    }
};

struct ClipInfo {
    int32_t start = 0;
    int32_t frameCount = 0;  // 0: the clip is not defined
    float travel[3] = {};    // the root's displacement summed over the clip
};

class CharDefinition {
  public:
    CharDefinition() = default;
    CharDefinition(const CharDefinition&) = delete;
    CharDefinition& operator=(const CharDefinition&) = delete;

    int32_t characterNumber = -1;
    int32_t weaponNumber = 0;
    float bodyShape[3] = {};
    float frontShape[3] = {};
    std::array<ClipInfo, kCharDefClips> clips{};

    const ClipInfo& Clip(int index) const {
        static const ClipInfo kNone;
        return index >= 0 && index < kCharDefClips ? clips[static_cast<size_t>(index)] : kNone;
    }
    // A copy of the clip's hit marks, taken under the store's lock; empty for
    // a clip outside 0..79.
    HitMarkList HitMarks(int clip) const;
    // The store's reference count (for tests and diagnostics).
    int32_t ReferenceCount() const;

  private:
    friend class CharDefStore;
    std::array<HitMarkList, kCharDefClips> hitMarks_{};
    int32_t referenceCount_ = 0;
    std::mutex* lock_ = nullptr;  // the owning store's
};

// What one archive lookup found.
enum class CharArchiveResult {
    kFound,    // the entry was read into the definition
    kNoMatch,  // the archive has no matching entry (or no entries)
    kBroken,   // the archive or the matching record is damaged; logged
};

// The archive reader over the bytes of "ropose.dat": finds the first entry
// whose name begins the requested name and whose weapon number matches, and
// reads its record into `out`. Every count, offset and size is checked against
// the bytes; clip records with an index of 80 or more are skipped, a partial
// trailing record is not read. `where` names the file in log lines.
CharArchiveResult ReadCharDefArchive(const uint8_t* data, size_t size, const char* name, int weaponNumber,
                                     CharDefinition* out, const char* where);

// The text readers: the first line of a character file names its motion file;
// its first "collid" line gives the shapes. The motion file's header gives
// the clips ("DefinePose") and the per-frame travel (after "Speed").
struct CharFileFacts {
    std::string motionFile;  // empty when the first line names none
    bool hasCollid = false;
    float frontShape[3] = {};
    float bodyShape[3] = {};
};
CharFileFacts ReadCharFileFacts(const char* text, size_t size);
void ReadMotionHeader(const char* text, size_t size, CharDefinition* def);

// The archive writer (sample content and tests): one directory entry per
// definition, its defined clips (frameCount > 0) as clip records.
struct CharDefArchiveEntry {
    std::string name;  // at most 11 characters are kept
    int32_t weaponNumber = 0;
    const CharDefinition* def = nullptr;
};
std::vector<uint8_t> WriteCharDefArchive(const std::vector<CharDefArchiveEntry>& entries);

class CharDefStore {
  public:
    // Reads a whole file by path; false when it cannot be read.
    using FileReader = std::function<bool(const std::string& path, std::vector<uint8_t>* out)>;

    CharDefStore();
    ~CharDefStore();
    CharDefStore(const CharDefStore&) = delete;
    CharDefStore& operator=(const CharDefStore&) = delete;

    // Archive mode: `path` is the archive; text mode: the folder prefix of
    // the character and motion files. Set before any character is created.
    void SetSource(int archiveMode, const std::string& path);
    // Tests replace the file reader; the default reads the file system.
    void SetFileReader(FileReader reader);

    // For players: weaponText is the weapon code (WeaponCode), or null; the
    // hit-frame row gives clips 22 to 24 their marks when the definition is
    // first loaded.
    CharDefinition* Acquire(int characterNumber, const char* name, const char* weaponText,
                            const HitFrameRecord* hitFrameRow);
    // For non-player characters (weapon number 0): the kung-fu rows give the
    // three attack clips their marks when the definition is first loaded. In
    // archive mode a name no entry matches gets the uncounted fallback.
    CharDefinition* AcquireFor(int characterNumber, const char* name, const KongFuRecord* kongFu1,
                               const KongFuRecord* kongFu2, const KongFuRecord* kongFu3);
    // Replaces the marks of the attack clips whose row is given, under the
    // lock, so readers on the other thread see the old or the new list whole.
    void AttachKongFuMarks(CharDefinition* def, const KongFuRecord* kongFu1, const KongFuRecord* kongFu2,
                           const KongFuRecord* kongFu3);
    // Drops one reference; the last deletes the definition. Null and the
    // fallback are left alone.
    void Release(CharDefinition* def);

    // Number of listed definitions.
    int Count() const;
    const CharDefinition* Fallback() const { return &fallback_; }

  private:
    struct Entry {
        int32_t characterNumber;  // the requested key, not what loading stored
        int32_t weaponNumber;
        std::unique_ptr<CharDefinition> def;
    };

    CharDefinition* FindLocked(int characterNumber, int weaponNumber);
    CharDefinition* Append(int characterNumber, int weaponNumber, std::unique_ptr<CharDefinition> def);
    CharArchiveResult LoadFromArchive(const char* name, int weaponNumber, CharDefinition* def);
    void LoadFromText(int characterNumber, int weaponNumber, const char* name, CharDefinition* def);
    static void KongFuMarksLocked(CharDefinition* def, const KongFuRecord* k1, const KongFuRecord* k2,
                                  const KongFuRecord* k3);

    mutable std::mutex lock_;
    std::vector<Entry> definitions_;
    int archiveMode_ = 0;
    std::string sourcePath_;
    FileReader reader_;
    CharDefinition fallback_;
};
