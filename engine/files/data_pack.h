// Reader of the ".dfo" data packs: a directory of named entries, each stored
// or zlib-compressed. One "current" entry is read at a time; each thread has
// its own current entry, so the game server thread and the main thread can
// read the same pack object without disturbing each other.
#pragma once

#include <platform/sys.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// One file record of a pack directory.
struct PackFileRecord {
    char name[69];  // 68 stored bytes, always terminated here
    uint32_t offset;
    uint32_t size;        // size when read (after inflation)
    uint32_t storedSize;  // bytes in the pack
    uint32_t method;      // 0 stored, 1 zlib
};

struct PackDirRecord {
    char name[69];
    uint32_t span;
    uint32_t first;
};

struct PackLevelRecord {
    uint32_t span;
    uint32_t first;
};

class DataPack {
  public:
    DataPack();
    ~DataPack();
    DataPack(const DataPack&) = delete;
    DataPack& operator=(const DataPack&) = delete;

    // Opens and validates the pack; 1 on success, 0 (with a log line) on a
    // missing, unreadable or broken file. A pack already open is closed first.
    // A file record that cannot be right (data past the end of the file, a
    // stored entry whose sizes differ, an impossible inflated size, an unknown
    // method) is logged here and marked damaged; only that entry is refused.
    int Open(const char* path);
    // The same, remembering the path (cut to 63 characters) for the root.
    int OpenChecked(const char* path);
    // Opens a pack held in memory (tests, fuzzing). The bytes are copied.
    int OpenMemory(const void* data, size_t size, const char* label);
    int Close();
    bool IsOpen() const;

    // Binary search of the top directory for the exact (lower-case) name.
    int FindEntry(const char* name, int* index) const;
    // Reads a whole entry (inflated when compressed); 1/0.
    int ReadEntry(int index, std::vector<uint8_t>* out) const;
    // Makes the named entry current for the calling thread; 1/0.
    int OpenEntry(const char* name);
    // Copies up to `count` bytes of the current entry; 0 at its end or with
    // no current entry. Never reads past the entry.
    size_t Read(void* destination, size_t count);
    // The rest of the current entry into `out` (replacing what it held); the
    // entry is then at its end. A compressed entry, already inflated in
    // memory, is handed over whole without a copy. Returns the bytes given.
    size_t ReadRest(std::vector<uint8_t>* out);
    // Size of the calling thread's current entry; 0 when none.
    uint32_t CurrentEntrySize() const;
    int CloseEntry();

    int EntryCount() const { return static_cast<int>(files_.size()); }
    const PackFileRecord& Entry(int index) const { return files_[static_cast<size_t>(index)]; }
    const char* Path() const { return path_; }
    // True for a record refused when the pack was opened.
    bool IsDamaged(int index) const;
    int DamagedCount() const;

  private:
    struct Cursor {
        std::thread::id owner;
        int index = -1;
        bool inMemory = false;
        uint64_t start = 0;
        uint64_t position = 0;
        uint32_t size = 0;
        std::vector<uint8_t> buffer;
    };

    int Load(const char* label);
    bool ReadRange(uint64_t offset, void* out, size_t count) const;
    Cursor* FindCursor();
    const Cursor* FindCursor() const;

    plat::File file_;
    std::vector<uint8_t> memory_;  // the pack bytes when opened from memory
    bool open_ = false;
    uint64_t fileSize_ = 0;
    std::vector<PackLevelRecord> levels_;
    std::vector<PackDirRecord> dirs_;
    std::vector<PackFileRecord> files_;
    std::vector<uint8_t> damaged_;  // per file record: 1 when refused at open
    mutable plat::Mutex cursorMutex_;
    std::vector<Cursor> cursors_;
    char path_[64] = {};
};
