/*
 * Reads packs through one bounds-checked byte-range function that serves both a file on disk and a
 * copy in memory. Opening runs Load, which checks the directory against the pack size and fills
 * the tables; lookups then use those tables, and entry bytes are fetched on request. Callers take
 * a whole entry by index, or make a named one current for their thread and read it piecewise. The
 * mutex guards just the cursor list, so opening or closing must not overlap other use of the same
 * pack.
 */
#include "engine/files/data_pack.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/files/pack_layout.h"

namespace {

using namespace pack_layout;
// zlib cannot expand data by more than about 1032:1; anything claiming more
// is a lie that would make us allocate for nothing.
constexpr uint64_t kMaxInflateRatio = 1032;
// Ceiling of 1 GiB on the inflated size a compressed entry may claim, since that size is allocated
// before inflation begins. Stored entries need no such ceiling, being bounded by the pack itself.
constexpr uint64_t kMaxEntrySize = 1ull << 30;

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A stored name may fill all 68 bytes with no terminator, so one is added in the extra byte.
void CopyName(char (&out)[kNameSize + 1], const uint8_t* p) {
    std::memcpy(out, p, kNameSize);
    out[kNameSize] = '\0';
}

// One decompressor per thread: the game server thread reads packs too.
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Inflates a whole zlib stream (header, deflate data, Adler-32) into a buffer
// of the entry's recorded size; a libdeflate result code.
int Inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t* produced) {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) return LIBDEFLATE_BAD_DATA;
    // Because `produced` is given, libdeflate also reports success for a stream that ends short of
    // outSize; that is why ReadEntry compares the length as well as the code.
    return libdeflate_zlib_decompress(decompressor.get(), in, inSize, out, outSize, produced);
}

// Orders names by unsigned byte, the order the binary search relies on; with a signed char, Big5
// bytes from 0x80 up would sort before ASCII. A prefix comes first: "ab" against "abc" stops at
// the terminator and yields 0 - 99 = -99.
int CompareName(const char* stored, const char* key) {
    const auto* a = reinterpret_cast<const unsigned char*>(stored);
    const auto* b = reinterpret_cast<const unsigned char*>(key);
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

// An entry name as the log shows it: a pack is outside input, so its names
// are escaped.
std::string Shown(const char* text) {
    return plat::EscapeLogText(text != nullptr ? text : "(null)");
}

// Damaged entries are said a few lines at a time: a hostile pack may hold
// thousands, and a game may ask for one again and again.
plat::LogLimiter& EntryLog() {
    static plat::LogLimiter limiter;
    return limiter;
}

}  // namespace

DataPack::DataPack() = default;

DataPack::~DataPack() {
    Close();
}

bool DataPack::IsOpen() const {
    return open_;
}

int DataPack::Open(const char* path) {
    Close();
    if (!path || !file_.Open(path, plat::File::kRead)) {
        plat::DebugPrintf("Error: DataPack::Open(), cannot open \"%s\"\n", Shown(path).c_str());
        return 0;
    }
    const int64_t size = file_.Size();
    fileSize_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    return Load(path);
}

int DataPack::OpenChecked(const char* path) {
    if (!Open(path)) return 0;
    // Copied only after Open succeeds, because Open starts with Close, which blanks path_.
    std::snprintf(path_, sizeof path_, "%s", path);
    return 1;
}

int DataPack::OpenMemory(const void* data, size_t size, const char* label) {
    Close();
    const auto* bytes = static_cast<const uint8_t*>(data);
    memory_.assign(bytes, bytes + size);
    fileSize_ = size;
    return Load(label ? label : "(memory)");
}

// Subtracts instead of adding so that a huge offset cannot wrap: with fileSize_ 100 and offset 90,
// a count of 10 passes and 11 fails. It works before open_ is set, as Load needs it.
bool DataPack::ReadRange(uint64_t offset, void* out, size_t count) const {
    if (offset > fileSize_ || count > fileSize_ - offset) return false;
    if (file_.IsOpen()) return file_.ReadAt(offset, out, count);
    if (count) std::memcpy(out, memory_.data() + offset, count);
    return true;
}

