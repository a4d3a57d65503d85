#include "characters/motion_smoother.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "characters/actor.h"
#include "scene/scene_graph.h"
#include "tests/scene/fake_environment.h"

namespace {

constexpr float kPi = 3.14159265f;
float Deg(float d) {
    return d * kPi / 180.0f;
}

class Smoothing : public ::testing::Test {
  protected:
    void SetUp() override {
        scene_ = std::make_unique<SceneGraph>(nullptr, &env_, 3);
        graph_ = RegisterSceneGraph(scene_.get());
        ASSERT_NE(graph_, 0u);
        actor_ = Actor::Create(none_, graph_, nullptr, "m001", nullptr, 1, 0);
        ASSERT_NE(actor_, nullptr);
        BindToActor();
    }
    // The hooks the actor hands its own smoother.
    void BindToActor() {
        SmoothedBody body;
        body.shown = [this] { return actor_->Presentation().Visible() != 0; };
        body.show = [this](bool on) { actor_->SetVisible(on ? 1 : 0); };
        body.model = [this] { return actor_->Equipment().ModelHandle(); };
        s.Bind(std::move(body), actor_->Node(), actor_->Equipment().ModelHandle());
    }
    void TearDown() override {
        actor_->Release();
        UnregisterSceneGraph(scene_.get());
        scene_.reset();
    }
    // Where the carrier node is drawn.
    void NodePosition(float* p) {
        float f[3], u[3];
        SceneNodeHandle(actor_->Node()).GetWorldPose(p, f, u);
    }
    void Push(float x, float y, float h, uint32_t stamp, int moving = 1) {
        const float p[3] = {x, y, 0};
        s.PushSample(p, h, stamp, moving);
    }

