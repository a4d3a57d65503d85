// Dropped items on the stage (placing, the one-frame mark, the reappear
// delay, the action key's pick-up request), the carry view's glide and
// turning, the shadow casters' list and texture sizes, and the region-map
// panel's layout, refresh clock and the stage markers.
#include <gtest/gtest.h>
#include <platform/sys.h>

#include <cmath>
#include <vector>

#include "effects/marker_effects.h"
#include "effects/target_finder.h"
#include "engine/app/interval_timer.h"
#include "game/stage/carry_view.h"
#include "game/stage/dropped_items.h"
#include "game/stage/region_map_panel.h"
#include "game/stage/shadows.h"
#include "game/stage/stage_effects.h"
#include "tests/characters/actor_fixture.h"
#include "tests/game/stage/stage_test_support.h"
#include "ui/hud/region_map.h"

namespace {

// Stands in for the game world in these tests: a pick-up request is stored rather than acted on,
// and `held` and `markers` are plain fields a test changes between steps to steer what the stage
// is told.
class PickUpServices : public RecordingServices {
  public:
    // The pointers are not owned; each is good only while the item it names stays in the stage's
    // cast.
    std::vector<DroppedItem*> requests;
    int held = 0;
    // Null unless a test points it at the fixture's holder, so the other tests run the stage with
    // no marker effects.
    MarkerEffects* markers = nullptr;
    MarkerEffects* Markers() override { return markers; }
    int HeldIcon() override { return held; }
    void RequestPickUp(DroppedItem* item) override { requests.push_back(item); }
};

// A stage with one player over a flat ground at height 0. The scene gets its graph, camera and
// ground before the stage takes it, and the player is spawned only once the stage is active.
class StageDrops : public StageFixture {
  protected:
    void SetUp() override {
        StageFixture::SetUp();
        scene.graphHandle = graph.Get();
        scene.cameraHandle = Camera(0, 0, 0);
        AddGround(&scene, Ground(0, 0, 0, 2000));
        stage_.SetScene(&scene);
        stage_.SetActive(1);
        const float start[3] = {0, 0, 50};
        ASSERT_NE(stage_.SpawnActor("chars/", "m01.lbc", 0, start), nullptr);
        stage_.Player()->UseCharacter(fixture::MakeTestCharacter(scene_.get()));
    }
    void TearDown() override {
        // The stage goes first, while the base fixture's graph and scene root have not been torn
        // down yet.
        stage_.Exit();
        StageFixture::TearDown();
    }
    // A point `d` ahead of the player along its facing, at ground height.
    std::vector<float> Ahead(float d) {
        Vec3 p{}, f{};
        Node(stage_.Player()->Node())->GetWorldPose(&p, &f, nullptr);
        return {p.x + f.x * d, p.y + f.y * d, 0.0f};
    }

    PickUpServices services_;
    MarkerEffects markers_;
    Scene scene;
    // Declared last, so it is destroyed first: the services, markers and scene it refers to
    // outlive it.
    Stage stage_{services_, noActors_};
};

TEST_F(StageDrops, PlaceTakesTypesOneToThirtyAndRestsTheItemAboveTheGround) {
    const struct {
        int type;
        int placed;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {26, 1}, {30, 1}, {31, 0}, {1000000, 0}};
    // The start height of 500 is well above the ground, so a resting height of 20 can only come
    // from the drop and the raise.
    const float at[3] = {100, 100, 500};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        DroppedItem item;
        EXPECT_EQ(item.Place(&stage_, c.type, 7, at, 40), c.placed);
        EXPECT_EQ(item.active, c.placed);
        EXPECT_EQ(item.node != 0, c.placed == 1) << "nothing is created for a refused type";
        if (c.placed) {
            EXPECT_EQ(item.itemType, c.type);
            EXPECT_EQ(item.amount, 40);
            EXPECT_NEAR(Pos(item.node).z, 20.0f, 1e-3f) << "dropped onto the ground, then raised by 20";
            // This item is a local outside the stage's cast, so the test gives its node back
            // itself.
            item.Release(graph.Get());
            EXPECT_EQ(item.node, 0u);
        }
    }
}

