/*
 * Hands out shared character definitions, counted by their users and keyed by character and weapon
 * number. Acquire and AcquireFor look for a loaded definition under the store's lock; failing that
 * they read one from a packed archive or from text files, add the hit marks and append it. Every
 * definition in the list points at the store's lock, so that its readers copy marks and counts
 * under the same lock the store writes them with. Release gives a use back, and the last one
 * deletes the definition. The free functions parse and write the file formats and know nothing of
 * the store.
 */
#include "characters/char_def_store.h"

#include <platform/sys.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Archive layout: an 8-byte header (4 reserved, then the entry count), a
// directory of 24-byte entries, and the records they point at.
constexpr size_t kHeaderSize = 8;
// A 12-byte name, then the weapon number, record offset and record size at 4 bytes each: 12 + 3 *
// 4 = 24.
constexpr size_t kEntrySize = 24;
constexpr size_t kEntryNameSize = 12;
// Two 16-bit numbers and six floats: 2 * 2 + 6 * 4 = 28.
constexpr size_t kRecordHead = 28;
// A 16-bit clip index, two 32-bit integers and three floats: 2 + 8 + 12 = 22.
constexpr size_t kClipRecordSize = 22;

// Character numbers from 900 on have no motion header.
constexpr int kNoMotionCharacter = 900;

// Assembled byte by byte, low byte first, because the 22-byte clip records put 32-bit values at
// unaligned offsets.
uint32_t U32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16At(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
float F32At(const uint8_t* p) {
    const uint32_t bits = U32At(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Lines of a text buffer, the last one read even without its line end.
template <class F>
void ForEachLine(const char* text, size_t size, F&& f) {
    if (text == nullptr) return;
    const std::string_view all(text, size);
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        // The callback ends the walk by returning false. It gets the line without its '\n', but a
        // '\r' before that is still there.
        if (!f(all.substr(pos, end - pos))) return;
        pos = end + 1;
    }
}

// A run of separators counts as one, so no empty words come out. The tests for '\0' are needed
// because strchr also finds the terminator of the separator string, which would make a zero byte
// in the text a separator.
std::vector<std::string_view> Split(std::string_view line, const char* separators) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::strchr(separators, line[i]) != nullptr && line[i] != '\0') ++i;
        const size_t start = i;
        while (i < line.size() && (std::strchr(separators, line[i]) == nullptr || line[i] == '\0')) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Accepts a leading number and ignores what follows, so "12ab" gives 12. The copy supplies the
// terminator that strtol needs. On failure *out is still overwritten, with 0.
bool ParseInt(std::string_view w, long* out) {
    const std::string s(w);
    char* end = nullptr;
    *out = std::strtol(s.c_str(), &end, 10);
    return end != s.c_str();
}
bool ParseReal(std::string_view w, float* out) {
    const std::string s(w);
    char* end = nullptr;
    *out = std::strtof(s.c_str(), &end);
    return end != s.c_str();
}

// Adds one frame's movement to each clip that has the frame strictly between its bounds. A clip
// with start 10 and 5 frames has bounds 10 and 13, so only frames 11 and 12 count. Clips that
// overlap each receive it.
void AddFrameTravel(CharDefinition* def, long frame, const float* v) {
    for (ClipInfo& c : def->clips) {
        if (c.frameCount <= 0) continue;
        const long first = c.start, last = static_cast<long>(c.start) + c.frameCount - 2;
        if (frame > first && frame < last) {
            for (int k = 0; k < 3; ++k) c.travel[k] += v[k];
        }
    }
}

int WeaponNumberOf(const char* weaponText) {
    // The number starts after five leading characters, so "abcde07" gives 7. Null, shorter text or
    // no digits there gives 0, which is also the number used for no weapon.
    if (weaponText == nullptr || std::strlen(weaponText) < 6) return 0;
    return static_cast<int>(std::strtol(weaponText + 5, nullptr, 10));
}

}  // namespace

// Returns a copy, so the caller can go on using the list after another thread has replaced it. An
// index out of range gives an empty list. Without a lock the definition belongs to no store and is
// read directly.
HitMarkList CharDefinition::HitMarks(int clip) const {
    if (clip < 0 || clip >= kCharDefClips) return HitMarkList();
    if (lock_ == nullptr) return hitMarks_[static_cast<size_t>(clip)];
    std::lock_guard<std::mutex> guard(*lock_);
    return hitMarks_[static_cast<size_t>(clip)];
}

