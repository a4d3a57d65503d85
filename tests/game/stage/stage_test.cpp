// The stage's frame on a flat test ground: the player walks by the input
// bits, walls block it with side steps, hazards hurt, the action key's target
// is chosen in its order, and full slots refuse new characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/stage/stage_effects.h"
#include "gamedata/actor_action.h"
#include "tests/characters/actor_fixture.h"
#include "tests/game/stage/stage_test_support.h"

namespace {

// What the world's definitions would give once `on`: every attack clip
// lands one hit that plays clip 29 on the character hit.
class OneHitDefinitions : public ActorServices {
  public:
    const char* TextureFolder() override { return ""; }
    NoActorBalloons balloons;
    ActorBalloons& Balloons() override { return balloons; }
    CharDefinition* AcquireDefinition(int, const char*, const char*, const HitFrameRecord*) override {
        return on ? Def() : nullptr;
    }
    CharDefinition* AcquireNpcDefinition(int, const char*, const KongFuRecord*, const KongFuRecord*,
                                         const KongFuRecord*) override {
        return on ? Def() : nullptr;
    }
    int HitRows(const CharDefinition* d, int, ActorHitRow* out) override {
        if (d == nullptr) return 0;
        out[0] = ActorHitRow{29, 5};
        return 1;
    }

    void PlayActionEffect(Actor&, int number, float, int) override { effects.push_back(number); }
    void StartEffect(Actor&, int id, int) override { effects.push_back(-id); }
    bool on = false;
    // Action effects as their numbers, character effects as minus their id.
    std::vector<int> effects;

  private:
    CharDefinition* Def() { return reinterpret_cast<CharDefinition*>(&slot_); }
    int slot_ = 0;
};

class StageFrame : public StageFixture {
  protected:
    void SetUp() override {
        StageFixture::SetUp();
        region_.graphHandle = graph.Get();
        region_.cameraHandle = Camera(0, 0, 0);
        AddGround(&region_, Ground(0, 0, 0, 2000));
        stage_.SetScene(&region_);
        stage_.SetActive(1);
        const float start[3] = {0, 0, 50};
        ASSERT_NE(stage_.SpawnActor("chars/", "m01.lbc", 0, start), nullptr);
        stage_.Player()->UseCharacter(fixture::MakeTestCharacter(scene_.get()));
        ASSERT_TRUE(stage_.Camera());
    }
    void TearDown() override {
        stage_.Exit();
        StageFixture::TearDown();
    }
    void Frames(int n, uint32_t bits) {
        for (int i = 0; i < n; ++i) {
            stage_.Control().Command(PlayerCommands{.move = bits});
            stage_.Update(1.0f);
        }
    }
    Vec3 PlayerPos() { return Pos(stage_.Player()->Node()); }
    // A point `d` ahead of the player along its facing.
    Vec3 Ahead(float d) {
        Vec3 p{}, f{};
        Node(stage_.Player()->Node())->GetWorldPose(&p, &f, nullptr);
        return {p.x + f.x * d, p.y + f.y * d, p.z};
    }
    void Place(uint32_t node, const Vec3& p) {
        const float a[3] = {p.x, p.y, p.z};
        Node(node)->SetWorldPose(a, nullptr, nullptr);
    }

