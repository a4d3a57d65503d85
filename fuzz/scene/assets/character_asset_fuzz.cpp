// The binary character asset readers, one per target chosen at build time:
// motions ("LMT " in "LSS "), skins ("LSS ") and rigid characters ("DBC ").
// Every input must come back read or cleanly refused; what is read must be
// consistent with its own counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene/assets/character_file.h"
#include "scene/assets/motion_file.h"
#include "scene/assets/skin_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
#if defined(VH_FUZZ_LMT)
    // The sample player's skeleton: the hips with positions, eight bones without.
    static const std::vector<int> widths = {7, 4, 4, 4, 4, 4, 4, 4, 4};
    MotionFile m;
    if (!ReadMotionBinary(data, size, widths, &m, &error)) return 0;
    if (m.frames < 1 || m.frames > kMotionMaxFrames) std::abort();
    if (m.hasMotion && m.keyFormat == 1 && m.segmentKeys.size() != static_cast<size_t>(m.frames) * 39)
        std::abort();
    if (m.rootKind != kRootNone && m.root.size() != static_cast<size_t>(m.frames) * 7) std::abort();
#elif defined(VH_FUZZ_LSS)
    SkinFile s;
    if (!ReadSkinBinary(data, size, &s, &error)) return 0;
    for (const std::string& mesh : s.meshes) {
        if (!IsPlainAssetName(mesh)) std::abort();
    }
#else
    CharacterFile c;
    if (!ReadCharacterBinary(data, size, &c, &error)) return 0;
    const int n = static_cast<int>(c.segments.size());
    for (const CharacterRelation& r : c.relations) {
        if (r.child < 1 || r.child > n || r.parent > n) std::abort();
    }
    if (c.moves.size() != static_cast<size_t>(c.frames) * 3) std::abort();
#endif
    return 0;
}