// Takes the store's lock, which is not recursive; store methods that already hold it must use
// referenceCount_ directly.
int32_t CharDefinition::ReferenceCount() const {
    if (lock_ == nullptr) return referenceCount_;
    std::lock_guard<std::mutex> guard(*lock_);
    return referenceCount_;
}

// Fills `out` from the first directory entry that fits the name and weapon number. Clips the
// record does not mention keep what `out` held before, so pass a fresh definition.
CharArchiveResult ReadCharDefArchive(const uint8_t* data, size_t size, const char* name, int weaponNumber,
                                     CharDefinition* out, const char* where) {
    if (where == nullptr) where = "ropose.dat";
    if (data == nullptr || size < kHeaderSize) {
        plat::DebugPrintf("%s: %zu bytes, shorter than the 8-byte header\n",
                          plat::EscapeLogText(where).c_str(), size);
        return CharArchiveResult::kBroken;
    }
    const int32_t count = static_cast<int32_t>(U32At(data + 4));
    if (count <= 0) return CharArchiveResult::kNoMatch;
    // The product is taken in 64 bits so that a huge count cannot wrap and pass. Three entries
    // need 72 bytes after the header, a file of at least 80.
    if (static_cast<uint64_t>(count) * kEntrySize > size - kHeaderSize) {
        plat::DebugPrintf("%s: offset 4: %d directory entries do not fit in %zu bytes\n",
                          plat::EscapeLogText(where).c_str(), count, size);
        return CharArchiveResult::kBroken;
    }
    const std::string_view requested = name != nullptr ? name : "";
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = kHeaderSize + static_cast<size_t>(i) * kEntrySize;
        const uint8_t* e = data + at;
        size_t nameLength = 0;
        while (nameLength < kEntryNameSize && e[nameLength] != 0) ++nameLength;
        const std::string_view entryName(reinterpret_cast<const char*>(e), nameLength);
        // The entry's name only has to be the beginning of the requested one: entry "abcd" serves
        // a request for "abcd01". Directory order therefore matters, since the first fit wins and
        // an empty entry name fits any request.
        if (requested.substr(0, entryName.size()) != entryName) continue;
        if (static_cast<int32_t>(U32At(e + 12)) != weaponNumber) continue;

        const uint64_t offset = U32At(e + 16), recordSize = U32At(e + 20);
        // The offset is compared with the size first, so the subtraction after it cannot wrap.
        if (recordSize < kRecordHead || offset > size || recordSize > size - offset) {
            plat::DebugPrintf(
                "%s: offset %zu: entry \"%s\": a record of %llu bytes at %llu does not fit the %zu-byte "
                "file or its "
                "28-byte head\n",
                plat::EscapeLogText(where).c_str(), at,
                plat::EscapeLogText(std::string_view(entryName.data(), nameLength)).c_str(),
                static_cast<unsigned long long>(recordSize), static_cast<unsigned long long>(offset), size);
            return CharArchiveResult::kBroken;
        }
        const uint8_t* r = data + offset;
        out->characterNumber = U16At(r);
        out->weaponNumber = U16At(r + 2);
        for (int k = 0; k < 3; ++k) {
            out->bodyShape[k] = F32At(r + 4 + 4 * k);
            out->frontShape[k] = F32At(r + 16 + 4 * k);
        }
        const size_t body = static_cast<size_t>(recordSize) - kRecordHead;
        // Leftover bytes are reported but do not spoil the record: a 78-byte record has 50 after
        // its head, which makes two clips and 6 ignored bytes.
        if (body % kClipRecordSize != 0) {
            plat::DebugPrintf(
                "%s: offset %llu: %zu trailing bytes after the last whole clip record ignored\n",
                plat::EscapeLogText(where).c_str(), static_cast<unsigned long long>(offset),
                body % kClipRecordSize);
        }
        for (size_t c = 0; c < body / kClipRecordSize; ++c) {
            const size_t clipAt = kRecordHead + c * kClipRecordSize;
            const uint8_t* p = r + clipAt;
            const uint16_t index = U16At(p);
            // The index comes from the file and is about to address a fixed array. One bad clip is
            // skipped and the rest are still read.
            if (index >= kCharDefClips) {
                static plat::LogLimiter limiter;
                limiter.Printf("%s: offset %llu: clip index %u is past the 80 clips, skipped\n",
                               plat::EscapeLogText(where).c_str(),
                               static_cast<unsigned long long>(offset + clipAt), index);
                continue;
            }
            ClipInfo& clip = out->clips[index];
            clip.frameCount = static_cast<int32_t>(U32At(p + 2));
            clip.start = static_cast<int32_t>(U32At(p + 6));
            for (int k = 0; k < 3; ++k) clip.travel[k] = F32At(p + 10 + 4 * k);
        }
        return CharArchiveResult::kFound;
    }
    return CharArchiveResult::kNoMatch;
}