// Needs fileSize_ and the byte source set by the caller. Structural errors go through `fail`,
// which closes the pack again, so no half-filled table outlives a refusal.
int DataPack::Load(const char* label) {
    auto fail = [&](const char* why, uint64_t offset) {
        plat::DebugPrintf("Error: DataPack::Open(), \"%s\" at offset %llu: %s\n", Shown(label).c_str(),
                          static_cast<unsigned long long>(offset), why);
        Close();
        return 0;
    };

    uint8_t header[kHeaderSize];
    if (!ReadRange(0, header, sizeof header)) return fail("file shorter than its header", 0);
    if (U16(header + 4) != 0 || U16(header + 6) != 1) return fail("unsupported pack version", 4);
    const uint64_t dirOffset = U32(header + 8);

    uint8_t dirHeader[kDirHeaderSize];
    if (!ReadRange(dirOffset, dirHeader, sizeof dirHeader))
        return fail("directory beyond the end of the file", 8);
    if (U32(dirHeader) != kDirectoryTag) return fail("bad directory tag", dirOffset);
    const uint64_t levelCount = U32(dirHeader + 8);
    const uint64_t dirCount = U32(dirHeader + 12);
    const uint64_t fileCount = U32(dirHeader + 16);

    const uint64_t tableBytes =
        levelCount * kLevelRecordSize + dirCount * kDirRecordSize + fileCount * kFileRecordSize;
    const uint64_t tableOffset = dirOffset + kDirHeaderSize;
    // The directory header was read in full, so tableOffset is at most fileSize_ and the
    // subtraction cannot go below zero. Checking before the allocation keeps invented counts from
    // asking for more memory than the pack has bytes.
    if (tableBytes > fileSize_ - tableOffset) return fail("record counts exceed the file", dirOffset + 8);
    if (dirCount == 0) return fail("no top directory", dirOffset + 12);

    std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
    if (!ReadRange(tableOffset, table.data(), table.size()))
        return fail("short read of the directory", tableOffset);

    const uint8_t* p = table.data();
    levels_.resize(static_cast<size_t>(levelCount));
    for (auto& level : levels_) {
        level.span = U32(p);
        level.first = U32(p + 4);
        p += kLevelRecordSize;
    }
    dirs_.resize(static_cast<size_t>(dirCount));
    for (auto& dir : dirs_) {
        CopyName(dir.name, p);
        dir.span = U32(p + kNameSize);
        dir.first = U32(p + kNameSize + 4);
        p += kDirRecordSize;
    }
    files_.resize(static_cast<size_t>(fileCount));
    damaged_.assign(files_.size(), 0);
    for (size_t i = 0; i < files_.size(); ++i) {
        auto& f = files_[i];
        const uint64_t at = static_cast<uint64_t>(p - table.data()) + tableOffset;
        CopyName(f.name, p);
        f.offset = U32(p + 68);
        f.size = U32(p + 72);
        f.storedSize = U32(p + 76);
        f.method = U32(p + 80);
        p += kFileRecordSize;
        // One broken record costs only its own entry: the rest of the pack
        // stays readable, and the record is named here once.
        const char* why = nullptr;
        uint64_t where = at;
        // The first test to match gives the logged reason, and `where` moves from the record's
        // start to the field concerned, such as +72 for the size. The sum is made in 64 bits, as
        // two 32-bit fields could wrap.
        if (static_cast<uint64_t>(f.offset) + f.storedSize > fileSize_) {
            why = "entry data beyond the end of the file";
            where = at + 68;
        } else if (f.method == 0 && f.size != f.storedSize) {
            why = "stored entry whose size differs from its stored size";
            where = at + 72;
        } else if (f.method == 1 &&
                   (f.size > kMaxEntrySize || f.size > f.storedSize * kMaxInflateRatio + 64)) {
            // Ten stored bytes may claim at most 10 * 1032 + 64 = 10384 bytes; 10385 is refused.
            why = "implausible inflated size";
            where = at + 72;
        } else if (f.method > 1) {
            why = "unknown method";
            where = at + 80;
        }
        if (why) {
            damaged_[i] = 1;
            EntryLog().Printf("Error: DataPack::Open(), \"%s\" at offset %llu: entry \"%s\": %s\n",
                              Shown(label).c_str(), static_cast<unsigned long long>(where),
                              Shown(f.name).c_str(), why);
        }
    }
    if (fileCount != 0) {
        const PackDirRecord& top = dirs_[0];
        // `span` is the distance from the first record to the last, both included: first 0 with
        // span 9 covers ten records and needs a fileCount of at least 10. A pack with no file
        // records skips this test, and FindEntry returns before using the range.
        if (static_cast<uint64_t>(top.first) + top.span >= fileCount)
            return fail("top directory range beyond the file records",
                        tableOffset + levelCount * kLevelRecordSize + kNameSize);
    }
    open_ = true;
    return 1;
}

