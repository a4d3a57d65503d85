// The versus arena as the client reads it: one square region of 1000 x 1000
// units that every versus level of the level list (11 to 19) plays in. Its
// level file, scene "arena_11.rsd" with the ground's adjacency files, the
// three goal posts of the goal game and trigger file "arena_11.trg", whose
// markers the game modes use (start and reborn points, the countdown, the
// flag bases "red" and "blue", the "goal", the blocks and the start pad). Its
// level file names the arena's talk file (arena_talk_content.cpp). Also the mode
// pictures ("ready", "go", the result boards) and the strings the displays
// and the team window show. The server's side is arena_server_content.cpp.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/stage/scene_file.h"
#include "game/stage/trigger_file.h"
#include "scene/assets/mesh_records.h"
#include "scene/assets/model_file.h"
#include "tools/samplegen/arena_levels.h"
#include "tools/samplegen/lettering.h"
#include "tools/samplegen/sample.h"
#include "tools/samplegen/sample_models.h"

namespace samplegen {

namespace {

constexpr float kSide = kArenaSide;
constexpr int kCells = 10;

std::string RegionFile(const char* extension) {
    return std::string(kArenaRegion) + extension;
}

ModelObject ArenaGround() {
    ModelObject o;
    o.name = "STWarena";
    o.smoothing = 0;
    const float step = kSide / kCells;
    for (int y = 0; y <= kCells; ++y) {
        for (int x = 0; x <= kCells; ++x) {
            const float v[8] = {x * step, y * step, 0, 0, 0, 1, static_cast<float>(x), static_cast<float>(y)};
            o.vertices.insert(o.vertices.end(), v, v + 8);
        }
    }
    o.vertexCount = (kCells + 1) * (kCells + 1);
    for (int y = 0; y < kCells; ++y) {
        for (int x = 0; x < kCells; ++x) {
            const int a = y * (kCells + 1) + x, b = a + 1, c = a + kCells + 2, d = a + kCells + 1;
            o.faces.push_back(MeshFace{0, 0, {a, b, c}});
            o.faces.push_back(MeshFace{0, 0, {a, c, d}});
        }
    }
    o.materials.push_back(TexturedMaterial("mdl_ground.tga"));
    return o;
}

// Each face's row of the ground adjacency: the faces sharing a corner with it.
std::vector<std::vector<int32_t>> NeighbourRows(const std::vector<MeshFace>& faces) {
    std::vector<std::vector<int32_t>> rows(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        const std::set<int> corners(faces[i].v, faces[i].v + 3);
        for (size_t j = 0; j < faces.size() && rows[i].size() < static_cast<size_t>(kAdjacencyRowSize); ++j) {
            if (i == j) continue;
            for (int c : faces[j].v) {
                if (corners.count(c) != 0) {
                    rows[i].push_back(static_cast<int32_t>(j));
                    break;
                }
            }
        }
    }
    return rows;
}

void AddModel(SampleContext& ctx, const std::string& file, ModelObject object) {
    ModelFile f;
    f.objects.push_back(std::move(object));
    const std::vector<uint8_t> db3 = WriteDb3Model(f);
    ctx.AddPackEntry("mdl001", file, db3.data(), db3.size());
}

void WriteArenaScene(SampleContext& ctx) {
    SceneFileData scene;
    scene.numFrame = 1;
    scene.hasAmbient = true;
    scene.ambient[0] = scene.ambient[1] = scene.ambient[2] = 0.4f;
    SceneLightRecord sun;
    std::snprintf(sun.name, sizeof(sun.name), "SUN");
    sun.colour[0] = sun.colour[1] = sun.colour[2] = 1.0f;
    sun.intensity = 1.0f;
    sun.range = 100000.0f;
    const float m[16] = {1, 0, 0, 0, 0, 0.8f, -0.6f, 0, 0, 0.6f, 0.8f, 0, 500, 500, 2000, 1};
    for (int i = 0; i < 16; ++i) sun.matrix[i] = m[i];
    scene.lights.push_back(sun);
    scene.hasStart = true;
    scene.startPosition[0] = 500.0f;
    scene.startPosition[1] = 150.0f;

    // An object's name is its file name after the first underscore, and its
    // first three letters give its kind: "STWarena" is a ground.
    const ModelObject ground = ArenaGround();
    const std::vector<uint8_t> adj = WriteGroundAdjacencyFile(NeighbourRows(ground.faces));
    ctx.AddPackEntry("adj001", RegionFile("_STWarena.adj"), adj.data(), adj.size());
    const std::vector<uint8_t> dhe = WriteAdjacencyBytes(BuildFaceAdjacency(ground.faces));
    ctx.AddPackEntry("dhe001", RegionFile("_STWarena.dhe"), dhe.data(), dhe.size());
    AddModel(ctx, "arena_STWarena.lb3", ground);
    SceneObjectRecord floor;
    floor.file = "arena_STWarena.lb3";
    scene.objects.push_back(floor);

    // The goal game's three posts around the goal marker; the mode raises
    // and lowers them as the open goal changes.
    const struct {
        const char* name;
        float dx;
    } posts[] = {{"NOB_GOAL01_020", -60}, {"NOB_GOAL02_024", 0}, {"NOB_GOAL03_028", 60}};
    for (const auto& p : posts) {
        const std::string file = std::string("arena_") + p.name + ".lb3";
        const float x = kArenaGoal[0] + p.dx, y = kArenaGoal[1];
        AddModel(ctx, file, BoxBetween(p.name, x - 8, y - 8, 0, x + 8, y + 8, 120, "mdl_stone.tga"));
        SceneObjectRecord o;
        o.file = file;
        scene.objects.push_back(o);
    }

    const struct {
        const char* name;
        float x0, y0, x1, y1;
    } walls[] = {{"WALwest", -20, 0, 0, kSide},
                 {"WALeast", kSide, 0, kSide + 20, kSide},
                 {"WALsouth", -20, -20, kSide + 20, 0},
                 {"WALnorth", -20, kSide, kSide + 20, kSide + 20}};
    for (const auto& w : walls) {
        const std::string file = std::string("arena_") + w.name + ".lb3";
        AddModel(ctx, file, BoxBetween(w.name, w.x0, w.y0, 0, w.x1, w.y1, 200, "mdl_stone.tga"));
        SceneObjectRecord o;
        o.file = file;
        scene.objects.push_back(o);
    }
    ctx.AddPackText("rsd001", RegionFile(".rsd"), WriteSceneFile(scene));
}

TriggerBlockRecord Marker(const char* name, float x, float y) {
    TriggerBlockRecord b;
    std::snprintf(b.name, sizeof(b.name), "%s", name);
    b.type = TriggerType::kTrigger;
    b.enabled = true;
    b.hasMatrix = true;
    b.matrix[9] = x;
    b.matrix[10] = y;
    return b;
}

void WriteArenaTriggers(SampleContext& ctx) {
    TriggerFileData t;
    // Start points at the four corners, reborn points on the four sides.
    const float starts[4][2] = {{150, 150}, {850, 850}, {850, 150}, {150, 850}};
    const float reborn[4][2] = {{500, 100}, {500, 900}, {100, 500}, {900, 500}};
    char name[16];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "start%02d", i + 1);
        t.blocks.push_back(Marker(name, starts[i][0], starts[i][1]));
        std::snprintf(name, sizeof name, "reborn%02d", i + 1);
        t.blocks.push_back(Marker(name, reborn[i][0], reborn[i][1]));
    }
    t.blocks.push_back(Marker("countdown", 500, 500));
    t.blocks.push_back(Marker("red", kArenaRedBase[0], kArenaRedBase[1]));
    t.blocks.push_back(Marker("blue", kArenaBlueBase[0], kArenaBlueBase[1]));
    t.blocks.push_back(Marker("goal", kArenaGoal[0], kArenaGoal[1]));
    t.blocks.push_back(Marker("getlost", 500, 300));
    t.blocks.push_back(Marker("getlostblock", 500, 320));
    t.blocks.push_back(Marker("nostartblock", 500, 340));
    // Walking onto the pad runs its talk (arena_talk_content.cpp).
    t.blocks.push_back(Marker(kArenaStartPad, kArenaStartPadAt[0], kArenaStartPadAt[1]));
    ctx.AddPackText("tgr001", RegionFile(".trg"), WriteTriggerFile(t));
}