// Takes the motion file name from the first line only and the shapes from the first "collid" line,
// where reading stops. Facts not found keep their defaults.
CharFileFacts ReadCharFileFacts(const char* text, size_t size) {
    CharFileFacts facts;
    bool first = true;
    ForEachLine(text, size, [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            const size_t lmt = line.find(".lmt");
            if (lmt != std::string_view::npos) {
                const size_t blank = line.rfind(' ', lmt);
                // Takes the word that ends in ".lmt": in "motion 1 abcd.lmt" the extension is at
                // 13 and the blank before the name at 8, so 8 characters from 9 are copied,
                // "abcd.lmt".
                const size_t from = blank == std::string_view::npos ? 0 : blank + 1;
                facts.motionFile = std::string(line.substr(from, lmt + 4 - from));
            }
            return true;
        }
        const std::vector<std::string_view> w = Split(line, " ");
        if (w.empty() || w[0] != "collid") return true;
        float v[6] = {};
        // Missing or unreadable words leave their value at 0.
        for (size_t k = 0; k < 6 && 3 + k < w.size(); ++k) ParseReal(w[3 + k], &v[k]);
        for (int k = 0; k < 3; ++k) {
            // Here the front shape comes before the body shape, the reverse of the order in an
            // archive record.
            facts.frontShape[k] = v[k];
            facts.bodyShape[k] = v[3 + k];
        }
        facts.hasCollid = true;
        return false;
    });
    return facts;
}

// Reads clip ranges from the "DefinePose" lines and then sums the rows after "Speed" into the
// clips' travel, up to the "Motion" line. A clip has to be defined before the speed rows of its
// frames, because each row is added only to the clips known at that moment.
void ReadMotionHeader(const char* text, size_t size, CharDefinition* def) {
    bool speed = false;
    long frame = 0;
    ForEachLine(text, size, [&](std::string_view line) {
        const std::vector<std::string_view> w = Split(line, " \t\r\n");
        if (w.empty()) return true;
        if (w[0] == "DefinePose") {
            long n[5] = {0, 0, 0, -1, -1};
            size_t given = 0;
            while (given < 5 && given + 1 < w.size() && ParseInt(w[given + 1], &n[given])) ++given;
            // A clip number and one frame range are the least a line must give; the clip number is
            // checked before it becomes an index.
            if (given < 3 || n[0] < 0 || n[0] >= kCharDefClips) return true;
            ClipInfo& c = def->clips[static_cast<size_t>(n[0])];
            // A second range, when complete and not -1, replaces the first. "DefinePose 3 10 20 12
            // 18" gives clip 3 start 12 and 7 frames; without the last two numbers it gets start
            // 10 and 11 frames. Both ends are included.
            if (given >= 5 && n[3] != -1 && n[4] != -1) {
                c.start = static_cast<int32_t>(n[3]);
                c.frameCount = static_cast<int32_t>(n[4] - n[3] + 1);
            } else {
                c.start = static_cast<int32_t>(n[1]);
                c.frameCount = static_cast<int32_t>(n[2] - n[1] + 1);
            }
            return true;
        }
        if (w[0] == "Speed") {
            speed = true;
            return true;
        }
        if (w[0] == "Motion") return false;
        if (!speed) return true;
        float v[3] = {};
        bool ok = w.size() >= 3;
        for (size_t k = 0; ok && k < 3; ++k) ok = ParseReal(w[k], &v[k]);
        if (ok) AddFrameTravel(def, frame, v);
        // An unreadable row still uses up a frame number, so the rows after it stay with their own
        // frames. Blank lines were passed over above and do not count.
        ++frame;
        return true;
    });
}

