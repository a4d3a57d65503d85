// The chapter's characters as the sample builder writes them: their
// character files name files that are in the character pack, the definition
// archive gives what the text files give, and the player's skeleton carries
// the weapon dummies.
#include <gtest/gtest.h>
#include <platform/sys.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "characters/actor.h"
#include "characters/actor_model_file.h"
#include "characters/actor_model_set.h"
#include "characters/char_def_store.h"
#include "characters/trigger_prop.h"
#include "engine/core/engine_handle.h"
#include "engine/core/motion_data.h"
#include "engine/files/data_pack.h"
#include "gamedata/data_pack_entry_source.h"
#include "scene/character_model.h"
#include "scene/scene_graph.h"
#include "scene/scene_node.h"
#include "tests/scene/fake_environment.h"
#include "tools/samplegen/sample.h"

namespace {

// The packs are written once for the whole suite and then only read; every test opens the
// character pack again into its own pack_. A test may therefore rely on the files but not on
// anything another test loaded.
class ActorSample : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps two runs at the same time from writing into, or removing, each
        // other's folder.
        dir_ = ::testing::TempDir() + "/actor_sample_" + std::to_string(::getpid());
        ASSERT_TRUE(plat::MakeDirectories(dir_ + "/Data"));
        samplegen::SampleContext ctx(dir_);
        // Both content writers must run before WritePacks, which puts what the context gathered on
        // disk. The error count is checked last so that it covers all three steps.
        samplegen::WriteCharacterContent(ctx);
        samplegen::WriteActorContent(ctx);
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
    }
    // The written packs go with the suite: a run leaves no folder behind.
    static void TearDownTestSuite() {
        // With an error code argument remove_all reports a failure there instead of throwing, so a
        // folder that cannot be removed does not fail the suite.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // A failed assertion here makes the test framework skip the test body, so no test runs on a
    // pack that did not open.
    void SetUp() override { ASSERT_EQ(pack_.Open((dir_ + "/Data/cha001.dfo").c_str()), 1); }

    // Lower-cases the name before the lookup, so callers can pass names as the character files
    // spell them: "E101.cha" is looked up as "e101.cha". The result is true only when the entry
    // was both found and read.
    bool Entry(std::string name, std::vector<uint8_t>* out) {
        // The cast to unsigned char matters for bytes above 0x7F: tolower is undefined for
        // negative values other than EOF.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        int index = -1;
        // The short circuit keeps ReadEntry from being called with the index still at -1 after a
        // failed lookup.
        return pack_.FindEntry(name.c_str(), &index) == 1 && pack_.ReadEntry(index, out) == 1;
    }
    CharDefStore::FileReader PackReader() {
        // The reader captures the fixture, so a store holding it may be used only while the test
        // object lives. The stores here are locals of the test body, which end first.
        return [this](const std::string& path, std::vector<uint8_t>* out) { return Entry(path, out); };
    }

    // Static because the suite's setup and teardown run without a test object and every test needs
    // the same path.
    static inline std::string dir_;
    DataPack pack_;
};

