// Entering and leaving a level: the sample's chapter 1 level file read from
// the world's level pack, each region's scene made in a test scene graph (a
// flat ground and a camera), the local player, the turns of chapters 2 and 3,
// the level title after the fade, the region change and the stage services.
#include <gtest/gtest.h>
#include <platform/input.h>
#include <platform/sys.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "characters/actor_stats.h"
#include "characters/actor_template_cache.h"
#include "characters/player_record.h"
#include "engine/app/interval_timer.h"
#include "engine/files/data_pack.h"
#include "engine/input/input_devices.h"
#include "game/stage/pack_region_loader.h"
#include "game/stage/shadows.h"
#include "game/stage/stage_trigger_host.h"
#include "game/world/game_world.h"
#include "game/world/program_managers.h"
#include "game/world/world_actor_services.h"
#include "game/world/world_stage_services.h"
#include "gamedata/game_database.h"
#include "gamedata/pack_key.h"
#include "scene/character_model.h"
#include "scene/scene_facade.h"
#include "screens/front_end.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/notes_screen.h"
#include "screens/mission_notes.h"
#include "screens/save_slots.h"
#include "talk/dialogue_host.h"
#include "talk/talk_session.h"
#include "tests/game/stage/stage_test_support.h"
#include "tests/game/world/quiet_world_panels.h"
#include "tests/game/world/scratch_game_dir.h"
#include "tests/support/recording_world_link.h"
#include "ui/ime_text_input.h"

namespace fs = std::filesystem;

namespace {

// Serves every chapter's level file from the sample's "chapter1.lvl" and
// makes the two regions' scenes: the courtyard around (500, 500) and the
// gate around (500, 1500), each with its start dummy where the sample puts it.
class SampleLevelLoader : public RegionLoader {
  public:
    // Not owned, and it must be set before a level is entered, since ReadLevelFile reads through
    // the world's own packs.
    GameWorld* world = nullptr;
    // Supplied by the fixture so that the nodes are made in its scene graph and counted there.
    // Both return a node handle.
    std::function<uint32_t(float, float, float)> makeGround, makeCamera;
    uint32_t graph = 0;
    std::vector<std::string> levelReads;

    // The requested name is recorded but the contents come from chapter 1 whatever is asked. This
    // is why chapters 2 and 3 have the same two regions in these tests, and why levelReads is the
    // place to check the name.
    bool ReadLevelFile(const char* name, std::string* text) override {
        levelReads.push_back(name);
        if (!world->OpenPackEntry("chapter1.lvl", kPackLvl)) return false;
        char buffer[256];
        // Appends blocks of up to 256 bytes until a read gives 0, so the file may be of any
        // length. The entry is closed afterwards, and just when opening it succeeded.
        for (size_t n; (n = world->ReadPackEntry(kPackLvl, buffer, sizeof buffer)) > 0;)
            text->append(buffer, n);
        world->ClosePackEntry(kPackLvl);
        return true;
    }
    // Gives the scene the shared graph and a camera placed at the region's start. A path outside
    // the two known regions fails, as a missing file would.
    bool ReadRegionScene(const char* path, Scene* scene) override {
        const Region* r = Find(path);
        if (r == nullptr) return false;
        scene->graphHandle = graph;
        scene->cameraHandle = makeCamera(r->start[0], r->start[1], 0);
        return true;
    }
    bool ReadRegionObjects(const char* path, Scene* scene) override {
        const Region* r = Find(path);
        if (r == nullptr) return false;
        // A ground is added just when the scene has none, so reading the objects again for the
        // same scene does not stack a second one.
        if (scene->grounds.empty()) AddGround(scene, makeGround(500, r->centreY, 0));
        // The start is an array member, so sizeof covers all three floats, not a pointer.
        std::memcpy(scene->startPosition, r->start, sizeof r->start);
        return true;
    }
    // The sample's trigger files, placed as the game places them, when a test asks for them.
    bool LoadTriggers(const char* path, ::Region* region) override {
        // Without a trigger loader the answer is false and the region has no triggers, which is
        // how most tests here run.
        return triggers != nullptr && triggers->LoadTriggers(path, region);
    }
    std::unique_ptr<RegionLoader> triggers;

  private:
    // This nested type hides the game's own Region inside the class, which is why LoadTriggers has
    // to spell its parameter as ::Region.
    struct Region {
        float centreY;
        float start[3];
    };
    // The keys are bare lower-case file names, so MakePackKey has to bring the game's path into
    // that form before the search. The returned pointer leads into a static map and stays valid.
    const Region* Find(const char* path) const {
        static const std::map<std::string, Region> kRegions = {{"c1_01.rsd", {500, {500, 150, 0}}},
                                                               {"c1_02.rsd", {1500, {500, 1100, 0}}}};
        auto it = kRegions.find(MakePackKey(path));
        return it != kRegions.end() ? &it->second : nullptr;
    }
};

class RecordingFrontEnd : public QuietWorldPanels {
  public:
    int notesRefreshed = 0;
    std::vector<std::string> panels;
    void RefreshMissionNotes() override { ++notesRefreshed; }
    void UpdatePartyMember(int panel, const char* name, int level, float health, float mana,
                           float energy) override {
        // One text line for each update, starting with the panel number and the name, so tests can
        // match the beginning without caring about the bar values behind it.
        char line[160];
        std::snprintf(line, sizeof line, "%d %s %d %.2f %.2f %.2f", panel, name, level,
                      static_cast<double>(health), static_cast<double>(mana), static_cast<double>(energy));
        panels.emplace_back(line);
    }
};

class EnterLevel : public StageFixture {
  protected:
    // The order counts. The scratch folder gets its link to the sample's Data before the path
    // cache is flushed, so older lookups are not used. The manual clock is in place and the timer
    // frequency reset before the world is made, so its timers start on test time.
    void SetUp() override {
        StageFixture::SetUp();
        dir_.emplace("vh_level");
        fs::create_directory_symlink(fs::path(VH_GAME_DIR) / "Data", dir_->Root() / "Data");
        plat::FlushPathCache();
        plat::SetClockSource(&clock_);
        ResetEngineTimerFrequency();
        world_ = std::make_unique<GameWorld>();
        world_->SetLink(&link_);
        world_->Open(0);
        world_->UsePanels(&shownPanels_);
        std::snprintf(world_->Front()->playerName, sizeof world_->Front()->playerName, "Tester");
        // Job 1 with body type 2 gives the character file "m012.cha", the name that the tests
        // below expect.
        world_->Front()->job = 1;
        world_->Front()->bodyType = 2;
        InstallLoader();
    }
    // The reverse of SetUp: the world closes while its clock, folder and scene graph still exist,
    // and the timer frequency is reset again once the manual clock has been taken away.
    void TearDown() override {
        world_->Close();
        world_.reset();
        plat::SetClockSource(nullptr);
        ResetEngineTimerFrequency();
        dir_.reset();
        StageFixture::TearDown();
    }
    // Called again by tests that leave a level or build a new world, because LeaveLevel also drops
    // the region loader and the next EnterLevel needs one.
    void InstallLoader() {
        auto loader = std::make_unique<SampleLevelLoader>();
        loader->world = world_.get();
        loader->graph = graph.Get();
        // The counters let the leaving test work out how many nodes the loader made and how many
        // of them were grounds.
        loader->makeGround = [this](float x, float y, float z) {
            ++sceneNodes_;
            ++groundNodes_;
            return Ground(x, y, z, 500);
        };
        loader->makeCamera = [this](float x, float y, float z) {
            ++sceneNodes_;
            return Camera(x, y, z);
        };
        // The plain pointer is taken before ownership moves to the world. It is valid as long as
        // the world keeps this loader, so do not use it after LeaveLevel until InstallLoader has
        // run again.
        loader_ = loader.get();
        world_->SetRegionFiles(std::move(loader));
    }
    Vec3 Front(uint32_t node) {
        Vec3 f{};
        Node(node)->GetWorldPose(nullptr, &f, nullptr);
        return f;
    }
    // Runs due frames of 6 steps until `done` or 40 frames.
    template <class F>
    void RunFramesUntil(F done) {
        // The condition is tested before each frame, so nothing runs if it already holds. Reaching
        // the limit of 40 is silent, which is why callers check the result again afterwards.
        for (int i = 0; i < 40 && !done(); ++i) {
            clock_.AdvanceSeconds(1.0);
            world_->Frame();
        }
    }

