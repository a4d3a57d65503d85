// A stage over the pack region loader and chapter 1 of the sample content on
// a headless engine root: the courtyard is entered with its objects, walls,
// triggers and adjacency, the player stands at the start dummy on the ground,
// and the stage switches to the gate and back.
#include "game/stage/pack_region_loader.h"

#include <gtest/gtest.h>
#include <platform/gfx.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/marker_effects.h"
#include "effects/weather.h"
#include "engine/core/engine_facade.h"
#include "engine/core/engine_root.h"
#include "engine/files/data_pack.h"
#include "engine/image2d/image2d.h"
#include "engine/image2d/image_pages.h"
#include "engine/render/render_device.h"
#include "game/stage/dropped_items.h"
#include "game/stage/stage.h"
#include "game/stage/stage_effects.h"
#include "gamedata/actor_action.h"
#include "gamedata/data_pack_entry_source.h"
#include "platform/sys.h"
#include "scene/character_model.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"
#include "scene/scene_root.h"
#include "tests/support/null_root.h"
#include "tools/samplegen/sample.h"
#include "ui/hud/ping_icon.h"
#include "ui/hud/region_map.h"

namespace {

// Chapter 1 as the level file names it: the courtyard first, the gate with rain.
const char* kLevel =
    "REGION 1 c1_01.rsd c1_01.trg 1 5000 8000 12000 100 200 300 4000 6000 9000 0.5 200 200 255 0\r\n"
    "REGION 0 c1_02.rsd c1_02.trg 2 3000 4000 5000 50 60 70 2000 2500 3000 0.25 90 90 90 2\r\n"
    "END\r\n";

std::string TriggerBlock(const std::string& name, const std::string& type, const std::string& script) {
    std::string b = "BEGINTRIGGER " + name + " " + type + " \nM 1 0 0 0 1 0 0 0 1 10 20 30\n";
    if (!script.empty()) b += "SCRIPT " + script + "\n";
    return b + "ENDTRIGGER\n";
}

// Blocks the loader refuses beside the ones it places: a ladder end without
// its partner, a push-pull block without its model, a character without its
// file.
std::string RefusedBlocks() {
    // The first line is read upper-cased: a comment keeps the names as written.
    return "; refused\n" + TriggerBlock("ropet", "LADDERT", "ENABLE") +
           TriggerBlock("ropeb", "LADDERB", "ENABLE") + TriggerBlock("lonet", "LADDERT", "") +
           TriggerBlock("crate", "TRIGGER", "PUSHPULL\nMODEL Crate01.LB3") +
           TriggerBlock("nomodel", "TRIGGER", "PUSHPULL") + TriggerBlock("well", "TRIGGER", "BLOCK") +
           TriggerBlock("ghost", "NPC", "") +
           TriggerBlock("fountain", "SOUND", "SOUNDID 12\nSOUNDRANGE 300") + "ENDOFFILE\n";
}

// More volumes, sound areas and characters than a region holds.
std::string CrowdedBlocks() {
    std::string text;
    for (int i = 0; i < 520; ++i) text += TriggerBlock("v" + std::to_string(i), "TRIGGER", "");
    for (int i = 0; i < 35; ++i) text += TriggerBlock("s" + std::to_string(i), "SOUND", "");
    for (int i = 0; i < 65; ++i) text += TriggerBlock("n" + std::to_string(i), "NPC", "NPCFILE a.qvc");
    return text + "ENDOFFILE\n";
}

// The game world as the trigger objects reach it: item requests and the
// sound channels they drive.
class RecordingServices : public StageServices {
  public:
    void RequestTimedItem(const char* text) override { requests.emplace_back(text); }
    int StartSound(int soundId) override {
        started.push_back(soundId);
        return 7;
    }
    void SetSoundVolume(int channel, float volume) override {
        EXPECT_EQ(channel, 7);
        volumes.push_back(volume);
    }
    void StopSound(int channel) override { stopped.push_back(channel); }
    void OnAttributeChanged(int id, int change) override { attributeChanges.push_back({id, change}); }
    // The loading bar: -1 shown, each step, 100 closed.
    void ShowLoadingBar() override { bar.push_back(-1); }
    void LoadingBarStep(int percent) override { bar.push_back(percent); }
    void CloseLoadingBar() override { bar.push_back(100); }
    // The server hands every prop over; the talk partner is written down.
    int QueryStageObject(int slot) override {
        queried.push_back(slot);
        return 1;
    }
    void BeginTalkWith(Actor& who) override { partner = &who; }
    // The balloons: set up for a scene graph and camera, or {0, 0} shut down.
    void InitBalloons(uint32_t graph, uint32_t camera) override { balloons.push_back({graph, camera}); }
    void ShutdownBalloons() override { balloons.push_back({0, 0}); }