TEST_F(ActorSample, CharacterFilesNameFilesThatExist) {
    for (const char* name : {"m011", "m012", "E101", "N201", "N600"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes, other;
        ASSERT_TRUE(Entry(std::string(name) + ".cha", &bytes));
        ActorModelFile f;
        // The entry's bytes carry no promise of a terminator, hence the explicit size. Passing
        // false reads the model lines too, not just the attachments.
        ReadActorModelFile(reinterpret_cast<const char*>(bytes.data()), bytes.size(), false, name, &f);
        EXPECT_TRUE(f.ended);
        EXPECT_EQ(f.collisionCount, 1);
        // A file describes its model in one of two ways: an NPC line names skeleton, skin and mesh
        // as separate files, otherwise a single .lbc holds the character. ModelAssetName swaps in
        // the extension of the packed form before the lookup.
        if (f.hasNpc) {
            EXPECT_TRUE(Entry(ModelAssetName(f.skeleton, ".lsk"), &other));
            EXPECT_TRUE(Entry(ModelAssetName(f.skin, ".lss"), &other));
            EXPECT_TRUE(Entry(ModelAssetName(f.mesh, ".lb3"), &other));
            EXPECT_EQ(f.topBone, "head");
        } else {
            EXPECT_TRUE(Entry(ModelAssetName(f.character, ".lbc"), &other));
        }
        for (int w = 0; w < f.weaponCount; ++w)
            EXPECT_TRUE(Entry(ModelAssetName(f.weapons[w].mesh, ".lb3"), &other));
    }
    // The player's weapon skins by code, and the bare-handed one by rule.
    std::vector<uint8_t> skin;
    // The rule gives "m011w01.lss" here; the loop below looks for "m012w01.lss" to "m012w03.lss".
    EXPECT_TRUE(Entry(BareHandedSkin("m011"), &skin));
    for (int w = 1; w <= 3; ++w) EXPECT_TRUE(Entry(WeaponCode("m012", w) + ".lss", &skin));
}

// Two stores answer the same requests, one by parsing the pack's text files and one from the
// definition archive. Comparing them field by field catches a builder that writes the two forms
// from different numbers.
TEST_F(ActorSample, ArchiveGivesWhatTheTextFilesGive) {
    CharDefStore text, archive;
    text.SetFileReader(PackReader());
    archive.SetSource(1, dir_ + "/Data/Database/ropose.dat");
    struct Case {
        int number;
        const char* name;
        const char* code;  // players only
    };
    // The player numbers appear with several weapon codes because the code is part of the request:
    // m011w01 and m011w03 are looked up separately under the number 11.
    const Case cases[] = {{11, "m011", "m011w01"}, {11, "m011", "m011w03"}, {12, "m012", "m012w02"},
                          {101, "E101", nullptr},  {201, "N201", nullptr},  {600, "N600", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows with a code ask through Acquire; rows without one go through AcquireFor. Both
        // stores must be asked the same way for the comparison to mean anything.
        CharDefinition* a = c.code ? archive.Acquire(c.number, c.name, c.code, nullptr)
                                   : archive.AcquireFor(c.number, c.name, nullptr, nullptr, nullptr);
        CharDefinition* t = c.code ? text.Acquire(c.number, c.name, c.code, nullptr)
                                   : text.AcquireFor(c.number, c.name, nullptr, nullptr, nullptr);
        // Stops when the archive handed out its fallback, since comparing that with the text form
        // would say nothing about the stored record.
        ASSERT_NE(a, archive.Fallback());
        EXPECT_EQ(a->characterNumber, c.number);
        EXPECT_EQ(t->characterNumber, c.number);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(a->bodyShape[k], t->bodyShape[k]);
        // Two definitions full of zeros would agree above, so one value must also be positive.
        EXPECT_GT(a->bodyShape[0], 0.0f);
        // Compares the whole clip table, so clips that one side fills and the other leaves empty
        // show up as well.
        for (int clip = 0; clip < kCharDefClips; ++clip) {
            EXPECT_EQ(a->Clip(clip).start, t->Clip(clip).start) << clip;
            EXPECT_EQ(a->Clip(clip).frameCount, t->Clip(clip).frameCount) << clip;
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(a->Clip(clip).travel[k], t->Clip(clip).travel[k]) << clip;
        }
        if (c.number < 600) {
            // Idle, walk and run: the walk and run travel, idle stays.
            EXPECT_EQ(a->Clip(1).start, 30);
            // Together with the start at 30, this puts clip 1 on frames 30 to 59.
            EXPECT_EQ(a->Clip(1).frameCount, 30);
            EXPECT_NE(a->Clip(1).travel[1], 0.0f);
            EXPECT_FLOAT_EQ(a->Clip(0).travel[1], 0.0f);
        } else {
            EXPECT_EQ(a->Clip(1).frameCount, 0);  // the rigid box has no motion header
        }
        // Each acquired definition is given back to the store it came from before the next case.
        // One release left out would keep the archive's count below from reaching 0.
        archive.Release(a);
        text.Release(t);
    }
    EXPECT_EQ(archive.Count(), 0);
}

TEST_F(ActorSample, PlayerSkeletonCarriesTheWeaponDummies) {
    FakeEnvironment env;
    // The scene loads its character files through the environment, so the pack must be set before
    // LoadCharacter. The environment is declared before the scene and thus outlives it.
    env.characterPack = &pack_;
    auto scene = std::make_unique<SceneGraph>(nullptr, &env, 3);
    ASSERT_NE(RegisterSceneGraph(scene.get()), 0u);
    CharacterModel* ch = LookupCharacterModel(scene->LoadCharacter("actor.lsk"));
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->AttachedCount(), 0);  // the body comes from the character file
    // The skeleton file and the motion are loaded in two steps, and the motion needs the model to
    // exist first.
    EXPECT_EQ(ch->LoadMotion("m011w02.lss", 0), 1);
    EXPECT_NE(ch->FindSegment("d_wpn_00_P"), 0u);
    EXPECT_NE(ch->FindSegment("d_wpn_01_P"), 0u);
    EXPECT_NE(ch->FindSegment("head"), 0u);
    CharacterModel* box = LookupCharacterModel(scene->LoadCharacter("moneybox.lbc"));
    ASSERT_NE(box, nullptr);
    // The .lbc brings its motion with it: three clips are there without a LoadMotion call.
    EXPECT_EQ(LookupMotionData(box->MotionDataHandle())->ClipCount(), 3);
    UnregisterSceneGraph(scene.get());
}

// The front end's preview of job J and body type T: "m0JT.lsk" with its
// bare-handed motion "m0JTw01.lss", dressed in "m0JTbB.lb3" and
// "m0JTfF.lb3" for the five indices the creation screen offers (0..3, 6).
TEST_F(ActorSample, EveryPreviewCharacterTheFrontEndNamesLoads) {
    FakeEnvironment env;
    env.characterPack = &pack_;
    auto scene = std::make_unique<SceneGraph>(nullptr, &env, 3);
    ASSERT_NE(RegisterSceneGraph(scene.get()), 0u);
    // Four jobs and two body types give eight names, "m011" to "m042"; job 3 with type 2 is
    // "m032".
    for (int job = 1; job <= 4; ++job)
        for (int type = 1; type <= 2; ++type) {
            const std::string base = "m0" + std::to_string(job) + std::to_string(type);
            SCOPED_TRACE(base);
            CharacterModel* ch = LookupCharacterModel(scene->LoadCharacter((base + ".lsk").c_str()));
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->LoadMotion((base + "w01.lss").c_str(), 0), 1);
            std::vector<uint8_t> bytes;
            for (int index : {0, 1, 2, 3, 6}) {
                // Only checks that the pack holds the body and face files, ten for each name; they
                // are not attached to the model.
                EXPECT_TRUE(Entry(base + "b" + std::to_string(index) + ".lb3", &bytes)) << index;
                EXPECT_TRUE(Entry(base + "f" + std::to_string(index) + ".lb3", &bytes)) << index;
            }
        }
    UnregisterSceneGraph(scene.get());
}

