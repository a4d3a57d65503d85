// Writer of ".dfo" data packs, for the sample content and the dfo tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackSource {
    std::string name;  // relative name; lower-cased and given backslashes on write
    std::vector<uint8_t> data;
};

// Writes a pack holding `entries` in one top directory, sorted by stored name.
// An entry is compressed with zlib when that makes it smaller, unless
// `storeOnly`. Fails (with a reason in `error`) on a name of 68 bytes or more,
// duplicate names, an entry too big for the format, or an I/O error; the old
// file is kept on failure.
bool WritePack(const std::string& path, std::vector<PackSource> entries, bool storeOnly, std::string* error);

// Every regular file under `folder`, named relative to it.
bool CollectFolder(const std::string& folder, std::vector<PackSource>* out, std::string* error);

// The stored form of an entry name: lower-case ASCII, '\' separators.
std::string PackEntryName(const std::string& name);