    std::optional<ScratchGameDir> dir_;
    plat::ManualClock clock_;
    RecordingWorldLink link_;
    RecordingFrontEnd shownPanels_;
    std::unique_ptr<GameWorld> world_;
    SampleLevelLoader* loader_ = nullptr;
    // Running totals since the test began; they do not go down when a node is destroyed.
    int sceneNodes_ = 0;  // grounds and cameras the loader made
    int groundNodes_ = 0;
};

TEST_F(EnterLevel, ChapterOnePutsThePlayerAtTheCourtyardStart) {
    world_->EnterLevel(1);
    Stage* stage = world_->CurrentStage();
    ASSERT_NE(stage, nullptr);
    // Comparing the whole list also shows that entering reads the level file once.
    EXPECT_EQ(loader_->levelReads, std::vector<std::string>{"chapter1.lvl"}) << "the level list's file name";
    ASSERT_EQ(stage->Active(), 1);
    ASSERT_EQ(stage->Regions().Count(), 2);
    ASSERT_NE(stage->Regions().Current(), nullptr);
    // The courtyard is current and the gate waits in slot 1. The names are held in upper case,
    // though the loader's keys and the ChangeRegion calls below use lower case.
    EXPECT_STREQ(stage->Regions().Current()->name, "C1_01");
    EXPECT_STREQ(stage->Regions().Slots()[1]->name, "C1_02");
    EXPECT_STREQ(stage->Regions().Current()->scenePath, "..\\Data\\Database\\C1_01.rsd")
        << "the levels folder";
    EXPECT_STREQ(stage->Regions().Slots()[1]->triggerPath, "..\\Data\\Database\\C1_02.TRG");
    EXPECT_EQ(stage->Regions().Current()->music, 2);
    EXPECT_EQ(stage->Regions().Slots()[1]->rainOn, 1) << "the gate's rain";
    // The gate's record already says rain while the look still says none: a region's weather is
    // applied when it becomes current, not when the level file is read.
    EXPECT_EQ(stage->Look().RainOn(), 0);
    EXPECT_FLOAT_EQ(stage->Look().AppliedFarPlane(), 5000.0f) << "FarPlane 1 of the settings' default";

    // The local player from the profile's character numbers, dropped onto
    // the ground below the start dummy, with its own record.
    Actor* player = stage->Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Identity().FileName(), "m012.cha") << "the character file is what the player loads";
    EXPECT_EQ(player->Identity().Name(), "m012");
    const Vec3 p = Pos(player->Node());
    EXPECT_FLOAT_EQ(p.x, 500.0f);
    EXPECT_FLOAT_EQ(p.y, 150.0f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    ASSERT_NE(world_->LocalStats(), nullptr);
    // The actor and the world must share one record, not hold equal copies, so that a change made
    // through either is seen by both.
    EXPECT_EQ(player->Stats(), world_->LocalStats());
    EXPECT_EQ(world_->LocalStats()->Name(), "Tester");
    EXPECT_EQ(world_->LocalStats()->Filename(), "m012.cha");
    EXPECT_EQ(world_->LocalStats()->Word(stats_id::kOwnerId), -1) << "the server assigns the id";
    EXPECT_EQ(player->Identity().NetId(), -1);
    EXPECT_EQ(player->Presentation().Balloon(), -1) << "a world with no pictures makes no chat balloon";

    EXPECT_EQ(shownPanels_.notesRefreshed, 1);
    ASSERT_EQ(shownPanels_.panels.size(), 1u);
    // The first nine characters are the panel number, a space, "Tester" and another space. The
    // level and the bars after them are left open.
    EXPECT_EQ(shownPanels_.panels[0].substr(0, 9), "0 Tester ") << "party panel 0 is the local player";
    EXPECT_EQ(world_->Front()->gameScreensCreated, 1);
    EXPECT_EQ(world_->Front()->menuSceneLoaded, 0);
    EXPECT_TRUE(world_->LocalRecord());
    EXPECT_EQ(world_->Session().LevelNumber(), 1);
    EXPECT_EQ(world_->State(), kStateSlideShow) << "chapter 1 opens with its slide show";
}

// The level's notes window opens on its first note: the note's text is in
// the text pane before the player picks a title.
TEST_F(EnterLevel, TheNotesWindowShowsTheFirstNoteWhenTheLevelStarts) {
    // Takes the place of the recording panels from SetUp, which would note the refresh without
    // filling the notes book.
    world_->UsePanels(nullptr);  // the front end's own panels, the notes book's view
    world_->EnterLevel(1);
    MissionNotes* notes = world_->Front()->notes;
    ASSERT_NE(notes, nullptr);
    ASSERT_GT(notes->ShownCount(), 0);
    EXPECT_EQ(notes->Current(), notes->ShownNote(0));
    InGameScreenContext* screens = world_->Front()->GameScreens();
    ASSERT_NE(screens, nullptr);
    // The expected lines come from the same wrapping function as the window's text, so the test
    // checks which note is shown, not where its lines break.
    const std::vector<std::string> expected = WrapNoteText(notes->Text(notes->ShownNote(0)));
    const std::vector<NotesScreen::Line>& lines = NotesScreen::Lines(*screens);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].text, expected[i]) << "line " << i;
}

