// Arbitrary spawn definition files and region lists: every line is read or
// skipped, groups never keep a freed member, nothing reads past the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/global_var_list.h"
#include "server/spawn_defs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gameserver;
    RegionDef region(1);
    SpawnDef spawn(1);
    spawn.Parse(data, size, region);
    // Walk every group's members: a freed one shows under the sanitizer.
    size_t seen = 0;
    for (const auto& d : spawn.Definitions()) {
        if (d->type == TriggerDef::kItemGroup || d->type == TriggerDef::kItemGroup2) {
            for (const TriggerDef* m : static_cast<ItemGroupBase*>(d.get())->members) seen += m->name.size();
        }
    }
    (void)seen;
    std::vector<ItemGroupBase::Pick> picks;
    for (const auto& d : spawn.Definitions()) {
        if (d->type == TriggerDef::kItemGroup || d->type == TriggerDef::kItemGroup2)
            static_cast<ItemGroupBase*>(d.get())->PickItems(3, picks);
    }

    // The same bytes as a region list whose every region reads them again.
    LevelDefinitions defs;
    GlobalVarList globals;
    int opens = 0;
    ParseRegionList(
        data, size,
        [&](const std::string&, std::vector<uint8_t>& out) {
            if (++opens > 4) return false;
            out.assign(data, data + size);
            return true;
        },
        defs, globals);
    return 0;
}
