/*
 * Turns the bytes of an effect index into records and back. The layout is a 16-bit record count,
 * low byte first, then records whose length depends on their name and entry count, so they can
 * only be walked in order. The reader collects problems as messages and keeps what it could read.
 * The writer cuts oversized names and lists so that its length fields always fit.
 */
#include "effects/effect_index.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kMinRecordSize = 4;  // name length, first, last, entry count
constexpr size_t kEntrySize = 4;

std::string Problem(const char* fileName, size_t offset, const char* what) {
    char text[256];
    std::snprintf(text, sizeof text, "%s: offset %zu: %s", fileName != nullptr ? fileName : "effect.idx",
                  offset, what);
    return text;
}

}  // namespace

// False means there was not even a record count. Damage further on still returns true, so callers
// must look at `problems` and at each record's `valid`.
bool ReadEffectIndex(const uint8_t* data, size_t size, const char* fileName, EffectIndex* out) {
    out->records.clear();
    out->problems.clear();
    if (data == nullptr || size < 2) {
        out->problems.push_back(Problem(fileName, 0, "no record count"));
        return false;
    }
    const size_t claimed = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
    // Caps the allocation by what the file could hold at the smallest record size: 42 bytes leave
    // room for 10 records, whatever count is claimed.
    const size_t room = (size - 2) / kMinRecordSize;
    if (claimed > room)
        out->problems.push_back(Problem(fileName, 0, "the record count runs past the end of the file"));
    out->records.resize(std::min(claimed, room));
    size_t at = 2;
    for (EffectIndexRecord& record : out->records) {
        const size_t start = at;
        if (at >= size) {
            out->problems.push_back(Problem(fileName, start, "records end before the count says"));
            break;
        }
        const size_t length = data[at];
        // Name, first, last and entry count must all be there.
        if (size - at < 1 + length + 3) {
            out->problems.push_back(Problem(fileName, start, "record cut short"));
            break;
        }
        // The entry count is the last byte before the entries. With a name of 5 bytes it lies at
        // `at` + 8, and 2 entries make the record 1 + 5 + 3 + 8 = 17 bytes long.
        const size_t count = data[at + 1 + length + 2];
        const size_t total = 1 + length + 3 + count * kEntrySize;
        if (size - at < total) {
            out->problems.push_back(Problem(fileName, start, "record entries cut short"));
            break;
        }
        // Moves on before the name check, so a refused name costs that one record, which keeps its
        // place in the list unfilled. A record cut short ends the loop instead, as no next start
        // is known.
        at += total;
        if (length > EffectIndex::kMaxNameLength) {
            out->problems.push_back(
                Problem(fileName, start, "effect name longer than 31 bytes; record refused"));
            continue;
        }
        const uint8_t* p = data + start + 1;
        record.name.assign(reinterpret_cast<const char*>(p), length);
        p += length;
        record.firstAction = p[0];
        record.lastAction = p[1];
        p += 3;
        record.entries.resize(count);
        for (EffectIndexEntry& e : record.entries) {
            e.kind = static_cast<int8_t>(p[0]);
            // Low byte first: 0x34, 0x12 reads as 0x1234.
            e.number = static_cast<uint16_t>(p[1] | p[2] << 8);
            e.state = static_cast<int8_t>(p[3]);
            p += kEntrySize;
        }
        record.valid = true;
    }
    return true;
}

// Writes every record up to the 65535 limit without looking at `valid`, so positions in the list
// are kept. Names are cut to the limit the reader accepts.
std::vector<uint8_t> WriteEffectIndex(const std::vector<EffectIndexRecord>& records) {
    std::vector<uint8_t> out;
    const size_t n = std::min<size_t>(records.size(), 0xFFFF);
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
    for (size_t i = 0; i < n; ++i) {
        const EffectIndexRecord& r = records[i];
        const size_t length = std::min(r.name.size(), EffectIndex::kMaxNameLength);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), r.name.begin(), r.name.begin() + static_cast<std::ptrdiff_t>(length));
        out.push_back(r.firstAction);
        out.push_back(r.lastAction);
        // The count is stored in one byte, so entries past the 255th are dropped.
        const size_t count = std::min<size_t>(r.entries.size(), 255);
        out.push_back(static_cast<uint8_t>(count));
        for (size_t k = 0; k < count; ++k) {
            const EffectIndexEntry& e = r.entries[k];
            out.push_back(static_cast<uint8_t>(e.kind));
            out.push_back(static_cast<uint8_t>(e.number & 0xFF));
            out.push_back(static_cast<uint8_t>(e.number >> 8));
            out.push_back(static_cast<uint8_t>(e.state));
        }
    }
    return out;
}