// A party member's record changed by a message is clamped and reaches its
// head-up panel in the next frame; a record no player holds is left alone.
TEST_F(EnterLevel, APartyMembersChangedRecordReachesItsPanelInTheNextFrame) {
    world_->EnterLevel(1);
    // Chapter 1 opens in its slide show, so the state is set by hand to have the next frame run as
    // play.
    world_->SetState(kStatePlay);
    Stage* stage = world_->CurrentStage();
    ASSERT_NE(stage, nullptr);
    ActorStats* member = stage->Cast().PartyRecords()[0].get();
    ActorStats* free = stage->Cast().PartyRecords()[1].get();
    ASSERT_TRUE(member != nullptr && free != nullptr);
    // The owner id makes this record a held one, and the slot decides that its values go to panel
    // 1. The second record gets neither, which is the difference being tested.
    member->Set(stats_id::kOwnerId, 7);
    member->Set(stats_id::kHudSlot, 1);
    for (ActorStats* r : {member, free}) {
        // Both records get 150 health with a maximum of 100. The held one must come down to 100
        // and the free one must stay at 150.
        r->Set(stats_id::kMaxHealth, 100);
        r->Set(stats_id::kHealth, 150);
    }
    // Entering the level has already updated the panels, so the list is emptied to leave just what
    // the next frame sends.
    shownPanels_.panels.clear();
    clock_.AdvanceSeconds(1.0);
    world_->Frame();
    EXPECT_EQ(member->Word(stats_id::kHealth), 100);
    EXPECT_EQ(free->Word(stats_id::kHealth), 150);
    bool shown = false;
    // Looks for a line that starts with "1 ". The space is part of the match, so a panel number
    // such as 10 would not count.
    for (const std::string& line : shownPanels_.panels) shown = shown || line.rfind("1 ", 0) == 0;
    EXPECT_TRUE(shown) << "panel 1 refreshed";
}

TEST_F(EnterLevel, AnotherLevelReusesTheStageAndTalkAndChaptersTwoAndThreeTurnThePlayer) {
    world_->EnterLevel(1);
    ASSERT_TRUE(world_->CurrentStage() && world_->CurrentStage()->Player());
    Stage* stage = world_->CurrentStage();
    TalkSession* talk = world_->Focus().Talk();
    // Chapter 1 applies no turn, so its direction is the base against which the turns of chapters
    // 2 and 3 are measured.
    const Vec3 f1 = Front(stage->Player()->Node());

    world_->EnterLevel(2);
    EXPECT_EQ(world_->CurrentStage(), stage);
    EXPECT_EQ(world_->Focus().Talk(), talk);
    EXPECT_EQ(loader_->levelReads.back(), "chapter2.lvl");
    ASSERT_TRUE(stage->Player());
    EXPECT_EQ(stage->Player()->Stats(), world_->LocalStats()) << "a new record for the new player";
    const Vec3 f2 = Front(stage->Player()->Node());
    // Both horizontal components change sign, which is a half turn.
    EXPECT_NEAR(f2.x, -f1.x, 1e-4f);
    EXPECT_NEAR(f2.y, -f1.y, 1e-4f);
    // The camera is put behind the turned player.
    const Vec3 cam = Pos(stage->CurrentScene()->cameraHandle), at = Pos(stage->Player()->Node());
    // The dot product of the vector from player to camera with the player's front is negative when
    // the camera stands behind.
    EXPECT_LT((cam.x - at.x) * f2.x + (cam.y - at.y) * f2.y, 0.0f);

    world_->EnterLevel(3);
    ASSERT_TRUE(stage->Player());
    const Vec3 f3 = Front(stage->Player()->Node());
    // A zero dot product proves a right angle but not which side it lies on, so the probe below
    // settles the direction.
    EXPECT_NEAR(f3.x * f1.x + f3.y * f1.y, 0.0f, 1e-4f) << "a quarter turn";
    // -90 degrees turns the other way from the engine's +90.
    SceneNode* probe = Node(scene_->CreateGroupNode(0));
    // A spare node gets the chapter 1 direction and the engine's own -90 degree turn. Its result
    // is the expected value, so the test does not assume which way the engine counts angles.
    float front[3] = {f1.x, f1.y, 0}, up[3] = {0, 0, 1};
    probe->SetWorldPose(nullptr, front, up);
    probe->Turn(-90.0f, 0);
    Vec3 expected{};
    probe->GetWorldPose(nullptr, &expected, nullptr);
    EXPECT_NEAR(f3.x, expected.x, 1e-4f);
    EXPECT_NEAR(f3.y, expected.y, 1e-4f);
    graph.DestroyNode(probe->Handle());

    world_->EnterLevel(7);  // an empty row of the level list
    // The number is still 3 and the player is still there, so the row must be checked before the
    // current level is left.
    EXPECT_EQ(world_->Session().LevelNumber(), 3);
    EXPECT_TRUE(stage->Player()) << "nothing was left";
}

TEST_F(EnterLevel, TheTitleNoticeFollowsTheFadeInPlayOutsideVersusGames) {
    struct Case {
        int32_t versus;
        bool notice;
    };
    // Each pass enters chapter 1 again, which brings back the loading screen at full strength and
    // starts without a notice. The versus mark is set after entering and before any frame runs.
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        world_->EnterLevel(1);
        world_->Session().SetVersus(c.versus);
        world_->SetState(kStatePlay);
        ASSERT_EQ(world_->ViewState().loadingScreenShown, 1) << "entering shows the loading screen";
        EXPECT_FALSE(world_->Notice().Shown());
        clock_.AdvanceSeconds(1.0);
        world_->Frame();
        // Six steps of 0.02 take 0.12 off, leaving 0.88 after the first frame. At that rate the
        // fade ends within about nine frames, well inside the limit of 40.
        EXPECT_NEAR(world_->ViewState().loadingFade, 1.0f - 6 * 0.02f, 1e-5f)
            << "the fade takes the frame's steps";
        EXPECT_FALSE(world_->Notice().Shown()) << "not before the fade ends";
        RunFramesUntil([&] { return world_->ViewState().loadingScreenShown == 0; });
        EXPECT_EQ(world_->ViewState().loadingScreenShown, 0);
        EXPECT_EQ(world_->Notice().Shown(), c.notice) << "versus " << c.versus;
        if (c.notice) {
            EXPECT_EQ(world_->Notice().Text(), world_->Database()->Level(1)->name);
            // Guards the comparison above, which would also hold if the notice and the database
            // name were both empty.
            EXPECT_NE(world_->Notice().Text(), "");
        }
    }
    // The black screen after a slide show ends the same way.
    world_->Session().SetVersus(false);
    // Lets any remaining notice time run out, so the notice seen at the end has to come from the
    // black screen's fade.
    world_->Notice().Update(100.0f);
    world_->ShowBlackPicture();
    RunFramesUntil([&] { return world_->ViewState().blackScreenShown == 0; });
    EXPECT_EQ(world_->ViewState().blackScreenShown, 0);
    EXPECT_TRUE(world_->Notice().Shown());
}

