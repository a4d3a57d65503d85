// The client's character as the game world's input and services use it
// before characters are built: the action word and the flags the local
// control reads, the revival counters, its statistics record, and its model
// node. It is created in a scene graph with a box for a body, blocks against
// other nodes and walks, then runs, while the stage moves it; clips, models
// and effects come with the character class itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene/scene_facade.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"

class ActorStats;

class Actor {
  public:
    // Movement word bits the local control sets.
    static constexpr uint32_t kMoveUp = 0x1, kMoveDown = 0x10, kMoveRight = 0x100, kMoveLeft = 0x1000,
                              kMoveJump = 0x10000;

    void SetAction(int a, int argument) {
        action = a;
        actionArgument = argument;
        ++actionsStarted;
    }
    void StartAttack(int a, int value) {
        action = a;
        attackValue = value;
        ++attacksStarted;
    }
    void ChangeStance(int mode) { stance = mode; }

    // A character in `graph`: a model node with a small box as its body (the
    // collision shape until models load), named by its character file.
    static std::unique_ptr<Actor> Create(uint32_t graph, const char* dir, const char* file, int kind, int /*flags*/) {
        auto a = std::make_unique<Actor>();
        a->kind = kind;
        a->graph = graph;
        if (dir != nullptr) a->dir = dir;
        if (file != nullptr) a->file = file;
        SceneGraphHandle g(graph);
        a->node = g.CreateModel(nullptr, -1);
        if (a->node == 0) return nullptr;
        static const float kHalf = 8.0f, kHeight = 40.0f;
        float v[64];
        for (int i = 0; i < 8; ++i) {
            const float p[8] = {i & 1 ? kHalf : -kHalf, i & 2 ? kHalf : -kHalf, i & 4 ? kHeight : 0.0f, 0, 0, 1, 0, 0};
            for (int k = 0; k < 8; ++k) v[i * 8 + k] = p[k];
        }
        static const int kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        MeshFace f[12];
        for (int q = 0; q < 6; ++q) {
            f[q * 2] = MeshFace{-1, 0, {kQuads[q][0], kQuads[q][1], kQuads[q][2]}};
            f[q * 2 + 1] = MeshFace{-1, 0, {kQuads[q][0], kQuads[q][2], kQuads[q][3]}};
        }
        SceneNodeHandle(a->node).AddMeshPart(v, 8, 1, f, 12, 1, kVertexPlain);
        return a;
    }
    // Destroys the model nodes in the scene graph.
    void Release() {
        SceneGraphHandle g(graph);
        if (cameraTarget != 0) g.DestroyNode(cameraTarget);
        if (node != 0) g.DestroyNode(node);
        node = cameraTarget = 0;
    }
    void SetVisible(int on) {
        visible = on;
        SceneNodeHandle(node).SetVisible(on);
    }
    // Blocks the character against `other` (shape 0 the box, 1 the mesh).
    void BlockAgainst(uint32_t other, int ownShape, int otherShape) {
        if (SceneNode* n = LookupSceneNode(node)) n->SetCollisionPair(other, ownShape, otherShape, 0, 0);
    }
    int IsBlocked() const {
        SceneNode* n = LookupSceneNode(node);
        return n != nullptr && n->CollidesWithScene() ? 1 : 0;
    }
    // Distance of this frame's step: walking, then running after holding on.
    float StepDistance(float steps, int moving) {
        if (!moving) {
            forwardSteps = 0.0f;
            running = 0;
            return 0.0f;
        }
        forwardSteps += steps;
        running = forwardSteps > kWalkSteps ? 1 : 0;
        return (running ? runSpeed : walkSpeed) * steps;
    }
    // The per-frame behaviour; clips come with the character class.
    void Update(float /*steps*/) {}
    // 0: no hit reaction is playing.
    int ApplyDueHits(float /*steps*/) { return pendingHit; }

    // Steps of holding forward before a walk turns into a run.
    static constexpr float kWalkSteps = 15.0f;

    int32_t kind = 0;  // 0 local player
    int32_t action = 0;
    int32_t actionArgument = 0;
    int32_t attackValue = 0;
    int32_t stance = 0;
    int32_t actionsStarted = 0, attacksStarted = 0;
    int32_t acceptsControl = 1;  // 0 while scripted movement or a reaction has the character
    int32_t busy = 0;
    int32_t attackAllowed = 1;
    int32_t pendingHit = 0;
    int32_t statusEffects[8] = {};
    uint8_t revivalCount = 0;
    int32_t revivalValue = 0;
    ActorStats* stats = nullptr;
    uint32_t node = 0;          // the model's scene node
    uint32_t cameraTarget = 0;  // the group node the follow camera looks at
    float walkSpeed = 2.0f, runSpeed = 5.0f;  // distance per step
    float turnRate = 4.0f;                    // degrees per step
    float forwardSteps = 0.0f;
    int32_t running = 0;

    int32_t id = 0;
    uint32_t graph = 0;
    std::string dir, file, name;
    int32_t visible = 1;
    int32_t movable = 1;
    int32_t inAir = 0;
    float verticalSpeed = 0.0f, fallDistance = 0.0f;
    int32_t emoteClip = 0;
    int32_t moveMode = 0;  // props: 1 or 2 when the action key may talk to them
    const void* ladderTop = nullptr;
    const void* ladderBottom = nullptr;
    uint32_t heldObject = 0;
    int32_t balloon = -1;
};