int DataPack::Close() {
    file_.Close();
    memory_.clear();
    memory_.shrink_to_fit();
    open_ = false;
    fileSize_ = 0;
    levels_.clear();
    dirs_.clear();
    files_.clear();
    damaged_.clear();
    {
        plat::LockGuard lock(cursorMutex_);
        cursors_.clear();
    }
    path_[0] = '\0';
    return 1;
}

int DataPack::FindEntry(const char* name, int* index) const {
    if (!open_ || !name || files_.empty()) return 0;
    const PackDirRecord& top = dirs_[0];
    int64_t low = top.first;
    // Inclusive upper end, matching the check in Load. The bounds are signed because a name that
    // sorts before record 0 sets high to -1, which ends the loop; an unsigned value would wrap.
    int64_t high = static_cast<int64_t>(top.first) + top.span;
    while (low <= high) {
        const int64_t middle = (low + high) / 2;
        const int c = CompareName(files_[static_cast<size_t>(middle)].name, name);
        if (c == 0) {
            if (index) *index = static_cast<int>(middle);
            return 1;
        }
        if (c > 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return 0;
}

int DataPack::ReadEntry(int index, std::vector<uint8_t>* out) const {
    if (!open_ || index < 0 || index >= EntryCount() || !out) return 0;
    const PackFileRecord& f = files_[static_cast<size_t>(index)];
    if (damaged_[static_cast<size_t>(index)]) {
        EntryLog().Printf("Error: DataPack::ReadEntry(), \"%s\": damaged record refused\n",
                          Shown(f.name).c_str());
        return 0;
    }
    std::vector<uint8_t> stored(f.storedSize);
    if (!ReadRange(f.offset, stored.data(), stored.size())) {
        EntryLog().Printf("Error: DataPack::ReadEntry(), \"%s\": short read at offset %u\n",
                          Shown(f.name).c_str(), f.offset);
        return 0;
    }
    if (f.method == 0) {
        *out = std::move(stored);
        return 1;
    }
    std::vector<uint8_t> inflated(f.size);
    size_t length = 0;
    const int rc = Inflate(stored.data(), stored.size(), inflated.data(), inflated.size(), &length);
    // An entry that inflates to anything but its recorded size is broken.
    if (rc != LIBDEFLATE_SUCCESS || length != f.size) {
        EntryLog().Printf("Error: DataPack::ReadEntry(), \"%s\": inflate failed (%d)\n",
                          Shown(f.name).c_str(), rc);
        return 0;
    }
    *out = std::move(inflated);
    return 1;
}

bool DataPack::IsDamaged(int index) const {
    return index >= 0 && index < EntryCount() && damaged_[static_cast<size_t>(index)] != 0;
}

int DataPack::DamagedCount() const {
    return static_cast<int>(std::count(damaged_.begin(), damaged_.end(), 1));
}

// The caller must hold cursorMutex_ and keep holding it while using the pointer: another thread's
// OpenEntry or CloseEntry can move or erase elements of cursors_.
DataPack::Cursor* DataPack::FindCursor() {
    const auto self = std::this_thread::get_id();
    for (auto& c : cursors_) {
        if (c.owner == self) return &c;
    }
    return nullptr;
}

const DataPack::Cursor* DataPack::FindCursor() const {
    return const_cast<DataPack*>(this)->FindCursor();
}

// The previous entry is dropped first, which keeps at most one cursor per thread and leaves the
// thread with none when the open fails. A stored entry is read straight from the pack later; a
// compressed one is inflated whole here.
int DataPack::OpenEntry(const char* name) {
    CloseEntry();
    int index = -1;
    if (!FindEntry(name, &index)) return 0;
    const PackFileRecord& f = files_[static_cast<size_t>(index)];
    if (damaged_[static_cast<size_t>(index)]) {
        EntryLog().Printf("Error: DataPack::OpenEntry(), \"%s\": damaged record refused\n",
                          Shown(f.name).c_str());
        return 0;
    }
    Cursor cursor;
    cursor.owner = std::this_thread::get_id();
    cursor.index = index;
    if (f.method == 0) {
        // Here start and position are offsets in the pack: an entry of 20 bytes at 500 runs from
        // 500 up to 520. For an inflated entry start stays 0 and position counts within the
        // buffer.
        cursor.start = cursor.position = f.offset;
        cursor.size = f.storedSize;
    } else {
        // Done before the lock is taken, so other threads can go on reading while this one
        // inflates.
        if (!ReadEntry(index, &cursor.buffer)) return 0;
        cursor.inMemory = true;
        cursor.size = f.size;
    }
    plat::LockGuard lock(cursorMutex_);
    cursors_.push_back(std::move(cursor));
    return 1;
}

size_t DataPack::Read(void* destination, size_t count) {
    plat::LockGuard lock(cursorMutex_);
    Cursor* c = FindCursor();
    if (!c || !destination) return 0;
    if (c->inMemory) {
        if (c->position >= c->size) return 0;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(count, c->size - c->position));
        std::memcpy(destination, c->buffer.data() + c->position, n);
        c->position += n;
        return n;
    }
    const uint64_t end = c->start + c->size;
    if (c->position >= end) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, end - c->position));
    // A failed read leaves the position where it was, so the same bytes can be asked for again.
    if (!ReadRange(c->position, destination, n)) return 0;
    c->position += n;
    return n;
}

