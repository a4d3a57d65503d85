// What a region holds from its scene and trigger files, and the loader that
// reads them. The scene and trigger readers live apart from the stage; until
// they are connected, the default loader reads nothing, so a stage built on it
// has regions without grounds, objects or triggers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One object of a region's scene: its kind as the scene file gives it (2 and
// 9 block as boxes, 14 and 15 as meshes, 18 and 19 are hazards), its node and,
// for animated hazards, its character model node.
struct StageSceneObject {
    int32_t kind = 0;
    uint32_t node = 0;
    uint32_t character = 0;
    int32_t animating = 0;
    std::string name;
};

// A region's scene: its engine scene graph and camera, its ground nodes in
// file order, its objects and the player's start position.
struct StageScene {
    uint32_t graph = 0;
    uint32_t cameraNode = 0;
    std::vector<uint32_t> grounds;
    std::vector<StageSceneObject> objects;
    float start[3] = {0, 0, 0};
};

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
    float radius = 30.0f;  // a volume's reach
    int32_t fires = 0;     // how often the volume's script ran
};

class Region;

// Reads a level file and a region's scene and trigger files. Paths are the
// ones the level file names; each call returns true when it read its file.
class RegionLoader {
  public:
    virtual ~RegionLoader() = default;
    virtual bool ReadLevelFile(const char* /*name*/, std::string* /*text*/) { return false; }
    // Sets up the scene graph and camera of a region's scene.
    virtual bool ReadRegionScene(const char* /*path*/, StageScene* /*scene*/) { return false; }
    // Reads the scene's grounds and objects when the region is entered.
    virtual bool ReadRegionObjects(const char* /*path*/, StageScene* /*scene*/) { return false; }
    virtual bool LoadTriggers(const char* /*path*/, Region* /*region*/) { return false; }
    // Loads a ground's adjacency table ("%s%s_%s.adj").
    virtual bool LoadAdjacency(const char* /*path*/, uint32_t /*ground*/) { return false; }
};
