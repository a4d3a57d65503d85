/*
 * Splits and joins file paths, looks for a file on disk or in the packs, and reads text as logical
 * lines. FindFile and OpenFileInPacks build each candidate with FormatPath in the caller's buffer
 * and stop at the first that opens or exists, so on success the buffer names what was found. Both
 * line readers share one template, which sees its input through a source's Next and
 * ContinuationAhead, so the line rules live in one place. FileHandle stands apart, adding creation
 * modes to plat::File.
 */
#include "engine/files/file_lookup.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/files/data_pack.h"

namespace {

void CopyCut(char* out, size_t outSize, const char* begin, size_t length) {
    if (!out || outSize == 0) return;
    const size_t n = length < outSize - 1 ? length : outSize - 1;
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

bool Empty(const char* s) {
    return !s || !*s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void LowerInPlace(char* s) {
    for (; s && *s; ++s) *s = Lower(*s);
}

}  // namespace

int StrEqual(const char* a, const char* b, int ignoreCase) {
    // Null equals nothing, not even another null.
    if (!a || !b) return 0;
    if (!ignoreCase) return std::strcmp(a, b) == 0;
    // In place and to the end of both texts: no working buffer to outgrow,
    // and texts that differ late never compare equal.
    for (size_t i = 0;; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return 0;
        if (!x) return 1;
    }
}

int ParseFileName(const char* path, char* folder, size_t folderSize, char* name, size_t nameSize,
                  char* extension, size_t extensionSize) {
    if (!path || (!folder && !name && !extension)) return kFileUnknown;
    // Folders end at '\' or '/' (paths written on this system use '/', and a
    // folder such as ".local" or "game-1.0" must not lend the file its
    // extension); a Big5 character whose second byte is '\' is no separator.
    const char* slash = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (p[1] != '\0' && plat::IsBig5Pair(p[0], p[1])) {
            ++p;
            continue;
        }
        if (*p == '\\' || *p == '/') slash = p;
    }
    const char* base = slash ? slash + 1 : path;
    CopyCut(folder, folderSize, path, slash ? static_cast<size_t>(slash - path) : 0);
    // The extension starts at the first dot of the base name, not the last: "data\map.tga" gives
    // folder "data", name "map" and extension "tga", while "a.b.c" gives name "a" and extension
    // "b.c".
    const char* dot = std::strchr(base, '.');
    CopyCut(name, nameSize, base, dot ? static_cast<size_t>(dot - base) : std::strlen(base));
    const char* ext = dot ? dot + 1 : "";
    CopyCut(extension, extensionSize, ext, std::strlen(ext));

    static const struct {
        const char* ext;
        int kind;
    } kKinds[] = {{"bmp", kFileBmp}, {"jpg", kFileJpg}, {"tga", kFileTga}, {"qvi", kFileQvi},
                  {"qv3", kFileQv3}, {"lb3", kFileLb3}, {"qvp", kFileQvp}, {"qvc", kFileQvc},
                  {"lbc", kFileLbc}, {"lsk", kFileLsk}, {"lmt", kFileLmt}, {"lss", kFileLss}};
    // Matches the extension within the path itself, not the copy, so a small or null extension
    // buffer does not change the kind returned.
    for (const auto& k : kKinds) {
        if (StrEqual(ext, k.ext, 1)) return k.kind;
    }
    return kFileUnknown;
}

// The dot is written even without an extension, and null parts become empty text because %s must
// not be given a null pointer. Text that does not fit is cut.
void FormatPath(char* out, size_t outSize, const char* folder, const char* name, const char* extension) {
    if (!out || outSize == 0) return;
    if (!Empty(folder)) {
        std::snprintf(out, outSize, "%s\\%s.%s", folder, name ? name : "", extension ? extension : "");
    } else {
        std::snprintf(out, outSize, "%s.%s", name ? name : "", extension ? extension : "");
    }
}

int FileExists(const char* path) {
    return path && plat::FileExists(path) ? 1 : 0;
}

// A given folder is the only one searched, and a given extension replaces the defaults. Otherwise
// folders form the outer loop: "a" and "b" with "tga" and "bmp" try a\x.tga, a\x.bmp, b\x.tga,
// b\x.bmp for a name "x". On failure `out` keeps the last path tried, so callers must go by the
// return value.
int FindFile(char* out, size_t outSize, const char* folder, const char* name, const char* extension,
             const char* defaultFolder1, const char* defaultFolder2, const char* defaultExt1,
             const char* defaultExt2, const char* defaultExt3) {
    if (!out || outSize == 0) return 0;
    out[0] = '\0';
    const char* defaults[] = {defaultExt1, defaultExt2, defaultExt3};
    auto tryPath = [&](const char* dir, const char* ext) {
        FormatPath(out, outSize, dir, name, ext);
        return FileExists(out) == 1;
    };
    auto tryFolder = [&](const char* dir) {
        if (!Empty(extension)) return tryPath(dir, extension);
        for (const char* ext : defaults) {
            if (ext && tryPath(dir, ext)) return true;
        }
        return false;
    };
    if (!Empty(folder)) return tryFolder(folder) ? 1 : 0;
    if (tryFolder(defaultFolder1)) return 1;
    if (tryFolder(defaultFolder2)) return 1;
    return 0;
}

// The winning pack comes back with the entry current for the calling thread, ready for Read.
// `name` and `extension` are lowered in the caller's own buffers, so they must be writable. pack1
// is tried with all the extensions before pack2.
DataPack* OpenFileInPacks(char* key, size_t keySize, const char* folder, char* name, char* extension,
                          DataPack* pack1, DataPack* pack2, const char* defaultExt1, const char* defaultExt2,
                          const char* defaultExt3) {
    if (!key || keySize == 0) return nullptr;
    key[0] = '\0';
    LowerInPlace(name);
    LowerInPlace(extension);
    // Stored names are lower-case throughout, folder included.
    std::string lowerFolder = folder ? folder : "";
    for (char& c : lowerFolder) c = Lower(c);
    auto tryPack = [&](DataPack* pack, const char* ext) -> DataPack* {
        FormatPath(key, keySize, lowerFolder.c_str(), name, ext);
        LowerInPlace(key);
        // Even a failed OpenEntry drops the thread's current entry in that pack, so an entry being
        // read there does not survive a search.
        return pack && pack->OpenEntry(key) ? pack : nullptr;
    };
    if (!Empty(extension)) {
        if (DataPack* p = tryPack(pack1, extension)) return p;
        return tryPack(pack2, extension);
    }
    for (DataPack* pack : {pack1, pack2}) {
        if (!pack) continue;
        for (const char* ext : {defaultExt1, defaultExt2, defaultExt3}) {
            if (!ext) continue;
            if (DataPack* p = tryPack(pack, ext)) return p;
        }
    }
    return nullptr;
}

DataPack* FindFileInPacks(char* key, size_t keySize, const char*, char*, char*, DataPack*, DataPack*,
                          const char*, const char*, const char*) {
    if (key && keySize) key[0] = '\0';
    return nullptr;
}

namespace {

// A backslash continues the line only when nothing but blanks (and a carriage
// return) stands between it and the line feed or the end of the input; a
// backslash inside a line is a character like any other ("folder\name").
bool IsContinuation(const char* p, const char* end) {
    for (++p; p < end && *p != '\n'; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r') return false;
    }
    return true;
}

// Returns the kept length, 0 for an empty line, or -1 when the input ends with nothing to give. A
// line too long for the buffer is cut but still consumed to its end, so the next call starts on
// the next line: "abcdef" with lineSize 4 gives "abc" and 3.
template <typename Source>
int ReadLogicalLine(Source& src, char* line, size_t lineSize, bool carriageReturnIsBlank) {
    size_t length = 0;
    bool sawAny = false, continuation = false, stoppedAtLineFeed = false;
    auto append = [&](char c) {
        sawAny = true;
        if (line && length + 1 < lineSize) line[length] = c;
        ++length;
    };
    while (true) {
        int ch = src.Next();
        if (ch < 0) break;
        char c = static_cast<char>(ch);
        if (c == '\n') {
            if (continuation) {
                continuation = false;
                continue;
            }
            stoppedAtLineFeed = true;
            break;
        }
        if (c == '\\' && src.ContinuationAhead()) {
            continuation = true;
            continue;
        }
        // Buffer input turns a carriage return into a space and file input keeps it, so "x" before
        // a carriage return has length 2 either way.
        if (c == '\t' || (c == '\r' && carriageReturnIsBlank)) c = ' ';
        append(c);
    }
    if (line && lineSize) line[length < lineSize ? length : lineSize - 1] = '\0';
    if (sawAny) {
        const size_t kept = length < lineSize ? length : (lineSize ? lineSize - 1 : 0);
        return static_cast<int>(kept);
    }
    return stoppedAtLineFeed ? 0 : -1;
}

struct BufferSource {
    const char* p;
    const char* end;
    // The unsigned cast keeps byte 0xFF apart from -1, the end mark.
    int Next() { return p < end ? static_cast<unsigned char>(*p++) : -1; }
    bool ContinuationAhead() const { return IsContinuation(p - 1, end); }
};

// Reads the file through a window so the look-ahead of a backslash and the
// final position are both right.
struct FileSource {
    plat::File& file;
    char window[4096];
    size_t have = 0, at = 0;
    bool Fill() {
        if (at < have) return true;
        have = file.Read(window, sizeof window);
        at = 0;
        return have > 0;
    }
    int Next() { return Fill() ? static_cast<unsigned char>(window[at++]) : -1; }
    bool ContinuationAhead() {
        // Look at what is left of the window, refilling across its end.
        while (true) {
            for (size_t i = at; i < have; ++i) {
                char c = window[i];
                if (c == '\n') return true;
                if (c != ' ' && c != '\t' && c != '\r') return false;
            }
            // The peek must put the file position back at the window's end: the next Fill reads on
            // from there, and the destructor's relative seek counts from there.
            const int64_t resume = file.Tell();
            char more[256];
            size_t n = file.Read(more, sizeof more);
            file.Seek(resume, 0);
            if (n == 0) return true;
            for (size_t i = 0; i < n; ++i) {
                if (more[i] == '\n') return true;
                if (more[i] != ' ' && more[i] != '\t' && more[i] != '\r') return false;
            }
            return false;  // a run of blanks longer than the look-ahead: treat as text
        }
    }
    ~FileSource() {
        // Give back what was read ahead so the next call starts after this line.
        if (at < have) file.Seek(-static_cast<int64_t>(have - at), 1);
    }
};

}  // namespace

int ReadTextLine(const char* buffer, size_t size, char* line, size_t lineSize, size_t* consumed) {
    BufferSource src{buffer, buffer ? buffer + size : buffer};
    if (!buffer) src.end = src.p;
    const int result = ReadLogicalLine(src, line, lineSize, true);
    // The count includes the line feed: "ab", a line feed and "cd" give 3, so adding it to the
    // buffer address reaches the next line.
    if (consumed) *consumed = static_cast<size_t>(src.p - buffer);
    return result;
}

int ReadTextLineFromFile(plat::File& file, char* line, size_t lineSize) {
    // The source goes on by reference; a copy would run the destructor twice and seek back twice.
    FileSource src{file, {}, 0, 0};
    return ReadLogicalLine(src, line, lineSize, false);
}

void TrimBlanks(char* line) {
    if (!line) return;
    size_t length = std::strlen(line);
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == '\t') line[i] = ' ';
    }
    size_t start = 0;
    while (start < length && line[start] == ' ') ++start;
    while (length > start && line[length - 1] == ' ') --length;
    // The ranges overlap, hence memmove. Two spaces, "a", a tab, "b" and a space leave start 2 and
    // length 5, so three characters move and the result is "a b". For an all-blank line start
    // equals length and the text becomes empty.
    std::memmove(line, line + start, length - start);
    line[length - start] = '\0';
}