// The item warp's end takes the player back to the level's start region
// once the server has caught up; a warp in the start region stays there.
TEST_F(EnterLevel, AnItemWarpReturnsToTheStartRegionAfterItsTime) {
    world_->EnterLevel(1);
    world_->SetState(kStatePlay);
    Stage* stage = world_->CurrentStage();
    ASSERT_NE(stage->Regions().Start(), nullptr);
    EXPECT_STREQ(stage->Regions().Start()->name, "C1_01");
    world_->ChangeRegion("c1_02");
    ASSERT_STREQ(stage->Regions().Current()->name, "C1_02");
    // The order matters: the player was just taken to C1_02, and the first warp brings it back to
    // C1_01, where the second pass begins.
    for (const char* from : {"C1_02", "C1_01"}) {
        ASSERT_TRUE(stage->Player());
        // Taken before the action starts, because ChangeRegion has already asked the server once.
        // The warp must add exactly one request.
        const int syncs = link_.syncs;
        stage->Player()->StartAction(kActItemWarp, 0);
        ASSERT_EQ(stage->Player()->Motion().Action(), kActItemWarp);
        RunFramesUntil([&] { return link_.syncs > syncs; });
        EXPECT_EQ(link_.syncs, syncs + 1) << "from " << from;
        EXPECT_STREQ(stage->Regions().Current()->name, "C1_01") << "from " << from;
        // The player is fetched from the stage again, not kept from before the warp, because its
        // actor may have been made anew.
        ASSERT_TRUE(stage->Player());
        EXPECT_NE(stage->Player()->Motion().Action(), kActItemWarp) << "from " << from;
    }
}

// The characters' ground and shadows are the current region's: a lifted
// player lands, and a hidden character casts no shadow until shown again.
TEST_F(EnterLevel, CharactersUseTheCurrentRegionsGroundAndShadowCasters) {
    DataPack models;
    ASSERT_EQ(models.Open((std::string(VH_GAME_DIR) + "/Data/mdl001.dfo").c_str()), 1);
    // The player's character is loaded from this pack. Without it there would be no body node, and
    // the shadow checks below need one.
    env_.modelPack = &models;
    world_->EnterLevel(1);
    world_->SetState(kStatePlay);
    Stage* stage = world_->CurrentStage();
    ASSERT_TRUE(stage->Player());
    ASSERT_NE(stage->Shadows(), nullptr);
    Actor& player = *stage->Player();
    ActorServices& s = world_->Actors();
    // Taken from the present height, so the landing check needs just a lower z and not the exact
    // height of the ground.
    const float lifted = Pos(player.Node()).z + 100.0f;
    SceneNodeHandle(player.Node()).MoveUp(100.0f, 0);
    ASSERT_FLOAT_EQ(Pos(player.Node()).z, lifted);
    EXPECT_EQ(s.PlaceOnGround(player.Node()), 1);
    EXPECT_LT(Pos(player.Node()).z, lifted);

    // Counts how often a node stands in the fixed caster table, so a double entry shows as 2 where
    // a simple search would hide it.
    auto listed = [&](uint32_t node) {
        const ShadowCasters& c = *stage->Shadows();
        return std::count(c.casters, c.casters + ShadowCasters::kMaxCasters, node);
    };
    ASSERT_NE(player.BodyNode(), 0u);
    player.SetVisible(0);
    EXPECT_EQ(listed(player.BodyNode()), 0);
    player.SetVisible(1);
    EXPECT_EQ(listed(player.BodyNode()), 1);
    player.SetVisible(1);
    EXPECT_EQ(listed(player.BodyNode()), 1) << "listed once";
}

TEST_F(EnterLevel, ChangingRegionMovesThePlayerWithItsRecordAndAnUnknownNameChangesNothing) {
    world_->EnterLevel(1);
    world_->SetState(kStatePlay);
    // Kept to show that the same record object passes to the new region's player, with whatever it
    // holds, instead of a fresh one.
    ActorStats* record = world_->LocalStats();
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(world_->CurrentStage()->Player());
    world_->CurrentStage()->Player()->EquipModel(0, 1, 2);  // the sample sword
    // Confirms that the sword is in hand before the change; otherwise the later check could fail
    // for a reason that has nothing to do with regions.
    ASSERT_EQ(world_->CurrentStage()->Player()->Equipment().WeaponType(0), 1);
    world_->ChangeRegion("c1_02");
    Stage* stage = world_->CurrentStage();
    ASSERT_NE(stage->Regions().Current(), nullptr);
    EXPECT_STREQ(stage->Regions().Current()->name, "C1_02") << "names compare in any case";
    EXPECT_EQ(link_.syncs, 1) << "the server is asked to catch up first";
    ASSERT_TRUE(stage->Player());
    EXPECT_EQ(stage->Player()->Stats(), record);
    EXPECT_EQ(stage->Player()->Equipment().WeaponType(0), 1) << "the new region's player carries the sword";
    EXPECT_EQ(stage->Player()->Equipment().WeaponId(0), 2);
    const Vec3 p = Pos(stage->Player()->Node());
    EXPECT_FLOAT_EQ(p.y, 1100.0f);
    EXPECT_EQ(stage->Look().RainOn(), 1);
    EXPECT_EQ(world_->ViewState().loadingScreenShown, 1);

    // The region stays, yet the request count rises to 2: the server is asked to catch up before
    // the name is looked up, so an unknown name still costs one request.
    world_->ChangeRegion("c1_09");
    EXPECT_STREQ(stage->Regions().Current()->name, "C1_02");
    EXPECT_EQ(link_.syncs, 2);
}

// The trigger files' villagers load the villager's character: a model that
// stands on the ground where the file places it, in both regions.
TEST_F(EnterLevel, TheSampleVillagersStandWithTheirModels) {
    DataPack models;
    ASSERT_EQ(models.Open((std::string(VH_GAME_DIR) + "/Data/mdl001.dfo").c_str()), 1);
    env_.modelPack = &models;
    // Has to be set before the level is entered, because the first region's triggers, and the
    // villagers among them, are placed while it loads.
    loader_->triggers = MakePackRegionLoader(world_.get(), world_->Actors(), 0, "");
    world_->EnterLevel(1);
    world_->SetState(kStatePlay);
    struct Case {
        const char* region;
        const char* prop;
        float x, y;
    } cases[] = {{"c1_01", "GUARD", 560, 900}, {"c1_02", "Villager", 300, 1300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prop);
        world_->ChangeRegion(c.region);
        // Looked up after each change, since the props belong to the region that is current.
        Actor* prop = world_->Actions().FindNpc(c.prop);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->Loaded(), 1) << "its character file was read";
        EXPECT_NE(LookupCharacterModel(prop->Equipment().ModelHandle()), nullptr);
        EXPECT_EQ(prop->PlayerSide().MoveMode(), 1) << "the action key may talk to it";
        EXPECT_EQ(prop->Motion().Smoother().node, prop->Node()) << "its motion smoother follows it";
        const Vec3 p = Pos(prop->Node());
        // The position comes from the trigger file. The test ground is flat at height 0, so the
        // drop must end there.
        EXPECT_NEAR(p.x, c.x, 1e-2f);
        EXPECT_NEAR(p.y, c.y, 1e-2f);
        EXPECT_NEAR(p.z, 0.0f, 1e-2f) << "dropped onto the ground";
    }
}