TEST_F(ActorSample, ModelSetsBuildFromCharacterFiles) {
    FakeEnvironment env;
    env.characterPack = &pack_;
    auto scene = std::make_unique<SceneGraph>(nullptr, &env, 3);
    const uint32_t graph = RegisterSceneGraph(scene.get());
    ASSERT_NE(graph, 0u);
    DataPackEntrySource packs;
    // The same pack is reached by two routes: the scene loads models through the environment, and
    // the loader gets this entry source as its packs. Both have to be set for a model set to
    // build.
    packs.SetPack(kPackCha, &pack_);

    ActorModelParts bandit;
    ASSERT_EQ(LoadActorModelSet(graph, &packs, "E101.cha", &bandit), 1);
    CharacterModel* ch = LookupCharacterModel(bandit.character);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->AttachedCount(), 1);
    // The body mesh handle in the parts must be the very node attached to the model, not a second
    // copy.
    EXPECT_EQ(ch->GetAttachedNode(0), bandit.bodyMesh);
    EXPECT_EQ(bandit.topBone, ch->FindSegment("head"));
    EXPECT_FLOAT_EQ(bandit.topHeight, 30.0f);
    EXPECT_EQ(bandit.collisionCount, 1);
    ASSERT_NE(bandit.collision[0].node, 0u);
    // Collision parts hang from the character's root, while a weapon hangs from its dummy segment
    // and so follows the hand's motion.
    EXPECT_EQ(LookupSceneNode(bandit.collision[0].node)->GetParentHandle(), ch->GetRootHandle());
    EXPECT_EQ(bandit.weaponCount, 1);
    ASSERT_NE(bandit.weapons[0].node, 0u);
    EXPECT_EQ(LookupSceneNode(bandit.weapons[0].node)->GetParentHandle(), ch->FindSegment("d_wpn_00_P"));
    // The second weapon bone is found even though the file gives a single weapon, so weaponBones
    // is not limited by weaponCount.
    EXPECT_EQ(bandit.weaponBones[1], ch->FindSegment("d_wpn_01_P"));
    ASSERT_NE(bandit.node, 0u);
    // The parts' own node sits above the character's root, so moving it carries the model, its
    // collision part and its weapon along.
    EXPECT_EQ(LookupSceneNode(ch->GetRootHandle())->GetParentHandle(), bandit.node);

    ActorModelParts box;
    // The spelling differs from the "N600" used earlier, yet the same file is found: the case of
    // the name does not matter.
    ASSERT_EQ(LoadActorModelSet(graph, &packs, "n600.CHA", &box), 1);
    EXPECT_NE(box.character, 0u);
    EXPECT_EQ(box.topBone, 0u);  // no "b_Head" in a money box
    EXPECT_EQ(box.weaponCount, 0);

    // A prop sharing the bandit's model clones it and reads the attachments.
    ActorModelParts prop;
    // The name is given without ".cha" here, which this call accepts.
    ASSERT_EQ(LoadActorAttachments(graph, &packs, bandit.character, "E101", &prop), 1);
    EXPECT_NE(prop.character, bandit.character);
    EXPECT_NE(prop.weapons[0].node, 0u);
    EXPECT_EQ(prop.headMesh, 0u);

    ActorModelParts missing;
    // A file the pack does not hold makes the call return 0 and leaves the character handle at 0,
    // which callers can test.
    EXPECT_EQ(LoadActorModelSet(graph, &packs, "x999.cha", &missing), 0);
    EXPECT_EQ(missing.character, 0u);
    UnregisterSceneGraph(scene.get());
}

