// The least forms of a character's member parts whose own classes come with
// other work: its reach (attack sector), the smoothing of networked motion,
// its name plate and its weapon trails. Each keeps only what the character
// asks of it, so the character's own steps run and can be checked.
#pragma once

#include <cstdint>

#include "scene/scene_facade.h"

class Actor;

// The character's reach; its centre point is where floating numbers appear.
class ActorSector {
  public:
    void Setup(Actor* owner, float range, float angle, float below, float above) {
        if (owner_ == nullptr) owner_ = owner;
        reach[0] = range;
        reach[1] = angle;
        reach[2] = below;
        reach[3] = above;
    }
    // Follows the body node; without an owner (never set up) nothing happens.
    void Update(uint32_t bodyNode) {
        if (owner_ == nullptr) return;
        SceneNodeHandle(bodyNode).GetWorldPose(centre, nullptr, nullptr);
    }
    Actor* Owner() const { return owner_; }

    float reach[4] = {};  // range, angle, depth below, height above
    float centre[3] = {};

  private:
    Actor* owner_ = nullptr;
};

// Smoothing of networked motion, reduced to following the last sample.
class ActorSmoother {
  public:
    void Bind(uint32_t node) {
        node_ = node;
        Reset();
    }
    void Reset() {
        stopMode = 1;
        SceneNodeHandle(node_).GetWorldPose(target, front, nullptr);
    }
    void PushStop(const float* position3, const float* front3) {
        stopMode = 1;
        Take(position3, front3);
    }
    void PushSample(const float* position3, const float* front3, int /*stamp*/, int moving) {
        stopMode = 0;
        this->moving = moving;
        Take(position3, front3);
    }
    // Places the node at the last sample; 1 when the character has stopped.
    int Step(float /*dt*/) {
        SceneNodeHandle(node_).SetWorldPose(target, front, nullptr);
        return stopMode;
    }
    float Height() const { return height; }

    int32_t stopMode = 1;
    int32_t moving = 0;
    int32_t attachEnabled = 1;
    float height = 0.0f;
    float target[3] = {};
    float front[3] = {0, 1, 0};

  private:
    void Take(const float* p, const float* f) {
        for (int i = 0; i < 3; ++i) {
            if (p != nullptr) target[i] = p[i];
            if (f != nullptr) front[i] = f[i];
        }
    }
    uint32_t node_ = 0;
};

// The name plate over a character with its health bar.
class ActorPlate {
  public:
    void Bind(Actor* owner, float r, float g, float b) {
        owner_ = owner;
        colour[0] = r;
        colour[1] = g;
        colour[2] = b;
    }
    void Show() { shown = 1; }
    void ShowBar(int on) { barShown = on; }
    void SetBar(int value) { barValue = value; }
    void Update(float /*dt*/) {}
    Actor* Owner() const { return owner_; }

    int32_t shown = 0;
    int32_t barShown = 1;
    int32_t barValue = 100;
    float colour[3] = {};

  private:
    Actor* owner_ = nullptr;
};

// The weapon trails: one per weapon with a trail style.
class ActorTrails {
  public:
    void Clear() { count = 0; }
    void Build(int trails) { count = trails; }
    void Start() {
        if (count > 0) running = 1;
    }
    void Fade() {
        if (running) ++fades;
        running = 0;
    }
    void Update(float /*dt*/) {}

    int32_t count = 0;
    int32_t running = 0;
    int32_t fades = 0;
};
