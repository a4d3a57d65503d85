// Chapter 1 as the client's stage reads it: the scene files of the courtyard
// ("c1_01.rsd") and the gate ("c1_02.rsd") in the scene pack, each with its
// walkable ground, walls, a solid object, the start dummy and the sun; the
// grounds' adjacency tables ("<region>_<ground>.adj") and face adjacency
// ("<region>_<ground>.dhe"); the trigger files "c1_01.trg" (every trigger
// type) and "c1_02.trg"; the trigger model "trigger.lb3" and the treasure
// chest "cashbox.lbc"; the courtyard's spinning hazard "c101_TROwheel.lbc";
// and the menu scenes with their camera character "menu_nobcam.lbc". The
// courtyard spans (0,0)-(1000,1000) and the gate (0,1000)-(1000,2000), as
// the server's navigation meshes do; the treasure, the villager and the
// gate's block stand where the server's files put them.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/stage/scene_file.h"
#include "game/stage/trigger_file.h"
#include "scene/assets/character_file.h"
#include "scene/assets/mesh_records.h"
#include "scene/assets/model_file.h"
#include "tools/samplegen/chapter_layout.h"
#include "tools/samplegen/sample.h"
#include "tools/samplegen/sample_models.h"

namespace samplegen {

namespace {

// A flat ground of 10 x 10 cells of 100 units from (x0, y0).
ModelObject Ground(const char* name, float x0, float y0) {
    ModelObject o;
    o.name = name;
    o.smoothing = 0;
    constexpr int kCells = 10;
    for (int y = 0; y <= kCells; ++y) {
        for (int x = 0; x <= kCells; ++x) {
            const float v[8] = {x0 + x * 100.0f,       y0 + y * 100.0f,      0, 0, 0, 1,
                                static_cast<float>(x), static_cast<float>(y)};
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

// Each face's row: the faces that share a corner with it.
std::vector<std::vector<int32_t>> NeighbourRows(const std::vector<MeshFace>& faces) {
    std::vector<std::vector<int32_t>> rows(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        std::set<int> corners(faces[i].v, faces[i].v + 3);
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

SceneObjectRecord Object(const std::string& file, float alpha = 1.0f) {
    SceneObjectRecord o;
    o.file = file;
    o.alpha = alpha;
    return o;
}

SceneLightRecord Sun() {
    SceneLightRecord l;
    std::snprintf(l.name, sizeof(l.name), "SUN");
    l.colour[0] = 1.0f;
    l.colour[1] = 0.95f;
    l.colour[2] = 0.85f;
    l.intensity = 1.0f;
    l.range = 100000.0f;
    // Pointing down and a little north-east.
    const float m[16] = {1, 0, 0, 0, 0, 0.8f, -0.6f, 0, 0, 0.6f, 0.8f, 0, 500, 500, 2000, 1};
    for (int i = 0; i < 16; ++i) l.matrix[i] = m[i];
    return l;
}

struct Wall {
    const char* name;
    float x0, y0, x1, y1;
};

// One region: its ground, walls and solid object as models, its scene file
// and the two adjacency files of its ground.
void WriteRegion(SampleContext& ctx, const char* region, const char* prefix, const char* groundName, float y0,
                 const std::vector<Wall>& walls, const char* solidName, float sx, float sy, float startX,
                 float startY, const std::vector<SceneObjectRecord>& extras = {}) {
    SceneFileData scene;
    scene.numFrame = 1;
    scene.hasAmbient = true;
    scene.ambient[0] = scene.ambient[1] = scene.ambient[2] = 0.35f;
    scene.lights.push_back(Sun());
    scene.hasStart = true;
    scene.startPosition[0] = startX;
    scene.startPosition[1] = startY;
    scene.startPosition[2] = 0.0f;

    const ModelObject ground = Ground(groundName, 0.0f, y0);
    const std::string groundFile = std::string(prefix) + "_" + groundName + ".lb3";
    const std::string base = std::string(region) + "_" + groundName;
    const std::vector<uint8_t> adj = WriteGroundAdjacencyFile(NeighbourRows(ground.faces));
    ctx.AddPackEntry("adj001", base + ".adj", adj.data(), adj.size());
    const std::vector<uint8_t> dhe = WriteAdjacencyBytes(BuildFaceAdjacency(ground.faces));
    ctx.AddPackEntry("dhe001", base + ".dhe", dhe.data(), dhe.size());
    AddModel(ctx, groundFile, ground);
    scene.objects.push_back(Object(groundFile));
    // The ground and wall objects are never drawn (they are what the player
    // walks on and the camera keeps out of): what the player sees of them
    // are plain objects of the same shapes.
    const std::string floorName = std::string("SNB") + (groundName + 3);
    const std::string floorFile = std::string(prefix) + "_" + floorName + ".lb3";
    AddModel(ctx, floorFile, Ground(floorName.c_str(), 0.0f, y0));
    scene.objects.push_back(Object(floorFile));

    for (const Wall& w : walls) {
        const std::string file = std::string(prefix) + "_" + w.name + ".lb3";
        AddModel(ctx, file, BoxBetween(w.name, w.x0, w.y0, 0, w.x1, w.y1, 200, "mdl_stone.tga"));
        scene.objects.push_back(Object(file));
        const std::string shownName = std::string("SNB") + (w.name + 3);
        const std::string shownFile = std::string(prefix) + "_" + shownName + ".lb3";
        AddModel(ctx, shownFile,
                 BoxBetween(shownName.c_str(), w.x0, w.y0, 0, w.x1, w.y1, 200, "mdl_stone.tga"));
        scene.objects.push_back(Object(shownFile));
    }
    const std::string solid = std::string(prefix) + "_" + solidName + ".lb3";
    AddModel(ctx, solid,
             BoxBetween(solidName, sx - kSolidHalf, sy - kSolidHalf, 0, sx + kSolidHalf, sy + kSolidHalf, 80,
                        "mdl_stone.tga"));
    scene.objects.push_back(Object(solid));
    scene.objects.insert(scene.objects.end(), extras.begin(), extras.end());

    ctx.AddPackText("rsd001", std::string(region) + ".rsd", WriteSceneFile(scene));
}

TriggerBlockRecord Block(const char* name, TriggerType type, float x, float y, float z = 0.0f) {
    TriggerBlockRecord b;
    std::snprintf(b.name, sizeof(b.name), "%s", name);
    b.type = type;
    b.hasMatrix = true;
    b.matrix[9] = x;
    b.matrix[10] = y;
    b.matrix[11] = z;
    return b;
}

void WriteTriggers(SampleContext& ctx) {
    TriggerFileData yard;
    TriggerBlockRecord portal = Block("portal", TriggerType::kTrigger, 500, 960);
    portal.enabled = true;
    yard.blocks.push_back(portal);
    TriggerBlockRecord talk = Block("GateGuard", TriggerType::kTrigger, 500, 880);
    talk.enabled = true;
    yard.blocks.push_back(talk);
    TriggerBlockRecord box = Block("MONEYBOX", TriggerType::kTreasure, 100, 700);
    box.itemType = 26;
    box.itemId = 60;
    yard.blocks.push_back(box);
    TriggerBlockRecord crate = Block("CRATE", TriggerType::kPushPull, 800, 300);
    crate.hasModel = true;
    std::snprintf(crate.model, sizeof(crate.model), "box.lb3");
    crate.blocks = true;
    yard.blocks.push_back(crate);
    TriggerBlockRecord top = Block("LADDER1t", TriggerType::kLadderTop, 900, 850, 120);
    top.enabled = true;
    yard.blocks.push_back(top);
    TriggerBlockRecord bottom = Block("LADDER1b", TriggerType::kLadderBottom, 900, 850, 0);
    bottom.enabled = true;
    yard.blocks.push_back(bottom);
    TriggerBlockRecord fountain = Block("FOUNTAIN", TriggerType::kSound, 500, 500);
    fountain.soundId = 2;
    fountain.soundRange = 300;
    yard.blocks.push_back(fountain);
    TriggerBlockRecord guard = Block("GUARD", TriggerType::kNpc, 560, 900);
    // The villager's character file, so the guard stands as a villager.
    std::snprintf(guard.npcFile, sizeof(guard.npcFile), "N201.cha");
    yard.blocks.push_back(guard);
    ctx.AddPackText("tgr001", "c1_01.trg", WriteTriggerFile(yard));

    TriggerFileData gate;
    TriggerBlockRecord back = Block("portal", TriggerType::kTrigger, 500, 1040);
    back.enabled = true;
    gate.blocks.push_back(back);
    // Named as its talk in the chapter's talk file: the prop's name starts it.
    TriggerBlockRecord villager = Block("Villager", TriggerType::kNpc, 300, 1300);
    std::snprintf(villager.npcFile, sizeof(villager.npcFile), "N201.cha");
    gate.blocks.push_back(villager);
    TriggerBlockRecord gateBlock = Block("GATEBLOCK", TriggerType::kPushPull, 700, 1700);
    gateBlock.hasModel = true;
    std::snprintf(gateBlock.model, sizeof(gateBlock.model), "box.lb3");
    gate.blocks.push_back(gateBlock);
    // A long volume along the gate's east side, its trigger model stretched
    // six times along y (80 x 480): it reaches the player at either end,
    // far from its centre.
    TriggerBlockRecord lane = Block("EASTLANE", TriggerType::kTrigger, kGateLaneAt[0], kGateLaneAt[1]);
    lane.matrix[4] = kGateLaneStretch;
    lane.enabled = true;
    gate.blocks.push_back(lane);
    ctx.AddPackText("tgr001", "c1_02.trg", WriteTriggerFile(gate));
}

// A rigid character of one segment per mesh, frames given as keys.
CharacterSegmentDef Segment(const char* name, const ModelObject* mesh, std::vector<float> keys) {
    CharacterSegmentDef s;
    s.name = name;
    if (mesh != nullptr) {
        s.hasMesh = true;
        s.mesh = *mesh;
    }
    s.framesGiven = true;
    s.keysWithPosition = true;
    s.keys = std::move(keys);
    return s;
}

// The treasure chest: pose 1 closed, pose 2 the lid opening over ten frames.
void WriteChest(SampleContext& ctx) {
    constexpr int kFrames = 11;
    const ModelObject body = BoxBetween("chest", -20, -15, 0, 20, 15, 24, "mdl_crate.tga");
    const ModelObject lid = BoxBetween("lid", -20, -30, 0, 20, 0, 6, "mdl_crate.tga");
    std::vector<float> bodyKeys, lidKeys;
    for (int f = 0; f < kFrames; ++f) {
        const float still[7] = {0, 0, 0, 1, 0, 0, 0};
        bodyKeys.insert(bodyKeys.end(), still, still + 7);
        const float angle = f == 0 ? 0.0f : 10.0f * static_cast<float>(f);
        const float open[7] = {angle, 1, 0, 0, 0, 15, 24};
        lidKeys.insert(lidKeys.end(), open, open + 7);
    }
    CharacterFile c;
    c.hasBase = true;
    c.segments = {Segment("chest", &body, bodyKeys), Segment("lid", &lid, lidKeys)};
    c.relations = {{1, 0}, {2, 1}};
    c.frames = kFrames;
    c.moves.assign(static_cast<size_t>(kFrames) * 3, 0.0f);
    MotionClipDef closed;
    closed.index = 1;
    MotionClipDef opening;
    opening.index = 2;
    opening.first = 1;
    opening.last = kFrames - 1;
    opening.loopStart = opening.loopEnd = kFrames - 1;
    c.clips = {closed, opening};
    const std::vector<uint8_t> bytes = WriteCharacterBinary(c);
    for (const char* pack : {"cha001", "mdl001"})
        ctx.AddPackEntry(pack, "cashbox.lbc", bytes.data(), bytes.size());
}

// A character file of one segment keyed every frame (seven floats a key),
// whose one clip loops over all of its frames.
std::vector<uint8_t> LoopingOneSegmentCharacter(const char* name, const ModelObject& model,
                                                const std::vector<float>& keys, int frames) {
    CharacterFile c;
    c.hasBase = true;
    c.segments = {Segment(name, &model, keys)};
    c.relations = {{1, 0}};
    c.frames = frames;
    c.moves.assign(static_cast<size_t>(frames) * 3, 0.0f);
    MotionClipDef loop;
    loop.index = 1;
    loop.last = frames - 1;
    loop.loopEnd = frames - 1;
    c.clips = {loop};
    return WriteCharacterBinary(c);
}

// The courtyard's hazard "TROwheel" (its name: a hazard, looping): a blade
// turning once round the vertical every 30 frames, played from the start.
SceneObjectRecord WriteHazard(SampleContext& ctx) {
    constexpr int kFrames = 30;
    const float x = kCourtyardHazard[0], y = kCourtyardHazard[1];
    const ModelObject blade = BoxBetween("blade", -kHazardReach, -6, 0, kHazardReach, 6, 50, "mdl_stone.tga");
    std::vector<float> keys;
    for (int f = 0; f < kFrames; ++f) {
        const float k[7] = {12.0f * static_cast<float>(f), 0, 0, 1, x, y, 0};
        keys.insert(keys.end(), k, k + 7);
    }
    const std::vector<uint8_t> bytes = LoopingOneSegmentCharacter("blade", blade, keys, kFrames);
    const char* file = "c101_TROwheel.lbc";
    for (const char* pack : {"cha001", "mdl001"}) ctx.AddPackEntry(pack, file, bytes.data(), bytes.size());
    SceneObjectRecord o = Object(file);
    o.flags = kSceneFlagCharacter;
    return o;
}

// The menu camera "NOBCAM": a marker segment circling the menu yard once in
// 120 frames at 600 units out and 250 up, its camera looking inward.
void WriteMenu(SampleContext& ctx) {
    constexpr int kFrames = 120;
    const ModelObject marker = BoxBetween("nobcam", -1, -1, -1, 1, 1, 1, "mdl_stone.tga");
    std::vector<float> keys;
    for (int f = 0; f < kFrames; ++f) {
        const float deg = 3.0f * static_cast<float>(f);
        const float rad = deg * 3.14159265f / 180.0f;
        const float k[7] = {deg, 0, 0, 1, 600.0f * std::cos(rad), 600.0f * std::sin(rad), 250};
        keys.insert(keys.end(), k, k + 7);
    }
    const std::vector<uint8_t> bytes = LoopingOneSegmentCharacter("nobcam", marker, keys, kFrames);
    for (const char* pack : {"cha001", "mdl001"})
        ctx.AddPackEntry(pack, "menu_nobcam.lbc", bytes.data(), bytes.size());

    AddModel(ctx, "menu_NOBfloor.lb3", BoxBetween("floor", -800, -800, -4, 800, 800, 0, "mdl_ground.tga"));
    AddModel(ctx, "menu_NOBpillar.lb3", BoxBetween("pillar", -30, -30, 0, 30, 30, 300, "mdl_stone.tga"));
    // A banner whose three-frame texture loops and a stream whose texture
    // scrolls, so the yard is seen to move behind the menus.
    ModelObject banner = BoxBetween("banner", 120, -40, 0, 126, 40, 220, "menu_banner.tga");
    banner.materials[0].frames = 3;
    AddModel(ctx, "menu_NOBbanner.lb3", banner);
    AddModel(ctx, "menu_NOBstream.lb3", BoxBetween("stream", -800, -260, 0, 800, -160, 2, "menu_water.tga"));
    SceneFileData scene;
    scene.numFrame = kFrames;
    scene.hasAmbient = true;
    scene.ambient[0] = scene.ambient[1] = scene.ambient[2] = 0.4f;
    scene.lights.push_back(Sun());
    scene.objects.push_back(Object("menu_NOBfloor.lb3"));
    scene.objects.push_back(Object("menu_NOBpillar.lb3"));
    SceneObjectRecord flag = Object("menu_NOBbanner.lb3");
    flag.flags = kSceneFlagAnimatedTexture;
    scene.objects.push_back(flag);
    SceneObjectRecord stream = Object("menu_NOBstream.lb3");
    stream.flags = kSceneFlagScrollTexture;
    stream.scrollU = 0.01f;
    scene.objects.push_back(stream);
    SceneObjectRecord cam = Object("menu_NOBCAM.lbc");
    cam.flags = kSceneFlagCharacter;
    scene.objects.push_back(cam);
    const std::string text = WriteSceneFile(scene);
    // One scene for every display size.
    for (const char* name : {"menu.rsd", "menuM.rsd", "menuL.rsd"})
        ctx.WriteText(std::string("Data/Database/") + name, text);
}

}  // namespace

void WriteStageContent(SampleContext& ctx) {
    // The end walls run over the side walls' ends, so no gap at a corner
    // lets the camera's wall check slip through.
    WriteRegion(
        ctx, "c1_01", "c101", "STWyard", 0.0f,
        {{"WALwest", -20, 0, 0, 1000}, {"WALeast", 1000, 0, 1020, 1000}, {"WALsouth", -20, -20, 1020, 0}},
        "OBJwell", kCourtyardWell[0], kCourtyardWell[1], kCourtyardStart[0], kCourtyardStart[1],
        {WriteHazard(ctx)});
    WriteRegion(ctx, "c1_02", "c102", "STWgate", 1000.0f,
                {{"WALwest", -20, 1000, 0, 2000},
                 {"WALeast", 1000, 1000, 1020, 2000},
                 {"WALnorth", -20, 2000, 1020, 2020}},
                "OBJgatepost", kGatePost[0], kGatePost[1], 500, 1100);
    AddModel(ctx, "trigger.lb3", BoxBetween("trigger", -40, -40, 0, 40, 40, 80, "mdl_stone.tga"));
    WriteTriggers(ctx);
    WriteChest(ctx);
    WriteMenu(ctx);
}

}  // namespace samplegen
