// The characters of chapter 1 as the game loads them: character files
// (".cha") for the player (m011, m012), the bandit (E101), the villager (N201)
// and the money box (N600); the player's weapon skins and motion texts named
// by weapon code; the bandit's and villager's bodies on the player's
// skeleton; the money box as a rigid character with a closed and an open
// pose; and the definition archive "Data/Database/ropose.dat", built from the
// same character and motion texts the text mode reads.
//
// Runs after WriteCharacterContent: it copies the player's skeleton, skin and
// motion staged there.
#include <memory>
#include <string>
#include <vector>

#include "characters/actor_model_file.h"
#include "characters/char_def_store.h"
#include "engine/image2d/image_encode.h"
#include "scene/assets/character_file.h"
#include "scene/assets/model_file.h"
#include "scene/assets/skin_file.h"
#include "tools/samplegen/char_defs.h"
#include "tools/samplegen/sample.h"
#include "tools/samplegen/sample_models.h"

namespace samplegen {

namespace {

// Bones of the player's skeleton, by segment number.
enum Bone { kHips, kSpine, kHead, kLArm, kRArm, kLLeg, kRLeg };

struct Part {
    Bone bone;
    float lo[3], hi[3];
};

// A body of boxes, every vertex weighted wholly to its box's bone; corners
// are in the skeleton's bind pose (feet at 0, z up).
ModelFile Body(const char* name, const char* texture, const std::vector<Part>& parts) {
    ModelObject body;
    body.name = name;
    body.smoothing = 0;
    body.weighted = true;
    body.materials.push_back(TexturedMaterial(texture));
    for (const Part& p : parts) {
        const ModelObject box =
            BoxBetween(name, p.lo[0], p.lo[1], p.lo[2], p.hi[0], p.hi[1], p.hi[2], texture);
        const int base = body.vertexCount;
        body.vertices.insert(body.vertices.end(), box.vertices.begin(), box.vertices.end());
        for (int v = 0; v < box.vertexCount; ++v)
            body.weights.push_back(VertexWeight{p.bone, 1.0f, -1, 0.0f});
        for (MeshFace f : box.faces) {
            for (int32_t& i : f.v) i += base;
            body.faces.push_back(f);
        }
        body.vertexCount += box.vertexCount;
    }
    ModelFile f;
    f.objects.push_back(std::move(body));
    return f;
}

std::vector<Part> Figure(float shoulders, float skirtBottom) {
    const float s = shoulders / 2;
    std::vector<Part> parts = {
        {kHips, {-14, -8, 80}, {14, 8, 98}},          {kSpine, {-s, -9, 100}, {s, 9, 140}},
        {kHead, {-9, -9, 145}, {9, 9, 169}},          {kLArm, {s + 3, -4, 88}, {s + 11, 4, 142}},
        {kRArm, {-s - 11, -4, 88}, {-s - 3, 4, 142}}, {kLLeg, {5, -5, 0}, {15, 5, 85}},
        {kRLeg, {-15, -5, 0}, {-5, 5, 85}},
    };
    if (skirtBottom < 80) parts.push_back({kHips, {-17, -11, skirtBottom}, {17, 11, 82}});
    return parts;
}

RgbaImage Cloth(uint8_t r, uint8_t g, uint8_t b) {
    RgbaImage img(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
            img.Set(x, y, dark ? r * 3 / 4 : r, dark ? g * 3 / 4 : g, dark ? b * 3 / 4 : b);
        }
    }
    return img;
}

void AddModel(SampleContext& ctx, const std::string& name, const ModelFile& model) {
    ctx.AddPackText("cha001", name + ".qv3", WriteTextModel(model));
    const std::vector<uint8_t> db3 = WriteDb3Model(model);
    ctx.AddPackEntry("cha001", name + ".lb3", db3.data(), db3.size());
}

// The money box: a chest and a lid hinged at its back top edge. Clips 0 and
// 1 hold it closed, clip 2 open.
CharacterFile MoneyBox() {
    CharacterFile c;
    c.hasBase = true;
    constexpr int kFrames = 20;
    CharacterSegmentDef chest;
    chest.name = "chest";
    chest.hasMesh = true;
    chest.mesh = BoxBetween("chest", -15, -10, 0, 15, 10, 20, "chr_wood.tga");
    CharacterSegmentDef lid;
    lid.name = "lid";
    lid.hasMesh = true;
    lid.mesh = BoxBetween("lid", -15, -20, 0, 15, 0, 4, "chr_steel.tga");
    lid.pivot[1] = 10;
    lid.pivot[2] = 20;
    for (CharacterSegmentDef* s : {&chest, &lid}) {
        s->framesGiven = true;
        for (int f = 0; f < kFrames; ++f) {
            const float angle = s == &lid && f >= 10 ? -100.0f * static_cast<float>(f - 9) / 10.0f : 0.0f;
            const float key[7] = {angle, 1, 0, 0, 0, 0, 0};
            s->keys.insert(s->keys.end(), key, key + 7);
        }
    }
    c.segments = {chest, lid};
    c.relations = {{1, 0}, {2, 1}};
    c.frames = kFrames;
    c.moves.assign(kFrames * 3, 0.0f);
    c.clips = {MotionClipDef{0, 0, 9, 0, 9, 0, 9, 0, 1.0f}, MotionClipDef{1, 0, 9, 0, 9, 0, 9, 0, 1.0f},
               MotionClipDef{2, 10, 19, 19, 19, 2, 19, 0, 1.0f}};
    return c;
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The front end's preview character for job J (1..4) and body type T (1..2):
// the skeleton "m0JT.lsk", its bare-handed motion "m0JTw01.lss", and the
// meshes it dresses it in, bodies "m0JTbB.lb3" and faces "m0JTfF.lb3" for
// the indices the creation screen offers (0..3 and 6). Each job wears its own
// colour; the body types differ in build; faces and bodies differ in size.
void WritePreviewCharacters(SampleContext& ctx, const SkinFile& skeleton,
                            const std::vector<uint8_t>& motion) {
    const uint8_t jobColours[4][3] = {{180, 60, 50}, {60, 120, 180}, {70, 150, 70}, {150, 90, 160}};
    for (const char* pack : {"teh001", "tel001"}) {
        for (int j = 0; j < 4; ++j) {
            const std::vector<uint8_t> cloth =
                EncodeTga(Cloth(jobColours[j][0], jobColours[j][1], jobColours[j][2]), 24);
            ctx.AddPackEntry(pack, "chr_job" + std::to_string(j + 1) + ".tga", cloth.data(), cloth.size());
        }
        const std::vector<uint8_t> face = EncodeTga(Cloth(230, 190, 150), 24);
        ctx.AddPackEntry(pack, "chr_face.tga", face.data(), face.size());
    }
    const std::string skeletonText = WriteSkinText(skeleton, true);
    auto both = [&](const std::string& name, const void* data, size_t size) {
        for (const char* pack : {"cha001", "mdl001"}) ctx.AddPackEntry(pack, name, data, size);
    };
    for (int job = 1; job <= 4; ++job)
        for (int type = 1; type <= 2; ++type) {
            const std::string base = "m0" + std::to_string(job) + std::to_string(type);
            both(base + ".lsk", skeletonText.data(), skeletonText.size());
            both(base + "w01.lss", motion.data(), motion.size());
            const std::string cloth = "chr_job" + std::to_string(job) + ".tga";
            for (int index : {0, 1, 2, 3, 6}) {
                // Body type 2 is broader; higher body indices a little broader still.
                const float shoulders = (type == 1 ? 30.0f : 38.0f) + 2.0f * static_cast<float>(index);
                std::vector<Part> body = Figure(shoulders, index % 2 == 1 ? 60.0f : 99.0f);
                body.erase(body.begin() + 2);  // the head is the face's
                const std::string bodyName = base + "b" + std::to_string(index);
                const std::vector<uint8_t> bodyBytes =
                    WriteDb3Model(Body(bodyName.c_str(), cloth.c_str(), body));
                both(bodyName + ".lb3", bodyBytes.data(), bodyBytes.size());
                const float h = 8.0f + static_cast<float>(index);
                const std::vector<Part> head = {{kHead, {-h, -h, 145}, {h, h, 145 + 2 * h + 6}}};
                const std::string faceName = base + "f" + std::to_string(index);
                const std::vector<uint8_t> faceBytes =
                    WriteDb3Model(Body(faceName.c_str(), "chr_face.tga", head));
                both(faceName + ".lb3", faceBytes.data(), faceBytes.size());
            }
        }
}

}  // namespace

void WriteActorContent(SampleContext& ctx) {
    std::vector<uint8_t> skinBytes, lskBytes, lmtBytes;
    if (!ctx.ReadPackEntry("cha001", "player.lss", &skinBytes) ||
        !ctx.ReadPackEntry("cha001", "player.lsk", &lskBytes) ||
        !ctx.ReadPackEntry("cha001", "player.lmt", &lmtBytes)) {
        ctx.Fail("actor content: the player's skin and motion are not staged");
        return;
    }
    const std::string lmt = Text(lmtBytes);

    // The skeleton without the player's body, for characters that bring
    // their own mesh ("NPC" records).
    SkinFile skeleton;
    std::string error;
    if (!ReadSkinText(reinterpret_cast<const char*>(lskBytes.data()), lskBytes.size(), &skeleton, &error)) {
        ctx.Fail("actor content: player.lsk: " + error);
        return;
    }
    skeleton.meshes.clear();
    ctx.AddPackText("cha001", "actor.lsk", WriteSkinText(skeleton, true));

    for (const char* pack : {"teh001", "tel001"}) {
        const std::vector<uint8_t> bandit = EncodeTga(Cloth(70, 60, 80), 24);
        ctx.AddPackEntry(pack, "chr_bandit.tga", bandit.data(), bandit.size());
        const std::vector<uint8_t> villager = EncodeTga(Cloth(90, 150, 80), 24);
        ctx.AddPackEntry(pack, "chr_villager.tga", villager.data(), villager.size());
    }
    AddModel(ctx, "bandit_body", Body("bandit_body", "chr_bandit.tga", Figure(36, 99)));
    AddModel(ctx, "villager_body", Body("villager_body", "chr_villager.tga", Figure(28, 30)));
    const std::vector<uint8_t> box = WriteCharacterBinary(MoneyBox());
    ctx.AddPackEntry("cha001", "moneybox.lbc", box.data(), box.size());

    // Character files, and the player's weapon skins and motions by code
    // (m011w01.lss is the bare-handed skin; text mode reads m011w02.lmt).
    for (const SampleCharacter& c : SampleCharacters()) {
        ctx.AddPackText("cha001", std::string(c.name) + ".cha", SampleCharacterFile(c));
        if (!c.player) continue;
        for (int w : SampleWeapons(c)) {
            const std::string code = WeaponCode(c.name, w);
            ctx.AddPackEntry("cha001", code + ".lss", skinBytes.data(), skinBytes.size());
            ctx.AddPackText("cha001", code + ".lmt", lmt);
        }
    }
    WritePreviewCharacters(ctx, skeleton, skinBytes);

    const std::vector<uint8_t> archive = SampleCharDefArchive();
    ctx.WriteFile("Data/Database/ropose.dat", archive.data(), archive.size());

    // The engine reads skeletons, skins, motions and meshes from its models
    // pack: the characters' assets go there as well, or every character of
    // the running game would be a bare carrier without clips.
    std::vector<std::string> assets = {
        "actor.lsk",       "player.lsk",        "player.lss",   "player.lmt", "player_body.lb3",
        "bandit_body.lb3", "villager_body.lb3", "moneybox.lbc", "sword.lsk",  "sword.lss",
        "sword.lb3",       "staff.lsk",         "staff.lss",    "staff.lb3"};
    for (const SampleCharacter& c : SampleCharacters()) {
        if (!c.player) continue;
        for (int w : SampleWeapons(c)) {
            assets.push_back(WeaponCode(c.name, w) + ".lss");
            assets.push_back(WeaponCode(c.name, w) + ".lmt");
        }
    }
    for (const std::string& name : assets) {
        std::vector<uint8_t> bytes;
        if (!ctx.ReadPackEntry("cha001", name, &bytes)) {
            ctx.Fail("actor content: " + name + " is not staged");
            continue;
        }
        ctx.AddPackEntry("mdl001", name, bytes.data(), bytes.size());
    }
}

}  // namespace samplegen
