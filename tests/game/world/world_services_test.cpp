// The world services: pack entries by index on the sample content, notices,
// shops, races, stage objects, markers and defeat.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "characters/actor.h"
#include "characters/actor_services.h"
#include "characters/char_def_store.h"
#include "characters/floating_numbers.h"
#include "characters/player_record.h"
#include "effects/effect_manager.h"
#include "effects/magic_effects.h"
#include "effects/marker_effects.h"
#include "effects/projectiles.h"
#include "engine/app/interval_timer.h"
#include "engine/core/engine_handle.h"
#include "engine/core/engine_root.h"
#include "game/script/game_mode.h"
#include "game/stage/stage.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "game/world/world_menu_scene.h"
#include "gamedata/actor_action.h"
#include "scene/scene_facade.h"
#include "scene/scene_node.h"
#include "screens/front_end.h"
#include "screens/menu_scene.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/support/null_root.h"
#include "tests/support/recording_world_link.h"

namespace fs = std::filesystem;

namespace {

// A world opened in a scratch game folder whose Data folder is the sample
// content's (or absent), with a recording game link.
class ServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.emplace("vh_services");
        plat::SetClockSource(&clock_);
        ResetEngineTimerFrequency();
    }
    void TearDown() override {
        if (world_) world_->Close();
        world_.reset();
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
        dir_.reset();
    }
    void OpenWorld(bool sampleData) {
        if (sampleData) {
            fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", dir_->Root() / "Data");
            plat::FlushPathCache();
        }
        world_ = std::make_unique<GameWorld>();
        world_->SetLink(&link_);
        world_->Open(0);
        world_->SetStage(world_->MakeStage());
        world_->CurrentStage()->Cast().SetPlayer(std::make_unique<Actor>(world_->Actors()));
        world_->SetLocalRecord(std::make_unique<PlayerRecord>());
        world_->SetState(kStatePlay);
    }
    std::string ReadEntry(int pack) {
        std::string out;
        char buffer[256];
        for (size_t n; (n = world_->ReadPackEntry(pack, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
        return out;
    }

    std::optional<ScratchGameDir> dir_;
    plat::ManualClock clock_;
    RecordingWorldLink link_;
    // Handed only by the tests that play effects; it outlives the world.
    ProgramManagers programs_;
    std::unique_ptr<GameWorld> world_;
};

// The characters reach the open world: its database, its packs (their
// character files) and the definitions; a closed world shares no handles.
TEST_F(ServicesTest, CharactersReachTheOpenWorld) {
    OpenWorld(true);
    ActorServices& s = world_->Actors();
    EXPECT_EQ(&world_->CurrentStage()->Player()->Services(), &s)
        << "the world's characters are handed its services";
    EXPECT_EQ(s.Database(), world_->Database());
    EXPECT_EQ(s.Packs(), world_.get());
    ProgramManagers programs;
    world_->SetProgramManagers(&programs);
    EXPECT_EQ(s.Combo(), programs.Combo()) << "the combo timer of the managers the world was handed";
    world_->SetProgramManagers(nullptr);
    EXPECT_EQ(s.Combo(), nullptr);
    EXPECT_EQ(s.Views().engineRoot, world_->ViewState().rootHandle);

    CharDefinition def;
    def.bodyShape[0] = 6.0f;
    def.bodyShape[1] = 9.0f;
    def.clips[22].start = 40;
    def.clips[22].frameCount = 25;
    EXPECT_FLOAT_EQ(s.BodyRadius(&def), 9.0f) << "the larger of the first two";
    EXPECT_EQ(s.ClipStart(&def, 22), 40);
    EXPECT_EQ(s.ClipFrames(&def, 22), 25);
    EXPECT_EQ(s.ClipFrames(&def, 99), 0) << "a clip outside the definition";
    ActorHitRow rows[2];
    EXPECT_EQ(s.HitRows(&def, 22, rows), 0);
    EXPECT_EQ(s.HitRows(nullptr, 22, rows), 0);
    EXPECT_FLOAT_EQ(s.BodyRadius(nullptr), 0.0f);

    world_->Close();
    EXPECT_EQ(s.Views().engineRoot, 0u);
}

// Each world's characters and effect lists draw with that world's handles:
// opening and closing another world in the same process leaves them alone.
TEST_F(ServicesTest, EachWorldKeepsItsOwnViewHandles) {
    test_support::NullRoot root;
    ASSERT_NO_FATAL_FAILURE(root.Open());
    world_ = std::make_unique<GameWorld>();
    world_->SetLink(&link_);
    world_->SetProgramManagers(&programs_);
    world_->Open(root.handle);
    auto hero = std::make_unique<Actor>(world_->Actors());
    {
        GameWorld other;
        other.SetLink(&link_);
        other.Open(0);
        other.Close();
        EXPECT_EQ(other.Actors().Views().engineRoot, 0u);
    }
    const ViewHandles& views = hero->Services().Views();
    EXPECT_EQ(views.engineRoot, root.handle);
    EXPECT_EQ(views.renderView, world_->ViewState().mainView);
    EXPECT_NE(views.renderView, 0u);
    EXPECT_EQ(programs_.Markers()->Views().engineRoot, root.handle);
    EXPECT_EQ(programs_.Numbers()->Views().renderView, views.renderView);

    world_->Close();
    EXPECT_EQ(views.engineRoot, 0u) << "a closed world draws nowhere";
    EXPECT_EQ(programs_.Projectiles()->Views().engineRoot, 0u);
    hero.reset();
    world_.reset();
    root.Close();
}

// The menu's scene moves in the menu's frames as the stage's scene does in
// play: an object fading out there loses 0.025 of its opacity a frame.
TEST_F(ServicesTest, TheMenuSceneIsSteppedInEveryMenuFrame) {
    test_support::NullRoot root;
    ASSERT_NO_FATAL_FAILURE(root.Open());
    fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", dir_->Root() / "Data");
    plat::FlushPathCache();
    world_ = std::make_unique<GameWorld>();
    world_->SetLink(&link_);
    world_->Open(root.handle);
    world_->SetState(kStateMenu);  // the opening movie skipped
    MenuScene* menu = world_->Front()->menuScene.get();
    ASSERT_TRUE(menu != nullptr && menu->content != nullptr) << "the sample's menu scene loads";
    Scene& scene = static_cast<LoadedMenuScene*>(menu->content.get())->scene;
    ASSERT_FALSE(scene.objects.empty());
    SceneObject& faded = *scene.objects.front();
    faded.fade = 2;
    // The banner's texture loops through its three frames once its start
    // delay is over; the stream's texture scrolls by its speed each step.
    SceneObject* banner = scene.FindObject("NOBbanner");
    SceneObject* stream = scene.FindObject("NOBstream");
    ASSERT_TRUE(banner != nullptr && stream != nullptr);
    banner->textureDelay = 1;
    int materials[4] = {};
    ASSERT_EQ(SceneNodeHandle(banner->node).GetPartMaterial(materials, 4), 1);
    const Material* flag = LookupMaterial(materials[0]);
    ASSERT_TRUE(flag != nullptr);
    ASSERT_EQ(flag->frames.size(), 3u) << "menu_banner00..02 load";
    ASSERT_EQ(flag->currentFrame, 0);
    const MeshData* water = LookupSceneNode(stream->node)->FirstPart()->Mesh();
    ASSERT_TRUE(water != nullptr);
    const float u0 = water->current[6];
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        clock_.AdvanceSeconds(1.0 / 30.0 + 1e-4);
        world_->Frame();
        shown.push_back(flag->currentFrame);
    }
    EXPECT_EQ(world_->MenuFrames(), 4);
    EXPECT_NEAR(faded.alpha, 0.9f, 1e-4f);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0})) << "waits one frame, then loops";
    EXPECT_NEAR(water->current[6], u0 + 0.04f, 1e-3f);
    world_->Close();
    world_.reset();
    root.Close();
}

