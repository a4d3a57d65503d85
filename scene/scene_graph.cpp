/*
 * Fills and empties a scene while keeping its lists in step with its nodes. Each creation method
 * makes a node of its kind and hands it to Adopt, which sets the parent, files the node in the
 * current group and in its kind's list, and registers a handle. Removal undoes this: DetachNode
 * clears the lists, then the handle is unregistered and the node deleted. The drawn and hidden
 * walks share one cursor, so starting one abandons the other.
 */
#include "scene/scene_graph.h"

#include <algorithm>

#include "engine/core/engine_handle.h"
#include "scene/character_model.h"
#include "scene/particle_nodes.h"
#include "scene/scene_environment.h"
#include "scene/scene_kinds.h"
#include "scene/scene_node.h"
#include "scene/sound_node.h"

// A count of 0 or less still makes one group, because SelectGroup and NextIn use groups_.front()
// unchecked. Each group's number equals its index, which FindGroup relies on.
SceneGraph::SceneGraph(EngineRoot* root, SceneEnvironment* env, int groupCount) : root_(root), env_(env) {
    const int n = std::max(groupCount, 1);
    for (int i = 0; i < n; ++i) {
        auto g = std::make_unique<NodeGroup>();
        g->number = i;
        groups_.push_back(std::move(g));
    }
}

// Characters go first, while the groups and kind lists are still whole. The loop ends only if
// deleting a character also takes it out of characters_.
SceneGraph::~SceneGraph() {
    while (characters_.last != nullptr) delete static_cast<CharacterModel*>(characters_.last->object);
    // From here on a deleted LightNode skips its walk over the scene's nodes, as the groups are
    // being emptied below.
    destroying_ = true;
    lights_.Clear();
    emitters_.Clear();
    forces_.Clear();
    soundNodes_.Clear();
    for (auto& g : groups_) {
        for (ObjectList* list : {&g->drawn, &g->hidden}) {
            while (ObjectListEntry* e = list->PopBack()) {
                auto* node = static_cast<SceneNode*>(e->object);
                delete e;
                // The entry is already deleted, so the node must not carry the pointer into its
                // own destructor.
                node->groupEntry = nullptr;
                UnregisterSceneNode(node);
                delete node;
            }
        }
    }
    groups_.clear();
    currentGroup_ = 0;
}

// The raw pointer is read before the move empties env. As a member, ownedEnv_ is released only
// after the destructor body has deleted the nodes.
void SceneGraph::OwnEnvironment(std::unique_ptr<SceneEnvironment> env) {
    env_ = env.get();
    ownedEnv_ = std::move(env);
}

NodeGroup* SceneGraph::FindGroup(int number) const {
    if (number < 0 || number >= static_cast<int>(groups_.size())) return nullptr;
    return groups_[static_cast<size_t>(number)].get();
}

// Never returns null: an unknown number selects group 0. With three groups, SelectGroup(7) makes
// group 0 current.
NodeGroup* SceneGraph::SelectGroup(int number) {
    NodeGroup* g = FindGroup(number);
    if (g == nullptr) g = groups_.front().get();
    currentGroup_ = g->number;
    return g;
}

ObjectList* SceneGraph::GetDrawnList(int number) const {
    NodeGroup* g = FindGroup(number);
    return g != nullptr ? &g->drawn : nullptr;
}

ObjectList* SceneGraph::GetHiddenList(int number) const {
    NodeGroup* g = FindGroup(number);
    return g != nullptr ? &g->hidden : nullptr;
}

// Opaque nodes enter at the front and translucent ones at the back, which keeps the two apart
// without sorting. Adding A (opacity 1), B (0.5) and C (1) gives C, A, B. An existing entry is
// reused, so it must not be linked in another list at the time.
void SceneGraph::InsertInGroup(SceneNode* node, NodeGroup* group) {
    if (node->groupEntry == nullptr) node->groupEntry = new ObjectListEntry(node);
    if (node->visible == 0) {
        group->hidden.PushFront(node->groupEntry);
    } else if (node->opacity >= 0.999f) {
        group->drawn.PushFront(node->groupEntry);
    } else {
        group->drawn.PushBack(node->groupEntry);
    }
}

