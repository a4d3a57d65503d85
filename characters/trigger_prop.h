// The objects a region's trigger file places as models, treasures, push-pull
// objects, ladders and talking props: characters of kind 2 with a movement
// mode, a queue of scripted movement commands and one value scripts change.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>

#include "characters/actor.h"

struct PropCommand {
    int32_t type = 0;   // 1 play a clip, 2 walk to a point
    float time = 0.0f;  // frames the command lasts; below 0: until the point is reached
    float x = 0.0f, y = 0.0f;
    int32_t param = 0;  // the clip of type 1
};

class TriggerProp;

class PropCommandQueue {
  public:
    void Run(TriggerProp& prop, float dt);
    void Add(const PropCommand& c) { commands.push_back(c); }

    std::deque<PropCommand> commands;
    size_t current = 0;
    int32_t spent = 0;  // whole frames spent in the current command
    uint8_t started = 0;
};

class TriggerProp : public Actor {
  public:
    explicit TriggerProp(ActorServices& services) : Actor(services) {}
    ~TriggerProp() override = default;

    // Actor::Create, then the command queue runs. `sharing`: see Actor::Create.
    int Create(uint32_t sceneValue, const char* fileName, const char* name, int kind,
               Actor* sharing = nullptr);
    // `name`: what scripts find it by. `regionProps`: the props already
    // placed in the region; one loaded from the same file lends the new prop
    // its model.
    static std::unique_ptr<TriggerProp> Create(ActorServices& services, uint32_t graph, const char* dir,
                                               const char* file, const char* name, int kind, int flags,
                                               std::span<const std::unique_ptr<Actor>> regionProps = {});
    void Release() override { Actor::Release(); }
    void Update(float dt) override;
    // Scripts change the value by name: 0 set, 1 add, 2 subtract.
    void ChangeValue(int op, int value);

    PropCommandQueue commands;
    int32_t propValue = 100;
};