TEST_F(ServicesTest, PackEntriesByIndexOnTheSampleContent) {
    OpenWorld(true);
    // Index 2 is the dat pack: the folder goes, the name is lower-cased.
    ASSERT_TRUE(world_->OpenPackEntry("..\\Data\\Database\\Item_Attr.txt", kPackDat));
    const std::string table = ReadEntry(kPackDat);
    EXPECT_NE(table.find("Endoffile"), std::string::npos);
    world_->ClosePackEntry(kPackDat);
    ASSERT_TRUE(world_->OpenPackEntry("SLIDESHOW.TXT", kPackDat));
    world_->ClosePackEntry(kPackDat);
    // Index 0 is the character pack, not the dat pack.
    EXPECT_TRUE(world_->OpenPackEntry("player.lsk", kPackCha));
    world_->ClosePackEntry(kPackCha);
    EXPECT_FALSE(world_->OpenPackEntry("player.lsk", kPackDat));
    // A name without an extension looks up "readme." and misses "readme.txt".
    EXPECT_FALSE(world_->OpenPackEntry("..\\Data\\readme", kPackDat));
    for (int bad : {-1, 11, 1000}) EXPECT_FALSE(world_->OpenPackEntry("item_attr.txt", bad)) << bad;
    EXPECT_EQ(world_->ClosePackEntry(99), 1);
    EXPECT_FALSE(world_->OpenPackEntry(nullptr, kPackDat));
}