    Actor* partner = nullptr;
    std::vector<std::pair<int, int>> attributeChanges;
    std::vector<std::pair<uint32_t, uint32_t>> balloons;
    std::vector<int> queried;

    std::vector<int> bar;
    std::vector<std::string> requests;
    std::vector<int> started, stopped;
    std::vector<float> volumes;
};

class PackLoader : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = ::testing::TempDir() + "/pack_region_loader_" + std::to_string(::getpid());
        ASSERT_TRUE(plat::MakeDirectories(dir_ + "/Data/Database"));
        samplegen::SampleContext ctx(dir_);
        samplegen::WriteStageContent(ctx);
        samplegen::WriteDropModelContent(ctx);
        ctx.AddPackText("lvl001", "c1.lvl", kLevel);
        ctx.AddPackText("tgr001", "refused.trg", RefusedBlocks());
        ctx.AddPackText("tgr001", "crowded.trg", CrowdedBlocks());
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
    }

    void SetUp() override {
        // The region map's layer and pictures.
        RootObjectHooks hooks;
        InstallImage2DHooks(hooks);
        ASSERT_NO_FATAL_FAILURE(nullRoot_.Open(hooks));
        root_ = nullRoot_.handle;
        EngineRoot* root = LookupEngineRoot(root_);
        ASSERT_EQ(root->OpenPack((dir_ + "/Data/mdl001.dfo").c_str(), 1), 1);
        ASSERT_EQ(root->OpenPack((dir_ + "/Data/cha001.dfo").c_str(), 5), 1);
        const std::pair<int, const char*> packs[] = {{kPackRsd, "rsd001"},
                                                     {kPackAdj, "adj001"},
                                                     {kPackDhe, "dhe001"},
                                                     {kPackTgr, "tgr001"},
                                                     {kPackLvl, "lvl001"}};
        for (const auto& [index, name] : packs) {
            ASSERT_EQ(packs_[index].Open((dir_ + "/Data/" + name + ".dfo").c_str()), 1) << name;
            source_.SetPack(index, &packs_[index]);
        }
        loader_ = MakePackRegionLoader(&source_, actors_, root_, "");
        UseServices(services_);
    }
    void TearDown() override {
        stage_->Exit();
        stage_.reset();
        loader_.reset();
        nullRoot_.Close();
    }

    static Vec3 Pos(uint32_t node) {
        Vec3 p{};
        if (SceneNode* n = LookupSceneNode(node)) n->GetWorldPose(&p, nullptr, nullptr);
        return p;
    }

    static inline std::string dir_;
    test_support::NullRoot nullRoot_;
    uint32_t root_ = 0;
    DataPack packs_[kWorldPackCount];
    DataPackEntrySource source_;
    std::unique_ptr<RegionLoader> loader_;
    RecordingServices services_;
    NoActorServices actors_;
    std::unique_ptr<Stage> stage_;

    // A fresh stage over `world`, which outlives it (or the next call).
    void UseServices(StageServices& world) {
        if (stage_) stage_->Exit();
        stage_ = std::make_unique<Stage>(world, actors_);
        stage_->ReadRegionsFrom(loader_.get());
    }
    // A test's own world, for the rest of the test: the fixture's stage comes
    // back before it goes.
    struct OwnServices {
        OwnServices(PackLoader& f, StageServices& world) : fixture(f) { fixture.UseServices(world); }
        ~OwnServices() { fixture.UseServices(fixture.services_); }
        PackLoader& fixture;
    };

    // The player on the courtyard's ground at (x, y), facing along +y.
    Actor* StandPlayer(float x, float y) {
        if (!stage_->Player()) {
            const float start[3] = {x, y, 50.0f};
            if (stage_->SpawnActor("", "m01", 0, start) == nullptr) return nullptr;
        }
        float pos[3] = {x, y, 0.0f}, front[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        SceneNodeHandle(stage_->Player()->Node()).SetWorldPose(pos, front, up);
        return stage_->Player();
    }
};