    FakeEnvironment env_;
    std::unique_ptr<SceneGraph> scene_;
    uint32_t graph_ = 0;
    NoActorServices none_;
    std::unique_ptr<Actor> actor_;
    MotionSmoother s;
};

TEST(HeadingOf, CoversTheCircle) {
    struct Case {
        float x, y, expected;
    };
    const Case cases[] = {
        {1, 0, 0},    {0, 1, kPi / 2}, {-1, 0, kPi},     {0, -1, 3 * kPi / 2},
        {1.5f, 0, 0}, {-2, 0.5f, kPi}, {-2, -0.5f, kPi}, {0.70710678f, -0.70710678f, Deg(315)}};
    for (const Case& c : cases) EXPECT_NEAR(HeadingOf(c.x, c.y), c.expected, 1e-5f) << c.x << "," << c.y;
}

TEST_F(Smoothing, SpeedFromTheLastTwoSamples) {
    // The first sample fills both slots: no speed yet.
    Push(0, 0, 0, 510);
    EXPECT_EQ(s.newest, 1);
    EXPECT_FLOAT_EQ(s.sampleSpeed, 0.0f);
    EXPECT_FLOAT_EQ(s.position[0], 0.0f);
    // Stamps 510 then 2: four frames across the 9-bit wrap.
    Push(12, 0, 0, 2);
    EXPECT_FLOAT_EQ(s.sampleSpeed, 3.0f);
    EXPECT_FLOAT_EQ(s.direction[0], 1.0f);
    EXPECT_EQ(s.forward, 1);
    EXPECT_FLOAT_EQ(s.target[0], 12.0f + 6.0f);
    EXPECT_EQ(s.stopMode, 0);
    // 30 units over 6 frames is limited to 5.0; moving sideways is not forward.
    Push(42, 0, Deg(90), 8);
    EXPECT_FLOAT_EQ(s.sampleSpeed, 5.0f);
    EXPECT_EQ(s.forward, 0);
    // 40 units over 6 frames (6.67 a frame) snaps onto the sample.
    Push(82, 0, 0, 14);
    EXPECT_EQ(s.newest, -1);
    EXPECT_FLOAT_EQ(s.position[0], 82.0f);
    float p[3];
    NodePosition(p);
    EXPECT_FLOAT_EQ(p[0], 82.0f);
}

TEST_F(Smoothing, CatchUpStretchesTheTime) {
    Push(0, 0, 0, 0);
    Push(12, 0, 0, 6);  // 2.0 a frame, 12 away: six frames, as planned
    EXPECT_FLOAT_EQ(s.catchUpTime, 6.0f);
    EXPECT_FLOAT_EQ(s.targetSpeed, 2.0f);
    // Drawn position 50 units behind the next sample: 25 frames at 2.0, so
    // the time becomes 6 + 5 = 11 frames and the speed 50 / 11.
    s.position[0] = 24.0f - 50.0f;
    Push(24, 0, 0, 12);
    EXPECT_FLOAT_EQ(s.catchUpTime, 11.0f);
    EXPECT_NEAR(s.targetSpeed, 50.0f / 11.0f, 1e-5f);
    EXPECT_NEAR(s.acceleration, (50.0f / 11.0f - s.speed) * 0.1f, 1e-5f);
    // Further behind, the speed stays at the limit.
    s.position[0] = 36.0f - 80.0f;
    Push(36, 0, 0, 18);
    EXPECT_FLOAT_EQ(s.targetSpeed, 5.0f);
}

TEST_F(Smoothing, HeadingEasesOutsideTheDeadZone) {
    struct Case {
        float heading, target, after;  // degrees; one close-case frame, factor 0.1
    };
    const Case cases[] = {{0, 9, 0}, {0, 350, -1}, {359, 1, 359.2f}, {10, 30, 12}};
    for (const Case& c : cases) {
        s.Reset();
        s.heading = Deg(c.heading);
        s.targetHeading = Deg(c.target);
        s.Update(1.0f);  // at rest on the target: the close case
        EXPECT_NEAR(s.heading, Deg(c.after), 1e-4f) << c.heading << " -> " << c.target;
    }
}

TEST_F(Smoothing, StaleCharactersHideAndComeBack) {
    Push(0, 0, 0, 0);
    s.PushStop(s.position, 0);
    for (int f = 0; f < 26; ++f) s.Update(1.0f);
    EXPECT_EQ(actor_->Presentation().Visible(), 1);
    s.Update(1.0f);  // 27 frames without a sample
    EXPECT_EQ(s.Update(1.0f), 1);
    EXPECT_EQ(actor_->Presentation().Visible(), 0);
    // The next sample, more than 20 frames later, shows it and snaps.
    Push(300, 0, 0, 60);
    EXPECT_EQ(actor_->Presentation().Visible(), 1);
    EXPECT_FLOAT_EQ(s.position[0], 300.0f);
    s.hideWhenStale = 0;
    for (int f = 0; f < 40; ++f) s.Update(1.0f);
    EXPECT_EQ(actor_->Presentation().Visible(), 1);
}

TEST_F(Smoothing, StopModeSlowsToTheStopSpeed) {
    Push(0, 0, 0, 0);
    Push(30, 0, 0, 6);
    s.speed = 5.0f;
    s.position[0] = 0;
    s.forward = 0;
    const float stop[3] = {60, 0, 0};
    s.PushStop(stop, 0);
    EXPECT_FLOAT_EQ(s.targetSpeed, 2.0f);
    std::vector<float> speeds;
    uint8_t stopped = 0;
    for (int f = 0; f < 60 && !stopped; ++f) {
        stopped = s.Update(1.0f);
        speeds.push_back(s.speed);
    }
    ASSERT_GE(speeds.size(), 8u);
    EXPECT_NEAR(speeds[0], 4.6f, 1e-5f);
    EXPECT_NEAR(speeds[1], 4.2f, 1e-5f);
    EXPECT_FLOAT_EQ(speeds[7], 2.0f);
    EXPECT_EQ(stopped, 1);
    EXPECT_LE(std::fabs(s.position[0] - 60.0f), 4.0f);
    // A slower one moves at 2.0 at once (the stop comes in time: no snap).
    s.speed = 1.0f;
    s.position[0] = 0;
    s.sinceSample = 0;
    s.PushStop(stop, 0);
    s.Update(1.0f);
    EXPECT_FLOAT_EQ(s.speed, 2.0f);
}

TEST_F(Smoothing, SettleHeightWithoutSamplesChangesNothing) {
    s.position[2] = 7.0f;
    EXPECT_FLOAT_EQ(s.SettleHeight(), 0.0f);
    EXPECT_FLOAT_EQ(s.position[2], 7.0f);
    const float p[3] = {0, 0, 3};
    s.PushSample(p, 0, 0, 1);
    s.position[2] = 10.0f;
    EXPECT_FLOAT_EQ(s.SettleHeight(), 7.0f);
    EXPECT_FLOAT_EQ(s.position[2], 3.0f);
    EXPECT_FLOAT_EQ(s.acceleration, 0.5f);
}

TEST_F(Smoothing, LineModeKeepsTheDistanceToTheAttacker) {
    const uint32_t attacker = SceneGraphHandle(graph_).CreateGroupNode(0);
    float at[3] = {100, 0, 0}, f[3] = {1, 0, 0}, u[3] = {0, 0, 1};
    SceneNodeHandle(attacker).SetWorldPose(at, f, u);
    float mine[3] = {100, 30, 0};
    SceneNodeHandle(actor_->Node()).SetWorldPose(mine, f, u);
    const float point[3] = {100, 10, 0};
    s.AttachToNode(attacker, point, 1);
    s.Reset();
    s.UpdateAttached();
    float p[3];
    NodePosition(p);
    EXPECT_NEAR(p[0], 100.0f, 1e-4f);
    EXPECT_NEAR(p[1], 30.0f, 1e-4f);  // on the line, at its own distance
    EXPECT_NEAR(p[2], 0.0f, 1e-4f);
    EXPECT_NEAR(s.heading, Deg(270), 1e-4f);  // facing the attacker
    s.faceNode = 0;
    s.UpdateAttached();
    EXPECT_NEAR(s.heading, Deg(450), 1e-4f);  // turned away
    s.attachEnabled = 0;
    s.heading = 0;
    s.UpdateAttached();
    EXPECT_FLOAT_EQ(s.heading, 0.0f);
}

// Snapshots about five times a second with jittered positions and arrival
// times, some of them lost: the drawn path never jumps, never hides, and
// follows the true path closely.
TEST_F(Smoothing, JitteryStreamWithGapsIsDrawnSmoothly) {
    struct Stream {
        const char* what;
        float speed;       // units per frame
        float turn;        // degrees per frame
        float jitter;      // position noise, units
        int dropEvery;     // every n-th snapshot lost (0: none)
        int dropRun;       // how many in a row
        float maxOffPath;  // distance from the true path
    };
    const Stream streams[] = {
        {"walk, light noise", 2.0f, 0.0f, 1.0f, 5, 1, 5.0f},
        {"run, noisy, two lost in a row", 4.5f, 0.0f, 2.0f, 6, 2, 14.0f},
        {"curving walk", 2.5f, 1.5f, 1.0f, 4, 1, 10.0f},
        {"slow creep", 0.5f, 0.0f, 0.5f, 3, 1, 3.0f},
    };
    for (const Stream& st : streams) {
        SCOPED_TRACE(st.what);
        const float start[3] = {0, 0, 0}, f[3] = {1, 0, 0}, u[3] = {0, 0, 1};
        float f0[3] = {f[0], f[1], f[2]}, u0[3] = {u[0], u[1], u[2]};
        SceneNodeHandle(actor_->Node()).SetWorldPose(start, f0, u0);
        s = MotionSmoother();
        BindToActor();
        uint32_t seed = 12345;
        auto noise = [&seed](float amount) {
            seed = seed * 1103515245u + 12345u;
            return amount * (static_cast<float>((seed >> 16) & 0x7FFF) / 16383.5f - 1.0f);
        };
        float truth[3] = {0, 0, 0};
        float heading = 0;
        float drawn[3];
        NodePosition(drawn);
        std::vector<std::array<float, 2>> path;  // the true positions so far
        float maxStep = 0, maxTurn = 0, maxOffPath = 0, maxLag = 0;
        float lastStep[2] = {0, 0};
        bool started = false;
        int snapshot = 0;
        struct Pending {
            bool has = false;
            int due = 0;
            float p[3] = {};
            float h = 0;
            uint32_t stamp = 0;
        } pending;
        for (int frame = 0; frame < 300; ++frame) {
            heading += Deg(st.turn);
            truth[0] += std::cos(heading) * st.speed;
            truth[1] += std::sin(heading) * st.speed;
            path.push_back({truth[0], truth[1]});
            if (frame % 6 == 0) {
                ++snapshot;
                const bool lost = st.dropEvery > 0 && snapshot > 2 && snapshot % st.dropEvery < st.dropRun;
                if (!lost) {
                    // Stamped with the server's frame, it arrives now or a frame late.
                    pending.has = true;
                    pending.due = frame + (noise(1.0f) > 0 ? 1 : 0);
                    pending.p[0] = truth[0] + noise(st.jitter);
                    pending.p[1] = truth[1] + noise(st.jitter);
                    pending.h = heading;
                    pending.stamp = static_cast<uint32_t>(frame) & 511u;
                }
            }
            if (pending.has && pending.due == frame) {
                s.PushSample(pending.p, pending.h, pending.stamp, 1);
                pending.has = false;
                started = true;
            }
            const uint8_t stopped = s.Update(1.0f);
            if (!started) continue;  // at rest until the first sample comes
            EXPECT_EQ(stopped, 0) << "frame " << frame;
            EXPECT_EQ(actor_->Presentation().Visible(), 1) << "frame " << frame;
            float now[3];
            NodePosition(now);
            const float step[2] = {now[0] - drawn[0], now[1] - drawn[1]};
            for (int k = 0; k < 3; ++k) drawn[k] = now[k];
            if (frame < 30) {  // getting under way
                lastStep[0] = step[0];
                lastStep[1] = step[1];
                continue;
            }
            maxStep = std::fmax(maxStep, std::hypot(step[0], step[1]));
            maxTurn = std::fmax(maxTurn, std::hypot(step[0] - lastStep[0], step[1] - lastStep[1]));
            lastStep[0] = step[0];
            lastStep[1] = step[1];
            float offPath = 1e9f;
            for (const auto& q : path) offPath = std::fmin(offPath, std::hypot(now[0] - q[0], now[1] - q[1]));
            maxOffPath = std::fmax(maxOffPath, offPath);
            maxLag = std::fmax(maxLag, std::hypot(now[0] - truth[0], now[1] - truth[1]));
        }
        std::printf("%s: step %.2f, change of step %.2f, off the path %.2f, behind %.2f\n", st.what, maxStep,
                    maxTurn, maxOffPath, maxLag);
        // The drawn point never moves faster than the speed limit allows, its
        // speed changes by at most a tenth of the 5.0 limit a frame (with a
        // little for turning), it keeps to the true path, and it trails the
        // true position by no more than the longest catch-up time (6 + 5
        // frames) of movement, the 6 units the target leads by and the noise.
        EXPECT_LE(maxStep, MotionSmoother::kMaxSpeed + 0.25f);
        EXPECT_LE(maxTurn, 0.6f);
        EXPECT_LE(maxOffPath, st.maxOffPath);
        EXPECT_LE(maxLag, 11.0f * st.speed + MotionSmoother::kSampleInterval + st.jitter);
        // A final stop sample brings it to rest on the stop point.
        const float stop[3] = {truth[0], truth[1], 0};
        s.PushStop(stop, heading);
        uint8_t stopped = 0;
        for (int f2 = 0; f2 < 90 && !stopped; ++f2) stopped = s.Update(1.0f);
        EXPECT_EQ(stopped, 1);
        NodePosition(drawn);
        EXPECT_LE(std::hypot(drawn[0] - truth[0], drawn[1] - truth[1]), MotionSmoother::kArrival + 0.001f);
    }
}

}  // namespace