void SceneGraph::AddToKindList(SceneNode* node) {
    ObjectList* list = nullptr;
    switch (node->kind) {
        case kNodeLight:
            if (static_cast<LightNode*>(node)->global) list = &lights_;
            break;
        case kNodeParticleEmitter:
            list = &emitters_;
            break;
        case kNodeParticleForce:
            list = &forces_;
            break;
        case kNodeSound:
            list = &soundNodes_;
            break;
        default:
            break;
    }
    // The search keeps a node from being listed twice.
    if (list != nullptr && list->Find(node) == nullptr) list->PushBack(new ObjectListEntry(node));
}

// Takes ownership of the node and returns its handle. A parent handle that is stale or belongs to
// another scene becomes 0. Visibility must be set before InsertInGroup, which picks the list by
// it.
uint32_t SceneGraph::Adopt(std::unique_ptr<SceneNode> owned, uint32_t parent, bool hidden) {
    SceneNode* node = owned.get();
    SceneNode* p = LookupSceneNode(parent);
    node->SetParent(p != nullptr && p->scene == this ? parent : 0);
    node->visible = hidden ? 0 : 1;
    node->group = currentGroup_;
    InsertInGroup(node, FindGroup(currentGroup_));
    AddToKindList(node);
    uint32_t handle = RegisterSceneNode(node);
    // Without a handle the node cannot stay, so DetachNode undoes the parent link and list entries
    // before the node is deleted.
    if (handle == 0) {
        DetachNode(node, 1);
        return 0;  // the unique_ptr deletes the node
    }
    // Only the index part is kept; SceneNodeHandleOf puts the kind back.
    node->handleIndex = static_cast<int32_t>(handle & kHandleFieldMask);
    owned.release();
    return handle;
}

uint32_t SceneGraph::CreateGroupNode(uint32_t parent) {
    return Adopt(std::make_unique<SceneNode>(this), parent, false);
}

uint32_t SceneGraph::CreateCamera(uint32_t parent) {
    return Adopt(std::make_unique<CameraNode>(this), parent, true);
}

uint32_t SceneGraph::CreateLight(uint32_t parent) {
    return Adopt(std::make_unique<LightNode>(this), parent, true);
}

uint32_t SceneGraph::CreateParticleEmitter(uint32_t parent) {
    return Adopt(std::make_unique<ParticleEmitterNode>(this), parent, false);
}

uint32_t SceneGraph::CreateParticleForce(uint32_t parent) {
    return Adopt(std::make_unique<ParticleForceNode>(this), parent, true);
}

uint32_t SceneGraph::CreateSoundNode(uint32_t parent) {
    auto node = std::make_unique<SoundNode>(this);
    node->SetDistanceFactor(distanceFactor);
    return Adopt(std::move(node), parent, true);
}

uint32_t SceneGraph::CreateModel(const char* file, int adjacency) {
    auto node = std::make_unique<ModelNode>(this);
    if (file != nullptr) node->LoadModel(file);
    // Has to follow the load, since it builds its tables from the mesh parts the node has by then.
    if (adjacency >= 0) node->BuildAdjacency(adjacency);
    return Adopt(std::move(node), 0, false);
}