TEST_F(PackLoader, TheStageEntersTheCourtyardSwitchesToTheGateAndBack) {
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    ASSERT_EQ(stage_->Regions().Count(), 2);
    Region* yard = stage_->Regions().Slots()[0].get();
    Region* gate = stage_->Regions().Slots()[1].get();
    ASSERT_EQ(stage_->Regions().Current(), yard);
    ASSERT_EQ(stage_->CurrentScene(), &yard->scene);
    EXPECT_STREQ(yard->scene.name, "C1_01");
    EXPECT_NE(yard->scene.graphHandle, gate->scene.graphHandle) << "each region has its own scene graph";
    EXPECT_EQ(gate->scene.objects.size(), 0u) << "the gate's objects wait for its entry";
    using Balloons = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(services_.balloons, (Balloons{{yard->scene.graphHandle, yard->scene.cameraHandle}}))
        << "the talk's balloons draw in the entered region";
    EXPECT_EQ(gate->scene.lights.size(), 1u) << "its static part is read with the level";

    // The courtyard: its ground with adjacency, three walls, the well and
    // the spinning hazard, and the drawn floor and walls.
    ASSERT_EQ(yard->scene.grounds.size(), 1u);
    const SceneObject* ground = yard->scene.FindGround("STWyard");
    ASSERT_NE(ground, nullptr);
    EXPECT_NE(yard->scene.FindAdjacency(ground->node), nullptr);
    EXPECT_EQ(yard->scene.objects.size(), 9u);
    EXPECT_EQ(yard->scene.wallCount, 3);
    ASSERT_NE(yard->scene.FindObject("OBJwell"), nullptr);
    EXPECT_GT(LookupSceneNode(yard->scene.FindObjectNode("OBJwell"))->PartCount(), 0) << "the model loaded";
    // Portal, talk volume, treasure, crate and both ladder ends; the fountain and the guard.
    EXPECT_EQ(stage_->Cast().TriggerObjectCount(), 6);
    EXPECT_EQ(stage_->Cast().PropCount(), 1);

    // The player at the start dummy, dropped onto the ground.
    const float* s = stage_->CurrentScene()->startPosition;
    const float start[3] = {s[0], s[1], s[2] + 50.0f};
    Actor* player = stage_->SpawnActor("", "m01", 0, start);
    ASSERT_NE(player, nullptr);
    Vec3 p = Pos(player->Node());
    EXPECT_NEAR(p.x, 650.0f, 1e-3f);
    EXPECT_NEAR(p.y, 880.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-2f);
    stage_->RegisterBlockers();

    // To the gate: the player is made again at the gate's start; the
    // courtyard's objects are released until it is entered again. The
    // loading bar shows the change's steps and closes: one after every
    // fourth of the gate's objects, two for its villager, then the switch's own.
    services_.bar.clear();
    stage_->EnterRegion(gate);
    EXPECT_EQ(services_.bar, (std::vector<int>{-1, 1, 1, 2, 2, 3, 3, 2, 2, 2, 3, 2, 2, 2, 100}));
    ASSERT_EQ(stage_->Regions().Current(), gate);
    ASSERT_EQ(stage_->CurrentScene(), &gate->scene);
    ASSERT_TRUE(stage_->Player());
    p = Pos(stage_->Player()->Node());
    EXPECT_NEAR(p.y, 1100.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-2f);
    EXPECT_EQ(stage_->Look().RainOn(), 1) << "the level's weather survives the load";
    EXPECT_EQ(yard->scene.objects.size(), 0u);
    EXPECT_TRUE(yard->scene.adjacency.empty());
    EXPECT_EQ(gate->scene.wallCount, 3);
    EXPECT_EQ(stage_->Cast().TriggerObjectCount(), 3)
        << "the portal back, the gate's block and its long volume";
    EXPECT_EQ(services_.balloons, (Balloons{{yard->scene.graphHandle, yard->scene.cameraHandle},
                                            {0, 0},
                                            {gate->scene.graphHandle, gate->scene.cameraHandle}}))
        << "the courtyard's balloons go, the gate's are set up";

    stage_->EnterRegion(yard);
    ASSERT_EQ(stage_->Regions().Current(), yard);
    EXPECT_EQ(yard->scene.objects.size(), 9u);
    EXPECT_EQ(stage_->Cast().TriggerObjectCount(), 6);
    ASSERT_TRUE(stage_->Player());
    p = Pos(stage_->Player()->Node());
    EXPECT_NEAR(p.y, 880.0f, 1e-3f);
    EXPECT_EQ(gate->scene.objects.size(), 0u);
}

