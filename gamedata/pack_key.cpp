#include "gamedata/pack_key.h"

#include <cstring>

namespace {

// Copies [from, from + count) into a sized output, cut and terminated.
void PutPart(char* out, size_t size, const char* from, size_t count) {
    if (out == nullptr || size == 0) return;
    if (count >= size) count = size - 1;
    if (count > 0) std::memcpy(out, from, count);
    out[count] = '\0';
}

bool IsBig5Lead(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}
bool IsBig5Trail(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
}

// True when path[i] starts a Big5 pair (a lead byte and a valid trail byte).
bool PairAt(const char* path, size_t i, size_t length) {
    return i + 1 < length && IsBig5Lead(static_cast<unsigned char>(path[i])) &&
           IsBig5Trail(static_cast<unsigned char>(path[i + 1]));
}

}  // namespace

int SplitPath(const char* path, char* folder, size_t folderSize, char* name, size_t nameSize, char* extension,
              size_t extensionSize) {
    if (path == nullptr || (folder == nullptr && name == nullptr && extension == nullptr)) return -1;
    const size_t length = std::strlen(path);
    // Walk forwards so that a Big5 pair is stepped over whole: its second byte
    // may be '\' and must not count as a separator.
    size_t lastSeparator = length;  // none
    for (size_t i = 0; i < length; ++i) {
        if (PairAt(path, i, length)) {
            ++i;
            continue;
        }
        if (path[i] == '\\' || path[i] == '/') lastSeparator = i;
    }
    const size_t nameStart = lastSeparator == length ? 0 : lastSeparator + 1;
    PutPart(folder, folderSize, path, lastSeparator == length ? 0 : lastSeparator);
    size_t dot = length;
    for (size_t i = nameStart; i < length; ++i) {
        if (PairAt(path, i, length)) {
            ++i;
            continue;
        }
        if (path[i] == '.') {
            dot = i;
            break;
        }
    }
    PutPart(name, nameSize, path + nameStart, dot - nameStart);
    if (dot < length) {
        PutPart(extension, extensionSize, path + dot + 1, length - dot - 1);
    } else {
        PutPart(extension, extensionSize, path, 0);
    }
    return 0;
}

std::string MakePackKey(const char* path) {
    if (path == nullptr) return std::string();
    const size_t length = std::strlen(path) + 1;
    std::string name(length, '\0'), extension(length, '\0');
    SplitPath(path, nullptr, 0, name.data(), length, extension.data(), length);
    std::string key = name.c_str();
    key += '.';
    key += extension.c_str();
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}