// The face and body chosen at creation are what the player wears in play,
// on its first region and after a region change; another player wears its
// record's. The sample has faces and bodies 0..3 and 6 for each character.
TEST_F(EnterLevel, TheChosenFaceAndBodyAreWornInPlayAndByOtherPlayers) {
    DataPack models;
    ASSERT_EQ(models.Open((std::string(VH_GAME_DIR) + "/Data/mdl001.dfo").c_str()), 1);
    env_.modelPack = &models;
    // Set before entering, as the player is built from these numbers: face 1 and body 3 of "m012"
    // give the parts "m012f1" and "m012b3".
    world_->Front()->faceIndex = 1;
    world_->Front()->bodyIndex = 3;
    world_->EnterLevel(1);
    world_->SetState(kStatePlay);
    Stage* stage = world_->CurrentStage();
    ASSERT_TRUE(stage != nullptr && stage->Player());
    // Checks one character's head and body: the part's name, a mesh with vertices, and a place in
    // the model's list of attached nodes. The name alone would also match a part that was loaded
    // but never joined to the skeleton.
    auto wears = [](const Actor& a, const char* face, const char* body) {
        const CharacterModelHandle model(a.Equipment().ModelHandle());
        std::vector<uint32_t> attached;
        // The size of the list so far is the next index to ask for, and the first 0 ends it.
        for (uint32_t n; (n = model.GetAttachedNode(static_cast<int>(attached.size()))) != 0;)
            attached.push_back(n);
        for (const auto& [node, name] : {std::pair{a.HeadNode(), face}, std::pair{a.BodyNode(), body}}) {
            SCOPED_TRACE(name);
            const SceneNodeHandle n(node);
            EXPECT_STREQ(n.GetName(), name);
            const auto* vertices = static_cast<const int*>(n.GetMeshPartInfo(1));
            EXPECT_TRUE(vertices != nullptr && *vertices > 0) << "the part's mesh loaded";
            EXPECT_NE(std::find(attached.begin(), attached.end(), node), attached.end())
                << "skinned to the character";
        }
    };
    ASSERT_NE(stage->Player()->Equipment().ModelHandle(), 0u);
    wears(*stage->Player(), "m012f1", "m012b3");
    // The choice must reach the record as well as the model, because other players are dressed
    // from a record, as the remote player below is.
    EXPECT_EQ(world_->LocalStats()->Word(stats_id::kHeadId), 1);
    EXPECT_EQ(world_->LocalStats()->Word(stats_id::kBodyId), 3);

    world_->ChangeRegion("c1_02");
    ASSERT_TRUE(stage->Player());
    EXPECT_STREQ(stage->Regions().Current()->name, "C1_02");
    wears(*stage->Player(), "m012f1", "m012b3");

    const float there[3] = {500, 1200, 0};
    Actor* remote = stage->AddRemotePlayer(9, "", "m011.cha", there);
    ASSERT_NE(remote, nullptr);
    // Both ids are set before SetupRemotePlayer, which takes the face and body from the record.
    remote->Stats()->Set(stats_id::kHeadId, 2);
    remote->Stats()->Set(stats_id::kBodyId, 6);
    stage->SetupRemotePlayer(remote, 2);
    wears(*remote, "m011f2", "m011b6");
    EXPECT_EQ(remote->Presentation().BalloonRow(), 2) << "its chat balloon keeps to its seat's row";
    // A face the content lacks leaves the one it wears.
    const uint32_t head = remote->HeadNode();
    // Face 5 is not in the sample, but body 0 is. The head must remain the very same node while
    // the body changes to "m011b0", so one missing part does not hold up the other.
    SetActorFaceAndBody(stage, nullptr, remote, 1, 1, 5, 0);
    EXPECT_EQ(remote->HeadNode(), head);
    wears(*remote, "m011f2", "m011b0");
    env_.modelPack = nullptr;
}

// Every job (1..4) and body type (1..2) creation offers enters chapter 1
// with its own character file loaded, its model skinned and its chosen face
// and body worn, on the level's ground, and stays in play.
TEST_F(EnterLevel, EveryOfferedJobAndBodyTypePlaysChapterOne) {
    DataPack models;
    ASSERT_EQ(models.Open((std::string(VH_GAME_DIR) + "/Data/mdl001.dfo").c_str()), 1);
    env_.modelPack = &models;
    for (int job = 1; job <= 4; ++job) {
        for (int type = 1; type <= 2; ++type) {
            // The file name is "m0", the job digit and the type digit, for example "m042" for job
            // 4 with type 2. Over both loops that makes eight characters.
            const std::string name = "m0" + std::to_string(job) + std::to_string(type);
            SCOPED_TRACE(name);
            world_->Front()->job = job;
            world_->Front()->bodyType = type;
            world_->EnterLevel(1);
            Stage* stage = world_->CurrentStage();
            ASSERT_TRUE(stage != nullptr && stage->Player());
            const Actor& player = *stage->Player();
            EXPECT_EQ(player.Identity().FileName(), name + ".cha");
            EXPECT_EQ(player.Loaded(), 1) << "the character file was found";
            EXPECT_NE(player.Equipment().ModelHandle(), 0u) << "the character model was made";
            // No face or body is chosen in this test, so the parts expected are number 0 of each.
            EXPECT_STREQ(SceneNodeHandle(player.HeadNode()).GetName(), (name + "f0").c_str());
            EXPECT_STREQ(SceneNodeHandle(player.BodyNode()).GetName(), (name + "b0").c_str());
            ASSERT_NE(stage->CurrentScene(), nullptr);
            EXPECT_FALSE(stage->CurrentScene()->grounds.empty()) << "the region has its ground";
            EXPECT_EQ(world_->Session().ReturnToMenuPending(), 0) << "a playable level is not left";
            world_->LeaveLevel();
            // Leaving the level dropped the loader, so the next combination needs a new one.
            InstallLoader();
        }
    }
    env_.modelPack = nullptr;
}

