// Chapter 1 and the menu scenes as the sample builder writes them, read back
// through the packs the stage opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "game/stage/scene_file.h"
#include "game/stage/trigger_file.h"
#include "platform/sys.h"
#include "scene/assets/character_file.h"
#include "scene/assets/model_file.h"
#include "tools/samplegen/sample.h"

namespace {

// Builds the sample content once for the whole suite, in a folder whose name holds the process id,
// so test processes running side by side do not write over each other. The folder path is static
// because the suite's set-up runs without a test object. The tests only read from it.
class StageSample : public ::testing::Test {
  protected:
    // The order matters: the folder must exist before the builder writes, the content must be made
    // before WritePacks stores it, and the error count is read last so that it covers both steps.
    static void SetUpTestSuite() {
        dir_ = ::testing::TempDir() + "/sample_stage_" + std::to_string(::getpid());
        ASSERT_TRUE(plat::MakeDirectories(dir_ + "/Data/Database"));
        samplegen::SampleContext ctx(dir_);
        samplegen::WriteStageContent(ctx);
        ASSERT_TRUE(ctx.WritePacks());
        ASSERT_EQ(ctx.Errors(), 0);
    }

    // Opens the pack anew for each call and returns a copy of the entry. It uses EXPECT because a
    // fatal assertion cannot be used in a function that returns a value, so a missing entry is
    // recorded as a failure and comes back as an empty vector.
    static std::vector<uint8_t> Entry(const char* pack, const char* name) {
        DataPack p;
        EXPECT_EQ(p.Open((dir_ + "/Data/" + pack + ".dfo").c_str()), 1);
        int index = -1;
        std::vector<uint8_t> bytes;
        // The index is meaningful only after FindEntry has answered 1, hence the read hangs on
        // that result.
        if (p.FindEntry(name, &index) == 1) p.ReadEntry(index, &bytes);
        EXPECT_FALSE(bytes.empty()) << pack << " " << name;
        return bytes;
    }