    RecordingServices services_;
    OneHitDefinitions definitions_;
    Scene region_;
    Stage stage_{services_, definitions_};
};

TEST_F(StageFrame, TheMoveCommandWalksThePlayerAwayFromTheCameraAndItStands) {
    EXPECT_NEAR(PlayerPos().z, 0.0f, 1e-3f) << "spawned onto the ground";
    // The first frame starts the walk, the second turns it into a run.
    Frames(1, Actor::kMoveUp);
    EXPECT_EQ(stage_.Player()->Motion().Action(), kActWalk);
    Frames(1, Actor::kMoveUp);
    EXPECT_EQ(stage_.Player()->Motion().Action(), kActRun);
    EXPECT_NEAR(PlayerPos().y, -stage_.Player()->Motion().WalkSpeed(), 0.5f);
    Frames(8, Actor::kMoveUp);
    EXPECT_NEAR(PlayerPos().y,
                -(2 * stage_.Player()->Motion().WalkSpeed() + 7 * stage_.Player()->Motion().RunSpeed()),
                0.5f);
    EXPECT_NEAR(PlayerPos().x, 0.0f, 1e-3f);
    EXPECT_EQ(stage_.Player()->Motion().Action(), kActRun);
    EXPECT_EQ(stage_.Control().Moving(), 1);
    // Left walks toward the camera's left (+X here).
    const Vec3 before = PlayerPos();
    Frames(5, Actor::kMoveLeft);
    EXPECT_GT(PlayerPos().x, before.x + 5.0f);
    // Letting go coasts one step back to a stand.
    const Vec3 running = PlayerPos();
    Frames(1, 0);
    EXPECT_EQ(stage_.Control().Moving(), 0);
    EXPECT_EQ(stage_.Player()->Motion().Action(), kActIdle) << "standing";
    EXPECT_NEAR(std::hypot(PlayerPos().x - running.x, PlayerPos().y - running.y),
                stage_.Player()->Motion().WalkSpeed(), 0.5f);
}

TEST_F(StageFrame, ThePlayerJumpsAttacksInStagesIsHitKnockedDownAndGetsUp) {
    definitions_.on = true;
    Actor& p = *stage_.Player();
    // Runs frames without input until the player stands again; the actions seen in order.
    auto untilStanding = [&](int limit) {
        std::vector<int> seen{p.Motion().Action()};
        for (int i = 0; i < limit && p.Motion().Action() != kActIdle; ++i) {
            Frames(1, 0);
            if (seen.back() != p.Motion().Action()) seen.push_back(p.Motion().Action());
        }
        return seen;
    };

    // A jump takes off, flies about 50 high, lands and stands.
    Frames(1, Actor::kMoveJump);
    EXPECT_EQ(p.Motion().Action(), kActTakeOff);
    float peak = 0.0f;
    std::vector<int> jump{p.Motion().Action()};
    for (int i = 0; i < 100 && p.Motion().Action() != kActIdle; ++i) {
        Frames(1, 0);
        peak = std::max(peak, p.Motion().JumpHeight());
        if (jump.back() != p.Motion().Action()) jump.push_back(p.Motion().Action());
    }
    EXPECT_EQ(jump, (std::vector<int>{4, 3, 5, 0}));
    EXPECT_NEAR(peak, 50.0f, 4.0f);
    EXPECT_EQ(p.Motion().Airborne(), 0);
    EXPECT_NEAR(PlayerPos().z, 0.0f, 1e-3f);

    // The three attack stages play their own clips and end standing.
    for (int stage = 0; stage < 3; ++stage) {
        p.StartAttack(AttackAction(stage));
        EXPECT_EQ(p.Motion().Action(), 23 + stage);
        EXPECT_EQ(p.CurrentClip(), 22 + stage);
        EXPECT_EQ(p.Motion().MayMove(), 0) << "the attack holds the player";
        Frames(1, Actor::kMoveUp);
        EXPECT_EQ(stage_.Control().Moving(), 0) << "no walking during an attack";
        EXPECT_EQ(untilStanding(20).back(), 0);
    }

    // A bandit's hit arrives: the reaction plays, then the player stands.
    const float at[3] = {0, -60, 50};
    Actor* bandit = stage_.SpawnActor("", "b007", 3, at);
    ASSERT_NE(bandit, nullptr);
    bandit->ApplyCharacterData();
    p.QueueHit(PendingHit::FromReaction(kActHit1, 1, bandit, 0.0f, 1, 12, 80, 0), nullptr, nullptr);
    Frames(1, 0);
    EXPECT_EQ(p.Motion().Action(), kActHit1);
    EXPECT_EQ(p.Combat().Health(), 80);
    EXPECT_EQ(untilStanding(30).back(), 0);

    // Blown away: the flight and slide, then the get-up, then standing.
    const Vec3 before = PlayerPos();
    p.QueueHit(PendingHit::FromReaction(kActBlownAway, 1, bandit, 0.0f, 2, 20, 60, 0), nullptr, nullptr);
    Frames(1, 0);
    EXPECT_EQ(p.Motion().Action(), kActBlownAway);
    EXPECT_EQ(untilStanding(200), (std::vector<int>{44, 45, 0}));
    EXPECT_NEAR(std::hypot(PlayerPos().x - before.x, PlayerPos().y - before.y), 48.0f, 0.5f);
    EXPECT_NEAR(PlayerPos().z, 0.0f, 1e-3f) << "slid along the ground";

    // The bandit leaves: nobody keeps it.
    for (int i = 0; i < Stage::kMaxNpcs; ++i) {
        if (stage_.Cast().Npcs()[i].get() == bandit) stage_.Cast().TakeNpc(i);
    }
    EXPECT_EQ(p.Combat().HitSource(), nullptr);
}

TEST_F(StageFrame, WallsBlockAndThePlayerSideStepsAroundAPost) {
    // A wide wall ahead: the player never gets through it.
    AddObject(&region_, 2, Box(-300, -40, 0, 300, -30, 60), "wall");
    stage_.RegisterBlockers();
    Frames(40, Actor::kMoveUp);
    EXPECT_GT(PlayerPos().y, -30.0f);
    EXPECT_FALSE(stage_.Player()->IsBlocked());
    EXPECT_LT(PlayerPos().y, -10.0f) << "it walked up to the wall";

    // A thin post: side steps carry the player past it.
    SceneGraphHandle(graph.Get()).DestroyNode(region_.objects[0]->node);
    region_.objects.clear();
    stage_.RegisterBlockers();
    const Vec3 here = PlayerPos();
    AddObject(&region_, 9, Box(here.x - 2, here.y - 30, 0, here.x + 2, here.y - 20, 60), "post");
    stage_.RegisterBlockers();
    Frames(40, Actor::kMoveUp);
    EXPECT_LT(PlayerPos().y, here.y - 40.0f) << "past the post";
    EXPECT_GE(std::fabs(PlayerPos().x - here.x), 9.0f) << "beside its line";
}

TEST_F(StageFrame, TheSceneWallsKeepTheFollowCameraInFrontOfThem) {
    // A wall of the scene between the player and the camera, 60 behind the
    // camera target: the camera sits one unit in front of it.
    const uint32_t wall = Box(-300, 60, -100, 300, 64, 200);
    region_.wallNodes[0] = wall;
    region_.wallCount = 1;
    stage_.SetupPlayerCamera();
    Frames(3, 0);
    const Vec3 target = Pos(stage_.Player()->PlayerSide().CameraTarget());
    const Vec3 cam = Pos(region_.cameraHandle);
    EXPECT_NEAR(cam.y - target.y, 59.0f, 0.5f);
    EXPECT_NEAR(stage_.Camera()->currentDistance, 59.0f, 0.5f);
}

TEST_F(StageFrame, AnAnimatedHazardHurtsOnTheHazardClock) {
    // The player's one collision part: the body box a character without its
    // own parts gets, where it stands.
    Actor& p = *stage_.Player();
    ASSERT_EQ(p.CollisionCount(), 1);
    const uint32_t still = Box(-20, -20, 0, 20, 20, 40);
    AddObject(&region_, 18, still, "spikes");
    // The clock counts seconds across levels: three seconds in, the check
    // comes after two more (60 frames).
    stage_.Control().SetHazardClock(3.0f);
    Frames(58, 0);
    EXPECT_EQ(stage_.Control().HazardChecks(), 0);
    Frames(4, 0);
    EXPECT_EQ(stage_.Control().HazardChecks(), 1);
    EXPECT_TRUE(services_.attributeChanges.empty()) << "a hazard at rest does not hurt";

    // Playing but out of reach: the parts do not touch it.
    AddObject(&region_, 19, Box(300, 300, 0, 340, 340, 40), "blade");
    region_.objects[1]->playing = 1;
    EXPECT_EQ(stage_.CheckHazards(), 0);
    EXPECT_TRUE(services_.attributeChanges.empty());

    region_.objects[0]->playing = 1;
    stage_.Control().SetHazardClock(4.99f);
    Frames(1, 0);
    ASSERT_EQ(services_.attributeChanges.size(), 1u);
    EXPECT_EQ(services_.attributeChanges[0], (std::pair<int, int>{311, 15}));
    EXPECT_EQ(p.Motion().Action(), kActEmote);
    EXPECT_EQ(p.Motion().EmoteClip(), 29);
    EXPECT_NE(std::find(definitions_.effects.begin(), definitions_.effects.end(), 29),
              definitions_.effects.end())
        << "action effect 29";
    EXPECT_NE(std::find(definitions_.effects.begin(), definitions_.effects.end(), -1),
              definitions_.effects.end())
        << "effect 1";
    EXPECT_TRUE(Node(p.CollisionNode(0))->CollisionPairs().empty()) << "the pairs are removed again";
    // Not again while the reaction plays.
    stage_.Control().SetHazardClock(4.99f);
    Frames(1, 0);
    EXPECT_EQ(services_.attributeChanges.size(), 1u);
}

// Distances: the nearest wins after truncation; ties go to the prop, then the
// item, then the trigger object; an opened box counts as not found.
TEST_F(StageFrame, TheActionTargetOrder) {
    struct Case {
        float prop, item, trigger;
        int openBox;
        int expected;
    } cases[] = {
        {20.0f, 10.0f, 15.0f, 0, 2}, {20.0f, 25.0f, 15.0f, 0, 3},
        {12.0f, 25.0f, 15.0f, 0, 1}, {20.0f, 20.01f, 25.0f, 0, 1},
        {0, 20.0f, 20.01f, 0, 2},    {0, 29.0f, 10.0f, 1, 2},
        {0, 0, 10.0f, 0, 3},         {0, 0, 0, 0, 0},
    };
    const Vec3 origin = PlayerPos();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prop << " " << c.item << " " << c.trigger);
        stage_.Cast().SetProp(0, nullptr);
        stage_.Cast().SetPropCount(0);
        stage_.Cast().SetDroppedItem(0, nullptr);
        stage_.Cast().SetTriggerObject(0, nullptr);
        if (c.prop > 0) {
            stage_.Cast().SetProp(0, Actor::Create(noActors_, graph.Get(), "", "npc.lbc", nullptr, 2, 0));
            Place(stage_.Cast().Props()[0]->Node(), Ahead(c.prop));
            stage_.Cast().SetPropCount(1);
        }
        if (c.item > 0) {
            stage_.Cast().SetDroppedItem(0, std::make_unique<DroppedItem>());
            stage_.Cast().DroppedItems()[0]->node = scene_->CreateGroupNode(0);
            Place(stage_.Cast().DroppedItems()[0]->node, Ahead(c.item));
        }
        if (c.trigger > 0) {
            stage_.Cast().SetTriggerObject(0, std::make_unique<StageTrigger>());
            stage_.Cast().TriggerObjects()[0]->kind = 1;
            stage_.Cast().TriggerObjects()[0]->opened = c.openBox;
            stage_.Cast().TriggerObjects()[0]->node = scene_->CreateGroupNode(0);
            Place(stage_.Cast().TriggerObjects()[0]->node, Ahead(c.trigger));
        }
        stage_.FindMarkers();
        EXPECT_EQ(stage_.Marks().MarkedThing(), c.expected);
        if (stage_.Cast().Props()[0]) stage_.Cast().Props()[0]->Release();
        if (stage_.Cast().DroppedItems()[0]) scene_->DestroyNode(stage_.Cast().DroppedItems()[0]->node);
        if (stage_.Cast().TriggerObjects()[0]) scene_->DestroyNode(stage_.Cast().TriggerObjects()[0]->node);
    }
    stage_.Cast().SetProp(0, nullptr);
    stage_.Cast().SetDroppedItem(0, nullptr);
    stage_.Cast().SetTriggerObject(0, nullptr);
    EXPECT_NEAR(PlayerPos().y, origin.y, 1e-3f);
}