// A choice the content lacks (a user's own data without the character
// file) is not played in a void: the world goes back to the menu and says so.
TEST_F(EnterLevel, AMissingCharacterFileLeadsBackToTheMenuWithANotice) {
    world_->Front()->job = 1;
    world_->Front()->bodyType = 9;  // no "m019.cha"
    world_->EnterLevel(1);
    ASSERT_TRUE(world_->CurrentStage());
    EXPECT_EQ(world_->CurrentStage()->Player()->Loaded(), 0);
    // Entering only marks the return. The level is still there at this point and is left by a
    // later frame, which is why frames are run below.
    EXPECT_EQ(world_->Session().ReturnToMenuPending(), 1);
    world_->SetState(kStatePlay);
    // Waits for both the menu state and the notice text, since the two need not appear in the same
    // frame.
    RunFramesUntil([&] { return world_->State() == kStateMenu && !world_->Notice().Text().empty(); });
    EXPECT_EQ(world_->State(), kStateMenu);
    EXPECT_FALSE(world_->CurrentStage());
    EXPECT_FALSE(world_->Notice().Text().empty()) << "the menu says why the level was left";
}

// Server characters of one file copy their model from one hidden prototype
// in the template cache: they are skinned as it is, the last one to go takes
// it along, and a region change empties the cache without harm to the
// references still held.
TEST_F(EnterLevel, ServerCharactersOfOneFileShareOnePrototype) {
    DataPack models;
    ASSERT_EQ(models.Open((std::string(VH_GAME_DIR) + "/Data/mdl001.dfo").c_str()), 1);
    env_.modelPack = &models;
    ProgramManagers programs;
    // The template cache is reached through these managers. They are local to the test and so are
    // taken away from the world again at its end.
    world_->SetProgramManagers(&programs);
    world_->EnterLevel(1);
    world_->SetState(kStatePlay);
    Stage* stage = world_->CurrentStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(programs.Templates(), nullptr);
    ActorTemplateCache& cache = *programs.Templates();
    // Starts from an empty cache, so the sizes checked below come from the two characters spawned
    // here alone.
    cache.Clear();
    const float at[3] = {520, 300, 0}, near[3] = {560, 300, 0};
    Actor* a = stage->SpawnActor("", "E101.cha", 3, at);
    Actor* b = stage->SpawnActor("", "E101.cha", 3, near);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(cache.Size(), 1) << "one prototype for the file";
    // The cache holds one entry with two users: size counts prototypes, while CountOf counts the
    // characters that hold one.
    EXPECT_EQ(cache.CountOf(a->Identity().Template()), 2);
    EXPECT_EQ(a->Identity().Template().serial, b->Identity().Template().serial);
    Actor* proto = a->Identity().Template().actor;
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->Presentation().Visible(), 0) << "the prototype is never shown";
    EXPECT_EQ(proto->Identity().NetId(), ActorTemplateCache::kTemplateNetId);
    for (Actor* c : {a, b}) {
        ASSERT_NE(c->Equipment().ModelHandle(), 0u);
        // The copies must have models of their own, or two characters of one file would share a
        // single pose.
        EXPECT_NE(c->Equipment().ModelHandle(), proto->Equipment().ModelHandle())
            << "each character has its own copy";
        EXPECT_EQ(c->Identity().Kind(), 3);
        EXPECT_EQ(c->Loaded(), 1);
        EXPECT_NE(c->BodyNode(), 0u) << "the copy wears the prototype's body";
        const CharacterModel* mine = LookupCharacterModel(c->Equipment().ModelHandle());
        const CharacterModel* theirs = LookupCharacterModel(proto->Equipment().ModelHandle());
        ASSERT_TRUE(mine != nullptr && theirs != nullptr);
        // The counts are settled first because the loop uses one index for both models. It then
        // compares the matrices bit for bit, since a copy has no rounding to allow for.
        ASSERT_EQ(mine->SegmentCount(), theirs->SegmentCount());
        ASSERT_GT(mine->SegmentCount(), 0);
        for (int i = 0; i < mine->SegmentCount(); ++i)
            EXPECT_EQ(std::memcmp(&mine->InverseBind(i), &theirs->InverseBind(i), sizeof(Matrix44)), 0)
                << "segment " << i << " skins from the prototype's bind pose";
        // The motion data, unlike the model itself, is the same for the copy and the prototype.
        EXPECT_EQ(CharacterModelHandle(c->Equipment().ModelHandle()).GetMotionData(),
                  CharacterModelHandle(proto->Equipment().ModelHandle()).GetMotionData());
    }
    const Vec3 pb = Pos(b->Node());
    EXPECT_NEAR(pb.x, 560.0f, 1e-3f) << "placed where it was spawned";

    // The first goes: the prototype stays for the second.
    stage->ReleaseTemplateOf(*a);
    // The count has gone from two users to one, so the entry must still be there.
    EXPECT_EQ(cache.Size(), 1);
    // A copy of the reference, made while b still exists, to be used after the region change when
    // the actor can no longer be relied on.
    const TemplateRef held = b->Identity().Template();
    // A region change clears the cache; the reference still held does nothing.
    world_->ChangeRegion("c1_02");
    EXPECT_EQ(cache.Size(), 0);
    EXPECT_EQ(cache.CountOf(held), 0);
    // The entry behind this reference is already gone, and releasing it must leave the cache as it
    // is.
    cache.Release(held);
    Actor* c = stage->SpawnActor("", "E101.cha", 3, at);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cache.Size(), 1) << "a new prototype in the new region's scene";
    // The serial tells the old reference from the new entry for the same file. A pointer could not
    // promise that, since an address may be used again.
    EXPECT_NE(c->Identity().Template().serial, held.serial);
    world_->LeaveLevel();
    // Read before the managers are detached, because the cache belongs to them.
    EXPECT_EQ(cache.Size(), 0) << "leaving the level empties the cache";
    world_->SetProgramManagers(nullptr);
    // The pack is a local of this test body and is destroyed before TearDown runs, so the pointer
    // to it is cleared here.
    env_.modelPack = nullptr;
}

TEST_F(EnterLevel, LeavingClearsTheLevelAndItsPointers) {
    world_->EnterLevel(1);
    world_->SetState(kStatePlay);
    // Switched on so that the later check for 0 shows a reset and not an untouched default.
    world_->Interface().SetMouseLook(true);
    world_->LeaveLevel();
    EXPECT_EQ(world_->State(), kStateMenu);
    EXPECT_FALSE(world_->CurrentStage());
    EXPECT_FALSE(world_->Focus().Talk());
    EXPECT_FALSE(world_->LocalRecord());
    // The region loader goes with the level, which is why a test that wants to enter again has to
    // call InstallLoader first.
    EXPECT_FALSE(world_->RegionFiles());
    EXPECT_EQ(world_->LocalStats(), nullptr);
    EXPECT_EQ(world_->Interface().MouseLook(), 0);
    EXPECT_EQ(world_->Front()->gameScreensCreated, 0);
    // Grounds are scene objects and go with their region's scene; the
    // player's nodes go with the stage.
    EXPECT_EQ(SceneNode::LiveCount(), sceneNodes_ - groundNodes_);
}

