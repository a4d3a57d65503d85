// Every input must read as an effect index or be refused cleanly: no record
// holds a name longer than 31 bytes, no more records than the bytes could
// hold, and what the valid records say writes and reads back the same. The
// manager then registers it and answers lookups without loading anything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "effects/effect_index.h"
#include "effects/effect_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EffectIndex index;
    if (!ReadEffectIndex(data, size, "fuzz.idx", &index)) {
        if (!index.records.empty()) std::abort();
        return 0;
    }
    if (index.records.size() > (size - 2) / 4) std::abort();
    std::vector<EffectIndexRecord> valid;
    for (const EffectIndexRecord& r : index.records) {
        if (r.name.size() > EffectIndex::kMaxNameLength) std::abort();
        if (!r.valid && (!r.name.empty() || !r.entries.empty())) std::abort();
        if (r.valid) valid.push_back(r);
    }
    const std::vector<uint8_t> again = WriteEffectIndex(valid);
    EffectIndex back;
    if (!ReadEffectIndex(again.data(), again.size(), "again.idx", &back) ||
        back.records.size() != valid.size())
        std::abort();
    for (size_t i = 0; i < valid.size(); ++i)
        if (back.records[i].name != valid[i].name ||
            back.records[i].entries.size() != valid[i].entries.size())
            std::abort();
    EffectManager manager;
    manager.LoadIndexFromMemory(data, size, "fuzz.idx");
    if (manager.TemplateCount() != index.records.size()) std::abort();
    for (int32_t n : {0, 2, 11, 101, 901})
        for (int32_t a = 0; a < 64; a += 7)
            if (manager.FindActionEffect(n, 1, a) != nullptr) std::abort();  // nothing referenced
    return 0;
}
