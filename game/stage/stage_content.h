// What a region holds from its trigger file, and the loader that reads a
// level's files. The default loader reads nothing, so a stage built on it has
// regions without grounds, objects or triggers; the game's own loader reads
// the world's packs (pack_region_loader.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/stage/scene.h"
#include "game/stage/trigger_objects.h"

// One trigger object of a region's trigger file. Kinds: 0 volume, 1 treasure
// box, 2 plain, 3 push-pull block, 4 ladder top, 5 ladder bottom.
struct StageTrigger {
    int32_t kind = 0;
    uint32_t node = 0;
    std::string name;
    int32_t active = 1, enabled = 1;
    int32_t inside = 0, fired = 0;
    int32_t opened = 0;  // a treasure box that was opened
    int32_t blocks = 0;
    int32_t fires = 0;  // how often the volume's script ran
    // A treasure box's chest and its opening; `node` is the chest's root.
    std::unique_ptr<TreasureBox> box;
    // A volume's talk: it waits while the talk it fired shows text.
    TriggerObject talk;
};

class Region;

// Reads a level file and a region's scene and trigger files. Paths are the
// ones the level file names; each call returns true when it read its file.
class RegionLoader {
  public:
    virtual ~RegionLoader() = default;
    virtual bool ReadLevelFile(const char* /*name*/, std::string* /*text*/) { return false; }
    // Sets up the scene graph and camera of a region's scene and reads the
    // static part of its file.
    virtual bool ReadRegionScene(const char* /*path*/, Scene* /*scene*/) { return false; }
    // Reads the scene's grounds and objects when the region is entered.
    virtual bool ReadRegionObjects(const char* /*path*/, Scene* /*scene*/) { return false; }
    virtual bool LoadTriggers(const char* /*path*/, Region* /*region*/) { return false; }
    // Loads a ground's adjacency table ("%s%s_%s.adj") into the scene.
    virtual bool LoadAdjacency(const char* /*path*/, Scene* /*scene*/, const char* /*groundName*/) {
        return false;
    }
    // Loads a ground node's face adjacency ("%s%s_%s.dhe").
    virtual bool LoadFaceAdjacency(const char* /*path*/, uint32_t /*ground*/) { return false; }
};