// The courtyard's blade turns from the start and hurts a player whose body
// it reaches, and only then.
TEST_F(PackLoader, TheCourtyardsSpinningHazardHurtsAPlayerInItsReach) {
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    Scene& yard = stage_->Regions().Slots()[0]->scene;
    const SceneObject* blade = nullptr;
    for (const auto& o : yard.objects)
        if (std::string(o->name) == "TROwheel") blade = o.get();
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(blade->kind, kSceneKindHazardAnim);
    EXPECT_NE(blade->character, 0u) << "a character model";
    EXPECT_EQ(blade->playing, 1) << "it turns from the start";

    // The player's body: the box a character without its own collision
    // parts gets, on its carrier.
    Actor* player = StandPlayer(800, 150);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->CollisionCount(), 1);
    ASSERT_EQ(player->CollisionNode(0), player->Node());
    auto standAt = [&](float x, float y) {
        StandPlayer(x, y);
        player->StartAction(kActIdle, 0);
    };
    for (int frame = 0; frame < 10; ++frame) yard.Update(1.0f);
    standAt(800, 150);
    EXPECT_EQ(stage_->CheckHazards(), 0) << "far from the blade";
    EXPECT_TRUE(services_.attributeChanges.empty());
    standAt(120, 120);
    EXPECT_EQ(stage_->CheckHazards(), 1);
    EXPECT_EQ(services_.attributeChanges, (std::vector<std::pair<int, int>>{{311, 15}}));
    EXPECT_EQ(player->Motion().Action(), kActEmote);
}

TEST_F(PackLoader, ATreasureBoxOpensAsksForItsItemAndFadesAway) {
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    StageTrigger* box = nullptr;
    for (auto& t : stage_->Cast().TriggerObjects()) {
        if (t && t->kind == 1) box = t.get();
    }
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->box) << "the box owns its chest";
    CharacterModel* chest = LookupCharacterModel(box->box->chest);
    ASSERT_NE(chest, nullptr);
    EXPECT_NE(box->box->chest, stage_->Regions().Current()->chestPrototype) << "a copy, not the prototype";
    EXPECT_EQ(chest->CurrentClip(), 1) << "closed";
    EXPECT_EQ(LookupSceneNode(chest->GetRootHandle())->visible, 1);
    const Vec3 at = Pos(box->node);
    EXPECT_NEAR(at.x, 100.0f, 1e-3f);
    EXPECT_NEAR(at.y, 700.0f, 1e-3f);
    EXPECT_NEAR(at.z, 0.0f, 1e-2f) << "dropped onto the ground";

    // Beside the box, facing it: it is what the action key uses.
    ASSERT_NE(StandPlayer(100.0f, 680.0f), nullptr);
    stage_->FindMarkers();
    ASSERT_EQ(stage_->Marks().NearestTriggerObject(), box);
    EXPECT_EQ(stage_->Marks().MarkedThing(), 3);
    EXPECT_EQ(stage_->PressAction(), 1);
    ASSERT_EQ(services_.requests.size(), 1u);
    EXPECT_EQ(services_.requests[0], "0_item_26_60_MONEYBOX");
    EXPECT_EQ(box->box->opening, 1);
    EXPECT_EQ(chest->CurrentClip(), 2) << "the opening clip";
    // A second press does not ask again.
    stage_->FindMarkers();
    stage_->PressAction();
    EXPECT_EQ(services_.requests.size(), 1u);
    EXPECT_NE(stage_->Marks().MarkedThing(), 3) << "an opened box is not marked";

    // The clip plays out, then the chest fades and is hidden.
    int frames = 0;
    while (!box->box->gone && frames < 400) {
        stage_->Update(1.0f);
        ++frames;
    }
    ASSERT_EQ(box->box->gone, 1);
    EXPECT_EQ(LookupSceneNode(chest->GetRootHandle())->visible, 0);
    EXPECT_LE(chest->Alpha(), 0.11f);
    EXPECT_EQ(services_.requests.size(), 1u);

    // Leaving the region releases the chest; coming back closes the box anew.
    const uint32_t chestHandle = box->box->chest;
    stage_->EnterRegion(stage_->Regions().Slots()[1].get());
    EXPECT_EQ(LookupCharacterModel(chestHandle), nullptr);
    stage_->EnterRegion(stage_->Regions().Slots()[0].get());
    int boxes = 0;
    for (auto& t : stage_->Cast().TriggerObjects()) {
        if (t && t->kind == 1) {
            ++boxes;
            ASSERT_TRUE(t->box);
            EXPECT_EQ(t->box->opened, 0);
            EXPECT_NE(LookupCharacterModel(t->box->chest), nullptr);
        }
    }
    EXPECT_EQ(boxes, 1);
}

// The markers' world: a real marker holder, so that the frame's marker step
// reads what the stage marked.
class MarkingServices : public RecordingServices {
  public:
    MarkerEffects* Markers() override { return &markers; }
    MarkerEffects markers;
};