TEST_F(EnterLevel, RunAutoChoosesSlideShowOrPlay) {
    world_->EnterLevel(1);
    struct Case {
        int n;
        int32_t state;
    };
    for (const Case& c : {Case{101, kStateSlideShow}, Case{103, kStateSlideShow}, Case{104, kStatePlay},
                          Case{111, kStatePlay}, Case{100, kStatePlay}, Case{7, kStatePlay}}) {
        // Back to the menu before each run, so the state found afterwards was set by this call and
        // not left by the one before.
        world_->SetState(kStateMenu);
        world_->RunAuto(c.n);
        EXPECT_EQ(world_->State(), c.state) << c.n;
    }
}

TEST_F(EnterLevel, StageServicesAnswerFromTheWorld) {
    // Built on the bare world with no level entered, so these answers must come from its settings
    // and session and not from a stage.
    WorldStageServices services(*world_);
    world_->SetState(kStateTalk);
    world_->Tuning().SetFarPlane(7);
    world_->Session().SetSlowMotion(true);
    world_->Tuning().SetFogOn(false);
    EXPECT_EQ(services.GameState(), kStateTalk);
    EXPECT_EQ(services.FarPlane(), 7) << "raw: the stage clamps it";
    EXPECT_EQ(services.SlowMotion(), 1);
    EXPECT_EQ(services.FogOn(), 0);
    EXPECT_EQ(services.CharacterQuality(), world_->Settings().Values().characterQuality);
    EXPECT_FLOAT_EQ(services.MovementScale(), 100.0f);
    EXPECT_STREQ(services.LevelFolder(), "..\\Data\\Database\\");

    services.ChangeAttribute(stats_id::kHealth, 2, 15);
    EXPECT_TRUE(link_.sent.empty()) << "no local record: nothing to change or send";
    // A record on the stack is enough here: the services need a local record to change, not an
    // actor that owns it.
    ActorStats stats;
    stats.Set(stats_id::kHealth, 40);
    world_->SetLocalStats(&stats);
    services.ChangeAttribute(stats_id::kHealth, 2, 15);
    // Operation 2 subtracts: 40 - 15 = 25.
    EXPECT_EQ(stats.GetAttr(stats_id::kHealth), 25);
    // The message repeats the operation and the amount, not the resulting 25, so the receiver has
    // to apply the change itself.
    EXPECT_EQ(link_.sent, std::vector<std::string>{"setattr 0 311 2 15"});
    // The record lives on this function's stack, so the world must let go of it before the test
    // returns and TearDown closes the world.
    world_->SetLocalStats(nullptr);
}

TEST_F(EnterLevel, ACreatedCharacterIsLoadedAfterARestartAndPlaysChapterOne) {
    // Begins with an empty list, so that the scan after the restart can be expected to find
    // exactly one character.
    world_->Front()->SaveList().ClearSaveSlots();
    // Job 3 and body type 2 come first, which is why the player at the end of the test loads
    // "m032.cha".
    const int created = world_->Front()->SaveList().CreateNewLocalCharacter(3, 2, 1, 4, "Lin");
    ASSERT_GE(created, 0);

    // A restart: the world opens again and its front end's list is read from the folder.
    world_->Close();
    world_ = std::make_unique<GameWorld>();
    world_->Open(0);
    world_->UsePanels(&shownPanels_);
    // The new world has no loader yet, and the former one pointed at the world that has just been
    // destroyed.
    InstallLoader();
    SaveSlotList& slots = world_->Front()->SaveList();
    slots.ClearSaveSlots();
    // The list was emptied just above, so the one character found has to come from the saved file.
    // Clearing the slots must therefore leave the folder alone.
    ASSERT_EQ(slots.ScanSaveFolder(), 1);
    EXPECT_STREQ(slots.Slot(0).name, "Lin");

    // Choosing it on the load screen makes it the profile the level reads.
    slots.ShowSaveSlot(0, 800);
    const FrontEnd* front = world_->Front();
    // The profile name is the slot's file name, not the character's display name "Lin".
    EXPECT_STREQ(front->profileName, slots.Slot(0).fileName);
    EXPECT_EQ(front->job, 3);
    EXPECT_EQ(front->bodyType, 2);
    world_->EnterLevel(1);
    ASSERT_NE(world_->LocalStats(), nullptr);
    EXPECT_EQ(world_->LocalStats()->Name(), "Lin");
    ASSERT_TRUE(world_->CurrentStage() && world_->CurrentStage()->Player());
    EXPECT_EQ(world_->CurrentStage()->Player()->Identity().FileName(), "m032.cha");
    slots.ClearSaveSlots();
}

// Steps the level's talk, confirming each shown sentence, until it ends.
void TalkToTheEnd(TalkSession& talk) {
    // Updates without pressing a key while the talk is in other states, and the limit of 2000
    // keeps a talk that cannot finish from looping for ever. The caller must have checked that the
    // host exists.
    for (int i = 0; i < 2000 && talk.host->state != kTalkFinished; ++i) {
        talk.Update(1.0f);
        if (talk.host->state == kTalkShowing || talk.host->state == kTalkTextPaused) talk.host->OnKey(13);
    }
}