size_t DataPack::ReadRest(std::vector<uint8_t>* out) {
    if (!out) return 0;
    out->clear();
    plat::LockGuard lock(cursorMutex_);
    Cursor* c = FindCursor();
    if (!c) return 0;
    if (c->inMemory) {
        if (c->position >= c->size) return 0;
        if (c->position == 0 && c->buffer.size() == c->size) {
            *out = std::move(c->buffer);
            c->buffer.clear();
        } else {
            out->assign(c->buffer.begin() + static_cast<std::ptrdiff_t>(c->position),
                        c->buffer.begin() + static_cast<std::ptrdiff_t>(c->size));
        }
        // With the position at the end, later reads return 0 before touching a buffer that was
        // handed over, while CurrentEntrySize still gives the full size.
        c->position = c->size;
        return out->size();
    }
    const uint64_t end = c->start + c->size;
    if (c->position >= end) return 0;
    out->resize(static_cast<size_t>(end - c->position));
    if (!ReadRange(c->position, out->data(), out->size())) {
        out->clear();
        return 0;
    }
    c->position = end;
    return out->size();
}

uint32_t DataPack::CurrentEntrySize() const {
    plat::LockGuard lock(cursorMutex_);
    const Cursor* c = FindCursor();
    return c ? c->size : 0;
}

int DataPack::CloseEntry() {
    plat::LockGuard lock(cursorMutex_);
    const auto self = std::this_thread::get_id();
    cursors_.erase(
        std::remove_if(cursors_.begin(), cursors_.end(), [&](const Cursor& c) { return c.owner == self; }),
        cursors_.end());
    return 1;
}