TEST_F(StageDrops, AnItemIsMarkedTheFrameAfterItIsNearestAndTheKeyAsksForIt) {
    stage_.Cast().SetDroppedItem(3, std::make_unique<DroppedItem>());
    DroppedItem* item = stage_.Cast().DroppedItems()[3].get();
    // The vector from Ahead is a temporary that lives until the whole expression ends, so its data
    // stays valid during the call.
    ASSERT_EQ(item->Place(&stage_, 5, 1, Ahead(30).data(), 1), 1);
    item->dropId = 77;
    // Finding only records the nearest thing and asks for the mark; the item's own Update turns
    // the request into `marked`. That is why the first key press below returns 0 and the one after
    // Update can succeed.
    stage_.FindMarkers();
    EXPECT_EQ(stage_.Marks().MarkedThing(), 2);
    EXPECT_EQ(item->marked, 0) << "a request only";
    EXPECT_EQ(stage_.PressAction(), 0);
    item->Update(1.0f);
    EXPECT_EQ(item->marked, 1);
    // Any icon in hand blocks the pick-up even though the item is already marked; the same press
    // works once this is 0 again.
    services_.held = 5;
    EXPECT_EQ(stage_.PressAction(), 0) << "not while an icon is held";
    EXPECT_TRUE(services_.requests.empty());
    services_.held = 0;
    EXPECT_EQ(stage_.PressAction(), 1);
    ASSERT_EQ(services_.requests.size(), 1u);
    EXPECT_EQ(services_.requests[0]->dropId, 77);
    // Without a new request the mark goes at the next update.
    item->Update(1.0f);
    EXPECT_EQ(item->marked, 0);

    // A picked item is neither found nor marked while it is away.
    item->Hide();
    stage_.FindMarkers();
    EXPECT_EQ(stage_.Marks().NearestDroppedItem(), nullptr);
    EXPECT_EQ(stage_.Marks().MarkedThing(), 0);
}

// One marker path: the prop nearer than the chest keeps the NPC marker over
// it, and the chest's action marker, never started, stays idle frame after
// frame instead of starting and finishing every frame.
TEST_F(StageDrops, OnlyTheNearestThingsMarkerShowsFrameAfterFrame) {
    services_.markers = &markers_;
    stage_.Cast().SetProp(0, Actor::Create(noActors_, graph.Get(), "", "npc.lbc", nullptr, 2, 0));
    ASSERT_TRUE(stage_.Cast().Props()[0]);
    stage_.Cast().SetPropCount(1);
    // Both points lie on the player's line of facing, so distance alone decides: the prop at 20
    // wins over the chest at 25.
    const std::vector<float> near = Ahead(20), far = Ahead(25);
    Node(stage_.Cast().Props()[0]->Node())->SetWorldPose(near.data(), nullptr, nullptr);
    stage_.Cast().SetTriggerObject(0, std::make_unique<StageTrigger>());
    // Kind 1 is a chest. It gets a bare group node and no model, which is enough to give it a
    // position.
    stage_.Cast().TriggerObjects()[0]->kind = 1;
    stage_.Cast().TriggerObjects()[0]->node = scene_->CreateGroupNode(0);
    Node(stage_.Cast().TriggerObjects()[0]->node)->SetWorldPose(far.data(), nullptr, nullptr);
    for (int i = 0; i < 90; ++i) stage_.Update(1.0f);
    EXPECT_EQ(stage_.Marks().MarkedThing(), 1);
    ASSERT_NE(markers_.NpcMarker(), nullptr);
    EXPECT_EQ(markers_.NpcMarker()->state, MarkerEffect::kPlaying);
    // The marker floats 18 above the prop's node. The node's present height is read, so the check
    // holds wherever the updates left the prop.
    EXPECT_NEAR(markers_.NpcMarker()->position[2], Pos(stage_.Cast().Props()[0]->Node()).z + 18.0f, 1e-3f);
    const MarkerEffect* action = markers_.ActionMarker();
    // No action marker at all is as good as an idle one: both mean that nothing started it.
    EXPECT_TRUE(action == nullptr || action->state == MarkerEffect::kIdle);
    stage_.Cast().Props()[0]->Release();
    stage_.Cast().SetProp(0, nullptr);
    // The node handle is read out of the trigger, so it must be destroyed before the next line
    // drops the trigger.
    scene_->DestroyNode(stage_.Cast().TriggerObjects()[0]->node);
    stage_.Cast().SetTriggerObject(0, nullptr);
}

