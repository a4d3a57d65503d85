#include "characters/save_game.h"

#include <platform/sys.h>

#include <cstring>
#include <string_view>

#include "characters/actor_stats.h"

namespace {

// The file is a run of fields, each a range of record words. The two texts
// are 32-byte fields handled apart so they are always terminated.
enum class FieldKind { kText, kWords };
struct SaveField {
    size_t offset;
    int firstId;
    int words;
    FieldKind kind;
};
constexpr SaveField kFields[] = {
    {0, stats_id::kName, 8, FieldKind::kText},
    {32, stats_id::kFilename, 8, FieldKind::kText},
    {64, stats_id::kHeadId, 1, FieldKind::kWords},  // record word 48
    {68, stats_id::kBodyId, 1, FieldKind::kWords},  // record word 49
    {72, 300, 100, FieldKind::kWords},              // attributes 300..399
    {472, 150, 125, FieldKind::kWords},             // table words 150..274
    {972, stats_id::kInventory, 48 * 8, FieldKind::kWords},
    {2508, stats_id::kEquipment, 36 * 8, FieldKind::kWords},
};
static_assert(2508 + 36 * 32 == kSaveFileSize);

void PutLe32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetLe32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The text of a 32-byte field up to its first zero, at most 31 bytes.
std::string_view FieldText(const uint8_t* p) {
    size_t n = 0;
    while (n < 31 && p[n] != 0) ++n;
    return std::string_view(reinterpret_cast<const char*>(p), n);
}

}  // namespace

void EncodeSaveRecord(const ActorStats& record, uint8_t out[kSaveFileSize]) {
    std::memset(out, 0, kSaveFileSize);
    for (const SaveField& f : kFields) {
        uint8_t* p = out + f.offset;
        if (f.kind == FieldKind::kText) {
            const std::string_view text = f.firstId == stats_id::kName ? record.Name() : record.Filename();
            std::memcpy(p, text.data(), text.size() < 31 ? text.size() : 31);
            continue;
        }
        for (int i = 0; i < f.words; ++i) PutLe32(p + 4 * i, record.Word(f.firstId + i));
    }
}

bool DecodeSaveRecord(const uint8_t* data, size_t size, ActorStats* record) {
    if (data == nullptr || size != kSaveFileSize) return false;
    // The level picks rows of the level table: refuse a record outside it.
    const int32_t level = GetLe32(data + 72 + 4 * (stats_id::kLevel - 300));
    if (level < 0 || level > ActorStats::kMaxLevel) return false;
    for (const SaveField& f : kFields) {
        const uint8_t* p = data + f.offset;
        if (f.kind == FieldKind::kText) {
            if (f.firstId == stats_id::kName) {
                record->SetName(FieldText(p));
            } else {
                record->SetFilename(FieldText(p));
            }
            continue;
        }
        for (int i = 0; i < f.words; ++i) record->Set(f.firstId + i, GetLe32(p + 4 * i));
    }
    return true;
}

bool IsValidSaveName(const char* name) {
    if (name == nullptr) return false;
    const size_t n = std::strlen(name);
    return n >= 1 && n <= kSaveNameMax;
}

bool SaveFileName(const char* name, std::string* out) {
    if (!IsValidSaveName(name)) return false;
    const std::string_view text(name);
    std::string file;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i + 1 < text.size() && plat::IsBig5Pair(text[i], text[i + 1])) {
            file += text.substr(i, 2);
            ++i;
            continue;
        }
        switch (text[i]) {
            case '%':
                file += "%25";
                break;
            case '/':
                file += "%2F";
                break;
            case ':':
                file += "%3A";
                break;
            case '\\':
                file += "%5C";
                break;
            default:
                file += text[i];
                break;
        }
    }
    *out = file + ".sav";
    return true;
}

bool ProfileNameFromSaveFile(std::string_view fileName, std::string* out) {
    constexpr std::string_view kExtension = ".sav";
    if (fileName.size() <= kExtension.size() || !fileName.ends_with(kExtension)) return false;
    const std::string_view file = fileName.substr(0, fileName.size() - kExtension.size());
    std::string name;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] != '%') {
            name += file[i];
            continue;
        }
        const std::string_view code = file.substr(i + 1, 2);
        if (code == "25") {
            name += '%';
        } else if (code == "2F") {
            name += '/';
        } else if (code == "3A") {
            name += ':';
        } else if (code == "5C") {
            name += '\\';
        } else {
            return false;
        }
        i += 2;
    }
    std::string again;
    // Only the one spelling SaveFileName gives: a name maps to one file and
    // one file to one name.
    if (!SaveFileName(name.c_str(), &again) || again != fileName) return false;
    *out = name;
    return true;
}

