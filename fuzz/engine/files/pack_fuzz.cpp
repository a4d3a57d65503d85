// Arbitrary bytes as a pack: opening, looking up and reading every entry must
// never crash, hang or allocate without bound.
#include <cstdint>
#include <vector>

#include "engine/files/data_pack.h"
#include "fuzz/fuzz_quiet_debug.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietDebugOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataPack pack;
    if (!pack.OpenMemory(data, size, "fuzz")) return 0;
    std::vector<uint8_t> out;
    char buf[97];
    for (int i = 0; i < pack.EntryCount() && i < 64; ++i) {
        pack.ReadEntry(i, &out);
        int index = -1;
        if (pack.FindEntry(pack.Entry(i).name, &index) && pack.OpenEntry(pack.Entry(i).name)) {
            while (pack.Read(buf, sizeof buf) > 0) {
            }
        }
    }
    return 0;
}