TEST_F(StageDrops, HiddenItemsComeBackAfterTheirDelayCountingFractionsOfFrames) {
    DroppedItem never, later;
    // A null position is accepted, and the item is still placed.
    ASSERT_EQ(never.Place(&stage_, 1, 1, nullptr, 1), 1);
    ASSERT_EQ(later.Place(&stage_, 1, 1, nullptr, 1), 1);
    later.reappearDelay = 4;
    never.Hide();
    later.Hide();
    // Half frames: a truncated count would stay at 0 for ever.
    int shownAfter = 0;
    // Eight half frames count to 4.0, which is not yet above the delay of 4; the ninth makes 4.5
    // and shows the item. The cap of 40 steps ends the loop if it never returns, leaving
    // `shownAfter` at 0 so that the check fails.
    for (int i = 1; i <= 40 && shownAfter == 0; ++i) {
        later.Update(0.5f);
        never.Update(0.5f);
        if (!later.hidden) shownAfter = i;
    }
    EXPECT_EQ(shownAfter, 9) << "4.5 frames is the first count above 4";
    EXPECT_TRUE(Node(later.node)->visible);
    EXPECT_EQ(never.hidden, 1) << "delay 0: hidden until released";
    EXPECT_FALSE(Node(never.node)->visible);
    never.Release(graph.Get());
    later.Release(graph.Get());
}

TEST_F(StageDrops, TheCarryViewGlidesInAndTurnsNoFurtherThanSixtyDegrees) {
    StageControl& control = stage_.Control();
    // A reference to the control's own state, so each later check sees the current values.
    const CarriedObject& carry = control.Carried();
    ASSERT_EQ(stage_.StartCarrying(), 1);
    EXPECT_EQ(carry.phase, CarriedObject::kGliding);
    EXPECT_EQ(carry.camera, scene.cameraHandle);
    for (int i = 0; i < 15; ++i) control.StepCarried(1.0f);
    EXPECT_EQ(carry.phase, CarriedObject::kFollowing) << "15 frames of glide";
    // Each call adds 0.02 to the swing reached so far, asking for 4 radians in all, far beyond the
    // limit of 1.0471976, which is 60 degrees. The way back asks for 8 radians, enough to cross
    // the full 120 degrees to the other limit.
    for (int i = 0; i < 200; ++i) control.AimCarried(control.CarryTilt(), control.CarrySwing() + 0.02f);
    EXPECT_FLOAT_EQ(carry.yaw, 1.0471976f);
    for (int i = 0; i < 400; ++i) control.AimCarried(control.CarryTilt(), control.CarrySwing() - 0.02f);
    EXPECT_FLOAT_EQ(carry.yaw, -1.0471976f);
    control.StepCarried(1.0f);
    // The player turned with the view: 60 degrees off the glide's end.
    Vec3 f{};
    Node(stage_.Player()->Node())->GetWorldPose(nullptr, &f, nullptr);
    // The glide ends facing along Y, where x is 0, so a turn of 60 degrees gives an x of sin 60,
    // about 0.866. The absolute value leaves open which side it is on.
    EXPECT_NEAR(std::fabs(f.x), std::sin(1.0471976f), 1e-3f);
    ASSERT_EQ(stage_.StopCarrying(), 1);
    EXPECT_EQ(carry.phase, CarriedObject::kReleased);
}

