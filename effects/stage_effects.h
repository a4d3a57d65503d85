// The stage table: the fixed effects a stage registers by id when the first
// stage opens (spawn flashes, status effects, mode markers and the like).
#pragma once

#include <cstddef>
#include <cstdint>

struct StageEffectEntry {
    int32_t id;
    const char* name;
    bool preload;      // loaded at registration
    bool perInstance;  // every request loads the file afresh
};

// The 28 entries in registration order.
const StageEffectEntry* StageEffectTable(size_t* count);
