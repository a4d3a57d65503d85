// A two-region level read through a test loader: the regions' fog, far plane,
// music and weather, the player at the start dummy, and switching between the
// regions with the server characters and dropped items cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "tests/game/stage/stage_test_support.h"

namespace {

// Reads the level text given to it and makes each region's scene in the test
// scene graph: a ground and a camera of its own, far apart, with the start
// dummy in the middle.
class TestLoader : public RegionLoader {
  public:
    std::string level;
    std::map<std::string, Vec3> centres;  // by scene path
    std::function<uint32_t(float, float, float)> makeGround, makeCamera;
    uint32_t graph = 0;
    int objectReads = 0;
    std::vector<std::string> triggerPaths;

    bool ReadLevelFile(const char* name, std::string* text) override {
        if (std::strcmp(name, "level1.lvl") != 0) return false;
        *text = level;
        return true;
    }
    bool ReadRegionScene(const char* path, Scene* scene) override {
        auto it = centres.find(path);
        if (it == centres.end()) return false;
        scene->graphHandle = graph;
        scene->cameraHandle = makeCamera(it->second.x, it->second.y, it->second.z);
        return true;
    }
    bool ReadRegionObjects(const char* path, Scene* scene) override {
        auto it = centres.find(path);
        if (it == centres.end()) return false;
        ++objectReads;
        if (scene->grounds.empty()) AddGround(scene, makeGround(it->second.x, it->second.y, it->second.z));
        scene->startPosition[0] = it->second.x + 10.0f;
        scene->startPosition[1] = it->second.y + 20.0f;
        scene->startPosition[2] = it->second.z;
        return true;
    }
    bool LoadTriggers(const char* path, Region*) override {
        triggerPaths.push_back(path);
        return true;
    }
};

class Regions : public StageFixture {
  protected:
    void SetUp() override {
        StageFixture::SetUp();
        loader_.graph = graph.Get();
        loader_.makeGround = [this](float x, float y, float z) { return Ground(x, y, z, 500); };
        loader_.makeCamera = [this](float x, float y, float z) { return Camera(x, y, z); };
        loader_.centres["lv/GA00.rsd"] = {0, 0, 0};
        loader_.centres["lv/GB0A.rsd"] = {5000, 0, 100};
        loader_.level =
            "; chapter one\n"
            "region 1 scenes\\ga00.rsd ga00.TRG 3 5000 8000 12000 100 200 300 4000 6000 9000 0.5 255 128 0 2 "
            "gate\n"
            "REGION 0 gb0a.rsd gb0a.trg 4 3000 3100 3200 10 20 30 2000 2100 2200 0.25 0 0 255 1\n"
            "END\n"
            "REGION 0 never.rsd never.trg 5 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n";
        services_.farPlane = 1;
        stage_.ReadRegionsFrom(&loader_);
    }
    void TearDown() override {
        stage_.Exit();
        StageFixture::TearDown();
    }
    class Services : public RecordingServices {
      public:
        const char* LevelFolder() override { return "lv/"; }
    } services_;
    TestLoader loader_;
    Stage stage_{services_, noActors_};
};

TEST_F(Regions, TwoRegionLevelSpawnsAppliesItsLookAndSwitchesBackAndForth) {
    ASSERT_EQ(stage_.Init(0, "level1.lvl"), 1);
    ASSERT_EQ(stage_.Regions().Count(), 2) << "nothing after END";
    Region* a = stage_.Regions().Slots()[0].get();
    Region* b = stage_.Regions().Slots()[1].get();
    EXPECT_STREQ(a->name, "GA00") << "lines are read upper-cased";
    EXPECT_STREQ(a->triggerPath, "lv/GA00.TRG");
    EXPECT_STREQ(b->scenePath, "lv/GB0A.rsd");
    EXPECT_EQ(a->regionNumber, 0);
    EXPECT_EQ(b->regionNumber, 10);
    EXPECT_STREQ(a->tag, "GATE");
    ASSERT_EQ(stage_.Regions().Current(), a);
    EXPECT_EQ(stage_.Regions().First(), a);

    // The region's look with FarPlane 1, and its weather survives the load.
    EXPECT_FLOAT_EQ(SceneNodeHandle(a->scene.cameraHandle).GetFarPlane(), 8000.0f);
    EXPECT_FLOAT_EQ(services_.fog[0], 200.0f);
    EXPECT_FLOAT_EQ(services_.fog[1], 6000.0f);
    EXPECT_FLOAT_EQ(services_.fog[2], 0.5f);
    EXPECT_EQ(stage_.Look().RainOn(), 1);
    EXPECT_EQ(stage_.Look().SnowOn(), 0);
    EXPECT_EQ(services_.music, 3);

    // The game world spawns the local player at the start dummy.
    const float* start = stage_.CurrentScene()->startPosition;
    Actor* player = stage_.SpawnActor("chars/", "m01.lbc", 0, start);
    ASSERT_NE(player, nullptr);
    player->Identity().SetName("Tester");
    const Vec3 p = Pos(player->Node());
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, 20.0f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);