// One clock serves all notices: a notice that replaces another keeps the
// clock running and stays only for what is left of the 75 steps.
TEST_F(ServicesTest, ANoticeThatReplacesAnotherStaysOnlyForTheRemainder) {
    OpenWorld(false);
    world_->Notice().Show("first");
    world_->Notice().Update(70.0f);
    EXPECT_TRUE(world_->Notice().Shown());
    world_->Notice().Show("second");
    EXPECT_EQ(world_->Notice().Clock(), 70.0f) << "the clock is not reset";
    world_->Notice().Update(5.0f);
    EXPECT_TRUE(world_->Notice().Shown()) << "75 steps exactly is not yet over";
    EXPECT_EQ(world_->Notice().Text(), "second");
    world_->Notice().Update(1.0f);
    EXPECT_FALSE(world_->Notice().Shown()) << "gone about 6 steps after it came";
    EXPECT_EQ(world_->Notice().Clock(), 0.0f);
    world_->Notice().Update(100.0f);  // nothing to age
    EXPECT_EQ(world_->Notice().Clock(), 0.0f);

    // After the clock ran out, the next notice has all 75 steps.
    world_->Notice().Show("third");
    world_->Notice().Update(75.0f);
    EXPECT_TRUE(world_->Notice().Shown());
}

TEST_F(ServicesTest, ShopsAndItemGroups) {
    OpenWorld(false);
    world_->Interface().SetMouseLook(true);
    world_->Actions().OpenShop(3);
    EXPECT_EQ(world_->Interface().MouseLook(), 0);
    EXPECT_EQ(world_->LocalRecord()->shopIndex, 2);
    EXPECT_EQ(world_->LocalRecord()->exchangeState, PlayerRecord::kShop);
    world_->Actions().CancelShop();
    EXPECT_EQ(world_->LocalRecord()->exchangeState, PlayerRecord::kNone);
    link_.itemGroups[4] = 9;
    EXPECT_EQ(world_->Actions().QueryItemGroup(4), 9);
    EXPECT_EQ(link_.sent, (std::vector<std::string>{"queryitemgroup 4"}));
}

