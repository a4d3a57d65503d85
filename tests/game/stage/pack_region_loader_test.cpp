// A stage over the pack region loader and chapter 1 of the sample content on
// a headless engine root: the courtyard is entered with its objects, walls,
// triggers and adjacency, the player stands at the start dummy on the ground,
// and the stage switches to the gate and back.
#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/engine_root.h"
#include "engine/files/data_pack.h"
#include "engine/render/render_device.h"
#include "game/stage/pack_region_loader.h"
#include "game/stage/stage.h"
#include "game/world/data_pack_entry_source.h"
#include "platform/sys.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"
#include "scene/scene_root.h"
#include "tools/samplegen/sample.h"

namespace {

// Chapter 1 as the level file names it: the courtyard first, the gate with rain.
const char* kLevel =
    "REGION 1 c1_01.rsd c1_01.trg 1 5000 8000 12000 100 200 300 4000 6000 9000 0.5 200 200 255 0\r\n"
    "REGION 0 c1_02.rsd c1_02.trg 2 3000 4000 5000 50 60 70 2000 2500 3000 0.25 90 90 90 2\r\n"
    "END\r\n";

class PackLoader : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = ::testing::TempDir() + "/pack_region_loader_" + std::to_string(::getpid());
        ASSERT_TRUE(plat::MakeDirectories(dir_ + "/Data/Database"));
        samplegen::SampleContext ctx(dir_);
        samplegen::WriteStageContent(ctx);
        ctx.AddPackText("lvl001", "c1.lvl", kLevel);
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
    }

    void SetUp() override {
        setenv("VH_AUDIO", "null", 1);
        system_ = gfx::MakeNullSystem(gfx::NullSystemConfig{});
        gfx::SetSystemOverride(system_.get());
        ResetRenderGlobals();
        InstallSceneHooks();
        root_ = CreateEngineRoot(nullptr, 0, 0, 640, 480, 32, 0, 1, 1);
        ASSERT_NE(root_, 0u);
        EngineRoot* root = LookupEngineRoot(root_);
        ASSERT_EQ(root->OpenPack((dir_ + "/Data/mdl001.dfo").c_str(), 1), 1);
        ASSERT_EQ(root->OpenPack((dir_ + "/Data/cha001.dfo").c_str(), 5), 1);
        const std::pair<int, const char*> packs[] = {
            {kPackRsd, "rsd001"}, {kPackAdj, "adj001"}, {kPackDhe, "dhe001"}, {kPackTgr, "tgr001"}, {kPackLvl, "lvl001"}};
        for (const auto& [index, name] : packs) {
            ASSERT_EQ(packs_[index].Open((dir_ + "/Data/" + name + ".dfo").c_str()), 1) << name;
            source_.SetPack(index, &packs_[index]);
        }
        loader_ = MakePackRegionLoader(&source_, root_, "");
        stage_.loader = loader_.get();
        stage_.services = &services_;
    }
    void TearDown() override {
        stage_.Exit();
        loader_.reset();
        if (root_ != 0) DestroyEngineRoot(root_);
        gfx::SetSystemOverride(nullptr);
        unsetenv("VH_AUDIO");
    }

    static Vec3 Pos(uint32_t node) {
        Vec3 p{};
        if (SceneNode* n = LookupSceneNode(node)) n->GetWorldPose(&p, nullptr, nullptr);
        return p;
    }

    static inline std::string dir_;
    std::unique_ptr<gfx::System> system_;
    uint32_t root_ = 0;
    DataPack packs_[kWorldPackCount];
    DataPackEntrySource source_;
    std::unique_ptr<RegionLoader> loader_;
    StageServices services_;
    Stage stage_;
};

