// The short scripted motions behind some actions: being blown away (44),
// coasting to a stop (49), dropping or rising into the scene (41, 43), the
// stance change (48), a magic attack (attacks with a magic record) and the
// launch of part effects (20). Each is a member of its character: a start
// called when the action begins and a step called each frame while it lasts.
// Times are in 1/30-second frame units.
#pragma once

#include <cstdint>
#include <vector>

class Actor;

class BlownAwayControl {
  public:
    virtual ~BlownAwayControl() = default;
    // t: the time already spent past the attacker's first blown-away segment.
    void Start(Actor* owner, float t);
    // 0 running, 1 finished after sliding out, 2 finished after hitting something.
    int Update(float dt);

    int32_t state = 0;
    Actor* owner = nullptr;
    float direction[3] = {};
    float timer = 0.0f;

  private:
    void StartFlight();
};

class CoastControl {
  public:
    virtual ~CoastControl() = default;
    void Start(Actor* owner, float startFrame);
    // True when done; never for a character other than the local player.
    bool Update(float dt);

    Actor* owner = nullptr;
    float timer = 0.0f;
};

class EnterRiseControl {
  public:
    virtual ~EnterRiseControl() = default;
    void Start(Actor* owner);
    bool Update(float dt);

    Actor* owner = nullptr;
    float verticalSpeed = 0.0f;
    float height = 0.0f;
    float initialSpeed = (0.49f * 288.0f + 95.0f) / 24.0f;
    float startOffset = -60.0f;
    int32_t state = 0;
    uint8_t started = 0;
};

class EnterDropControl {
  public:
    virtual ~EnterDropControl() = default;
    void Start(Actor* owner);
    bool Update(float dt);

    Actor* owner = nullptr;
    float startHeight = 100.0f;
    float verticalSpeed = 0.0f;
    float height = 0.0f;
    uint8_t started = 0;
    int32_t state = 0;
};

class StanceControl {
  public:
    virtual ~StanceControl() = default;
    void Bind(Actor* a, bool isRanged) {
        owner = a;
        ranged = isRanged ? 1 : 0;
    }
    void Start(int mode);
    void Update(float dt);

    Actor* owner = nullptr;
    int32_t mode = 0;
    uint8_t ranged = 0;
    int32_t state = 0;
};

class MagicAttackControl {
  public:
    virtual ~MagicAttackControl() = default;
    // Plays the magic attack: the third attack's clip (24) with the third
    // magic record, whichever stage (0, 1 or 2) started it.
    void Start(Actor* owner, int stage);
    bool Update(float dt);
    bool Active() const { return owner != nullptr; }

    Actor* owner = nullptr;
    int32_t state = 0;
    int32_t record = 0;
};

class EffectLaunchControl {
  public:
    virtual ~EffectLaunchControl() = default;
    bool Update(float dt);
    // Drops a target that leaves the game.
    void Forget(const Actor* gone);

    Actor* owner = nullptr;
    int32_t partKind = 0;
    int32_t casterPartKind = 0;
    std::vector<Actor*> targets;
};
