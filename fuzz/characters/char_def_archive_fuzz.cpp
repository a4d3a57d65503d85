// The character definition archive ("ropose.dat"): every input must come back
// found, without a match, or refused, and what is read keeps to 80 clips. The
// first byte picks the weapon number asked for, so entries of every weapon
// get read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "characters/char_def_store.h"
#include "fuzz/fuzz_quiet_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (QuietDebugOutput(), true);
    (void)quiet;
    if (size < 1) return 0;
    const int weapon = data[0] % 4;
    static const char* const kNames[] = {"m001", "b001", "v001", "p001", ""};
    for (const char* name : kNames) {
        CharDefinition def;
        const CharArchiveResult r = ReadCharDefArchive(data + 1, size - 1, name, weapon, &def, "fuzz");
        if (r != CharArchiveResult::kFound && def.characterNumber != -1) std::abort();
        for (int c = 0; c < kCharDefClips; ++c) {
            if (def.HitMarks(c).count != 0) std::abort();
        }
    }
    return 0;
}
