// Feeds arbitrary bytes to the scene-file reader in each of its three parts,
// then to the helpers that walk what it read.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_quiet_debug.h"
#include "game/stage/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (QuietDebugOutput(), true);
    (void)quiet;
    for (ScenePart part : {ScenePart::kAll, ScenePart::kStatic, ScenePart::kObjects}) {
        SceneFileData d;
        if (!ReadSceneFile("fuzz.rsd", data, size, part, &d)) continue;
        (void)CollectWallObjects(d);
        (void)StairGroundLinks(d);
        // Every cell link the reader accepted points inside the tree.
        for (const SceneCellRecord& c : d.cells) {
            for (int32_t child : c.children) {
                if (child >= static_cast<int32_t>(d.cells.size())) __builtin_trap();
            }
        }
    }
    return 0;
}
