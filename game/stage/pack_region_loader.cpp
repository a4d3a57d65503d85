#include "game/stage/pack_region_loader.h"

// Until the scene building lands the loader reads nothing: regions come up
// without grounds, objects or triggers.
std::unique_ptr<RegionLoader> MakePackRegionLoader(PackEntrySource* /*packs*/, uint32_t /*root*/,
                                                   const char* /*levelFolder*/) {
    return std::make_unique<RegionLoader>();
}
