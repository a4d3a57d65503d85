// The pack lookup key of a file path and the path splitting behind it, used
// by every reader that finds a file in the game's data packs.
#pragma once

#include <cstddef>
#include <string>

// Splits "folder\name.ext" at the last separator ('\' or '/') and the first
// dot of the name; each output is optional and is written cut to its size,
// always terminated. A Big5 pair whose second byte is '\' stays whole.
// -1 when path is null or every output is null, else 0.
int SplitPath(const char* path, char* folder, size_t folderSize, char* name, size_t nameSize, char* extension,
              size_t extensionSize);
// The pack lookup key of a path: "name.extension" in lower case, without the
// folder; a name without an extension keeps the dot ("readme.").
std::string MakePackKey(const char* path);
