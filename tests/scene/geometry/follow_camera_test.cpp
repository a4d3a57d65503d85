// The follow camera on a real scene graph: distances, turns, walls, ground
// clearance and pitch, including a camera straight above its target.
#include "scene/geometry/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "scene/geometry/game_geometry.h"
#include "tests/scene/scene_fixture.h"

namespace {

class FollowCameraTest : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        target_ = scene_->CreateGroupNode(0);
        camera_ = scene_->CreateCamera(0);
        // The target looks along +Y; the camera stands 100 behind it looking the same way.
        Put(target_, 0, 0, 0);
        Put(camera_, 0, -100, 0);
    }
    // Places a node upright looking along +Y.
    void Put(uint32_t h, float x, float y, float z) {
        Node(h)->Translate(x, y, z, 0);
        float front[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        Node(h)->SetWorldPose(nullptr, front, up);
    }
    uint32_t Box(float x0, float y0, float z0, float x1, float y1, float z1) {
        const uint32_t h = scene_->CreateGroupNode(0);
        std::vector<float> v;
        std::vector<MeshFace> f;
        Cube(x0, y0, z0, x1, y1, z1, -1, &v, &f);
        Node(h)->AddMeshPart(v.data(), 8, 1, f.data(), static_cast<int>(f.size()), 1, kVertexPlain, 1);
        return h;
    }
    Vec3 Pos(uint32_t h) {
        Vec3 p{};
        Node(h)->GetWorldPose(&p, nullptr, nullptr);
        return p;
    }
    Vec3 Front(uint32_t h) {
        Vec3 f{};
        Node(h)->GetWorldPose(nullptr, &f, nullptr);
        return f;
    }
    // Degrees between the camera's level front and the level direction to the target.
    float HeadingError() {
        Vec3 f = Front(camera_);
        f.z = 0;
        Vec3 to{};
        DirectionTo(Pos(camera_), Pos(target_), &to);
        to.z = 0;
        return AngleBetween(&f, &to);
    }
    // Bearing of the camera seen from the target, in degrees.
    float Bearing() {
        const Vec3 c = Pos(camera_), t = Pos(target_);
        return static_cast<float>(std::atan2(c.y - t.y, c.x - t.x) * 180.0 / 3.14159265358979);
    }
    void Bind(FollowCamera& cam, uint32_t ground = 0) { cam.Init(graph.Get(), ground, target_, camera_); }
    // Clears the easing flags so that a test sees one rule at a time.
    static void Settle(FollowCamera& cam) { cam.turning = cam.zooming = cam.pitching = cam.raising = 0; }

    uint32_t target_ = 0, camera_ = 0;
};

TEST_F(FollowCameraTest, UnboundCameraDoesNothing) {
    FollowCamera cam;
    cam.Turn(90);
    cam.Update(1.0f);
    EXPECT_FLOAT_EQ(Pos(camera_).y, -100.0f);
    EXPECT_FLOAT_EQ(cam.orbitAngle, 90.0f);
}

TEST_F(FollowCameraTest, LimitsCutZoomAndRaise) {
    FollowCamera cam;
    cam.ConfigureForStage();
    EXPECT_FLOAT_EQ(cam.currentDistance, 150.0f) << "100 + 100 cut to the far limit";
    Bind(cam);
    cam.Update(1.0f);
    EXPECT_FLOAT_EQ(cam.currentDistance, 147.5f) << "5% of the gap to the desired 100";
    cam.desiredDistance = 22.0f;
    cam.Zoom(-5.0f);
    EXPECT_FLOAT_EQ(cam.desiredDistance, 20.0f);
    cam.heightValue = -148.0f;
    cam.Raise(-5.0f);
    EXPECT_FLOAT_EQ(cam.heightValue, -150.0f);
    cam.Raise(400.0f);
    EXPECT_FLOAT_EQ(cam.heightValue, 0.0f);
}