TEST_F(EnterLevel, TheLevelFilesTalkRunsTriggersAndCharactersTalks) {
    world_->EnterLevel(1);
    TalkSession* talk = world_->Focus().Talk();
    ASSERT_NE(talk, nullptr);
    ASSERT_EQ(talk->running, 1) << "the level file's SCRIPT line starts the talk";
    ASSERT_TRUE(talk->host);
    ASSERT_NE(talk->host->FindNamedNode("GateGuard"), nullptr) << "the chapter's talk file with its include";
    ASSERT_NE(world_->Database()->GetString(8), nullptr);
    // Finding the node shows that the chapter's talk file and its include were read. The font is
    // compared with a database string, so the talk must have been set up with the game's data.
    EXPECT_EQ(talk->host->FindNamedNode("GateGuard")->font, world_->Database()->GetString(8))
        << "talks are written in the game's UI font";
    world_->SetState(kStatePlay);

    // A volume fires: its talk runs and it waits while the talk shows text.
    WorldStageServices services(*world_);
    // The real host joined to the world's services, where the trigger tests use a recording one,
    // so firing a volume here reaches the actual talk session.
    StageTriggerHost host(*world_->CurrentStage(), services);
    TriggerObject volume;
    volume.Init(0, "GateGuard");
    volume.Fire(host);
    EXPECT_EQ(volume.waiting, 1);
    EXPECT_EQ(world_->State(), kStateTalk);
    EXPECT_EQ(world_->Focus().Trigger(), "GateGuard");
    EXPECT_EQ(services.TalkBusy(), 1) << "props do not start another talk meanwhile";
    volume.Update(1.0f, host);
    // The talk is still showing its text, so an update of the volume must leave it waiting and not
    // close it early.
    EXPECT_EQ(volume.waiting, 1);
    TalkToTheEnd(*talk);
    // The volume learns that the talk is over in its own update, so this call is needed after
    // TalkToTheEnd before the world is back in play.
    volume.Update(1.0f, host);
    EXPECT_EQ(volume.waiting, 0);
    EXPECT_EQ(world_->State(), kStatePlay);
    EXPECT_TRUE(world_->Focus().Trigger().empty());

    // A name the talk file does not have starts nothing and holds nothing.
    TriggerObject silent;
    silent.Init(0, "Nobody");
    silent.Fire(host);
    // Waiting must stay 0: no talk was started, so there would be no ending to release the volume.
    EXPECT_EQ(silent.waiting, 0);
    EXPECT_EQ(services.TalkBusy(), 0);

    // A character's own talk is the one named after it.
    Actor villager(world_->Actors());
    villager.Identity().SetName("Villager");
    // Makes the character the focus partner. The talk itself starts with StartTalk below, and the
    // two calls are made in this order.
    services.BeginTalkWith(villager);
    EXPECT_EQ(world_->Focus().Partner(), &villager);
    WorldActorServices actorServices(*world_);
    actorServices.StartTalk(villager);
    EXPECT_EQ(talk->host->currentTalkName, "Villager");
    EXPECT_EQ(actorServices.TalkEnded(), 0);
    // Two separate updates are needed: the first marks the partner and keeps the talk state, and
    // the second clears the partner. Merging them would hide that order.
    talk->Update(1.0f);
    EXPECT_EQ(villager.Presentation().TalkFlag(), 1)
        << "the update that places the balloon marks the partner";
    EXPECT_EQ(world_->State(), kStateTalk);
    talk->Update(1.0f);
    EXPECT_EQ(world_->Focus().Partner(), nullptr) << "and the next lets go of it";

    // A region change forgets the partner; leaving the level forgets both.
    services.BeginTalkWith(villager);
    world_->ChangeRegion("C1_02");
    EXPECT_EQ(world_->Focus().Partner(), nullptr);
    ASSERT_EQ(services.RunTriggerTalk("GateGuard"), 1);
    // Set again right before leaving, so that the empty value checked next can only be the work of
    // LeaveLevel.
    EXPECT_EQ(world_->Focus().Trigger(), "GateGuard");
    world_->LeaveLevel();
    EXPECT_TRUE(world_->Focus().Trigger().empty());
}

}  // namespace

namespace {

// Returns a plain pointer into the stage's own list, or null when there is no portal. Look it up
// again after a region change, since the triggers are those of the current region.
const StageTrigger* FindPortal(const Stage& stage) {
    for (const auto& t : stage.Cast().TriggerObjects())
        if (t && t->kind == 0 && t->name == "portal") return t.get();
    return nullptr;
}

// The world's input over the null keyboard for the length of a test.
class NullKeyboard {
  public:
    // Registers the devices first, because the world takes them by handle, and opens them last. If
    // opening the null system fails, the handle stays 0 and Open() reports it, so a test should
    // check that before pressing keys.
    explicit NullKeyboard(GameWorld& world) {
        plat::NullInput().Reset();
        if (devices_.OpenWith(nullptr, plat::CreateInputSystem(nullptr)) != 1) return;
        handle_ = RegisterInputDevices(&devices_);
        world.Input()->SetInputDevices(handle_);
        world.OpenInputDevices();
    }
    // Unregisters just what was registered, and resets the null input so that a key still held
    // does not reach a later test.
    ~NullKeyboard() {
        if (handle_ != 0) UnregisterInputDevices(&devices_);
        plat::NullInput().Reset();
    }
    bool Open() const { return handle_ != 0; }

  private:
    InputDevices devices_;
    uint32_t handle_ = 0;
};

}  // namespace

TEST_F(EnterLevel, WalkingIntoAPortalChangesRegionAndThePortalBackReturns) {
    // Set before entering so that the first region already has its portal when the level starts.
    loader_->triggers = MakePackRegionLoader(world_.get(), world_->Actors(), 0, "");
    world_->EnterLevel(1);
    world_->SetState(kStatePlay);
    NullKeyboard keyboard(*world_);
    ASSERT_TRUE(keyboard.Open());
    Stage* stage = world_->CurrentStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_STREQ(stage->Regions().Current()->name, "C1_01");
    ASSERT_TRUE(stage->Player());

    struct Leg {
        const char* from;
        const char* to;
    };
    // The second leg begins where the first one ends, so the order cannot be swapped.
    for (const Leg& leg : {Leg{"C1_01", "C1_02"}, Leg{"C1_02", "C1_01"}}) {
        ASSERT_STREQ(stage->Regions().Current()->name, leg.from);
        // Fetched inside the loop because each region has a portal of its own.
        const StageTrigger* portal = FindPortal(*stage);
        ASSERT_NE(portal, nullptr) << "the sample's portal in " << leg.from;
        const Vec3 at = Pos(portal->node);
        // West of the portal, out of its reach (and the guard's), facing it
        // with the camera behind: then forward.
        const float start[3] = {at.x - 70.0f, at.y, 0.0f};
        // The player starts 70 units west of the portal and looks along +x, so moving forward
        // leads straight into it.
        const float front[3] = {1.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
        world_->Actions().SetPlayerPosition(start, front, up, nullptr);
        // Confirms that the starting place is outside the portal's reach; otherwise the change
        // could happen without any walking.
        ASSERT_EQ(portal->fires, 0);
        const int syncs = link_.syncs;
        // Uses the key bound to the forward command instead of a fixed one, so the test does not
        // depend on the default key layout.
        plat::NullInput().SetKey(world_->Controls().CommandKey(GameWorld::kCmdUp), true);
        RunFramesUntil([&] { return std::strcmp(stage->Regions().Current()->name, leg.to) == 0; });
        // Released as soon as the region has changed. Held any longer, it would keep the player
        // walking through the frames that follow.
        plat::NullInput().SetKey(world_->Controls().CommandKey(GameWorld::kCmdUp), false);
        EXPECT_STREQ(stage->Regions().Current()->name, leg.to) << "walking in from " << leg.from;
        EXPECT_EQ(link_.syncs, syncs + 1) << "the change waits for the server, as every CHANGESCENE does";
        ASSERT_TRUE(stage->Player());
        EXPECT_EQ(stage->Player()->Stats(), world_->LocalStats());
        // A few more steps in the new region change nothing: its own portal is out of reach.
        for (int i = 0; i < 3; ++i) {
            clock_.AdvanceSeconds(1.0);
            world_->Frame();
        }
        EXPECT_STREQ(stage->Regions().Current()->name, leg.to);
        // The next leg needs the play state again, whatever state the last frames have left.
        world_->SetState(kStatePlay);
    }
}