TEST_F(StageFrame, TheActionKeyTalksToAPropTheServerHandsOver) {
    stage_.Cast().SetProp(0, Actor::Create(noActors_, graph.Get(), "", "npc.lbc", nullptr, 2, 0));
    Actor* prop = stage_.Cast().Props()[0].get();
    ASSERT_NE(prop, nullptr);
    stage_.Cast().SetPropCount(1);
    Place(prop->Node(), Ahead(20.0f));
    stage_.FindMarkers();
    ASSERT_EQ(stage_.Marks().NearestProp(), prop);

    // A prop that may not talk is passed over; the server refusing it uses
    // the key up without a talk.
    prop->PlayerSide().SetMoveMode(0);
    EXPECT_EQ(stage_.PressAction(), 0);
    prop->PlayerSide().SetMoveMode(1);
    services_.objectAnswer = 0;
    EXPECT_EQ(stage_.PressAction(), 1);
    EXPECT_EQ(services_.partner, nullptr);
    EXPECT_EQ(services_.queried, std::vector<int>{0});

    services_.objectAnswer = 1;
    EXPECT_EQ(stage_.PressAction(), 1);
    EXPECT_EQ(services_.partner, prop);
    EXPECT_EQ(prop->PlayerSide().MoveMode(), 2);
    EXPECT_EQ(prop->Motion().Action(), kActStartTalk);
    EXPECT_EQ(services_.sounds, std::vector<int>{102});
    EXPECT_FLOAT_EQ(stage_.Control().DesiredDirection()[2], 0.0f);
    EXPECT_GT(stage_.Control().DesiredDirection()[0] * stage_.Control().DesiredDirection()[0] +
                  stage_.Control().DesiredDirection()[1] * stage_.Control().DesiredDirection()[1],
              0.0f);
    // While the talk holds the partner, the key does not start another.
    EXPECT_EQ(stage_.PressAction(), 0);
    EXPECT_EQ(services_.queried.size(), 2u);
    prop->Release();
    stage_.Cast().SetProp(0, nullptr);
}

