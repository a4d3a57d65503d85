// Smoothing of networked motion: turns the position samples of the world
// snapshots (about five a second) into a movement drawn every frame. It
// estimates speed and direction from the last two samples, extrapolates a
// target, lets the drawn position chase it with limited acceleration, eases
// the heading, snaps when samples jump, and hides a character whose samples
// stopped. The line mode keeps a character reacting to a hit on the line from
// its attacker's node.
//
// Positions are world units, z up; headings are radians in the x-y plane with
// the facing (cos h, sin h, 0); time is in 1/30-second frames; sample stamps
// are 9-bit frame counters. Main thread only; nothing is allocated after
// construction.
#pragma once

#include <cstdint>
#include <functional>

// What the smoother needs of the character it carries, handed over by its
// owner: whether it is shown, to show or hide it, and its model now (the
// owner may take another model after binding). With no hooks the smoother
// leaves visibility alone and keeps the model it was bound with.
struct SmoothedBody {
    std::function<bool()> shown;
    std::function<void(bool)> show;
    std::function<uint32_t()> model;
};

struct MotionSample {
    float position[3] = {};
    float heading = 0;
    uint32_t stamp = 0;
};

// acos(x) clamped to [0, pi], mirrored to 2*pi minus it when y < 0.
float HeadingOf(float x, float y);

class MotionSmoother {
  public:
    static constexpr float kSampleInterval = 6.0f;
    static constexpr float kSnapGap = 20.0f;
    static constexpr float kStaleLimit = 26.0f;
    static constexpr float kMaxSpeed = 5.0f;
    static constexpr float kSnapSpeed = 6.0f;
    static constexpr float kArrival = 4.0f;
    static constexpr float kDeadZone = 0.17453294f;
    static constexpr float kEasing = 0.1f;
    static constexpr float kForwardTest = 0.7f;
    static constexpr float kJumpLimit = 100.0f;
    static constexpr float kStopDeceleration = -0.4f;
    static constexpr float kStopSpeed = 2.0f;

    MotionSmoother() = default;
    virtual ~MotionSmoother() = default;

    // Stores the character's hooks with its carrier node and model, then
    // Reset.
    void Bind(SmoothedBody body, uint32_t carrierNode, uint32_t modelHandle);
    // Drawn and target state from the carrier node's pose; stop mode; the
    // sample ring empty.
    void Reset();
    void PushSample(const float* p, float h, uint32_t stamp, int moving);
    void PushStop(const float* p, float h);
    // Advances by dt frames and places the carrier; 1 when the character has
    // stopped (stale, or arrived in stop mode).
    uint8_t Update(float dt);
    // Puts the drawn height on the newest sample's and returns how far it
    // moved; 0 and nothing changed while no sample has come.
    float SettleHeight();
    void AttachToNode(uint32_t attach, const float* point, int faceAttached);
    void UpdateAttached();
    void Apply();

    int32_t stopMode = 1;
    int32_t forward = 0;
    float position[3] = {};
    float target[3] = {};
    float heading = 0;
    float targetHeading = 0;
    float acceleration = 0;
    float targetSpeed = 0;
    float sinceSample = 0;
    float catchUpTime = 0;
    float speed = 0;
    float direction[3] = {};
    float sampleSpeed = 0;
    uint32_t node = 0;
    uint32_t model = 0;
    MotionSample samples[2];
    int32_t newest = -1;
    uint32_t attachNode = 0;
    float attachOrigin[3] = {};
    float attachDirection[3] = {};
    uint8_t faceNode = 1;
    uint8_t attachEnabled = 1;
    uint8_t hideWhenStale = 1;

  private:
    void AddSample(const float* p, float h, uint32_t stamp);
    void Snap(const float* p, float h);
    void EaseHeading(float factor);
    void ShowActor();
    void HideActor();
    // The model whose detached root the line mode moves: the owner's
    // current one, else the one bound.
    uint32_t CurrentModel() const;

    SmoothedBody body_;
};