    // A server character, a dropped item and a remote player before the switch.
    const float there[3] = {30, 30, 20};
    ASSERT_NE(stage_.SpawnActor("", "mob.lbc", 3, there), nullptr);
    stage_.Cast().SetDroppedItem(5, std::make_unique<DroppedItem>());
    stage_.Cast().DroppedItems()[5]->node = scene_->CreateGroupNode(0);
    Actor* remote = stage_.AddRemotePlayer(7, "chars/", "chars/m02.lbc", there);
    ASSERT_NE(remote, nullptr);
    remote->Identity().SetName("Friend");

    const int entries = stage_.Regions().Entries();
    stage_.EnterRegion(a);
    EXPECT_EQ(stage_.Regions().Entries(), entries) << "entering the current region does nothing";

    // Region b holds a hidden and a shown prop: the world hears of the hidden one.
    for (int i = 0; i < 2; ++i) {
        b->props[i] =
            Actor::Create(noActors_, graph.Get(), "", "npc.lbc", i == 0 ? "Sleeper" : "Waker", 2, 0);
        ASSERT_TRUE(b->props[i]);
        b->props[i]->SetVisible(i);
    }
    b->propCount = 2;
    // The camera keeps its distance and height across the switch.
    ASSERT_TRUE(stage_.Camera());
    stage_.Camera()->currentDistance = 60.0f;
    stage_.Camera()->heightValue = -40.0f;
    stage_.Camera()->desiredDistance = 70.0f;
    stage_.EnterRegion(b);
    ASSERT_TRUE(stage_.Camera());
    EXPECT_FLOAT_EQ(stage_.Camera()->desiredDistance, 70.0f) << "the player's zoom";
    EXPECT_FLOAT_EQ(stage_.Camera()->currentDistance, 60.0f);
    EXPECT_FLOAT_EQ(stage_.Camera()->heightValue, -40.0f);
    EXPECT_EQ(stage_.Camera()->zooming, 1);
    EXPECT_EQ(stage_.Camera()->raising, 1);
    ASSERT_EQ(stage_.Regions().Current(), b);
    EXPECT_EQ(services_.hiddenNpcs, std::vector<std::string>{"Sleeper"});
    EXPECT_STREQ(stage_.Regions().CurrentName(), "GB0A");
    for (const auto& n : stage_.Cast().Npcs()) EXPECT_EQ(n, nullptr);
    for (const auto& d : stage_.Cast().DroppedItems()) EXPECT_EQ(d, nullptr);
    ASSERT_TRUE(stage_.Player());
    EXPECT_EQ(stage_.Player()->Identity().Name(), "Tester");
    EXPECT_EQ(stage_.Player()->Identity().FileName(), "m01.lbc");
    const Vec3 pb = Pos(stage_.Player()->Node());
    EXPECT_FLOAT_EQ(pb.x, 5010.0f);
    EXPECT_NEAR(pb.z, 100.0f, 1e-3f) << "on region b's ground";
    EXPECT_FLOAT_EQ(SceneNodeHandle(b->scene.cameraHandle).GetFarPlane(), 3100.0f);
    EXPECT_FLOAT_EQ(services_.fog[0], 20.0f);
    EXPECT_FLOAT_EQ(services_.fog[3], 1.0f) << "blue 255 as 1.0";
    EXPECT_EQ(stage_.Look().SnowOn(), 1);
    EXPECT_EQ(stage_.Look().RainOn(), 0);
    EXPECT_EQ(services_.music, 4);
    // The remote player is made again under its character file's base name.
    ASSERT_TRUE(stage_.Cast().RemotePlayers()[0]);
    EXPECT_EQ(stage_.Cast().RemotePlayers()[0]->Identity().FileName(), "m02.lbc");
    EXPECT_EQ(stage_.Cast().RemotePlayers()[0]->Identity().NetId(), 7);
    EXPECT_EQ(stage_.Cast().RemotePlayers()[0]->Stats(), stage_.Cast().PartyRecords()[0].get());