// A switch frees the props, trigger objects and drops of the region left: a
// mark on any of them is forgotten with it, and the next frame (whose marker
// step runs before the finders) reads nothing freed.
TEST_F(PackLoader, ARegionSwitchForgetsTheMarksOfWhatItFrees) {
    MarkingServices marking;
    const OwnServices own(*this, marking);
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    ASSERT_NE(StandPlayer(100.0f, 680.0f), nullptr);
    stage_->FindMarkers();
    ASSERT_NE(stage_->Marks().NearestTriggerObject(), nullptr) << "the box before the player";
    ASSERT_EQ(stage_->Cast().PropCount(), 1);
    stage_->Marks().SetNearestProp(stage_->Cast().Props()[0].get());
    const float at[3] = {100.0f, 690.0f, 0.0f};
    auto drop = std::make_unique<DroppedItem>();
    ASSERT_EQ(drop->Place(stage_.get(), 20, 2, at, 1), 1);
    stage_->Marks().SetNearestDroppedItem(drop.get());
    stage_->Cast().SetDroppedItem(0, std::move(drop));
    stage_->Marks().SetMarkedThing(3);

    stage_->EnterRegion(stage_->Regions().Slots()[1].get());
    EXPECT_EQ(stage_->Marks().NearestProp(), nullptr);
    EXPECT_EQ(stage_->Marks().NearestTriggerObject(), nullptr);
    EXPECT_EQ(stage_->Marks().NearestDroppedItem(), nullptr);
    EXPECT_EQ(stage_->Marks().MarkedThing(), 0);
    for (int i = 0; i < 3; ++i) stage_->Update(1.0f);  // under ASan: no freed mark is read

    // And back, with a mark set in the gate.
    ASSERT_NE(StandPlayer(300.0f, 1250.0f), nullptr);
    stage_->FindMarkers();
    ASSERT_NE(stage_->Marks().NearestProp(), nullptr);
    stage_->EnterRegion(stage_->Regions().Slots()[0].get());
    EXPECT_EQ(stage_->Marks().NearestProp(), nullptr);
    stage_->Update(1.0f);
}

// A volume is entered by its shape: the gate's long one (80 x 480 along y)
// fires at its far end, 220 from its centre, and not beside it or past its
// end, though both lie nearer its centre than its end does.
TEST_F(PackLoader, ALongTriggerVolumeFiresAtItsFarEnd) {
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    ASSERT_NE(StandPlayer(500.0f, 150.0f), nullptr);
    stage_->EnterRegion(stage_->Regions().Slots()[1].get());
    StageTrigger* lane = nullptr;
    for (auto& t : stage_->Cast().TriggerObjects()) {
        if (t && t->name == "EASTLANE") lane = t.get();
    }
    ASSERT_NE(lane, nullptr);
    ASSERT_EQ(lane->kind, 0);
    const float x = samplegen::kGateLaneAt[0], y = samplegen::kGateLaneAt[1];
    struct Spot {
        float x, y;
        int inside;
    };
    const Spot spots[] = {
        {x, y - 300.0f, 0},  // short of its near end
        {x, y + 220.0f, 1},  // at its far end
        {x, y + 100.0f, 1},  // still inside: no new entry
        {x - 100.0f, y, 0},  // beside its centre
        {x, y - 220.0f, 1},  // the near end: entered again
        {x, y + 290.0f, 0},  // past its far end
    };
    int fires = 0;
    for (const Spot& s : spots) {
        ASSERT_NE(StandPlayer(s.x, s.y), nullptr);
        EXPECT_EQ(stage_->IsPlayerInside(*lane), s.inside) << s.x << ", " << s.y;
        stage_->UpdateTriggerVolumes();
        EXPECT_EQ(lane->inside, s.inside) << s.x << ", " << s.y;
    }
    fires = lane->fires;
    EXPECT_EQ(fires, 2) << "each entry fires once";
}

// The region-map panel on the root's main layer: the map is built for the
// ground under the player when that ground changes, and shows the
// courtyard's outline.
class MapServices : public RecordingServices {
  public:
    uint32_t layer = 0;
    uint32_t MainLayer() override { return layer; }
};

TEST_F(PackLoader, TheRegionMapShowsTheGroundThePlayerStandsOn) {
    MapServices map;
    EngineRootHandle root;
    root.Set(root_);
    map.layer = root.CreateLayer();
    ASSERT_NE(map.layer, 0u);
    const OwnServices own(*this, map);
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    ASSERT_TRUE(stage_->MapPanel());
    ASSERT_NE(stage_->MapPanel()->Map(), nullptr);
    EXPECT_TRUE(stage_->MapPanel()->Map()->Outlines().empty()) << "nothing drawn before the player stands";
    ASSERT_NE(StandPlayer(500.0f, 150.0f), nullptr);
    stage_->Update(1.0f);
    const SceneObject* ground = stage_->CurrentScene()->FindGround("STWyard");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(stage_->Look().GroundId(), static_cast<int32_t>(ground->node));
    EXPECT_FALSE(stage_->MapPanel()->Map()->Outlines().empty()) << "the courtyard's outline";
}