TEST_F(PackLoader, TheStageEntersTheCourtyardSwitchesToTheGateAndBack) {
    ASSERT_EQ(stage_.Init(root_, "c1.lvl"), 1);
    ASSERT_EQ(stage_.regionCount, 2);
    Region* yard = stage_.regions[0].get();
    Region* gate = stage_.regions[1].get();
    ASSERT_EQ(stage_.currentRegion, yard);
    ASSERT_EQ(stage_.scene, &yard->scene);
    EXPECT_STREQ(yard->scene.name, "C1_01");
    EXPECT_NE(yard->scene.graphHandle, gate->scene.graphHandle) << "each region has its own scene graph";
    EXPECT_EQ(gate->scene.objects.size(), 0u) << "the gate's objects wait for its entry";
    EXPECT_EQ(gate->scene.lights.size(), 1u) << "its static part is read with the level";

    // The courtyard: its ground with adjacency, three walls and the well.
    ASSERT_EQ(yard->scene.grounds.size(), 1u);
    const SceneObject* ground = yard->scene.FindGround("STWyard");
    ASSERT_NE(ground, nullptr);
    EXPECT_NE(yard->scene.FindAdjacency(ground->node), nullptr);
    EXPECT_EQ(yard->scene.objects.size(), 4u);
    EXPECT_EQ(yard->scene.wallCount, 3);
    ASSERT_NE(yard->scene.FindObject("OBJwell"), nullptr);
    EXPECT_GT(LookupSceneNode(yard->scene.FindObjectNode("OBJwell"))->PartCount(), 0) << "the model loaded";
    // Portal, talk volume, treasure, crate and both ladder ends; the fountain and the guard.
    EXPECT_EQ(stage_.triggerObjectCount, 6);
    EXPECT_EQ(stage_.propCount, 1);

    // The player at the start dummy, dropped onto the ground.
    const float* s = stage_.scene->startPosition;
    const float start[3] = {s[0], s[1], s[2] + 50.0f};
    Actor* player = stage_.SpawnActor("", "m01", 0, start);
    ASSERT_NE(player, nullptr);
    Vec3 p = Pos(player->node);
    EXPECT_NEAR(p.x, 500.0f, 1e-3f);
    EXPECT_NEAR(p.y, 150.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-2f);
    stage_.RegisterBlockers();

    // To the gate: the player is made again at the gate's start; the
    // courtyard's objects are released until it is entered again.
    stage_.EnterRegion(gate);
    ASSERT_EQ(stage_.currentRegion, gate);
    ASSERT_EQ(stage_.scene, &gate->scene);
    ASSERT_TRUE(stage_.player);
    p = Pos(stage_.player->node);
    EXPECT_NEAR(p.y, 1100.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-2f);
    EXPECT_EQ(stage_.rainOn, 1) << "the level's weather survives the load";
    EXPECT_EQ(yard->scene.objects.size(), 0u);
    EXPECT_TRUE(yard->scene.adjacency.empty());
    EXPECT_EQ(gate->scene.wallCount, 3);
    EXPECT_EQ(stage_.triggerObjectCount, 2) << "the portal back and the gate's block";

    stage_.EnterRegion(yard);
    ASSERT_EQ(stage_.currentRegion, yard);
    EXPECT_EQ(yard->scene.objects.size(), 4u);
    EXPECT_EQ(stage_.triggerObjectCount, 6);
    ASSERT_TRUE(stage_.player);
    p = Pos(stage_.player->node);
    EXPECT_NEAR(p.y, 150.0f, 1e-3f);
    EXPECT_EQ(gate->scene.objects.size(), 0u);
}

TEST_F(PackLoader, MissingFilesAreReportedAndLeaveEmptyRegions) {
    EXPECT_EQ(stage_.Init(root_, "nothing.lvl"), 1);
    EXPECT_EQ(stage_.regionCount, 0);
    Scene scene;
    EXPECT_FALSE(loader_->ReadRegionScene("lv/none.rsd", &scene));
    EXPECT_FALSE(loader_->ReadRegionObjects("lv/none.rsd", &scene));
    Region region;
    EXPECT_FALSE(loader_->LoadTriggers("lv/none.trg", &region));
    EXPECT_EQ(region.triggerObjectCount, 0);
}

}  // namespace
