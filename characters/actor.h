// The client's character as the game world's input and services use it
// before characters are built: the action word and the flags the local
// control reads, the revival counters, its statistics record, and its model
// node. Update moves that node by the stage's movement word (forward and
// back, walking and then running, turning left and right) so that input can
// drive a character; clips, collision parts and effects come with the
// character class itself.
#pragma once

#include <cstdint>

#include "scene/scene_facade.h"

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

    // One step of the movement word on the model node.
    void Update(float steps, uint32_t movement) {
        SceneNodeHandle n(node);
        if (movement & kMoveRight) n.Turn(turnRate * steps, 0);
        if (movement & kMoveLeft) n.Turn(-turnRate * steps, 0);
        const bool forward = (movement & kMoveUp) != 0;
        const bool back = (movement & kMoveDown) != 0;
        if (forward && !back) {
            forwardSteps += steps;
            running = forwardSteps > kWalkSteps ? 1 : 0;
            n.MoveForward((running ? runSpeed : walkSpeed) * steps, 1, 0.0f, 0, 0);
            if (action == 0) action = 1;  // walk
        } else {
            forwardSteps = 0.0f;
            running = 0;
            if (back) n.MoveForward(-walkSpeed * steps, 1, 0.0f, 0, 0);
            if (!back && action == 1) action = 0;
        }
    }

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
};