// The play screen's panels come with the level on its layer, the speed
// icon shows the round trip the game link hands the stage, and all go with
// the level.
TEST_F(PackLoader, ThePlayPanelsComeAndGoWithTheLevel) {
    MapServices map;
    EngineRootHandle root;
    root.Set(root_);
    map.layer = root.CreateLayer();
    ASSERT_NE(map.layer, 0u);
    const OwnServices own(*this, map);
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    EXPECT_NE(stage_->HudPanels().Find("screen label"), nullptr);
    const auto* icon = dynamic_cast<const PingIcon*>(stage_->HudPanels().Find("ping icon"));
    ASSERT_NE(icon, nullptr);
    const uint32_t image = icon->Image();
    ASSERT_NE(LookupImage2D(image), nullptr);
    stage_->ShowPing(250);
    EXPECT_EQ(icon->Ping(), 250) << "shown at once, not a frame later";
    stage_->Update(1.0f);
    EXPECT_EQ(icon->Ping(), 250);
    stage_->Exit();
    EXPECT_EQ(stage_->HudPanels().Shown(), 0);
    EXPECT_EQ(LookupImage2D(image), nullptr);
}

// The gate's villager comes from the trigger file as a prop the action key
// can talk to: standing before it, the key makes it the talk partner.
TEST_F(PackLoader, TheActionKeyTalksToTheGatesVillager) {
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    stage_->EnterRegion(stage_->Regions().Slots()[1].get());
    ASSERT_EQ(stage_->Cast().PropCount(), 1);
    Actor* villager = stage_->Cast().Props()[0].get();
    ASSERT_NE(villager, nullptr);
    EXPECT_EQ(villager->Identity().Name(), "Villager");
    EXPECT_EQ(villager->PlayerSide().MoveMode(), 1) << "a trigger file's character may be talked to";

    // The villager stands at (300, 1300); the player a step south, facing it.
    ASSERT_NE(StandPlayer(300.0f, 1250.0f), nullptr);
    stage_->FindMarkers();
    ASSERT_EQ(stage_->Marks().NearestProp(), villager);
    EXPECT_EQ(stage_->PressAction(), 1);
    EXPECT_EQ(services_.queried, std::vector<int>{0});
    EXPECT_EQ(services_.partner, villager);
    EXPECT_EQ(villager->PlayerSide().MoveMode(), 2);
    EXPECT_EQ(villager->Motion().Action(), kActStartTalk);

    // Its per-frame step keeps the talk's mode.
    stage_->Update(1.0f);
    EXPECT_EQ(villager->PlayerSide().MoveMode(), 2);
}

// The world as a trigger's talk holds it: from the talk's start the
// trigger is the current one, and the world is busy until the trigger's
// wait sees the balloon close.
class TalkingServices : public RecordingServices {
  public:
    int RunTriggerTalk(const char* name) override {
        trigger = name;
        talking = true;
        return 1;
    }
    int AdvanceTalkBalloon(int) override { return talking ? 1 : 0; }
    void EndTriggerTalk(bool clearTrigger) override {
        if (clearTrigger) trigger.clear();
    }
    int TalkBusy() override { return partner != nullptr || !trigger.empty() ? 1 : 0; }

    std::string trigger;
    bool talking = false;
};

// A talk ends its trigger's hold on the world even when the trigger object
// is gone before it: the portal's talk changes the region while it runs, and
// a box's talk can outlast the box's fade. Then the villager can be talked to.
TEST_F(PackLoader, ATriggersTalkReleasesTheWorldAfterItsObjectWent) {
    TalkingServices talk;
    const OwnServices own(*this, talk);
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    Region* gate = stage_->Regions().Slots()[1].get();

    // Into the courtyard's portal: its talk starts and changes the region.
    ASSERT_NE(StandPlayer(500.0f, 960.0f), nullptr);
    stage_->UpdateTriggerVolumes();
    ASSERT_EQ(talk.trigger, "portal");
    stage_->EnterRegion(gate);
    stage_->UpdateTriggerObjects(1.0f);
    EXPECT_EQ(talk.TalkBusy(), 1) << "the talk still runs";
    talk.talking = false;
    stage_->UpdateTriggerObjects(1.0f);
    EXPECT_EQ(talk.TalkBusy(), 0) << "the talk ended in the gate";

    ASSERT_NE(StandPlayer(300.0f, 1250.0f), nullptr);
    stage_->FindMarkers();
    ASSERT_EQ(stage_->Marks().NearestProp(), stage_->Cast().Props()[0].get());
    EXPECT_EQ(stage_->PressAction(), 1);
    EXPECT_EQ(talk.partner, stage_->Cast().Props()[0].get());

    // Back in the courtyard, a box whose talk runs on after it faded away.
    talk.partner = nullptr;
    stage_->EnterRegion(stage_->Regions().Slots()[0].get());
    StageTrigger* box = nullptr;
    for (auto& t : stage_->Cast().TriggerObjects())
        if (t && t->kind == 1) box = t.get();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(StandPlayer(100.0f, 680.0f), nullptr);
    stage_->FindMarkers();
    EXPECT_EQ(stage_->PressAction(), 1);
    ASSERT_EQ(talk.trigger, "MONEYBOX");
    for (int frames = 0; !box->box->gone && frames < 400; ++frames) stage_->UpdateTriggerObjects(1.0f);
    ASSERT_EQ(box->box->gone, 1);
    EXPECT_EQ(talk.TalkBusy(), 1);
    talk.talking = false;
    stage_->UpdateTriggerObjects(1.0f);
    EXPECT_EQ(talk.TalkBusy(), 0) << "the talk ended after the box went";
}