TEST_F(FollowCameraTest, FollowsTargetsOnATable) {
    struct Case {
        float x, y, z;
    };
    // Ahead, to the side, behind the camera, raised and lowered.
    const Case cases[] = {{0, 60, 0}, {120, 0, 0}, {0, -220, 0}, {40, 40, 30}, {-80, 10, -20}};
    for (const Case& c : cases) {
        FollowCamera cam;
        cam.ConfigureForStage();
        Bind(cam);
        Put(target_, c.x, c.y, c.z);
        for (int i = 0; i < 300; ++i) cam.Update(1.0f);
        const Vec3 cp = Pos(camera_), tp = Pos(target_);
        EXPECT_LT(HeadingError(), 1.5f) << c.x << "," << c.y;
        const float d = DistanceXY(cp, tp);
        EXPECT_NEAR(d, 100.0f, 2.0f) << c.x << "," << c.y;
        EXPECT_GE(d, 20.0f);
        EXPECT_LE(d, 150.0f);
        EXPECT_NEAR(tp.z - cp.z, 0.0f, 0.5f) << "height value 0";
        EXPECT_FALSE(std::isnan(cam.pitch));
        Put(target_, 0, 0, 0);
        Put(camera_, 0, -100, 0);
    }
}

TEST_F(FollowCameraTest, CameraStraightAboveItsTargetStaysFinite) {
    FollowCamera cam;
    cam.ConfigureForStage();
    Bind(cam);
    Put(camera_, 0, 0, 60);  // exactly above: no horizontal distance
    for (int i = 0; i < 5; ++i) cam.Update(1.0f);
    const Vec3 p = Pos(camera_);
    EXPECT_FALSE(std::isnan(cam.pitch));
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    EXPECT_GE(cam.pitch, -90.0f);
    EXPECT_LE(cam.pitch, 90.0f);
}

TEST_F(FollowCameraTest, OrbitsByAFifthOfWhatIsLeft) {
    FollowCamera cam;
    Bind(cam);
    Settle(cam);
    cam.Turn(90.0f);
    const float before = Bearing();
    cam.Update(1.0f);
    EXPECT_FLOAT_EQ(cam.orbitAngle, 72.0f);
    EXPECT_NEAR(std::fabs(Bearing() - before), 18.0f, 0.2f);
    cam.Update(1.0f);
    EXPECT_NEAR(cam.orbitAngle, 57.6f, 1e-4f);
    for (int i = 0; i < 40; ++i) cam.Update(1.0f);
    EXPECT_EQ(cam.orbitAngle, 0.0f);
    const float turned = std::fabs(Bearing() - before);
    EXPECT_LT(turned, 90.0f);
    EXPECT_GT(turned, 85.0f);
}

TEST_F(FollowCameraTest, HeadingDeadZoneAndStepRule) {
    FollowCamera cam;
    Bind(cam);
    Node(camera_)->Turn(2.0f, 0);  // 2 degrees off the target
    Settle(cam);
    cam.Update(1.0f);
    EXPECT_NEAR(HeadingError(), 1.5f, 0.02f);

    Node(camera_)->Turn(-1.2f, 0);  // 0.3 off, flag cleared: inside the dead zone
    Settle(cam);
    const float before = HeadingError();
    cam.Update(1.0f);
    EXPECT_NEAR(HeadingError(), before, 1e-3f);
}

TEST_F(FollowCameraTest, WallsPullTheCameraInUnlessBeyondTheFarLimit) {
    const uint32_t near = Box(-50, -61, -20, 50, -60, 20);
    FollowCamera cam;
    cam.ConfigureForStage();
    Bind(cam);
    cam.SetWalls(&near, 1);
    cam.Update(1.0f);
    EXPECT_NEAR(Distance(Pos(camera_), Pos(target_)), 59.0f, 0.05f);
    EXPECT_NEAR(cam.currentDistance, 59.0f, 0.05f);

    // Nearer than the wall: pulled out to it all the same.
    Put(camera_, 0, -30, 0);
    cam.Update(1.0f);
    EXPECT_NEAR(Distance(Pos(camera_), Pos(target_)), 59.0f, 0.05f);

    const uint32_t far = Box(-50, -150, -20, 50, -149, 20);
    FollowCamera other;
    other.ConfigureForStage();
    Bind(other);
    other.SetWalls(&far, 1);
    Put(camera_, 0, -100, 0);
    other.Update(1.0f);
    EXPECT_FLOAT_EQ(other.currentDistance, 147.5f) << "the wall at 149 is ignored";
}