namespace {

// Low byte first, the order U32At reads back.
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void PutU16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutF32(std::vector<uint8_t>& b, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(b, bits);
}

}  // namespace

// Builds an archive that ReadCharDefArchive can read. The records are made first because the
// directory, which precedes them, needs their sizes. An entry without a definition gets the record
// of an empty one, so records and entries keep the same indices.
std::vector<uint8_t> WriteCharDefArchive(const std::vector<CharDefArchiveEntry>& entries) {
    std::vector<uint8_t> out;
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(entries.size()));
    std::vector<std::vector<uint8_t>> records;
    for (const CharDefArchiveEntry& e : entries) {
        std::vector<uint8_t> r;
        const CharDefinition empty;
        const CharDefinition& d = e.def != nullptr ? *e.def : empty;
        PutU16(r, static_cast<uint32_t>(d.characterNumber));
        PutU16(r, static_cast<uint32_t>(d.weaponNumber));
        for (float v : d.bodyShape) PutF32(r, v);
        for (float v : d.frontShape) PutF32(r, v);
        for (int c = 0; c < kCharDefClips; ++c) {
            const ClipInfo& clip = d.clips[static_cast<size_t>(c)];
            // Clips without frames are left out; a reader starting from a fresh definition has
            // them empty anyway.
            if (clip.frameCount <= 0) continue;
            PutU16(r, static_cast<uint32_t>(c));
            PutU32(r, static_cast<uint32_t>(clip.frameCount));
            PutU32(r, static_cast<uint32_t>(clip.start));
            for (float v : clip.travel) PutF32(r, v);
        }
        records.push_back(std::move(r));
    }
    // The first record follows the whole directory: with two entries it starts at 8 + 2 * 24 = 56.
    size_t offset = kHeaderSize + entries.size() * kEntrySize;
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t name[kEntryNameSize] = {};
        // Copies at most 11 characters, so the zero-filled field always ends in a zero byte.
        // Longer names are cut, and still match on reading because the reader compares prefixes.
        std::memcpy(name, entries[i].name.data(), std::min(entries[i].name.size(), kEntryNameSize - 1));
        out.insert(out.end(), name, name + kEntryNameSize);
        PutU32(out, static_cast<uint32_t>(entries[i].weaponNumber));
        PutU32(out, static_cast<uint32_t>(offset));
        PutU32(out, static_cast<uint32_t>(records[i].size()));
        offset += records[i].size();
    }
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

CharDefStore::CharDefStore() {
    definitions_.reserve(20);
    // The fallback is handed out like any other definition, so its readers need the same lock.
    fallback_.lock_ = &lock_;
    reader_ = [](const std::string& path, std::vector<uint8_t>* out) {
        return plat::ReadWholeFile(path, out);
    };
}

CharDefStore::~CharDefStore() = default;

// With a non-zero mode the path is the archive file itself. With 0 it is a prefix put directly
// before file names, so a directory must end with its separator. Definitions already loaded are
// not read again.
void CharDefStore::SetSource(int archiveMode, const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    archiveMode_ = archiveMode;
    sourcePath_ = path;
}

// The reader is later called with the store's lock held, so it must not call back into the store.
// An empty reader makes loads behave as if the file could not be read.
void CharDefStore::SetFileReader(FileReader reader) {
    std::lock_guard<std::mutex> guard(lock_);
    reader_ = std::move(reader);
}

int CharDefStore::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(definitions_.size());
}

// The caller must hold the lock. Entries are compared by the numbers that were asked for, not by
// those an archive record wrote into the definition.
CharDefinition* CharDefStore::FindLocked(int characterNumber, int weaponNumber) {
    for (Entry& e : definitions_) {
        if (e.characterNumber == characterNumber && e.weaponNumber == weaponNumber) return e.def.get();
    }
    return nullptr;
}

// The caller must hold the lock. The new definition starts with one use, the caller's own. The
// returned pointer stays good when the vector grows, since only the owning pointers move.
CharDefinition* CharDefStore::Append(int characterNumber, int weaponNumber,
                                     std::unique_ptr<CharDefinition> def) {
    def->lock_ = &lock_;
    def->referenceCount_ = 1;
    CharDefinition* raw = def.get();
    definitions_.push_back(Entry{characterNumber, weaponNumber, std::move(def)});
    return raw;
}