void WriteLevelFile(SampleContext& ctx) {
    // The talk file first (the start pad's talk), then the one region: music
    // 3 of the Sound table, far planes that see the whole arena.
    const std::string client = std::string("SCRIPT ") + kArenaTalkScript + "\r\n" + "REGION 1 " +
                               RegionFile(".rsd") + " " + RegionFile(".trg") +
                               " 3 3000 5000 8000 1500 2500 4000 2800 4800 7800 0.3 180 190 200 0 arena\r\n"
                               "END\r\n";
    for (const char* file : kVersusLevels) ctx.AddPackText("lvl001", file, client);
}

void WritePictures(SampleContext& ctx) {
    const CellColour gold[1] = {{200, 160, 40}};
    const CellColour slate[1] = {{50, 60, 80}};
    const CellColour red[1] = {{150, 40, 40}};
    const CellColour blue[1] = {{40, 60, 150}};
    const struct {
        const char* name;
        int w, h;
        const CellColour* colour;
    } pictures[] = {
        {"ready", 250, 100, gold},          {"go", 162, 74, gold},
        {"ch_berserk", 534, 356, slate},    {"ch_mode", 652, 480, slate},
        {"ch_modebg", 652, 480, slate},     {"ch_mode_red", 456, 180, red},
        {"ch_mode_redbg", 456, 180, red},   {"ch_mode_blue", 456, 180, blue},
        {"ch_mode_bluebg", 456, 180, blue},
    };
    for (const auto& p : pictures) AddImagePackBmp(ctx, p.name, LetteredCells(p.name, p.w, p.h, 1, p.colour));
}