TEST_F(PackLoader, ASoundAreaFollowsThePlayersDistance) {
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    Region* yard = stage_->Regions().Current();
    ASSERT_EQ(yard->soundObjectCount, 1);
    SoundArea* fountain = yard->soundObjects[0].get();
    ASSERT_NE(fountain, nullptr);
    EXPECT_EQ(fountain->soundId, 2);
    EXPECT_FLOAT_EQ(fountain->range, 300.0f);

    // The fountain stands at (500, 500) and is heard within 300.
    ASSERT_NE(StandPlayer(500.0f, 900.0f), nullptr);
    stage_->UpdateTriggerObjects(1.0f);
    EXPECT_TRUE(services_.started.empty()) << "out of range";

    StandPlayer(500.0f, 650.0f);  // half the range: full volume
    stage_->UpdateTriggerObjects(1.0f);
    ASSERT_EQ(services_.started, std::vector<int>{2});
    ASSERT_EQ(services_.volumes.size(), 1u);
    EXPECT_NEAR(services_.volumes.back(), 1.0f, 1e-3f);

    StandPlayer(500.0f, 725.0f);  // three quarters out: half volume, same channel
    stage_->UpdateTriggerObjects(1.0f);
    EXPECT_EQ(services_.started.size(), 1u);
    EXPECT_NEAR(services_.volumes.back(), 0.5f, 1e-3f);

    StandPlayer(500.0f, 800.0f);  // exactly at the range: out
    stage_->UpdateTriggerObjects(1.0f);
    EXPECT_EQ(services_.stopped, std::vector<int>{7});
    EXPECT_EQ(fountain->playing, 0);

    // Playing when the region is left: the sound stops with it.
    StandPlayer(500.0f, 600.0f);
    stage_->UpdateTriggerObjects(1.0f);
    EXPECT_EQ(fountain->playing, 1);
    stage_->EnterRegion(stage_->Regions().Slots()[1].get());
    EXPECT_EQ(services_.stopped.size(), 2u);
    EXPECT_EQ(yard->soundObjects[0], nullptr);
}