    // The player walks in region b.
    for (int i = 0; i < 5; ++i) {
        stage_.Control().Command(PlayerCommands{.move = Actor::kMoveUp});
        stage_.Update(1.0f);
    }
    EXPECT_LT(Pos(stage_.Player()->Node()).y, pb.y - 5.0f);

    // And back: a fresh player at region a's start, a's look again.
    stage_.EnterRegion(a);
    ASSERT_EQ(stage_.Regions().Current(), a);
    EXPECT_FALSE(b->player) << "the player of the region left was released";
    ASSERT_TRUE(stage_.Player());
    EXPECT_FLOAT_EQ(Pos(stage_.Player()->Node()).x, 10.0f);
    EXPECT_FLOAT_EQ(services_.fog[0], 200.0f);
    EXPECT_EQ(stage_.Look().RainOn(), 1);
    EXPECT_EQ(loader_.objectReads, 3);
    EXPECT_EQ(loader_.triggerPaths.back(), "lv/GA00.TRG");
}

TEST_F(Regions, LevelFileEdgeCases) {
    // Long words are cut to the name and path fields; short lines are skipped;
    // no start region leaves the stage without a scene; 21st region ignored.
    std::string level = "REGION 0 " + std::string(200, 'x') + ".rsd t.trg 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n";
    level += "REGION 1 short.rsd\n";
    for (int i = 0; i < 22; ++i)
        level += "region 0 r" + std::to_string(i) + ".rsd r.trg 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
    level += "END\n";
    loader_.level = level;
    ASSERT_EQ(stage_.Init(0, "level1.lvl"), 1);
    EXPECT_EQ(stage_.Regions().Count(), Stage::kMaxRegions);
    EXPECT_EQ(std::strlen(stage_.Regions().Slots()[0]->name), sizeof stage_.Regions().Slots()[0]->name - 1);
    EXPECT_LT(std::strlen(stage_.Regions().Slots()[0]->scenePath),
              sizeof stage_.Regions().Slots()[0]->scenePath);
    EXPECT_EQ(stage_.Regions().Current(), nullptr);
    EXPECT_EQ(stage_.CurrentScene(), nullptr);
    stage_.Update(1.0f);  // nothing to run, nothing breaks
    EXPECT_EQ(stage_.SpawnActor("", "m01.lbc", 0, nullptr), nullptr);

    Stage missing(services_, noActors_);
    missing.ReadRegionsFrom(&loader_);
    EXPECT_EQ(missing.LoadRegion("nope.lvl"), 0);
    EXPECT_EQ(missing.Regions().Count(), 0);
}

TEST(RegionNumber, ThirdAndFourthCharactersAsHex) {
    EXPECT_EQ(Region::RegionNumberOf("ga0a"), 10);
    EXPECT_EQ(Region::RegionNumberOf("ga0g"), 0);
    EXPECT_EQ(Region::RegionNumberOf("ga1F"), 31);
    EXPECT_EQ(Region::RegionNumberOf(""), -1);
    EXPECT_EQ(Region::RegionNumberOf("g"), 0);
}

}  // namespace