TEST_F(FollowCameraTest, KeepsItsClearanceAboveTheGround) {
    const uint32_t ground = Box(-500, -500, -11, 500, 500, -10);
    FollowCamera cam;
    Bind(cam, ground);
    cam.SetGroundClearance(30.0f);
    Settle(cam);
    cam.Update(1.0f);
    EXPECT_NEAR(Pos(camera_).z, 20.0f, 0.05f);
}

TEST_F(FollowCameraTest, CarryViewRunsThirtyUpdatesAndSnapPutsItBehind) {
    FollowCamera cam;
    cam.ConfigureForStage();
    Bind(cam);
    Put(camera_, 0, -140, 0);
    cam.currentDistance = 140.0f;
    cam.BeginCarryView();
    EXPECT_NEAR(DistanceXY(Pos(camera_), Pos(target_)), 100.0f, 1.0f) << "thirty updates in one call";

    // The target turns away; snapping puts the camera 100 behind it at once.
    Node(target_)->Turn(90, 0);
    cam.pitch = 12.0f;
    cam.SnapBehind();
    const Vec3 tf = Front(target_), cp = Pos(camera_);
    EXPECT_NEAR(cp.x, -100.0f * tf.x, 1e-3f);
    EXPECT_NEAR(cp.y, -100.0f * tf.y, 1e-3f);
    EXPECT_EQ(cam.pitch, 0.0f);

    // Resetting behind orbits over the next updates towards the target's heading.
    Node(target_)->Turn(-90, 0);
    cam.ResetBehind();
    EXPECT_NEAR(std::fabs(cam.orbitAngle), 90.0f, 0.01f);
}

TEST_F(FollowCameraTest, ATallBodyIsFramedWithEveryLengthGrownWithIt) {
    // The camera's lengths frame a body of kFramedBodyHeight; smaller,
    // unknown or broken heights keep them as they are.
    const float framed = FollowCamera::kFramedBodyHeight;
    const struct {
        float height, scale;
    } table[] = {{0.0f, 1.0f},          {-10.0f, 1.0f},        {framed / 2, 1.0f}, {framed, 1.0f},
                 {framed * 3.5f, 3.5f}, {std::nanf(""), 1.0f}, {INFINITY, 1.0f}};
    for (const auto& c : table) EXPECT_FLOAT_EQ(FollowCamera::ScaleForBody(c.height), c.scale) << c.height;

    FollowCamera cam;
    cam.ConfigureForStage(3.5f);
    EXPECT_FLOAT_EQ(cam.nearDistance, 70.0f);
    EXPECT_FLOAT_EQ(cam.farDistance, 525.0f);
    EXPECT_FLOAT_EQ(cam.lowHeight, -525.0f);
    EXPECT_FLOAT_EQ(cam.highHeight, 0.0f);
    EXPECT_FLOAT_EQ(cam.groundClearance, 105.0f);
    EXPECT_FLOAT_EQ(cam.desiredDistance, 350.0f);
    EXPECT_FLOAT_EQ(cam.currentDistance, 450.0f) << "100 + 350, under the far limit";
    EXPECT_FLOAT_EQ(cam.lowPitch, -80.0f) << "angles do not grow";
    EXPECT_FLOAT_EQ(cam.deadZone, 1.0f);

    // It settles 350 behind at the target's height, and snaps back there.
    Bind(cam);
    for (int i = 0; i < 300; ++i) cam.Update(1.0f);
    EXPECT_NEAR(DistanceXY(Pos(camera_), Pos(target_)), 350.0f, 2.0f);
    EXPECT_NEAR(Pos(camera_).z, Pos(target_).z, 0.5f);
    Put(camera_, 0, -20, 0);
    cam.SnapBehind();
    EXPECT_NEAR(Pos(camera_).y, -350.0f, 1e-3f);

    // The keys' steps stay the same; a player's zoom survives a new set-up
    // (the region's player made again), rescaled with the body.
    cam.Zoom(-5.0f);
    EXPECT_FLOAT_EQ(cam.desiredDistance, 345.0f);
    cam.ConfigureForStage(1.0f);
    EXPECT_NEAR(cam.desiredDistance, 345.0f / 3.5f, 1e-3f);
    EXPECT_FLOAT_EQ(cam.farDistance, 150.0f);
}