// A region's trigger file through the loader: what it refuses, and how
// many objects, sound areas and characters a region holds.
TEST_F(PackLoader, TriggerBlocksArePlacedRefusedAndBounded) {
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    Region fresh;
    fresh.scene.graphHandle = stage_->Regions().Slots()[1]->scene.graphHandle;
    ASSERT_TRUE(loader_->LoadTriggers("refused.trg", &fresh));
    std::vector<int> kinds;
    std::vector<std::string> names;
    for (const auto& t : fresh.triggerObjects) {
        if (!t) continue;
        kinds.push_back(t->kind);
        names.push_back(t->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ropet", "ropeb", "crate", "well"}));
    EXPECT_EQ(kinds,
              (std::vector<int>{kTriggerLadderTop, kTriggerLadderBottom, kTriggerPushPull, kTriggerVolume}));
    EXPECT_EQ(fresh.triggerObjectCount, 4);
    ASSERT_EQ(fresh.soundObjectCount, 1);
    EXPECT_EQ(fresh.soundObjects[0]->soundId, 12);
    EXPECT_FLOAT_EQ(fresh.soundObjects[0]->range, 300.0f);
    EXPECT_EQ(fresh.propCount, 0) << "a character without its file is left out";

    Region crowded;
    crowded.scene.graphHandle = stage_->Regions().Slots()[1]->scene.graphHandle;
    ASSERT_TRUE(loader_->LoadTriggers("crowded.trg", &crowded));
    EXPECT_EQ(crowded.triggerObjectCount, Region::kMaxTriggers);
    EXPECT_EQ(crowded.soundObjectCount, Region::kMaxSounds);
    int props = 0;
    for (const auto& p : crowded.props) props += p != nullptr;
    EXPECT_EQ(props, Region::kMaxProps);
}

TEST_F(PackLoader, MissingFilesAreReportedAndLeaveEmptyRegions) {
    EXPECT_EQ(stage_->Init(root_, "nothing.lvl"), 1);
    EXPECT_EQ(stage_->Regions().Count(), 0);
    Scene scene;
    EXPECT_FALSE(loader_->ReadRegionScene("lv/none.rsd", &scene));
    EXPECT_FALSE(loader_->ReadRegionObjects("lv/none.rsd", &scene));
    Region region;
    EXPECT_FALSE(loader_->LoadTriggers("lv/none.trg", &region));
    EXPECT_EQ(region.triggerObjectCount, 0);
}

}  // namespace

// The gate's rain starts when the gate is entered, falls while the player is
// there and is dropped with the gate's scene when the player goes back.
TEST_F(PackLoader, RainFallsInTheGateOnly) {
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    ASSERT_NE(StandPlayer(500, 150), nullptr);
    Region* yard = stage_->Regions().Slots()[0].get();
    Region* gate = stage_->Regions().Slots()[1].get();
    stage_->Update(1.0f);
    ASSERT_TRUE(stage_->Effects());
    EXPECT_FALSE(stage_->Effects()->rain) << "the courtyard is dry";
    stage_->EnterRegion(gate);
    for (int i = 0; i < 5; ++i) stage_->Update(2.0f);
    ASSERT_TRUE(stage_->Effects()->rain);
    const Weather& rain = *stage_->Effects()->rain;
    EXPECT_EQ(rain.scene, gate->scene.graphHandle);
    EXPECT_EQ(rain.activated, 1);
    EXPECT_GT(rain.drawn + rain.culled, 0) << "drops fall";
    EXPECT_LE(rain.drawn, rain.shapeLength);
    stage_->EnterRegion(yard);
    stage_->Update(1.0f);
    EXPECT_FALSE(stage_->Effects()->rain);
}

namespace {

TEST_F(PackLoader, ADropShowsItsTypesModelAndThePickUpTakesItAway) {
    ASSERT_EQ(stage_->Init(root_, "c1.lvl"), 1);
    Region* yard = stage_->Regions().Current();
    ASSERT_NE(yard, nullptr);
    const float at[3] = {300.0f, 300.0f, 0.0f};

    // A potion: the region loads its model once, hidden, and the drop shows a copy.
    DroppedItem potion;
    ASSERT_EQ(potion.Place(stage_.get(), 20, 2, at, 1), 1);
    const uint32_t prototype = yard->itemModels[19];
    ASSERT_NE(prototype, 0u);
    EXPECT_GT(LookupSceneNode(prototype)->PartCount(), 0) << "\"im200001.lb3\" loaded";
    EXPECT_FALSE(LookupSceneNode(prototype)->visible);
    SceneNode* shown = LookupSceneNode(potion.node);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(potion.node, prototype);
    EXPECT_EQ(shown->PartCount(), LookupSceneNode(prototype)->PartCount())
        << "the drop shows the type's model";
    EXPECT_TRUE(shown->visible);
    EXPECT_NEAR(Pos(potion.node).z, 20.0f, 1e-2f) << "resting above the ground";

    // Another potion copies the same prototype; money has its own model.
    DroppedItem second, money;
    ASSERT_EQ(second.Place(stage_.get(), 20, 3, at, 1), 1);
    EXPECT_EQ(yard->itemModels[19], prototype);
    ASSERT_EQ(money.Place(stage_.get(), 26, 2, at, 250), 1);
    EXPECT_GT(LookupSceneNode(money.node)->PartCount(), 0);
    EXPECT_NE(yard->itemModels[25], prototype);

    // Picked up: hidden at once, then the model goes with the drop; the
    // prototype stays for the next drop.
    potion.Hide();
    EXPECT_FALSE(shown->visible);
    const uint32_t gone = potion.node;
    potion.Release(yard->scene.graphHandle);
    EXPECT_EQ(LookupSceneNode(gone), nullptr);
    EXPECT_NE(LookupSceneNode(prototype), nullptr);
    second.Release(yard->scene.graphHandle);
    money.Release(yard->scene.graphHandle);

    // A type the sample has no model for still gets a place to be picked up from.
    DroppedItem boots;
    ASSERT_EQ(boots.Place(stage_.get(), 17, 1, at, 1), 1);
    EXPECT_EQ(LookupSceneNode(boots.node)->PartCount(), 0);
    boots.Release(yard->scene.graphHandle);
}

}  // namespace