// The node itself survives, as do its handle and registration, which the caller must deal with.
// With detachFromCharacters at 0, character references and the node's links stay as they are.
void SceneGraph::DetachNode(SceneNode* node, int detachFromCharacters) {
    if (node == nullptr) return;
    if (detachFromCharacters) {
        // No character keeps a pointer to a node that leaves the scene.
        for (ObjectListEntry* e = characters_.first; e != nullptr; e = e->next) {
            static_cast<CharacterModel*>(e->object)->ForgetNode(node);
        }
        node->Unlink(1, 1);
    }
    for (ObjectList* list : {&lights_, &emitters_, &forces_, &soundNodes_}) {
        if (ObjectListEntry* e = list->Find(node)) {
            list->Unlink(e);
            delete e;
        }
    }
    if (node->groupEntry != nullptr) {
        // The entry does not record its list, and unlinking needs the right one, so both lists of
        // each group are searched for it.
        for (auto& g : groups_) {
            bool found = false;
            for (ObjectList* list : {&g->drawn, &g->hidden}) {
                for (ObjectListEntry* e = list->first; e != nullptr; e = e->next) {
                    if (e == node->groupEntry) {
                        list->Unlink(e);
                        found = true;
                        break;
                    }
                }
                if (found) break;
            }
            if (found) break;
        }
        delete node->groupEntry;
        node->groupEntry = nullptr;
    }
}

// Keeping the entry in the character lets RemoveCharacter unlink it without a search, and a second
// removal finds null and does nothing.
void SceneGraph::AddCharacter(CharacterModel* character) {
    auto* entry = new ObjectListEntry(character);
    characters_.PushBack(entry);
    character->sceneEntry = entry;
}

void SceneGraph::RemoveCharacter(CharacterModel* character) {
    if (character->sceneEntry == nullptr) return;
    characters_.Unlink(character->sceneEntry);
    delete character->sceneEntry;
    character->sceneEntry = nullptr;
}

void SceneGraph::DestroyCharacter(uint32_t handle) {
    CharacterModel* character = LookupCharacterModel(handle);
    if (character != nullptr && character->Scene() == this) delete character;
}

// A node of another scene is left alone. The node leaves the lists and the registry before it is
// deleted, so neither is left pointing at freed memory.
void SceneGraph::DestroyNode(uint32_t handle) {
    SceneNode* node = LookupSceneNode(handle);
    if (node == nullptr || node->scene != this) return;
    DetachNode(node, 1);
    UnregisterSceneNode(node);
    node->handleIndex = -1;
    delete node;
}

// Steps the shared cursor and skips empty groups. If group 0 holds A, group 1 nothing and group 2
// B, the calls return A, B, then null.
SceneNode* SceneGraph::NextIn(int restart, bool hidden) {
    auto firstOf = [hidden](NodeGroup* g) { return hidden ? g->hidden.first : g->drawn.first; };
    if (restart != 0) {
        cursorIndex_ = 0;
        cursorGroup_ = groups_.front().get();
        cursorEntry_ = firstOf(cursorGroup_);
    } else {
        // A null group means the walk has ended or was never started; null is returned until a
        // restart.
        if (cursorGroup_ == nullptr) return nullptr;
        cursorEntry_ = cursorEntry_ != nullptr ? cursorEntry_->next : nullptr;
    }
    while (cursorEntry_ == nullptr) {
        if (++cursorIndex_ >= groups_.size()) {
            cursorGroup_ = nullptr;
            return nullptr;
        }
        cursorGroup_ = groups_[cursorIndex_].get();
        cursorEntry_ = firstOf(cursorGroup_);
    }
    return static_cast<SceneNode*>(cursorEntry_->object);
}

SceneNode* SceneGraph::NextNode(int restart) {
    return NextIn(restart, false);
}

SceneNode* SceneGraph::NextHiddenNode(int restart) {
    return NextIn(restart, true);
}

// Rebuilds the handle with the kind in the top byte above the stored index. A negative index marks
// a node without a handle and gives 0.
uint32_t SceneNodeHandleOf(const SceneNode* node) {
    if (node == nullptr || node->handleIndex < 0) return 0;
    return static_cast<uint32_t>(HandleKind::SceneNode) << 24 | static_cast<uint32_t>(node->handleIndex);
}