TEST_F(FollowCameraTest, OnlyTheSceneWallsPullTheCameraInNotTheBodyItFollows) {
    // A closed box around the target, as a character's own body is: even
    // among the walls it does not count, as the ray leaves it from inside
    // (were it hit, the camera would sit in the body at the target).
    const uint32_t walls[2] = {Box(-10, -8, -37, 10, 8, 20), Box(-300, -250, -50, 300, -248, 200)};
    FollowCamera cam;
    cam.ConfigureForStage(3.0f);
    Bind(cam);
    cam.SetWalls(walls, 2);
    for (int i = 0; i < 200; ++i) cam.Update(1.0f);
    // The wall 248 behind the target holds the camera one unit in front of it.
    EXPECT_NEAR(Distance(Pos(camera_), Pos(target_)), 247.0f, 0.1f);

    cam.SetWalls(nullptr, 0);
    for (int i = 0; i < 300; ++i) cam.Update(1.0f);
    EXPECT_NEAR(DistanceXY(Pos(camera_), Pos(target_)), 300.0f, 2.0f)
        << "back at its distance, past the body";
}

TEST_F(FollowCameraTest, AWallRightBehindTheTargetLiftsTheCameraOutOfTheBody) {
    // The player's back against a wall: pulled in to the wall, the camera
    // would sit in the body; it rises along the wall, keeping half its
    // wanted distance, and looks down. A wall lower than the lifted camera
    // (the sample courtyard's: its top 65 above the target, the target 11
    // from it) must hold it too, update after update: cast along the steep
    // look down, the wall ray would pass over the top and let the camera
    // back out behind the wall, which then hides the body.
    struct Case {
        float behind, top;
    };
    for (const Case w : {Case{4.0f, 400.0f}, Case{11.0f, 65.0f}}) {
        SCOPED_TRACE(testing::Message() << "wall " << w.behind << " behind, top at " << w.top);
        float start[3] = {0, -100, 0}, ahead[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        Node(camera_)->SetWorldPose(start, ahead, up);
        const uint32_t walls[1] = {Box(-300, -w.behind - 2.0f, -50, 300, -w.behind, w.top)};
        FollowCamera cam;
        cam.ConfigureForStage(3.0f);
        Bind(cam);
        cam.SetWalls(walls, 1);
        float leastY = 1e9f;
        for (int i = 0; i < 200; ++i) {
            cam.Update(1.0f);
            leastY = std::min(leastY, Pos(camera_).y);
        }
        const Vec3 c = Pos(camera_), t = Pos(target_);
        EXPECT_GE(Distance(c, t), cam.desiredDistance * 0.5f - 1.0f)
            << "out of the body, its head not filling the view";
        EXPECT_GT(leastY, -w.behind) << "on the target's side of the wall in every update";
        EXPECT_GT(c.z, t.z + cam.desiredDistance * 0.45f) << "above the target";
        EXPECT_LT(Front(camera_).z, -0.5f) << "looking down at it";

        // Away from the wall it comes back down behind the target.
        cam.SetWalls(nullptr, 0);
        for (int i = 0; i < 300; ++i) cam.Update(1.0f);
        EXPECT_NEAR(DistanceXY(Pos(camera_), Pos(target_)), 300.0f, 2.0f);
        EXPECT_LT(std::fabs(Pos(camera_).z - t.z), cam.desiredDistance * 0.3f) << "down again";
    }
}

}  // namespace
