// The region loader the game uses: it reads level, scene, adjacency and
// trigger files from the game world's packs and builds each region's scene in
// the engine root's scene graphs.
#pragma once

#include <cstdint>
#include <memory>

#include "game/stage/stage_content.h"

class ActorServices;
class PackEntrySource;

// `packs`, `actors` (what the trigger files' characters ask of the world) and
// the engine root outlive the loader; `levelFolder` is the folder the level
// list's file names are relative to.
std::unique_ptr<RegionLoader> MakePackRegionLoader(PackEntrySource* packs, ActorServices& actors,
                                                   uint32_t root, const char* levelFolder);