    static std::string dir_;
};
std::string StageSample::dir_;

TEST_F(StageSample, RegionScenesHaveGroundWallsStartAndSun) {
    struct Region {
        const char* file;
        const char* ground;
        float startY;
    } regions[] = {{"c1_01.rsd", "STWyard", 880.0f}, {"c1_02.rsd", "STWgate", 1100.0f}};
    for (const Region& r : regions) {
        SCOPED_TRACE(r.file);
        std::vector<uint8_t> bytes = Entry("rsd001", r.file);
        // The same bytes are read twice, once for each part, into separate records, so nothing
        // checked on one side can have come from the other.
        SceneFileData statics, objects;
        ASSERT_TRUE(ReadSceneFile(r.file, bytes.data(), bytes.size(), ScenePart::kStatic, &statics));
        ASSERT_TRUE(ReadSceneFile(r.file, bytes.data(), bytes.size(), ScenePart::kObjects, &objects));
        ASSERT_TRUE(statics.hasStart);
        EXPECT_FLOAT_EQ(statics.startPosition[1], r.startY);
        ASSERT_EQ(statics.lights.size(), 1u);
        EXPECT_TRUE(statics.lights[0].isSun);
        ASSERT_FALSE(objects.objects.empty());
        // The ground has to be the first object, since the adjacency check further down takes the
        // mesh of objects[0].
        EXPECT_EQ(objects.objects[0].kind, kSceneKindGround);
        EXPECT_STREQ(objects.objects[0].name, r.ground);
        EXPECT_EQ(CollectWallObjects(objects).size(), 3u);

        // Every model the scene names is in the model pack and reads: a
        // character object (the courtyard's hazard) as a character file.
        for (const SceneObjectRecord& o : objects.objects) {
            std::vector<uint8_t> model = Entry("mdl001", o.LoadName().c_str());
            std::string error;
            if ((o.flags & kSceneFlagCharacter) != 0) {
                CharacterFile c;
                EXPECT_TRUE(ReadCharacterBinary(model.data(), model.size(), &c, &error))
                    << o.file << ": " << error;
                // A character file is in another format, so it must not fall through to the plain
                // model reader.
                continue;
            }
            ModelFile m;
            EXPECT_TRUE(ReadDb3Model(model.data(), model.size(), &m, &error)) << o.file << ": " << error;
        }
        // The ground's adjacency table has one row per face of its mesh.
        std::vector<uint8_t> model = Entry("mdl001", objects.objects[0].LoadName().c_str());
        ModelFile ground;
        std::string error;
        ASSERT_TRUE(ReadDb3Model(model.data(), model.size(), &ground, &error));
        const int32_t faces = static_cast<int32_t>(ground.objects[0].faces.size());
        // The table's name is built from the scene and the ground: "c1_01.rsd" and "STWyard" give
        // "c1_01_stwyard". The cast to unsigned char is needed because tolower is undefined for
        // negative char values.
        std::string base = std::string(r.file).substr(0, 5) + "_" + r.ground;
        for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::vector<uint8_t> adj = Entry("adj001", (base + ".adj").c_str());
        GroundAdjacency a;
        ASSERT_TRUE(ReadAdjacencyFile(base, adj.data(), adj.size(), faces, r.ground, &a));
        EXPECT_EQ(a.rows[0].size(), 6u);  // the corner face shares a corner with six others
        // Ties the .dhe entry to the same mesh by size alone, 24 bytes for each face; its contents
        // are not looked at.
        EXPECT_EQ(Entry("dhe001", (base + ".dhe").c_str()).size(), static_cast<size_t>(faces) * 24u);
    }
}

TEST_F(StageSample, CourtyardTriggersUseEveryType) {
    std::vector<uint8_t> bytes = Entry("tgr001", "c1_01.trg");
    TriggerFileData d;
    ASSERT_TRUE(ReadTriggerFile("c1_01.trg", bytes.data(), bytes.size(), &d));
    // The type number is used as the index, so the table has eight slots. Slot 0 is not asked for;
    // types 1 to 7 must each occur at least once.
    std::vector<bool> seen(8, false);
    for (const TriggerBlockRecord& b : d.blocks) {
        EXPECT_TRUE(b.hasMatrix) << b.name;
        seen[static_cast<size_t>(b.type)] = true;
    }
    for (size_t t = 1; t < seen.size(); ++t) EXPECT_TRUE(seen[t]) << "type " << t;

    std::vector<uint8_t> gate = Entry("tgr001", "c1_02.trg");
    ASSERT_TRUE(ReadTriggerFile("c1_02.trg", gate.data(), gate.size(), &d));
    // The record is the one filled from the courtyard file, so a count of exactly 4 also shows
    // that its earlier blocks were replaced.
    ASSERT_EQ(d.blocks.size(), 4u);  // the portal back, the villager, the block and the long volume
    EXPECT_STREQ(d.blocks[3].name, "EASTLANE");
    EXPECT_FLOAT_EQ(d.blocks[3].matrix[4], samplegen::kGateLaneStretch) << "stretched along y";
    // The model every volume, ladder end and sound area copies.
    Entry("mdl001", "trigger.lb3");
}

TEST_F(StageSample, ChestAndMenuCamera) {
    for (const char* name : {"cashbox.lbc", "menu_nobcam.lbc"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = Entry("mdl001", name);
        CharacterFile c;
        std::string error;
        ASSERT_TRUE(ReadCharacterBinary(bytes.data(), bytes.size(), &c, &error)) << error;
        EXPECT_FALSE(c.clips.empty());
    }
    for (const char* name : {"menu.rsd", "menuM.rsd", "menuL.rsd"}) {
        std::vector<uint8_t> bytes;
        // The menu scenes are loose files in the database folder, not pack entries, so they are
        // read directly instead of through Entry.
        ASSERT_TRUE(plat::ReadWholeFile(dir_ + "/Data/Database/" + name, &bytes)) << name;
        SceneFileData d;
        ASSERT_TRUE(ReadSceneFile(name, bytes.data(), bytes.size(), ScenePart::kAll, &d));
        bool camera = false;
        for (const SceneObjectRecord& o : d.objects) {
            // Both conditions must hold for one object: a plain model called NOBCAM would not
            // count as the animated menu camera.
            if (std::strcmp(o.name, "NOBCAM") == 0 && (o.flags & kSceneFlagCharacter) != 0) camera = true;
        }
        EXPECT_TRUE(camera) << name;
    }
}

}  // namespace