// The displays' strings join the string table the database content wrote.
void AddStrings(SampleContext& ctx) {
    std::vector<uint8_t> bytes;
    if (!ctx.ReadPackEntry("dat001", "string.txt", &bytes)) {
        ctx.Fail("arena: the string table is not written yet");
        return;
    }
    std::string table(bytes.begin(), bytes.end());
    const size_t end = table.rfind("Endoffile");
    if (end == std::string::npos) {
        ctx.Fail("arena: the string table has no end line");
        return;
    }
    const std::pair<int, const char*> strings[] = {
        {81, "Choose your side"},
        {82, "RED  or  BLUE"},
        {83, "Next round: choose your side"},
        {95, "Name"},
        {96, "Hits"},
        {97, "Score"},
        {98, "Total"},
        {99, "RED"},
        {100, "BLUE"},
        {101, "Points"},
        {102, "Team total"},
        {135, "Defeats"},
        {136, "All defeats"},
        {137, "Gold"},
        {138, "All gold"},
        {139, "Finds"},
        {140, "All finds"},
        {152, "Waiting for more players"},
        {153, "Enough players: the race can start"},
    };
    std::string lines;
    for (const auto& [n, text] : strings) lines += std::to_string(n) + "\t" + text + "\r\n";
    table.insert(end, lines);
    ctx.AddPackText("dat001", "string.txt", table);
}

}  // namespace

void WriteArenaContent(SampleContext& ctx) {
    WriteArenaScene(ctx);
    WriteArenaTriggers(ctx);
    WriteLevelFile(ctx);
    WritePictures(ctx);
    AddStrings(ctx);
}

}  // namespace samplegen