TEST_F(StageFrame, TheActionKeyWithATargetInReachAttacksAndNeverPicksUpOrTalks) {
    definitions_.on = true;
    // A marked item at the player's feet and a prop that would talk.
    stage_.Cast().SetDroppedItem(0, std::make_unique<DroppedItem>());
    DroppedItem* item = stage_.Cast().DroppedItems()[0].get();
    item->node = scene_->CreateGroupNode(0);
    Place(item->node, PlayerPos());
    stage_.Cast().SetProp(0, Actor::Create(noActors_, graph.Get(), "", "npc.lbc", nullptr, 2, 0));
    Actor* prop = stage_.Cast().Props()[0].get();
    prop->PlayerSide().SetMoveMode(1);
    stage_.Cast().SetPropCount(1);
    Place(prop->Node(), Ahead(40.0f));
    // A bandit within the attack's reach.
    const Vec3 a = Ahead(30.0f);
    const float at[3] = {a.x, a.y, a.z + 50.0f};
    Actor* bandit = stage_.SpawnActor("", "b007", 3, at);
    ASSERT_NE(bandit, nullptr);
    bandit->ApplyCharacterData();
    bandit->StartAction(kActArmedIdle, 0);  // out of hiding: shown and targetable
    stage_.Update(1.0f);
    int targets = 0;
    stage_.Effects()->finder.GetTargets(&targets);
    ASSERT_GT(targets, 0);
    item->marked = 1;
    EXPECT_EQ(stage_.PressAction(), 0) << "the key attacks";
    EXPECT_TRUE(services_.pickUps.empty());
    EXPECT_TRUE(services_.queried.empty());
    EXPECT_EQ(services_.partner, nullptr);

    // The bandit gone, the same key picks the item up.
    for (int i = 0; i < Stage::kMaxNpcs; ++i) {
        if (stage_.Cast().Npcs()[i].get() == bandit) {
            stage_.Effects()->ForgetCharacter(bandit);
            stage_.Cast().TakeNpc(i);
        }
    }
    stage_.Update(1.0f);
    item->marked = 1;
    EXPECT_EQ(stage_.PressAction(), 1);
    EXPECT_EQ(services_.pickUps, std::vector<DroppedItem*>{item});
    prop->Release();
    stage_.Cast().SetProp(0, nullptr);
}