// An unreadable file is reported as no match and leaves the definition as it was created.
CharArchiveResult CharDefStore::LoadFromArchive(const char* name, int weaponNumber, CharDefinition* def) {
    std::vector<uint8_t> bytes;
    if (!reader_ || !reader_(sourcePath_, &bytes)) {
        plat::DebugPrintf("%s: cannot be read; character \"%s\" has no definition\n",
                          plat::EscapeLogText(sourcePath_).c_str(),
                          plat::EscapeLogText(name != nullptr ? name : "").c_str());
        return CharArchiveResult::kNoMatch;
    }
    const CharArchiveResult r =
        ReadCharDefArchive(bytes.data(), bytes.size(), name, weaponNumber, def, sourcePath_.c_str());
    if (r != CharArchiveResult::kFound) {
        // A damaged record may have been read in part: hand out an empty one.
        def->characterNumber = -1;
        def->weaponNumber = 0;
        for (int k = 0; k < 3; ++k) def->bodyShape[k] = def->frontShape[k] = 0;
        def->clips.fill(ClipInfo());
    }
    return r;
}

void CharDefStore::LoadFromText(int characterNumber, int weaponNumber, const char* name,
                                CharDefinition* def) {
    def->characterNumber = characterNumber;
    def->weaponNumber = weaponNumber;
    const std::string base = name != nullptr ? name : "";
    // Adds ".cha" only to a name without a dot: prefix "chars/" with "abcd" gives
    // "chars/abcd.cha", while "abcd.cha" is taken as it is.
    const std::string chaPath = sourcePath_ + base + (base.find('.') == std::string::npos ? ".cha" : "");
    std::vector<uint8_t> bytes;
    if (!reader_ || !reader_(chaPath, &bytes)) {
        plat::DebugPrintf("%s: cannot be read; the definition stays empty\n",
                          plat::EscapeLogText(chaPath).c_str());
        return;
    }
    const CharFileFacts facts = ReadCharFileFacts(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (int k = 0; k < 3; ++k) {
        def->frontShape[k] = facts.frontShape[k];
        def->bodyShape[k] = facts.bodyShape[k];
    }
    // The shapes are already stored at this point, so such a character keeps them and has only its
    // clips empty.
    if (characterNumber >= kNoMotionCharacter || facts.motionFile.empty()) return;
    std::string motionPath;
    if (weaponNumber == 0) {
        motionPath = sourcePath_ + facts.motionFile;
    } else {
        // A weapon's motion file is named after the first four characters of the name: "abcd01"
        // with weapon 7 gives "abcdw07.lmt". The name in the character file is used only without a
        // weapon.
        if (base.size() < 4) {
            plat::DebugPrintf("%s: name too short for a weapon motion file\n",
                              plat::EscapeLogText(chaPath).c_str());
            return;
        }
        char tail[16];
        std::snprintf(tail, sizeof tail, "w%02d.lmt", weaponNumber);
        motionPath = sourcePath_ + base.substr(0, 4) + tail;
    }
    bytes.clear();
    if (!reader_(motionPath, &bytes)) {
        plat::DebugPrintf("%s: cannot be read; the clips stay empty\n",
                          plat::EscapeLogText(motionPath).c_str());
        return;
    }
    ReadMotionHeader(reinterpret_cast<const char*>(bytes.data()), bytes.size(), def);
}

// Finds or loads the definition for this character and weapon. The lock is held through the file
// reading, so two threads cannot load the same pair twice. A failed load is stored as well, as an
// empty definition, and later calls get that without reading again. The hit-frame row matters only
// when the definition is first made.
CharDefinition* CharDefStore::Acquire(int characterNumber, const char* name, const char* weaponText,
                                      const HitFrameRecord* hitFrameRow) {
    const int weaponNumber = WeaponNumberOf(weaponText);
    std::lock_guard<std::mutex> guard(lock_);
    if (CharDefinition* found = FindLocked(characterNumber, weaponNumber)) {
        ++found->referenceCount_;
        return found;
    }
    auto def = std::make_unique<CharDefinition>();
    if (archiveMode_ != 0) {
        LoadFromArchive(name, weaponNumber, def.get());
    } else {
        LoadFromText(characterNumber, weaponNumber, name, def.get());
    }
    if (hitFrameRow != nullptr && *hitFrameRow) {
        // One row per clip from 22 to 24, holding two pairs of cell numbers. The first cell of a
        // pair decides whether the mark exists and becomes the second argument of Add. For clip
        // 22, a non-zero cell 2 adds (cell 4, cell 2) and a non-zero cell 3 adds (cell 5, cell 3).
        static const int kCells[3][4] = {{2, 4, 3, 5}, {10, 12, 11, 13}, {18, 20, 19, 21}};
        for (int a = 0; a < 3; ++a) {
            HitMarkList& list = def->hitMarks_[static_cast<size_t>(22 + a)];
            list = HitMarkList();
            const int* c = kCells[a];
            if (hitFrameRow->Num(c[0]) != 0) list.Add(hitFrameRow->Num(c[1]), hitFrameRow->Num(c[0]));
            if (hitFrameRow->Num(c[2]) != 0) list.Add(hitFrameRow->Num(c[3]), hitFrameRow->Num(c[2]));
        }
    }
    return Append(characterNumber, weaponNumber, std::move(def));
}

// Like Acquire with weapon number 0, but the marks come from up to three skill rows. They are
// applied only to a newly loaded definition; AttachKongFuMarks changes one that is already there.
CharDefinition* CharDefStore::AcquireFor(int characterNumber, const char* name, const KongFuRecord* kongFu1,
                                         const KongFuRecord* kongFu2, const KongFuRecord* kongFu3) {
    std::lock_guard<std::mutex> guard(lock_);
    if (CharDefinition* found = FindLocked(characterNumber, 0)) {
        ++found->referenceCount_;
        return found;
    }
    auto def = std::make_unique<CharDefinition>();
    if (archiveMode_ != 0) {
        // The shared fallback is neither counted nor added to the list, so the next call for this
        // character tries the archive again. Text mode has no such exit and stores whatever was
        // read.
        if (LoadFromArchive(name, 0, def.get()) != CharArchiveResult::kFound) return &fallback_;
    } else {
        LoadFromText(characterNumber, 0, name, def.get());
    }
    KongFuMarksLocked(def.get(), kongFu1, kongFu2, kongFu3);
    return Append(characterNumber, 0, std::move(def));
}

// The caller must hold the lock. Rows 1 to 3 belong to clips 22 to 24. A null or empty row leaves
// that clip's marks alone, whereas a row with both cells 91 and 92 at 0 replaces them with an
// empty list.
void CharDefStore::KongFuMarksLocked(CharDefinition* def, const KongFuRecord* k1, const KongFuRecord* k2,
                                     const KongFuRecord* k3) {
    const KongFuRecord* rows[3] = {k1, k2, k3};
    for (int a = 0; a < 3; ++a) {
        const KongFuRecord* row = rows[a];
        if (row == nullptr || !*row) continue;
        // A whole new list is put in place: readers copy under the same lock.
        HitMarkList list;
        if (row->Num(91) != 0) list.Add(row->Num(93), row->Num(91));
        if (row->Num(92) != 0) list.Add(row->Num(94), row->Num(92));
        def->hitMarks_[static_cast<size_t>(22 + a)] = list;
    }
}

// The definition is shared, so the new marks show for all its users.
void CharDefStore::AttachKongFuMarks(CharDefinition* def, const KongFuRecord* kongFu1,
                                     const KongFuRecord* kongFu2, const KongFuRecord* kongFu3) {
    if (def == nullptr) return;
    std::lock_guard<std::mutex> guard(lock_);
    KongFuMarksLocked(def, kongFu1, kongFu2, kongFu3);
}

void CharDefStore::Release(CharDefinition* def) {
    // The fallback is a member of the store and not counted, so giving it back changes nothing.
    if (def == nullptr || def == &fallback_) return;
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = definitions_.begin(); it != definitions_.end(); ++it) {
        // Compares addresses only, so a pointer the store does not hold is never followed.
        if (it->def.get() != def) continue;
        // With two users the count drops to 1 and the definition stays; the next release brings it
        // to 0 and erasing the entry deletes it. The pointer must not be used after that.
        if (--def->referenceCount_ <= 0) definitions_.erase(it);
        return;
    }
    plat::DebugPrintf("CharDefStore: release of a definition the store does not hold ignored\n");
}
