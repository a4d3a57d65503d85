// Saved-game records from arbitrary bytes (a lobby peer can send any): the
// input as it stands must be refused unless it is exactly a record, and the
// input cut or padded to a record must decode, re-encode and decode to the
// same words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "characters/actor_stats.h"
#include "characters/save_game.h"
#include "fuzz/fuzz_quiet_debug.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietDebugOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ActorStats raw;
    if (DecodeSaveRecord(data, size, &raw) && size != kSaveFileSize) std::abort();

    uint8_t record[kSaveFileSize] = {};
    std::memcpy(record, data, size < kSaveFileSize ? size : kSaveFileSize);
    ActorStats first;
    if (!DecodeSaveRecord(record, sizeof record, &first)) return 0;
    if (first.Name().size() > 31 || first.Filename().size() > 31) std::abort();
    uint8_t again[kSaveFileSize];
    EncodeSaveRecord(first, again);
    ActorStats second;
    if (!DecodeSaveRecord(again, sizeof again, &second)) std::abort();
    if (first.Words() != second.Words()) std::abort();
    return 0;
}