TEST_F(StageFrame, TheActionKeyDoesNothingAtGameSetAndOnTheResultBoard) {
    StageTrigger box;
    box.kind = 1;
    stage_.Marks().SetNearestTriggerObject(&box);
    services_.modeNumber = 11;
    services_.matchOver = true;
    EXPECT_EQ(stage_.PressAction(), 0);
    EXPECT_EQ(box.opened, 0);
    services_.matchOver = false;
    EXPECT_EQ(stage_.PressAction(), 1);
    EXPECT_EQ(box.opened, 1);
    stage_.Marks().SetNearestTriggerObject(nullptr);
}

TEST_F(StageFrame, APushPullBlockIsHeldFacingTheSideThePlayerStandsAt) {
    // A block turned 90 degrees: its sides face +-x and +-y all the same.
    stage_.Cast().SetTriggerObject(0, std::make_unique<StageTrigger>());
    StageTrigger& block = *stage_.Cast().TriggerObjects()[0];
    block.kind = 3;
    block.node = scene_->CreateGroupNode(0);
    float blockFront[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    Node(block.node)->SetWorldPose(nullptr, blockFront, up);
    struct Case {
        float dx, dy;  // the player's place from the block
        float fx, fy;  // the facing expected
    } cases[] = {{-15, 3, 1, 0}, {15, -4, -1, 0}, {2, -15, 0, 1}, {-3, 15, 0, -1}};
    const Vec3 centre = PlayerPos();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Place(block.node, Vec3{centre.x + 100, centre.y, centre.z});
        Place(stage_.Player()->Node(), Vec3{centre.x + 100 + c.dx, centre.y + c.dy, centre.z});
        stage_.Marks().SetNearestTriggerObject(&block);
        stage_.Player()->StartAction(kActIdle, 0);
        EXPECT_EQ(stage_.PressAction(), 1);
        EXPECT_EQ(stage_.Player()->Motion().Action(), kActHoldObject);
        EXPECT_EQ(stage_.Player()->Equipment().HeldNode(), block.node);
        Vec3 f{};
        Node(stage_.Player()->Node())->GetWorldPose(nullptr, &f, nullptr);
        EXPECT_NEAR(f.x, c.fx, 1e-3f);
        EXPECT_NEAR(f.y, c.fy, 1e-3f);
        EXPECT_NEAR(stage_.Control().DesiredDirection()[0], c.fx, 1e-3f);
        EXPECT_NEAR(stage_.Control().DesiredDirection()[1], c.fy, 1e-3f);
    }
    stage_.Marks().SetNearestTriggerObject(nullptr);
    scene_->DestroyNode(block.node);
    stage_.Cast().SetTriggerObject(0, nullptr);
}