// The unnamed arguments have no effect. Existence is settled first: kCreateNew needs a missing
// file, kOpenExisting and kTruncateExisting a present one. Without write access the mode stays
// kRead.
FileHandle* FileHandle::Open(const char* path, uint32_t access, uint32_t, uint32_t creation, uint32_t) {
    if (!path) return nullptr;
    const bool exists = plat::FileExists(path);
    if (creation == kCreateNew && exists) return nullptr;
    if ((creation == kOpenExisting || creation == kTruncateExisting) && !exists) return nullptr;
    plat::File::Mode mode = plat::File::kRead;
    if (access & kAccessWrite) {
        const bool truncate =
            creation == kCreateAlways || creation == kTruncateExisting || creation == kCreateNew;
        if (truncate) {
            mode = plat::File::kWrite;
        } else if (!exists) {
            plat::File create;
            if (!create.Open(path, plat::File::kWrite)) return nullptr;
            mode = plat::File::kReadWrite;
        } else {
            mode = plat::File::kReadWrite;
        }
    }
    auto* handle = new FileHandle;
    if (!handle->file_.Open(path, mode)) {
        delete handle;
        return nullptr;
    }
    return handle;
}

int FileHandle::Close(FileHandle* handle) {
    // Null is accepted, and a handle must be passed here just once, as it is deleted.
    delete handle;
    return 1;
}

uint32_t FileHandle::Read(void* buffer, uint32_t count) {
    return static_cast<uint32_t>(file_.Read(buffer, count));
}

uint32_t FileHandle::Seek(int32_t offset, int origin) {
    const int64_t r = file_.Seek(offset, origin);
    // A failure becomes 0xFFFFFFFF, so callers must compare with that value rather than test for a
    // negative one.
    return r < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(r);
}

uint32_t FileHandle::GetSize() {
    const int64_t s = file_.Size();
    return s < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(s);
}
