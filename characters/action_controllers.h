// The short scripted motions behind some actions: being blown away (44),
// coasting to a stop (49), dropping or rising into the scene (41, 43), the
// stance change (48), a magic attack (attacks with a magic record) and the
// launch of part effects (20). Each is a member of its character's motion: a
// start called when the action begins and a step called each frame while it
// lasts. Times are in 1/30-second frame units.
#pragma once

#include <cstdint>
#include <functional>

class MotionSmoother;

// What a scripted motion may do to its character: move its carrier node,
// pose and play its clips and their effects. The character fills every hook
// and its motion hands the controllers this object, so they never name the
// character's class. Clips are numbered as the character's definition does.
struct ControlledBody {
    // The carrier node that moves the character.
    std::function<uint32_t()> node;
    // Something stands in the character's way.
    std::function<bool()> blocked;
    // Moves the model's root up by `d` (no collision).
    std::function<void(float d)> raiseRoot;
    std::function<void(int clip, float frame)> poseClip;
    std::function<void(int clipA, int clipB, float frame)> poseTransition;
    // `reached`: the running clip had reached its transition frame.
    std::function<void(int clip, int reached)> blendInto;
    std::function<int()> currentClip;
    // The clip's frame after `dt`; -3 once a clip played once ends.
    std::function<float(float dt)> animateOnce;
    std::function<float(float dt)> animateLoop;
    // The same, the clip moving the character by itself.
    std::function<float(float dt)> playRootMotion;
    std::function<void()> detachRoot;
    std::function<void()> attachRoot;
    // Back on the ground after an entry's fall.
    std::function<void()> resetLanding;
    std::function<void(int number, float frame, uint8_t keep)> actionEffect;
    std::function<void(int stage, int part, uint8_t keep)> magicEffect;
    std::function<void(int id, int loop)> startEffect;
    std::function<void(int clip, float frame)> launchMagic;
    // Plays the part effects of `partKind` on the targets the character
    // keeps for them.
    std::function<void(int partKind)> launchPartEffects;
};

class BlownAwayControl {
  public:
    virtual ~BlownAwayControl() = default;
    // t: the time already spent past the attacker's first blown-away segment.
    void Start(const ControlledBody* body, float t);
    // 0 running, 1 finished after sliding out, 2 finished after hitting
    // something. On the ground the smoothing leaves the attach point alone
    // until the character is up again.
    int Update(float dt, MotionSmoother& smoother);

    int32_t state = 0;
    const ControlledBody* body = nullptr;
    float direction[3] = {};
    float timer = 0.0f;

  private:
    void StartFlight();
};

class CoastControl {
  public:
    virtual ~CoastControl() = default;
    // `steered`: the local player's character; no other coasts.
    void Start(const ControlledBody* body, float startFrame, bool steered);
    // True when done; never for a character other than the local player.
    bool Update(float dt, float walkSpeed);

    const ControlledBody* body = nullptr;
    uint8_t steered = 0;
    float timer = 0.0f;
};

class EnterRiseControl {
  public:
    virtual ~EnterRiseControl() = default;
    // True when it started (the character is then airborne).
    bool Start(const ControlledBody* body);
    bool Update(float dt);

    const ControlledBody* body = nullptr;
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
    // True when it started (the character is then airborne).
    bool Start(const ControlledBody* body);
    bool Update(float dt);

    const ControlledBody* body = nullptr;
    float startHeight = 100.0f;
    float verticalSpeed = 0.0f;
    float height = 0.0f;
    uint8_t started = 0;
    int32_t state = 0;
};

class StanceControl {
  public:
    virtual ~StanceControl() = default;
    void Bind(const ControlledBody* b, bool isRanged) {
        body = b;
        ranged = isRanged ? 1 : 0;
    }
    // `reached`: the running clip had reached its transition frame.
    void Start(int mode, int reached);
    void Update(float dt);

    const ControlledBody* body = nullptr;
    int32_t mode = 0;
    uint8_t ranged = 0;
    int32_t state = 0;
};

class MagicAttackControl {
  public:
    virtual ~MagicAttackControl() = default;
    // Plays the magic attack: the third attack's clip (24) with the third
    // magic record, whichever stage (0, 1 or 2) started it.
    void Start(const ControlledBody* body, int stage);
    bool Update(float dt);
    bool Active() const { return body != nullptr; }

    const ControlledBody* body = nullptr;
    int32_t state = 0;
    int32_t record = 0;
};

class EffectLaunchControl {
  public:
    virtual ~EffectLaunchControl() = default;
    bool Update(float dt);

    const ControlledBody* body = nullptr;
    int32_t partKind = 0;
    int32_t casterPartKind = 0;
};