TEST_F(ServicesTest, RacesStartAndEndOnce) {
    OpenWorld(false);
    world_->Actions().EndRace(1);
    EXPECT_TRUE(link_.sent.empty()) << "no race runs";
    world_->Actions().StartRace();
    EXPECT_EQ(world_->Session().RaceRunning(), 1);
    EXPECT_FLOAT_EQ(world_->Session().RaceTime(), -3.0f);
    world_->Actions().StartRace();
    world_->Actions().EndRace(5);
    world_->Actions().EndRace(5);
    EXPECT_EQ(world_->Session().RaceRunning(), 0);
    EXPECT_EQ(link_.sent,
              (std::vector<std::string>{"startrace -3", "setglobal 0 1", "endrace 5", "setglobal 0 0"}));

    // From the link: applied, nothing sent back.
    link_.sent.clear();
    world_->Actions().ApplyStartRace(12.5f);
    world_->Actions().ApplyStartRace(1.0f);
    EXPECT_FLOAT_EQ(world_->Session().RaceTime(), 12.5f);
    world_->Actions().ApplyEndRace();
    EXPECT_EQ(world_->Session().RaceRunning(), 0);
    EXPECT_TRUE(link_.sent.empty());
}

TEST_F(ServicesTest, MarkersAndMarkerEffects) {
    OpenWorld(false);
    Stage& stage = *world_->CurrentStage();
    StageMarker gate;
    gate.name = "Gate";
    gate.block = 2;
    stage.Marks().AddMarker(gate);
    EXPECT_EQ(world_->Actions().GetMarkerBlock("GATE"), 2);
    EXPECT_EQ(world_->Actions().GetMarkerBlock("nowhere"), 0);
    world_->Actions().SetMarkerEnable("gate", 5);
    ASSERT_TRUE(world_->Actions().FindMarker("Gate"));
    EXPECT_EQ(*world_->Actions().FindMarker("Gate").enable, 5);
    // Without a node to touch the player is in no marker.
    EXPECT_EQ(world_->Actions().IsPlayerInMarker("gate"), 0);
    EXPECT_EQ(world_->Actions().IsPlayerInMarker(nullptr), 0);

    // The marker effects are the stage table's per-instance ones.
    world_->SetProgramManagers(&programs_);
    EffectManager* effects = programs_.Effects();
    ASSERT_NE(effects, nullptr);
    effects->StopAll();
    for (int id : {31, 32, 33})
        effects->RegisterEffect(id, id == 31 ? "bome" : id == 32 ? "mgc0634" : "ro_hitsmoke1", false, true);
    for (int code = -1; code <= 6; ++code) world_->SpawnMarkerEffect("gate", code);
    world_->SpawnMarkerEffect("nowhere", 0);
    EXPECT_EQ(effects->WorldListCount(), 6u);
    EXPECT_EQ(effects->KeyedCount(), 0u);
    effects->StopAll();
}

TEST_F(ServicesTest, TheUnlockWordIsTheFirstWordInAnyCase) {
    OpenWorld(false);
    struct Case {
        const char* line;
        int unlocks;
    };
    const Case cases[] = {{"moonlanterns", 1},
                          {"MoonLanterns please", 1},
                          {"  MOONLANTERNS", 1},
                          {"say moonlanterns", 0},
                          {"moonlantern", 0},
                          {"moonlanternss", 0},
                          {"", 0}};
    for (const Case& c : cases) {
        world_->SetAppearanceEnabled(1, 5, false);
        world_->SetAppearanceEnabled(2, 5, false);
        world_->Interface().SetTypedLine(c.line);
        EXPECT_EQ(world_->CheckUnlockWord(), c.unlocks) << c.line;
        EXPECT_EQ(world_->LocalSide().appearance[1][5], c.unlocks) << c.line;
        EXPECT_EQ(world_->LocalSide().appearance[2][5], c.unlocks) << c.line;
    }
    // A line longer than the line's room is cut and read safely.
    world_->Interface().SetTypedLine(std::string(300, 'M').c_str());
    EXPECT_EQ(world_->CheckUnlockWord(), 0);
}

