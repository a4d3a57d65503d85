// The game's view of one engine scene graph built from a ".rsd" scene file:
// the static objects of a region or of the front-end menu, the grounds, the
// lights, an optional octree that hides whole groups of objects outside the
// view, the player's start position and the grounds' face adjacency tables.
// A region reads its file twice: the static part when the level is loaded,
// and its objects every time the region is entered. Every frame the scene
// animates its objects, turns billboards toward the camera, scrolls textures
// and plays fades. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/stage/scene_file.h"

class PackEntrySource;
struct SceneOctreeCell;

// One OBJ line built into the engine.
struct SceneObject {
    int32_t kind = kSceneKindOther;
    int32_t blendClass = kSceneBlendOpaque;
    uint32_t node = 0;       // for a character object its segment 0
    uint32_t character = 0;  // character-model handle, 0 for plain models
    char name[kSceneNameSize] = {};
    uint32_t flags = 0;
    SceneOctreeCell* cell = nullptr;  // the octree cell of an OTG object
    int32_t textureDelay = 0;
    float extra = 0.0f;
    float alpha = 1.0f;
    float scrollU = 0.0f, scrollV = 0.0f;  // per 1/30 s
    int32_t looping = 0, playing = 0;
    int32_t cellShown = 1;
    int32_t fade = 0;  // 0 none, 1 fading in, 2 fading out
};

struct SceneLight {
    char name[kSceneLightNameSize] = {};  // upper case
    uint32_t node = 0;
    int32_t on = 1;
    int32_t isSun = 0;
};

struct SceneOctreeCell {
    int32_t index = 0;
    int32_t parent = -1;
    int32_t depth = 0;
    float boxMin[3] = {}, boxMax[3] = {};
    float corners[8][3] = {};
    SceneOctreeCell* children[8] = {};
    uint32_t node = 0;  // the node of its OTG object
    char name[kSceneCellNameSize] = {};
    float centre[3] = {};
    float half = 0.0f;
    SceneObject* object = nullptr;
};

class Scene {
  public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Where the scene (pack 5) and adjacency (pack 6) files come from; not
    // owned. Without one, files are read from disk.
    void SetPackSource(PackEntrySource* packs) { packs_ = packs; }
    // The folder the engine root looks textures up in while a file is read;
    // empty leaves the root's folder alone.
    void SetTextureFolder(const char* folder) { textureFolder_ = folder != nullptr ? folder : ""; }
    // Loading runs inside one frame: whoever shows the loading bar hands in
    // its step (percent) so reading objects and characters moves it. Empty:
    // no bar.
    void SetLoadingProgress(std::function<void(int)> step) { progress_ = std::move(step); }
    void LoadingStep(int percent) const {
        if (progress_) progress_(percent);
    }

    // Binds `root`, makes the scene graph and its camera, clears the lists.
    // With `path`, reads the file its extension names ("rsd", any case);
    // false when the graph cannot be made or the file does not read.
    bool Load(uint32_t root, const char* path, const char* name);
    // The same over a scene graph someone else owns (the scene never
    // destroys it).
    bool LoadInto(uint32_t graph, const char* name);
    void Release();
    // Destroys every object and ground in the scene graph (a region is left).
    void ReleaseObjects();

    // The whole file in one pass (the front-end menu scene).
    bool ReadSceneFile(const char* path);
    // The static part: frames, ambient light, octree, lights, camera, dummies.
    bool ReadRegionScene(const char* path);
    // The OBJ lines, made in node group 0; then the octree is fitted, the
    // stair grounds linked and the walls collected.
    bool ReadRegionObjects(const char* path);

    void Update(float dt);
    void CullOctree();
    void ShowObjects(int on);
    void ShowKind(int kind, int on);

    SceneLight* AddLight(uint32_t node, const char* name);
    uint32_t FindObjectNode(const char* name) const;
    uint32_t FindObjectCharacter(const char* name) const;
    SceneObject* FindObject(const char* name) const;
    SceneObject* FindGround(const char* name) const;

    // Reads the ground's table from the adjacency pack; false when the ground
    // is not in the scene or the file is missing or broken.
    bool LoadAdjacency(const char* groundName, const char* path);
    void FreeAdjacency() { adjacency.clear(); }
    const GroundAdjacency* FindAdjacency(uint32_t groundNode) const;
    void LinkStairGrounds();
    void MakeBillboard(SceneObject* object);
    void FitOctreeCell(SceneOctreeCell* cell);
    void MarkOctreeCell(SceneOctreeCell* cell, int visible);

    uint32_t rootHandle = 0, graphHandle = 0, cameraHandle = 0;
    // Lists keep the newest entry first, as finds expect.
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<std::unique_ptr<SceneObject>> grounds;
    std::vector<std::unique_ptr<SceneLight>> lights;
    std::vector<std::unique_ptr<SceneOctreeCell>> cells;  // by index
    std::vector<GroundAdjacency> adjacency;
    int32_t objectsShown = 1;
    float startPosition[3] = {0, 0, 0};
    char name[kSceneNameSize] = {};
    uint32_t wallNodes[kSceneMaxWalls] = {};
    int32_t wallCount = 0;
    uint8_t cellVisible[kSceneMaxCells] = {};
    uint8_t cellDecided[kSceneMaxCells] = {};
    std::vector<float> cameraFov;

  private:
    bool ReadFile(const char* path, int packIndex, std::vector<uint8_t>* out) const;
    bool ReadPart(const char* path, ScenePart part);
    void BuildStatic(const SceneFileData& data);
    void BuildObjects(const SceneFileData& data);
    void CreateObject(const SceneObjectRecord& record);
    void CollectWalls();
    void DestroyObjectNodes();

    PackEntrySource* packs_ = nullptr;
    std::string textureFolder_;
    std::function<void(int)> progress_;
    bool ownsGraph_ = false;
};