TEST_F(StageFrame, AVolumeRunsItsTalkOnEachEntryAndWaitsWhileItShows) {
    stage_.Cast().SetTriggerObject(0, std::make_unique<StageTrigger>());
    StageTrigger* t = stage_.Cast().TriggerObjects()[0].get();
    t->kind = 0;
    t->name = "GateGuard";
    t->node = scene_->CreateGroupNode(0);
    Place(t->node, PlayerPos());
    stage_.UpdateTriggerVolumes();
    EXPECT_EQ(services_.talks, std::vector<std::string>{"GateGuard"});
    EXPECT_EQ(t->talk.waiting, 1) << "the talk shows text";
    stage_.UpdateTriggerVolumes();
    EXPECT_EQ(services_.talks.size(), 1u) << "once per entry";
    // Out and in again: it fires again; a talk that shows nothing does not wait.
    Place(t->node, Ahead(500.0f));
    stage_.UpdateTriggerVolumes();
    Place(t->node, PlayerPos());
    services_.talkShows = 0;
    t->talk.waiting = 0;
    stage_.UpdateTriggerVolumes();
    EXPECT_EQ(services_.talks.size(), 2u);
    EXPECT_EQ(t->talk.waiting, 0);
    scene_->DestroyNode(t->node);
    stage_.Cast().SetTriggerObject(0, nullptr);
}

TEST_F(StageFrame, ALadderWithoutItsPartnerIsRefused) {
    stage_.Cast().SetTriggerObject(0, std::make_unique<StageTrigger>());
    StageTrigger& top = *stage_.Cast().TriggerObjects()[0];
    top.kind = 4;
    top.name = "ladder1t";
    top.node = scene_->CreateGroupNode(0);
    Place(top.node, Ahead(10.0f));
    stage_.FindMarkers();
    ASSERT_EQ(stage_.Marks().NearestTriggerObject(), &top);
    EXPECT_EQ(stage_.PressAction(), 0);
    EXPECT_NE(stage_.Player()->Motion().Action(), kActOnLadder);

    stage_.Cast().SetTriggerObject(1, std::make_unique<StageTrigger>());
    stage_.Cast().TriggerObjects()[1]->kind = 5;
    stage_.Cast().TriggerObjects()[1]->name = "ladder1b";
    // The ladder faces +x: the player turns along it and stands 5.0 back
    // from the top, 20.0 lower.
    float along[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    Node(top.node)->SetWorldPose(nullptr, along, up);
    const Vec3 t = Pos(top.node);
    EXPECT_EQ(stage_.PressAction(), 1);
    EXPECT_EQ(stage_.Player()->Motion().Action(), kActOnLadder);
    EXPECT_EQ(stage_.Player()->Motion().LadderBottom(), stage_.Cast().TriggerObjects()[1].get());
    Vec3 f{};
    Node(stage_.Player()->Node())->GetWorldPose(nullptr, &f, nullptr);
    EXPECT_NEAR(f.x, 1.0f, 1e-3f);
    EXPECT_NEAR(f.y, 0.0f, 1e-3f);
    const Vec3 p = PlayerPos();
    EXPECT_NEAR(p.x, t.x - 5.0f, 1e-3f);
    EXPECT_NEAR(p.y, t.y, 1e-3f);
    EXPECT_NEAR(p.z, t.z - 20.0f, 1e-3f);
    // On the ladder forward climbs, and this close to the top climbs off.
    Frames(1, Actor::kMoveUp);
    EXPECT_EQ(stage_.Player()->Motion().Action(), kActClimbOff);
}

TEST_F(StageFrame, FullSlotsRefuseNewCharactersWithoutKeepingThem) {
    const int nodesBefore = SceneNode::LiveCount();
    const float p[3] = {50, 50, 50};
    for (int i = 0; i < Stage::kMaxNpcs; ++i) ASSERT_NE(stage_.SpawnActor("", "mob.lbc", 3, p), nullptr);
    const int nodesFull = SceneNode::LiveCount();
    EXPECT_GT(nodesFull, nodesBefore);
    EXPECT_EQ(stage_.SpawnActor("", "mob.lbc", 3, p), nullptr);
    EXPECT_EQ(SceneNode::LiveCount(), nodesFull) << "the 65th character's model went";

    // Remote players: three party records, the fourth player is refused.
    for (int i = 0; i < Stage::kRemotePlayers; ++i) {
        stage_.Cast().SetPartyRecord(i, std::make_unique<ActorStats>());
        stage_.Cast().PartyRecords()[i]->Set(stats_id::kOwnerId, -1);
    }
    for (int id = 1; id <= 3; ++id) {
        Actor* a = stage_.AddRemotePlayer(id, "", "m02.lbc", p);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Stats(), stage_.Cast().PartyRecords()[id - 1].get());
        EXPECT_EQ(a->Stats()->Word(stats_id::kOwnerId), id);
    }
    EXPECT_EQ(stage_.AddRemotePlayer(4, "", "m02.lbc", p), nullptr);
    stage_.RemoveRemotePlayer(2);
    EXPECT_EQ(stage_.Cast().PartyRecords()[1]->Word(stats_id::kOwnerId), -1);
    EXPECT_NE(stage_.AddRemotePlayer(4, "", "m02.lbc", p), nullptr);
}

