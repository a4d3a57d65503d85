// Scene description files (".rsd") and ground adjacency files (".adj"): the
// readers turn the bytes of one file into plain records; the scene that
// builds engine objects from them lives beside the stage. Every reader
// answers true on success and false on failure, and logs the file name with
// the line (text) or byte offset (binary) where it gave up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Object kinds picked by the first three letters of an object's name.
enum SceneObjectKind : int32_t {
    kSceneKindPlain = 0,         // SNB
    kSceneKindGround = 1,        // STW
    kSceneKindSolid = 2,         // OBJ: the player collides with it
    kSceneKindPlainNob = 3,      // NOB
    kSceneKindWater = 4,         // WTR
    kSceneKindSky = 5,           // SKY
    kSceneKindDoor = 6,          // DOR
    kSceneKindBillboardV = 7,    // BDV: turns about the vertical axis
    kSceneKindBillboard = 8,     // BDF: faces the camera
    kSceneKindMorphSolid = 9,    // OVJ
    kSceneKindMorph = 10,        // NOV
    kSceneKindOctree = 11,       // OTG
    kSceneKindShadow = 12,       // SHA
    kSceneKindWall = 13,         // WAL
    kSceneKindCollision = 14,    // COL
    kSceneKindCollisionW = 15,   // COW
    kSceneKindStairGround = 16,  // STB
    kSceneKindOther = 17,
    kSceneKindHazardAnim = 18,  // TRO
    kSceneKindHazard = 19,      // TRL
};

enum SceneObjectFlag : uint32_t {
    kSceneFlagCharacter = 0x1,
    kSceneFlagAnimatedTexture = 0x10,
    kSceneFlagScrollTexture = 0x100,
    kSceneFlagMorph = 0x1000,
    kSceneFlagShown = 0x10000,
};

enum SceneBlendClass : int32_t {
    kSceneBlendOpaque = 0,
    kSceneBlendTranslucent = 1,
    kSceneBlendAdditive = 3,
    kSceneBlendSubtractive = 4,
};

constexpr int kSceneNameSize = 32;
constexpr int kSceneLightNameSize = 12;
constexpr int kSceneCellNameSize = 24;
constexpr int kSceneMaxCells = 2000;
constexpr int kSceneMaxWalls = 500;
constexpr int kAdjacencyRowSize = 500;

// One OBJ line.
struct SceneObjectRecord {
    std::string file;                // as written; LoadName() is what is loaded
    char name[kSceneNameSize] = {};  // after the first '_' up to the first '.'
    int32_t kind = kSceneKindOther;
    int32_t blendClass = kSceneBlendOpaque;
    uint32_t flags = 0;  // kSceneFlagShown is set by the builder
    float alpha = 1.0f;
    float extra = 0.0f;  // kept, unused
    float scrollU = 0.0f, scrollV = 0.0f;
    int32_t textureDelay = 0;          // 0..99 frames before an animated texture starts
    int32_t looping = 0, playing = 0;  // a character whose name ends in 'l' loops from the start
    bool IsGround() const { return kind == kSceneKindGround || kind == kSceneKindStairGround; }
    // The model file in lower case, as models are looked up.
    std::string LoadName() const;
};

struct SceneLightRecord {
    char name[kSceneLightNameSize] = {};  // upper case
    float colour[3] = {};
    float intensity = 0.0f;
    float range = 0.0f;
    float matrix[16] = {};  // row by row, as in the file
    bool isSun = false;     // directional; others are point lights
};

struct SceneCellRecord {
    int32_t index = 0;
    int32_t parent = -1;
    int32_t depth = 0;
    float centre[3] = {};
    float half = 0.0f;
    float boxMin[3] = {}, boxMax[3] = {};
    float corners[8][3] = {};
    int32_t children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    char name[kSceneCellNameSize] = {};
    bool defined = false;
};

struct SceneFileData {
    int32_t numFrame = 0;
    bool hasAmbient = false;
    float ambient[3] = {};
    std::vector<SceneCellRecord> cells;      // indexed by cell index
    std::vector<SceneObjectRecord> objects;  // grounds included, in file order
    std::vector<SceneLightRecord> lights;    // in file order
    std::vector<float> cameraFov;            // numFrame entries when a camera block was read
    bool hasStart = false;
    float startPosition[3] = {};  // the PEOPLE dummy; (0, 0, 0) when none
};

// Which lines a read takes: the whole file (front-end menu scene), the
// static part of a region (no OBJ lines) or a region's OBJ lines alone.
enum class ScenePart { kAll, kStatic, kObjects };

// Reads one ".rsd" file. `fileName` only names the file in log lines.
// False (with a log line) when the file is broken: an octree above 2000
// cells or with a cell index or parent outside the tree, a light, dummy or
// octree block cut short, an OBJ line without its ten values, or no
// "EndOfFile" line.
bool ReadSceneFile(std::string_view fileName, const uint8_t* data, size_t size, ScenePart part,
                   SceneFileData* out);

// The object indices of the walls (kind 13), at most 500; more are logged
// and left out.
std::vector<int> CollectWallObjects(const SceneFileData& data);

// Each stair ground (STB_a_b) with every flat ground it names ("STW_a",
// "STW_b") that the scene holds: pairs of object indices.
std::vector<std::pair<int, int>> StairGroundLinks(const SceneFileData& data);

// The object's kind from the first three letters of its name.
int32_t SceneKindOfName(std::string_view name);

// A ground's face adjacency: one row of at most 500 values per face.
struct GroundAdjacency {
    char groundName[kSceneNameSize] = {};
    std::vector<std::vector<int32_t>> rows;  // faceCount rows
};

// Reads one ".adj" file for a ground of `faceCount` faces: faceCount records
// of little-endian int32 face index k, count n and n values. False when a
// record is cut short, k is not a face of the ground or n is above 500.
bool ReadAdjacencyFile(std::string_view fileName, const uint8_t* data, size_t size, int32_t faceCount,
                       std::string_view groundName, GroundAdjacency* out);

// Writers for the sample content and the tests: the text of a scene file
// that reads back as `data` (objects as their OBJ lines), and the bytes of an
// adjacency file whose row k is face k's.
std::string WriteSceneFile(const SceneFileData& data);
std::vector<uint8_t> WriteGroundAdjacencyFile(const std::vector<std::vector<int32_t>>& rows);