bool SaveFilePath(const char* folder, const char* name, std::string* out) {
    std::string file;
    if (!SaveFileName(name, &file)) return false;
    // The folder is found whatever its letter case; the file name is taken
    // exactly, so "hero" never reaches "Hero"'s save.
    return plat::ResolveExactFileName(folder != nullptr ? folder : kSaveFolder, file, out);
}

int WriteSaveFile(const ActorStats& record, const char* profileName, const char* folder) {
    std::string path;
    if (!SaveFilePath(folder, profileName, &path)) {
        plat::DebugPrintf("Error: WriteSaveFile(): a profile name of 1 to %zu bytes names a save\n",
                          kSaveNameMax);
        return 0;
    }
    uint8_t bytes[kSaveFileSize];
    EncodeSaveRecord(record, bytes);
    if (!plat::WriteFileAtomicExact(path, bytes, sizeof bytes)) {
        plat::DebugPrintf("Error: WriteSaveFile(): cannot write %s\n", plat::EscapeLogText(path).c_str());
        return 0;
    }
    return 1;
}

int RemoveStaleSaveTemporaries(const char* folder) {
    const int removed = plat::RemoveStaleWriteTemporaries(folder != nullptr ? folder : kSaveFolder, ".sav");
    if (removed > 0) plat::DebugPrintf("Saves: removed %d unfinished save files of ended writers\n", removed);
    return removed;
}

int ReadSaveFile(ActorStats* record, const char* profileName, const char* folder) {
    std::string path;
    if (record == nullptr || !SaveFilePath(folder, profileName, &path)) {
        plat::DebugPrintf("Error: ReadSaveFile(): a profile name of 1 to %zu bytes names a save\n",
                          kSaveNameMax);
        return 0;
    }
    plat::File file;
    // No save yet, or a link that leads out of the save folder: the record
    // keeps what it held.
    if (!file.OpenInFolder(path, plat::File::kRead)) return 0;
    // The name comes from the folder or a peer, and a folder of broken files
    // is read file by file: escaped, and a few lines.
    static plat::LogLimiter limiter;
    const std::string shown = plat::EscapeLogText(path);
    // The size is checked before reading, so a file of any size costs one record.
    const int64_t size = file.Size();
    if (size != static_cast<int64_t>(kSaveFileSize)) {
        limiter.Printf("Error: ReadSaveFile(): %s holds %lld bytes, not %zu\n", shown.c_str(),
                       static_cast<long long>(size), kSaveFileSize);
        return 0;
    }
    uint8_t bytes[kSaveFileSize];
    if (!file.ReadAt(0, bytes, sizeof bytes)) {
        limiter.Printf("Error: ReadSaveFile(): cannot read %s\n", shown.c_str());
        return 0;
    }
    if (!DecodeSaveRecord(bytes, sizeof bytes, record)) {
        limiter.Printf("Error: ReadSaveFile(): %s: level at offset %d out of range\n", shown.c_str(),
                       72 + 4 * (stats_id::kLevel - 300));
        return 0;
    }
    return 1;
}

bool ApplyChapterProgress(ActorStats* record, int level) {
    struct Chapter {
        int level, deciding, stage1, stage2, stage3, chapter;
        bool deciderOneCounts;
    };
    static constexpr Chapter kChapters[] = {
        {1, 196, 156, 157, 158, 151, true},
        {2, 226, 161, 162, 163, 152, true},
        {3, 255, 166, 167, 168, 153, false},  // only 2 decides chapter 3
    };
    for (const Chapter& c : kChapters) {
        if (c.level != level) continue;
        bool changed = false;
        const int32_t d = record->Word(c.deciding);
        if (d == 2 || (c.deciderOneCounts && d == 1)) {
            changed |= record->Word(c.stage3) != 2;
            record->Set(c.stage3, 2);
        }
        if (record->Word(c.stage1) == 2 && record->Word(c.stage2) == 2 && record->Word(c.stage3) == 2) {
            changed |= record->Word(c.chapter) != 2;
            record->Set(c.chapter, 2);
        }
        return changed;
    }
    return false;
}