// A bandit and a remote player walking on the server: samples come every six
// frames, and in between both slide along, a little further every frame,
// rather than standing until a snap moves them.
TEST_F(StageFrame, RemoteCharactersWalkSmoothlyBetweenTheirSamples) {
    for (int i = 0; i < Stage::kRemotePlayers; ++i) {
        stage_.Cast().SetPartyRecord(i, std::make_unique<ActorStats>());
        stage_.Cast().PartyRecords()[i]->Set(stats_id::kOwnerId, -1);
    }
    const float start[3] = {0, -300, 50};
    Actor* bandit = stage_.SpawnActor("", "mob.lbc", 3, start);
    Actor* friendly = stage_.AddRemotePlayer(7, "", "m02.lbc", start);
    ASSERT_NE(bandit, nullptr);
    ASSERT_NE(friendly, nullptr);
    for (Actor* a : {bandit, friendly}) {
        a->UseCharacter(fixture::MakeTestCharacter(scene_.get()));
        a->AttachSmoother();
    }
    bandit->StartAction(kActArmedIdle, 0);
    const float east[3] = {1, 0, 0};
    constexpr float kSpeed = 3.0f;  // units a frame, below the snap speed
    std::vector<float> xs[2];
    for (int frame = 0; frame <= 60; ++frame) {
        if (frame % 6 == 0) {
            const float at[3] = {kSpeed * frame, -300, 0};
            bandit->PushNetPosition(kActArmedWalk, at, east, static_cast<float>(frame));
            friendly->PushNetPosition(kActRun, at, east, static_cast<float>(frame));
        }
        stage_.Update(1.0f);
        xs[0].push_back(Pos(bandit->Node()).x);
        xs[1].push_back(Pos(friendly->Node()).x);
    }
    for (int who = 0; who < 2; ++who) {
        SCOPED_TRACE(who == 0 ? "bandit" : "remote player");
        // Once two samples gave it a speed, every frame moves it on, never
        // by more than the smoother's top speed.
        for (size_t f = 8; f < xs[who].size(); ++f) {
            SCOPED_TRACE(f);
            EXPECT_GT(xs[who][f] - xs[who][f - 1], 0.5f);
            EXPECT_LE(xs[who][f] - xs[who][f - 1], MotionSmoother::kMaxSpeed + 1e-3f);
        }
        // It trails the newest sample, by no more than the smoother's
        // catch-up window (eleven frames of its speed).
        EXPECT_LT(xs[who].back(), kSpeed * 60);
        EXPECT_GT(xs[who].back(), kSpeed * (60 - 11));
    }
    EXPECT_EQ(bandit->Motion().Action(), kActArmedWalk) << "the bandit walks";
    EXPECT_EQ(friendly->Motion().Action(), kActWalk) << "and so does the remote player";
    EXPECT_EQ(bandit->Presentation().Visible(), 1);

    // The samples stop: the bandit comes to rest, is hidden once they are
    // stale, and shows again with the next one.
    const float last[3] = {kSpeed * 60, -300, 0};
    bandit->PushNetPosition(kActArmedIdle, last, east, 66.0f);
    for (int frame = 0; frame < 40; ++frame) stage_.Update(1.0f);
    EXPECT_EQ(bandit->Motion().Action(), kActArmedIdle);
    EXPECT_NEAR(Pos(bandit->Node()).x, kSpeed * 60, 1e-3f);
    EXPECT_EQ(bandit->Presentation().Visible(), 0);
    bandit->PushNetPosition(kActArmedIdle, last, east, 72.0f);
    EXPECT_EQ(bandit->Presentation().Visible(), 1);
}

