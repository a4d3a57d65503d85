// Feeds arbitrary bytes to the adjacency reader; the first two bytes give
// the ground's face count.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_quiet_debug.h"
#include "game/stage/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (QuietDebugOutput(), true);
    (void)quiet;
    if (size < 2) return 0;
    int32_t faces = static_cast<int32_t>(data[0] | data[1] << 8);
    GroundAdjacency a;
    if (ReadAdjacencyFile("fuzz.adj", data + 2, size - 2, faces, "STW_fuzz", &a)) {
        if (a.rows.size() != static_cast<size_t>(faces)) __builtin_trap();
        for (const auto& row : a.rows) {
            if (row.size() > static_cast<size_t>(kAdjacencyRowSize)) __builtin_trap();
        }
    }
    return 0;
}