// The character reads its model from its character file through the packs
// the world gives it; a file that is not there leaves an inert character.
class PackServices : public ActorServices {
  public:
    // Keeps the pointer without owning it, so the entry source must outlive the services and every
    // actor using them.
    explicit PackServices(PackEntrySource* packs) : packs_(packs) {}
    PackEntrySource* Packs() override { return packs_; }
    const char* TextureFolder() override { return ""; }
    NoActorBalloons balloons;
    // Hands out a reference to a member, valid only as long as this object; the tests declare the
    // services outside the block that holds the actors.
    ActorBalloons& Balloons() override { return balloons; }

  private:
    PackEntrySource* packs_;
};

TEST_F(ActorSample, ActorLoadsItsCharacterFile) {
    FakeEnvironment env;
    env.characterPack = &pack_;
    auto scene = std::make_unique<SceneGraph>(nullptr, &env, 3);
    const uint32_t graph = RegisterSceneGraph(scene.get());
    ASSERT_NE(graph, 0u);
    DataPackEntrySource packs;
    packs.SetPack(kPackCha, &pack_);
    PackServices services(&packs);
    {
        // The inner block destroys the actors before the scene is unregistered, while the handles
        // they hold can still be looked up.
        Actor bandit(services);
        EXPECT_EQ(bandit.Create(graph, "E101.cha", "E101", 3), 1);
        CharacterModel* ch = bandit.Model();
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(LookupSceneNode(ch->GetRootHandle())->GetParentHandle(), bandit.Node());
        EXPECT_EQ(bandit.CollisionCount(), 1);
        EXPECT_EQ(LookupSceneNode(bandit.CollisionNode(0))->GetParentHandle(), ch->GetRootHandle());
        EXPECT_EQ(bandit.Equipment().WeaponCount(), 1);
        EXPECT_NE(bandit.Equipment().WeaponNode(0), 0u);
        EXPECT_EQ(bandit.TopBone(), ch->FindSegment("head"));
        EXPECT_FLOAT_EQ(bandit.TopHeight(), 30.0f);
        // Runs before the sector is read, since the checks below expect it to belong to the
        // actor's own collision parts and to have a measured height.
        bandit.ApplyCharacterData();
        EXPECT_EQ(bandit.Sector().Owner(), &bandit.CollisionParts());
        EXPECT_GT(bandit.Sector().BodyHeight(), 0.0f) << "measured from the file's collision part";

        Actor missing(services);
        // Create returns 0 without the file but still makes the actor's node, so callers must
        // check Model() before using it, not just Node().
        EXPECT_EQ(missing.Create(graph, "x999.cha", "x999", 3), 0);
        EXPECT_NE(missing.Node(), 0u) << "still placed, without a model";
        EXPECT_EQ(missing.Model(), nullptr);
    }
    UnregisterSceneGraph(scene.get());
}