// The frame's step of a networked character by its action: the smoother
// follows the samples, keeps it on the line from its attacker, or is left
// alone while the action places the character itself.
TEST_F(StageFrame, ARemoteCharactersStepFollowsItsAction) {
    const float start[3] = {0, -300, 50};
    Actor* a = stage_.SpawnActor("", "mob.lbc", 3, start);
    ASSERT_NE(a, nullptr);
    a->UseCharacter(fixture::MakeTestCharacter(scene_.get()));
    a->AttachSmoother();
    enum Step { kFollow, kLine, kNone };
    std::vector<std::pair<ActorAction, Step>> cases;
    for (int id = kActIdle; id <= kActLast; ++id) {
        const ActorAction action = *ActionFromId(id);
        Step s = kFollow;
        if ((action >= 29 && action <= 35) || action == 44) s = kLine;
        for (int n : {17, 18, 19, 23, 24, 25, 26, 27, 28, 36, 37, 38, 41, 42, 43, 45, 46, 53}) {
            if (action == n) s = kNone;
        }
        cases.push_back({action, s});
    }
    for (const auto& [action, expected] : cases) {
        SCOPED_TRACE(action);
        a->StartReportedJump(kActJump, 1.0f, 0.0f, 0);  // rising: no landing here
        a->Motion().ResetSmoothing();
        const float p0[3] = {0, -300, 0}, p1[3] = {6, -300, 0};
        a->Motion().PushMotionSample(p0, 0.0f, 0, 1);
        a->Motion().PushMotionSample(p1, 0.0f, 6, 1);
        const float since = a->Motion().Smoother().sinceSample;
        a->Motion().SetAction(action);
        stage_.StepRemoteActor(*a, 1.0f);
        switch (expected) {
            case kFollow:
                EXPECT_FLOAT_EQ(a->Motion().Smoother().sinceSample, since + 1.0f) << "the smoother stepped";
                break;
            case kLine:
                EXPECT_FLOAT_EQ(a->Motion().Smoother().sinceSample, 0.0f);
                EXPECT_EQ(a->Motion().Smoother().newest, -1) << "the samples give way to the line";
                break;
            case kNone:
                EXPECT_FLOAT_EQ(a->Motion().Smoother().sinceSample, since) << "left alone";
                EXPECT_NE(a->Motion().Smoother().newest, -1);
                break;
        }
    }

    // Coming down at the ground a jump or fall lands, and the smoother
    // steps on; still rising, it flies on.
    struct Air {
        ActorAction action;
        float vertical, height;
        int landed;
    } air[] = {{kActFall, -2.0f, -0.5f, 1},
               {kActJump, -2.0f, 0.0f, 1},
               {kActJump, 2.0f, -0.5f, 0},
               {kActJump, -2.0f, 4.0f, 0}};
    for (const Air& c : air) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.vertical << " " << c.height);
        a->StartAction(kActIdle, 0);
        a->StartReportedJump(c.action, c.vertical, c.height, 0);
        const float since = a->Motion().Smoother().sinceSample;
        stage_.StepRemoteActor(*a, 1.0f);
        EXPECT_EQ(a->Motion().Action(), c.landed ? 5 : c.action);
        if (c.landed) {
            EXPECT_FLOAT_EQ(a->Motion().JumpHeight(), 0.0f) << "the model stands on the ground";
        }
        EXPECT_FLOAT_EQ(a->Motion().Smoother().sinceSample, since + 1.0f);
    }
}

// Settings out of range are clamped before they pick table rows; a character
// at the limit is drawn with no detail rather than a negative one.
TEST_F(StageFrame, DistanceCullingWithClampedSettings) {
    const float at[3] = {0, 0, 50};
    Actor* npc = stage_.SpawnActor("", "mob.lbc", 3, at);
    ASSERT_NE(npc, nullptr);
    const Vec3 cam = Pos(region_.cameraHandle);
    struct Case {
        int quality;
        float d2;
        int visible;
    } cases[] = {{1, 499000.0f, 1}, {1, 501000.0f, 0},   {0, 1900000.0f, 1}, {2, 710000.0f, 0},
                 {9, 990000.0f, 1}, {-4, 1900000.0f, 1}, {3, 995000.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quality << " " << c.d2);
        services_.quality = c.quality;
        Place(npc->Node(), {cam.x, cam.y - std::sqrt(c.d2), cam.z});
        stage_.CullByDistance();
        EXPECT_EQ(Node(npc->Node())->visible, c.visible);
        if (c.visible) {
            EXPECT_GE(Node(npc->Node())->detail, 0.0f);
        }
    }
    services_.farPlane = 7;
    EXPECT_EQ(stage_.FarPlaneIndex(), 2);
    services_.farPlane = -1;
    EXPECT_EQ(stage_.FarPlaneIndex(), 0);
}

}  // namespace
