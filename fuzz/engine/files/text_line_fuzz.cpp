// Arbitrary bytes through the line reader and trimmer, with a small line buffer.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/files/file_lookup.h"
#include "fuzz/fuzz_quiet_debug.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietDebugOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t pos = 0;
    char line[32];
    while (pos < size) {
        size_t used = 0;
        int n = ReadTextLine(text + pos, size - pos, line, sizeof line, &used);
        if (n < 0 || used == 0) break;
        if (std::strlen(line) > static_cast<size_t>(n)) __builtin_trap();  // NUL bytes may end it early
        TrimBlanks(line);
        pos += used;
    }
    char folder[8], name[8], ext[4];
    std::string path(text, size);
    ParseFileName(path.c_str(), folder, name, ext);
    return 0;
}
