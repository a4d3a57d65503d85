// One engine scene: it owns every node created in it, keeps them in ordered
// node groups that decide the draw order (each group a drawn list, opaque
// nodes first and translucent ones last, and a hidden list), and keeps the
// per-kind lists the renderer and other subsystems walk (lights, particle
// emitters and forces, sound nodes). Game code reaches a scene only through
// SceneGraphHandle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object_list.h"

class EngineRoot;
class SceneEnvironment;
class SceneNode;
class CameraNode;
class CharacterModel;

struct NodeGroup {
    int32_t number = 0;
    ObjectList drawn;   // shown nodes: opaque first, translucent last
    ObjectList hidden;  // nodes not shown, and every camera, light, sound node and force
};

// Counters of a scene's last draw into a view: nodes drawn, batches drawn
// and nodes culled.
struct SceneRenderStats {
    int nodes = 0;
    int batches = 0;
    int culled = 0;
};

class SceneGraph {
  public:
    // At least one group; `root` may be null (tests). `env` must outlive the scene.
    SceneGraph(EngineRoot* root, SceneEnvironment* env, int groupCount);
    virtual ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    NodeGroup* SelectGroup(int number);
    NodeGroup* FindGroup(int number) const;
    ObjectList* GetDrawnList(int number) const;
    ObjectList* GetHiddenList(int number) const;
    int CurrentGroup() const { return currentGroup_; }
    int GroupCount() const { return static_cast<int>(groups_.size()); }

    // Node creation; each returns the new node's handle (0 on failure). A
    // parent that is not a node of this scene means top level.
    uint32_t CreateGroupNode(uint32_t parent);
    uint32_t CreateCamera(uint32_t parent);
    uint32_t CreateLight(uint32_t parent);
    // A sound node with its own positional emitter, given the scene's distance factor.
    uint32_t CreateSoundNode(uint32_t parent);
    // A model node at top level; loads `file` when given (a file that does
    // not load leaves the node empty) and builds face adjacency of that depth
    // when `adjacency` >= 0.
    uint32_t CreateModel(const char* file, int adjacency);
    uint32_t CreateParticleEmitter(uint32_t parent);
    uint32_t CreateParticleForce(uint32_t parent);
    void DestroyNode(uint32_t handle);
    // Takes the node out of every list of the scene without deleting it.
    void DetachNode(SceneNode* node, int detachFromCharacters);

    // Walks of the drawn (hidden) lists, group by group; restart != 0 begins
    // again. One walk at a time; nodes must not be destroyed during a walk.
    SceneNode* NextNode(int restart);
    SceneNode* NextHiddenNode(int restart);

    // Character models hang in the scene's chain; the scene deletes them
    // (and their nodes) before its own nodes.
    void AddCharacter(CharacterModel* character);
    void RemoveCharacter(CharacterModel* character);
    // Makes a character from a skin (".lsk", "lss") or character file
    // (".qvc", "lbc"); its handle, 0 when the file is missing or refused.
    uint32_t LoadCharacter(const char* fileName);
    // Deletes a character of this scene by handle, with its nodes.
    void DestroyCharacter(uint32_t handle);
    ObjectList& Characters() { return characters_; }

    // Nearest hit of a ray on the listed nodes (an unknown handle ends the
    // list), or on every shown node when `handles` is null; 1 on a hit.
    int RayCast(const uint32_t* handles, int count, const float* origin, const float* direction,
                uint32_t* outNode, float* outPoint);

    ObjectList& Lights() { return lights_; }
    ObjectList& Emitters() { return emitters_; }
    ObjectList& Forces() { return forces_; }
    ObjectList& SoundNodes() { return soundNodes_; }
    EngineRoot* Root() const { return root_; }
    SceneEnvironment* Environment() const { return env_; }
    // The camera a view last rendered this scene through (0 when none).
    uint32_t currentCamera = 0;
    float distanceFactor = 1.0f;

    // Every node of the scene (drawn lists then hidden lists, group order).
    template <class F>
    void ForEachNode(F&& f) const {
        for (const auto& g : groups_) {
            for (ObjectListEntry* e = g->drawn.first; e != nullptr; e = e->next)
                f(static_cast<SceneNode*>(e->object));
            for (ObjectListEntry* e = g->hidden.first; e != nullptr; e = e->next)
                f(static_cast<SceneNode*>(e->object));
        }
    }
    bool Destroying() const { return destroying_; }
    // The scene keeps `env` (the one it was made with) until it is destroyed.
    void OwnEnvironment(std::unique_ptr<SceneEnvironment> env);
    // What the renderer counted in its last draw of this scene.
    const SceneRenderStats& LastRenderStats() const { return renderStats_; }
    void RecordRenderStats(const SceneRenderStats& stats) { renderStats_ = stats; }

  private:
    friend class SceneNode;

    // Steps 3 to 7 of every creation: parent, list, group, per-kind list, registration.
    uint32_t Adopt(std::unique_ptr<SceneNode> node, uint32_t parent, bool hidden);
    SceneNode* NextIn(int restart, bool hidden);
    // Inserts the node's entry into `group`'s list by its visibility and opacity.
    void InsertInGroup(SceneNode* node, NodeGroup* group);
    void AddToKindList(SceneNode* node);

    EngineRoot* root_;
    SceneEnvironment* env_;
    int32_t currentGroup_ = 0;
    std::vector<std::unique_ptr<NodeGroup>> groups_;
    ObjectList lights_;
    ObjectList emitters_;
    ObjectList forces_;
    ObjectList soundNodes_;
    ObjectList characters_;
    NodeGroup* cursorGroup_ = nullptr;
    ObjectListEntry* cursorEntry_ = nullptr;
    size_t cursorIndex_ = 0;
    bool destroying_ = false;
    std::unique_ptr<SceneEnvironment> ownedEnv_;
    SceneRenderStats renderStats_;
};

// Registry helpers for scene nodes: the handle from the index kept in the node.
uint32_t SceneNodeHandleOf(const SceneNode* node);
