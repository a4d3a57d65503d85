// How every engine loader finds its file: split the name, classify the
// extension, look in up to two packs, fall back to up to two folders; plus the
// line readers of the engine's text formats and a thin file-handle wrapper.
#pragma once

#include <platform/sys.h>

#include <cstddef>
#include <cstdint>

class DataPack;

// Engine file kinds, chosen by extension.
enum EngineFileKind {
    kFileUnknown = -1,
    kFileBmp = 1,
    kFileJpg = 2,
    kFileTga = 3,
    kFileQvi = 4,
    kFileQv3 = 5,
    kFileLb3 = 6,
    kFileQvc = 7,
    kFileLbc = 8,
    kFileQvp = 9,
    kFileLsk = 10,
    kFileLss = 11,
    kFileLmt = 12,
};

// 1 when both texts are given and equal; with `ignoreCase` the letters a to z
// compare upper-cased (no other byte changes, so Big5 text compares byte for
// byte). The whole of both texts is compared, whatever their length.
int StrEqual(const char* a, const char* b, int ignoreCase);

// Splits "folder\name.ext" (only '\' separates; the name ends at the first
// '.'). Each output may be null; outputs are cut to their capacity.
// Returns the file kind, or -1 with no path or no outputs.
int ParseFileName(const char* path, char* folder, size_t folderSize, char* name, size_t nameSize,
                  char* extension, size_t extensionSize);

template <size_t F, size_t N, size_t E>
int ParseFileName(const char* path, char (&folder)[F], char (&name)[N], char (&extension)[E]) {
    return ParseFileName(path, folder, F, name, N, extension, E);
}

// "folder\name.ext", or "name.ext" when folder is null or empty.
void FormatPath(char* out, size_t outSize, const char* folder, const char* name, const char* extension);

int FileExists(const char* path);

// Disk search; the found (or last tried) path is left in `out`. 1/0.
int FindFile(char* out, size_t outSize, const char* folder, const char* name, const char* extension,
             const char* defaultFolder1, const char* defaultFolder2, const char* defaultExt1,
             const char* defaultExt2, const char* defaultExt3);

// Pack search: makes the entry current in the first pack that has it and
// returns that pack, or null. `name` and `extension` are lower-cased in place;
// the key (the whole of it lower-case) is left in `key`.
DataPack* OpenFileInPacks(char* key, size_t keySize, const char* folder, char* name, char* extension,
                          DataPack* pack1, DataPack* pack2, const char* defaultExt1, const char* defaultExt2,
                          const char* defaultExt3);

// The asynchronous-reader form of the pack search; no such reader is ever
// opened, so nothing is found.
DataPack* FindFileInPacks(char* key, size_t keySize, const char* folder, char* name, char* extension,
                          DataPack* pack1, DataPack* pack2, const char* defaultExt1, const char* defaultExt2,
                          const char* defaultExt3);

// Reads one logical line of an engine text file: a backslash at the end of a
// physical line joins the next one; tabs become blanks; the line is cut at
// `lineSize` - 1 characters (the rest of it is skipped). Returns the length,
// 0 for an empty line, -1 at the end of the input. `consumed` (optional)
// receives the number of input bytes used, line feed included.
int ReadTextLine(const char* buffer, size_t size, char* line, size_t lineSize, size_t* consumed = nullptr);

// The same over a file, reading from its current position; carriage returns
// are kept, as the stream form always did.
int ReadTextLineFromFile(plat::File& file, char* line, size_t lineSize);

// Trims leading and trailing blanks in place; tabs count as blanks.
void TrimBlanks(char* line);

// A file opened for the binary readers.
class FileHandle {
  public:
    enum Access : uint32_t { kAccessRead = 1, kAccessWrite = 2 };
    enum Creation : uint32_t {
        kCreateNew = 1,
        kCreateAlways = 2,
        kOpenExisting = 3,
        kOpenAlways = 4,
        kTruncateExisting = 5
    };

    // Null when the file cannot be opened. Share mode and flags are accepted
    // for the callers' sake and have no effect here.
    static FileHandle* Open(const char* path, uint32_t access, uint32_t shareMode, uint32_t creation,
                            uint32_t flags);
    static int Close(FileHandle* handle);
    uint32_t Read(void* buffer, uint32_t count);
    uint32_t Seek(int32_t offset, int origin);
    uint32_t GetSize();

  private:
    plat::File file_;
};
