/*
 * Builds a data pack in memory and writes it to disk in one call, and gathers a folder's files as
 * its input. Names are brought to their stored form, sorted and checked for duplicates; the data
 * blocks follow the header in that order, and the directory comes last because it records where
 * each block landed. The header starts with a zero directory offset, filled in once the data is
 * complete. The target is not touched before the final write, so an earlier failure leaves it as
 * it was.
 */
#include "engine/files/pack_writer.h"

#include <platform/sys.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/files/pack_layout.h"

namespace {

using pack_layout::kDirectoryTag;
using pack_layout::kNameSize;

// Both integer writers put the lowest byte first whatever the host's byte order: 0x1234 becomes 34
// 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies at most 67 bytes into a zeroed field, so a terminator remains and the padding never holds
// stray memory.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
    uint8_t field[kNameSize] = {};
    std::memcpy(field, name.data(), std::min(name.size(), kNameSize - 1));
    out.insert(out.end(), field, field + kNameSize);
}

// Compares bytes as unsigned, so a byte of 0x80 or more sorts after ASCII even where char is
// signed.
bool ByteLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

std::string PackEntryName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool WritePack(const std::string& path, std::vector<PackSource> entries, bool storeOnly, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    for (auto& e : entries) {
        e.name = PackEntryName(e.name);
        if (e.name.empty() || e.name.size() >= kNameSize)
            return fail("entry name too long or empty: " + e.name);
        if (e.data.size() > 0xFFFFFFFFu) return fail("entry too big: " + e.name);
    }
    std::sort(entries.begin(), entries.end(),
              [](const PackSource& a, const PackSource& b) { return ByteLess(a.name, b.name); });
    // Equal names are neighbours after the sort, so one pass finds them. They are compared in
    // stored form: "A/b.bmp" and "a\B.bmp" collide here.
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].name == entries[i - 1].name) return fail("duplicate entry name: " + entries[i].name);
    }

    struct Record {
        uint32_t offset, size, storedSize, method;
    };
    std::vector<Record> records;
    std::vector<uint8_t> out;
    out.insert(out.end(), {'D', 'F', 'O', 0x1A});
    Put16(out, 0);
    Put16(out, 1);
    Put32(out, 0);  // directory offset, patched below
    out.resize(24, 0);

    std::vector<uint8_t> packed;
    for (const auto& e : entries) {
        Record r{static_cast<uint32_t>(out.size()), static_cast<uint32_t>(e.data.size()),
                 static_cast<uint32_t>(e.data.size()), 0};
        const uint8_t* data = e.data.data();
        size_t dataSize = e.data.size();
        if (!storeOnly && !e.data.empty()) {
            // compress2 takes the buffer's capacity in `bound` and leaves the compressed length
            // there. Unless that is strictly smaller than the input, the entry stays raw, with
            // method 0 and both sizes equal.
            uLongf bound = compressBound(e.data.size());
            packed.resize(bound);
            if (compress2(packed.data(), &bound, e.data.data(), e.data.size(), Z_BEST_COMPRESSION) == Z_OK &&
                bound < e.data.size()) {
                r.storedSize = static_cast<uint32_t>(bound);
                r.method = 1;
                data = packed.data();
                dataSize = bound;
            }
        }
        // Checked before each append, so the next entry's offset and the directory's offset fit
        // their 32-bit fields.
        if (out.size() + dataSize > 0xFFFFFFFFull) return fail("pack larger than 4 GB");
        out.insert(out.end(), data, data + dataSize);
        records.push_back(r);
    }

    const uint32_t dirOffset = static_cast<uint32_t>(out.size());
    // The magic (4 bytes) and two 16-bit fields come before the offset, hence byte 8.
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(dirOffset >> (8 * i));
    const uint32_t count = static_cast<uint32_t>(entries.size());
    Put32(out, kDirectoryTag);
    Put32(out, 0);
    Put32(out, 1);      // one level
    Put32(out, 1);      // one directory: the top one
    Put32(out, count);  // file records
    Put32(out, 0);      // level 0 spans directory 0 only
    Put32(out, 0);
    PutName(out, "");
    // The reader searches first .. first + span inclusive, so span is count - 1.
    Put32(out, count ? count - 1 : 0);
    Put32(out, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        PutName(out, entries[i].name);
        Put32(out, records[i].offset);
        Put32(out, records[i].size);
        Put32(out, records[i].storedSize);
        Put32(out, records[i].method);
    }
    if (!plat::WriteFileAtomic(path, out.data(), out.size())) return fail("cannot write " + path);
    return true;
}

bool CollectFolder(const std::string& folder, std::vector<PackSource>* out, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = plat::ResolvePath(folder);
    if (!fs::is_directory(root, ec)) {
        if (error) *error = "not a folder: " + folder;
        return false;
    }
    // An error ends the loop through `ec`, which is tested again below to tell a failed listing
    // from a finished one. The listing order is unspecified; WritePack sorts the entries anyway.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        PackSource src;
        src.name = fs::relative(it->path(), root).generic_string();
        if (!plat::ReadWholeFile(it->path().string(), &src.data)) {
            if (error) *error = "cannot read " + it->path().string();
            return false;
        }
        out->push_back(std::move(src));
    }
    if (ec) {
        if (error) *error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    return true;
}