TEST_F(StageDrops, ReleasingHalfWayThroughTheGlideFacesTheCameraThePlayersWay) {
    // The camera looks along -Y; turn the player to face +X first.
    float front[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    Node(stage_.Player()->Node())->SetWorldPose(nullptr, front, up);
    ASSERT_EQ(stage_.StartCarrying(), 1);
    // Seven of the glide's 15 frames, so the release comes while the camera is still on its way.
    for (int i = 0; i < 7; ++i) stage_.Control().StepCarried(1.0f);
    ASSERT_EQ(stage_.Control().Carried().phase, CarriedObject::kGliding);
    ASSERT_EQ(stage_.StopCarrying(), 1);
    Vec3 f{};
    Node(scene.cameraHandle)->GetWorldPose(nullptr, &f, nullptr);
    EXPECT_NEAR(f.x, 1.0f, 1e-4f);
    EXPECT_NEAR(f.y, 0.0f, 1e-4f);
    EXPECT_EQ(stage_.Control().Carried().actor, nullptr);
}

// An upright body of radius 10 and height 200 standing on `base`.
struct Post : SectorOwner {
    Vec3 base{0, 0, 0};
    int CollisionNodeCount() const override { return 1; }
    bool CollisionBounds(int, float box6[6]) const override {
        // The limits come in pairs, low then high, for x, y and z. The body rises from its base
        // instead of being centred on it.
        const float b[6] = {-10, 10, -10, 10, 0, 200};
        for (int k = 0; k < 6; ++k) box6[k] = b[k];
        return true;
    }
    bool CollisionPose(int, Vec3* p, Vec3* f, Vec3* u) const override {
        // Each output may be null when the caller does not want it.
        if (p) *p = base;
        if (f) *f = Vec3{1, 0, 0};
        if (u) *u = Vec3{0, 0, 1};
        return true;
    }
    bool PartIsTarget(int) const override { return false; }
};

// Carrying hands the camera to the carry view, the aiming camera: the target
// finder fades the sector's rings at once, shows the aim sprite (bit 8 of the
// player's first attack flags) once the camera is the carry view's, and picks
// the character under it; the follow camera's return gives the sector back.
TEST_F(StageDrops, CarryingAimsThroughTheCarryViewAndReleasingGivesTheSectorBack) {
    // The fixture's: the stage's exit empties them.
    MarkerEffects& markers = markers_;
    services_.markers = &markers;
    stage_.Player()->Combat().SetAttackFlag(0, 1 | 0x100);
    Post body;
    body.base = Vec3{1000, 1000, 0};  // out of sight until the view is set
    stage_.Cast().SetNpc(0, std::make_unique<Actor>(noActors_));
    Actor* npc = stage_.Cast().Npcs()[0].get();
    // The sector reads its pose from `body`, so moving `body.base` later moves the character once
    // the sector is updated.
    npc->Sector().Setup(&body, 100, 90, 10, 50);
    stage_.Update(1.0f);
    TargetFinder& finder = stage_.Effects()->finder;
    ASSERT_EQ(finder.state, TargetFinder::kSector);
    // Shown by hand, because the character is out of sight and there must be a playing ring for
    // the switch to fade.
    markers.ShowTargetRing(0, npc, 0);
    ASSERT_EQ(markers.Rings(0)[0]->state, TargetRing::kPlaying);

    ASSERT_EQ(stage_.StartCarrying(), 1);
    EXPECT_EQ(finder.state, TargetFinder::kAimWaiting);
    EXPECT_EQ(finder.Aim()->state, AimMarker::kFadingIn);
    EXPECT_EQ(markers.Rings(0)[0]->state, TargetRing::kFinishing) << "the switch fades the rings";
    // Starting to carry only puts the finder in its waiting state; this update lets it see the
    // carry view's camera and begin aiming.
    stage_.Update(1.0f);
    EXPECT_EQ(finder.state, TargetFinder::kAim) << "the carry view is the aiming camera";
    EXPECT_EQ(markers.Rings(0)[0]->character, nullptr);

    // Once the glide is over, the character stands on the camera's line of sight.
    for (int i = 0; i < 16; ++i) stage_.Update(1.0f);
    ASSERT_EQ(stage_.Control().Carried().phase, CarriedObject::kFollowing);
    // Starts at -1, so a 0 afterwards proves that GetTargets wrote the count.
    int n = -1;
    finder.GetTargets(&n);
    EXPECT_EQ(n, 0);
    Vec3 c{}, f{};
    Node(scene.cameraHandle)->GetWorldPose(&c, &f, nullptr);
    // Places the body 80 ahead of the camera and lowers it by half its height of 200, so its
    // middle is on the line of sight. A camera at (0, 0, 150) looking along -Y gives a base of (0,
    // -80, 50), and the body spans 50 to 250.
    body.base = Vec3{c.x + f.x * 80.0f, c.y + f.y * 80.0f, c.z + f.z * 80.0f - 100.0f};
    // The moved body must reach the sector before the stage's update, in which the finder looks
    // for targets.
    npc->Sector().Update();
    stage_.Update(1.0f);
    const TargetEntry* e = finder.GetTargets(&n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(e[0].character, npc);
    EXPECT_EQ(finder.Aim()->state, AimMarker::kPlaying);

    ASSERT_EQ(stage_.StopCarrying(), 1);
    EXPECT_EQ(finder.state, TargetFinder::kSector);
    EXPECT_EQ(finder.Aim()->state, AimMarker::kOff);
    // The character goes before `body`, the local its sector still points to.
    stage_.Cast().SetNpc(0, nullptr);
}

TEST(ShadowCasterList, AddsOnceAndFillsARemovedSlotWithTheLast) {
    ShadowCasters c;
    c.Add(11);
    c.Add(12);
    c.Add(11);
    c.Add(13);
    EXPECT_EQ(c.casterCount, 3) << "the same node twice keeps one entry";
    c.Remove(99);
    EXPECT_EQ(c.casterCount, 3) << "an unlisted node changes nothing";
    // The list 11, 12, 13 becomes 13, 12 and the freed last slot is cleared to 0, so order is not
    // kept.
    c.Remove(11);
    EXPECT_EQ(c.casterCount, 2);
    EXPECT_EQ(c.casters[0], 13u) << "the third moved into the first slot";
    EXPECT_EQ(c.casters[1], 12u);
    EXPECT_EQ(c.casters[2], 0u);
    // Two entries remain, so the first 98 of these 200 fit and the rest are ignored.
    for (uint32_t n = 100; n < 300; ++n) c.Add(n);
    EXPECT_EQ(c.casterCount, ShadowCasters::kMaxCasters) << "full at 100";
}

TEST(ShadowTexture, SizePerSettingWithOutOfRangeSettingsClamped) {
    // Settings 0 and 1 share 256, then the size doubles up to 1024 at 3; values beyond either end
    // get that end's size.
    const int cases[][2] = {{-5, 256}, {0, 256}, {1, 256}, {2, 512}, {3, 1024}, {4, 1024}, {1 << 30, 1024}};
    for (const auto& c : cases) EXPECT_EQ(ShadowTextureSize(c[0]), c[1]) << "setting " << c[0];
}

TEST(RegionMapPanelLayout, EachDisplaySizeHasItsFrameAndMap) {
    // The last two rows are widths without a layout of their own: 320 falls back to the 640 one
    // and 1280 to the 1024 one. In each row the picture is 8 right and 7 below the frame's corner,
    // and the origin 12 right and 11 below it, as 502, 20 gives 510, 27 and 514, 31.
    const struct {
        int width;
        int pictureX, pictureY, mapSize, frameX, frameY, frameW, frameH, originX, originY;
        const char* frame;
    } cases[] = {
        {640, 510, 27, 96, 502, 20, 122, 128, 514, 31, "lgame0301"},
        {800, 635, 31, 124, 627, 24, 154, 160, 639, 35, "mgame0301"},
        {1024, 810, 37, 168, 802, 30, 196, 204, 814, 41, "game0301"},
        {320, 510, 27, 96, 502, 20, 122, 128, 514, 31, "lgame0301"},
        {1280, 810, 37, 168, 802, 30, 196, 204, 814, 41, "game0301"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const RegionMapLayout& l = RegionMapLayoutFor(c.width);
        EXPECT_EQ(l.pictureX, c.pictureX);
        EXPECT_EQ(l.pictureY, c.pictureY);
        EXPECT_EQ(l.mapSize, c.mapSize);
        EXPECT_EQ(l.frameX, c.frameX);
        EXPECT_EQ(l.frameY, c.frameY);
        EXPECT_EQ(l.frameWidth, c.frameW);
        EXPECT_EQ(l.frameHeight, c.frameH);
        EXPECT_EQ(l.originX, c.originX);
        EXPECT_EQ(l.originY, c.originY);
        EXPECT_STREQ(l.frameImage, c.frame);
    }
}

TEST(RegionMapPanelClock, RefreshesAtMostTenTimesASecondAndNotWhileHidden) {
    plat::ManualClock clock;
    plat::SetClockSource(&clock);
    // The timer frequency is reset after every change of clock source, so that one taken from the
    // previous clock is not used with the new one.
    ResetEngineTimerFrequency();
    {
        // The block ends the panel's life while the manual clock is still the source.
        RegionMapPanel panel(0, 800, 600);
        ASSERT_NE(panel.Map(), nullptr);
        EXPECT_EQ(panel.Map()->Size(), 124);
        int refreshes = 0;
        // One second of 100 updates a second.
        for (int i = 0; i < 100; ++i) {
            clock.AdvanceSeconds(0.01);
            // A return of -1 marks a refresh. Steps of 0.01 seconds make ten intervals of 0.1, and
            // rounding may push the last one past the end, hence 9 or 10.
            if (panel.Update(1) == -1) ++refreshes;
        }
        EXPECT_GE(refreshes, 9);
        EXPECT_LE(refreshes, 10);
        EXPECT_EQ(panel.dirty, 1);
        panel.visible = 0;
        // A whole second passes, so a refresh would be due; only being hidden holds it back.
        clock.AdvanceSeconds(1.0);
        EXPECT_EQ(panel.Update(1), 0);
    }
    // The manual clock is a local, so it must not stay the source after this test.
    plat::SetClockSource(nullptr);
    ResetEngineTimerFrequency();
}

TEST(StageMarkers, ModesShowOneMarkerAndLetTheOtherFinish) {
    const float at[3] = {1, 2, 3};
    // A marker that was never made counts as not showing, and so does one that is fading out.
    auto showing = [](const MarkerEffect* e) {
        return e != nullptr && e->state == MarkerEffect::kPlaying ? 1 : 0;
    };
    // Mode 0 keeps the NPC marker and 1 the action marker, while 2 and -1 match neither and leave
    // both playing.
    const struct {
        int mode;
        int npc, action;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 1}, {-1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MarkerEffects m;
        m.ShowNpcMarker(at, 10.0f);  // both showing before
        m.ShowActionMarker(at, 10.0f);
        ShowStageMarker(&m, c.mode, at, 10.0f);
        EXPECT_EQ(showing(m.NpcMarker()), c.npc);
        EXPECT_EQ(showing(m.ActionMarker()), c.action);
        if (c.mode == 0) {
            // The marker sits at the height given in `at`; the 10 passed with it is not added.
            EXPECT_FLOAT_EQ(m.NpcMarker()->position[2], 3.0f);
        }
    }
    MarkerEffects m;
    m.ShowNpcMarker(at, 10.0f);
    m.ShowActionMarker(at, 10.0f);
    HideStageMarkers(&m);
    EXPECT_EQ(showing(m.NpcMarker()) + showing(m.ActionMarker()), 0);
    ShowStageMarker(nullptr, 0, at, 1.0f);  // no effects: nothing
}

}  // namespace