TEST_F(ServicesTest, DefeatOutsideVersusGoesDownAndInVersusRespawns) {
    OpenWorld(false);
    Actor& actor = *world_->CurrentStage()->Player();
    world_->OnLocalPlayerDefeated();
    EXPECT_EQ(world_->State(), kStateDown);
    EXPECT_TRUE(world_->Notice().Shown());

    world_->SetState(kStatePlay);
    world_->Session().SetVersus(true);
    world_->CreateGameMode(12);
    world_->OnLocalPlayerDefeated();
    EXPECT_EQ(world_->State(), kStatePlay);
    EXPECT_EQ(actor.Motion().Action(), kActEnterAppear);
    EXPECT_EQ(actor.PlayerSide().RevivalCount(), 1);
    EXPECT_EQ(actor.PlayerSide().RevivalValue(), 100);

    world_->Revive();
    EXPECT_EQ(actor.PlayerSide().RevivalCount(), 2);
    EXPECT_EQ(world_->CurrentStage()->Regions().Entries(), 1);
    EXPECT_EQ(link_.syncs, 1) << "the server has everything before the region is entered again";
}

// The character calls that the world answers from its own state: the
// speed-up a walk ramps by ("/SPEEDUP"), a magic hit's delay (the duration
// of its magic set), the local player's defeat and the walk-to direction.
TEST_F(ServicesTest, TheCharactersCallsReachTheWorldsState) {
    OpenWorld(false);
    ActorServices& s = world_->Actors();
    EXPECT_FLOAT_EQ(s.AccelerationStep(), 1.2f);
    world_->Tuning().SetSpeedUp(3.0f);
    EXPECT_FLOAT_EQ(s.AccelerationStep(), 3.0f);

    const struct {
        int magic, level;
        float delay;
    } magics[] = {{3, 1, 18.0f}, {22, 3, 28.0f}, {17, 2, -1.0f}, {6, 1, 0.0f}, {36, 1, 0.0f}, {3, 0, 0.0f}};
    Actor& victim = *world_->CurrentStage()->Player();
    for (const auto& m : magics)
        EXPECT_FLOAT_EQ(s.StartMagicTargetEffect(victim, m.magic << 8 | m.level), m.delay)
            << m.magic << "_" << m.level;
    // With the magic's set loaded (a weapon that names it) its target
    // effect plays on the victim.
    world_->SetProgramManagers(&programs_);
    std::vector<DatabaseCell> weapon(118);
    char magicText[] = "$magic_3_1";
    weapon[117] = DatabaseCell{1, 0, magicText};
    victim.Combat().SetAttackRecord(0, DbRecord(weapon.data(), static_cast<int>(weapon.size())));
    s.AddCharacter(victim);
    const int32_t key = victim.Combat().MagicRecord(0);
    ASSERT_EQ(key, 3 << 8 | 1);
    const MagicEffectSet* set = nullptr;
    for (const auto& m : programs_.Effects()->MagicSets())
        if (m->magic == 3 && m->level == 1) set = m.get();
    ASSERT_NE(set, nullptr);
    const size_t before = set->running.size();
    EXPECT_FLOAT_EQ(s.StartMagicTargetEffect(victim, key), 18.0f);
    EXPECT_EQ(set->running.size(), before + 1) << "the hit shows on the victim";
    s.RemoveCharacter(victim);
    victim.Combat().SetAttackRecord(0, DbRecord());

    s.OnLocalPlayerDefeated();
    EXPECT_EQ(world_->State(), kStateDown);
    EXPECT_TRUE(world_->Notice().Shown());

    const float* direction = world_->CurrentStage()->Control().DesiredDirection();
    world_->CurrentStage()->Control().SetDesiredDirection(1.0f, -2.0f, direction[2]);
    s.ClearWalkTo();
    EXPECT_EQ(direction[0], 0.0f) << "the player no longer turns back to where it was going";
    EXPECT_EQ(direction[1], 0.0f);
    EXPECT_EQ(s.PlaceOnGround(world_->CurrentStage()->Player()->Node()), 0)
        << "a stage without a scene has no ground";

    world_->SetStage(nullptr);
    s.ClearWalkTo();
    s.AddShadowCaster(5);
    s.RemoveShadowCaster(5);
    EXPECT_EQ(s.PlaceOnGround(5), 0) << "no stage, no ground";
}

}  // namespace