// The props a region's trigger file places on one character file: the
// second copies the model the first loaded instead of loading the file's
// model again; another file, or a prop no region list names, loads its own.
TEST_F(ActorSample, APropOnAFileAnotherPropLoadedCopiesItsModel) {
    FakeEnvironment env;
    env.characterPack = &pack_;
    auto scene = std::make_unique<SceneGraph>(nullptr, &env, 3);
    const uint32_t graph = RegisterSceneGraph(scene.get());
    ASSERT_NE(graph, 0u);
    DataPackEntrySource packs;
    packs.SetPack(kPackCha, &pack_);
    PackServices services(&packs);
    {
        // The whole array is handed to each Create call as the list of the region's props. Slots
        // not yet filled are null, so the first call finds nothing to copy and loads the file.
        std::unique_ptr<Actor> props[3];
        props[0] = TriggerProp::Create(services, graph, "", "E101.cha", nullptr, 2, 0, props);
        ASSERT_TRUE(props[0] && props[0]->Loaded() && props[0]->Model());
        // Spelled in another case than the first prop's "E101.cha", this must still count as the
        // same file.
        props[1] = TriggerProp::Create(services, graph, "", "e101.CHA", nullptr, 2, 0, props);
        props[2] = TriggerProp::Create(services, graph, "", "N201.cha", nullptr, 2, 0, props);
        ASSERT_TRUE(props[1] && props[1]->Model() && props[2] && props[2]->Model());
        const CharacterModel* first = props[0]->Model();
        const CharacterModel* copy = props[1]->Model();
        EXPECT_EQ(props[1]->Loaded(), 1);
        EXPECT_NE(copy, first) << "a model of its own";
        // Shared motion data is how a copy is told from a fresh load: the two loads checked
        // further down each get a different handle.
        EXPECT_EQ(copy->MotionDataHandle(), first->MotionDataHandle()) << "copied, not loaded again";
        EXPECT_EQ(LookupSceneNode(copy->GetRootHandle())->GetParentHandle(), props[1]->Node());
        EXPECT_EQ(props[1]->Equipment().WeaponCount(), 1) << "with the file's attachments";
        EXPECT_EQ(props[1]->Identity().Kind(), 2);
        EXPECT_NE(props[2]->Model()->MotionDataHandle(), first->MotionDataHandle()) << "another file";

        // Without the list argument the prop cannot see the others, so it loads its own model
        // although two props on the same file are alive.
        auto alone = TriggerProp::Create(services, graph, "", "E101.cha", nullptr, 2, 0);
        ASSERT_TRUE(alone && alone->Model());
        EXPECT_NE(alone->Model()->MotionDataHandle(), first->MotionDataHandle());
    }
    UnregisterSceneGraph(scene.get());
}

}  // namespace
