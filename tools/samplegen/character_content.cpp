// The sample player: a small skeleton, a body skinned to it, motions for every
// clip the actions use, and two weapons with their skins; all of them in text
// and binary form in the character pack "cha001". Also the walkable ground
// with its adjacency ("mdl001", "adj001").
#include <cmath>
#include <string>
#include <vector>

#include "engine/image2d/image_encode.h"
#include "scene/assets/mesh_records.h"
#include "scene/assets/model_file.h"
#include "scene/assets/motion_file.h"
#include "scene/assets/skin_file.h"
#include "tools/samplegen/player_motion.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

namespace {

struct Bone {
    const char* name;
    const char* parent;
    float pivot[3];  // from the parent, Z-up
};

// Segment order is the bone number of the body's weights; the hands carry
// the weapon dummies ("d_wpn_00_P" right, "d_wpn_01_P" left) characters mount
// their weapons on.
const Bone kBones[] = {
    {"hips", "NULL", {0, 0, 90}},         {"spine", "hips", {0, 0, 10}},
    {"head", "spine", {0, 0, 45}},        {"l_arm", "spine", {22, 0, 40}},
    {"r_arm", "spine", {-22, 0, 40}},     {"l_leg", "hips", {10, 0, -5}},
    {"r_leg", "hips", {-10, 0, -5}},      {"d_wpn_00_P", "r_arm", {0, 0, -55}},
    {"d_wpn_01_P", "l_arm", {0, 0, -55}},
};
static_assert(sizeof kBones / sizeof kBones[0] == kBoneCount, "the motion and the skeleton share the bones");

void AbsolutePivot(int bone, float* out) {
    out[0] = out[1] = out[2] = 0;
    for (int b = bone; b >= 0;) {
        for (int k = 0; k < 3; ++k) out[k] += kBones[b].pivot[k];
        int parent = -1;
        for (int p = 0; p < kBoneCount; ++p) {
            if (std::string(kBones[p].name) == kBones[b].parent) parent = p;
        }
        b = parent;
    }
}

// A box between two corners, every vertex weighted wholly to `bone`.
void AddBox(ModelObject& o, const float* lo, const float* hi, int bone) {
    static const int kSides[6][4][3] = {
        {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}},
        {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
    static const float kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    static const float kUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int s = 0; s < 6; ++s) {
        const int base = o.vertexCount;
        for (int c = 0; c < 4; ++c) {
            const float v[8] = {kSides[s][c][0] ? hi[0] : lo[0],
                                kSides[s][c][1] ? hi[1] : lo[1],
                                kSides[s][c][2] ? hi[2] : lo[2],
                                kNormals[s][0],
                                kNormals[s][1],
                                kNormals[s][2],
                                kUv[c][0],
                                kUv[c][1]};
            o.vertices.insert(o.vertices.end(), v, v + 8);
            o.weights.push_back(VertexWeight{bone, 1.0f, -1, 0.0f});
            ++o.vertexCount;
        }
        o.faces.push_back(MeshFace{0, 0, {base, base + 1, base + 2}});
        o.faces.push_back(MeshFace{0, 0, {base, base + 2, base + 3}});
    }
}

// A box hanging from a bone's pivot: width w, depth d, reaching `down` below
// it (negative: above).
void Limb(ModelObject& o, int bone, float w, float d, float top, float bottom) {
    float p[3];
    AbsolutePivot(bone, p);
    const float lo[3] = {p[0] - w / 2, p[1] - d / 2, p[2] + bottom};
    const float hi[3] = {p[0] + w / 2, p[1] + d / 2, p[2] + top};
    AddBox(o, lo, hi, bone);
}

ModelObject Textured(const char* name, const char* texture) {
    ModelObject o;
    o.name = name;
    o.smoothing = 0;
    o.weighted = true;
    ModelMaterial m;
    m.slot = 0;
    m.texture = texture;
    m.ambient[0] = m.ambient[1] = m.ambient[2] = 0.5f;
    o.materials.push_back(m);
    return o;
}

ModelFile Body() {
    ModelObject o = Textured("player_body", "chr_cloth.tga");
    Limb(o, kHips, 28, 16, 8, -10);
    Limb(o, kSpine, 30, 18, 40, 0);
    Limb(o, kHead, 18, 18, 24, 0);
    Limb(o, kLArm, 8, 8, 2, -52);
    Limb(o, kRArm, 8, 8, 2, -52);
    Limb(o, kLLeg, 10, 10, 0, -85);
    Limb(o, kRLeg, 10, 10, 0, -85);
    ModelFile f;
    f.objects.push_back(std::move(o));
    return f;
}

// A weapon held at the grip, reaching along -Z (the hand's down).
ModelFile Weapon(const char* name, const char* texture, float width, float length) {
    ModelObject o = Textured(name, texture);
    const float grip[3] = {-3, -3, -12}, gripTop[3] = {3, 3, 4};
    AddBox(o, grip, gripTop, 0);
    const float lo[3] = {-width / 2, -1.5f, -12 - length}, hi[3] = {width / 2, 1.5f, -12};
    AddBox(o, lo, hi, 0);
    ModelFile f;
    f.objects.push_back(std::move(o));
    return f;
}

SkinFile PlayerSkin() {
    SkinFile s;
    s.fps = 30;
    s.fpsGiven = true;
    for (int b = 0; b < kBoneCount; ++b) {
        SkinSegment g;
        g.name = kBones[b].name;
        g.parent = kBones[b].parent;
        for (int k = 0; k < 3; ++k) g.pivot[k] = kBones[b].pivot[k];
        g.root = b == kHips;
        s.segments.push_back(g);
    }
    s.motion = "player";
    s.meshes = {"player_body"};
    return s;
}

SkinFile WeaponSkin(const char* model) {
    SkinFile s;
    SkinSegment grip;
    grip.name = "grip";
    grip.parent = "NULL";
    grip.root = true;
    s.segments.push_back(grip);
    s.meshes = {model};
    return s;
}

void AddModelBoth(SampleContext& ctx, const char* pack, const std::string& name, const ModelFile& model) {
    ctx.AddPackText(pack, name + ".qv3", WriteTextModel(model));
    const std::vector<uint8_t> db3 = WriteDb3Model(model);
    ctx.AddPackEntry(pack, name + ".lb3", db3.data(), db3.size());
}

// A walkable square of 12 x 12 cells of 50 units with a raised terrace (a
// step of 20 units) in one corner.
ModelFile WalkGround() {
    ModelObject o;
    o.name = "walkground";
    o.smoothing = 0;
    constexpr int kCells = 12;
    constexpr float kCell = 50.0f;
    // The raised corner covers the corner vertices 9..kCells on both axes.
    // The vertex index is counted separately from the grid position and
    // nothing derived from the loop counters feeds back into a bound: GCC 12
    // at -O2 turned an earlier form of this loop (which clamped the counters
    // with std::min before looking up the height) into one that never ended.
    constexpr int kSide = kCells + 1;
    constexpr int kRaisedFrom = 9;
    o.vertexCount = kSide * kSide;
    o.vertices.resize(static_cast<size_t>(o.vertexCount) * 8);
    for (int i = 0; i < o.vertexCount; ++i) {
        const int x = i % kSide, y = i / kSide;
        const bool raised = x >= kRaisedFrom && y >= kRaisedFrom;
        float* v = &o.vertices[static_cast<size_t>(i) * 8];
        v[0] = static_cast<float>(x - kCells / 2) * kCell;
        v[1] = static_cast<float>(y - kCells / 2) * kCell;
        v[2] = raised ? 20.0f : 0.0f;
        v[3] = 0;
        v[4] = 0;
        v[5] = 1;
        v[6] = static_cast<float>(x);
        v[7] = static_cast<float>(y);
    }
    for (int y = 0; y < kCells; ++y) {
        for (int x = 0; x < kCells; ++x) {
            const int a = y * (kCells + 1) + x, b = a + 1, c = a + kCells + 2, d = a + kCells + 1;
            o.faces.push_back(MeshFace{0, 0, {a, b, c}});
            o.faces.push_back(MeshFace{0, 0, {a, c, d}});
        }
    }
    ModelMaterial m;
    m.slot = 0;
    m.texture = "mdl_ground.tga";
    m.ambient[0] = m.ambient[1] = m.ambient[2] = 0.4f;
    o.materials.push_back(m);
    ModelFile f;
    f.objects.push_back(std::move(o));
    return f;
}

RgbaImage Stripes(uint8_t r, uint8_t g, uint8_t b) {
    RgbaImage img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool dark = (y / 4) % 2 != 0;
            img.Set(x, y, dark ? r / 2 : r, dark ? g / 2 : g, dark ? b / 2 : b);
        }
    return img;
}

}  // namespace

void WriteCharacterContent(SampleContext& ctx) {
    for (const char* pack : {"teh001", "tel001"}) {
        const std::vector<uint8_t> cloth = EncodeTga(Stripes(180, 60, 50), 24);
        ctx.AddPackEntry(pack, "chr_cloth.tga", cloth.data(), cloth.size());
        const std::vector<uint8_t> steel = EncodeTga(Stripes(200, 200, 210), 24);
        ctx.AddPackEntry(pack, "chr_steel.tga", steel.data(), steel.size());
        const std::vector<uint8_t> wood = EncodeTga(Stripes(150, 100, 50), 24);
        ctx.AddPackEntry(pack, "chr_wood.tga", wood.data(), wood.size());
    }
    const std::vector<int> widths = PlayerMotionWidths();
    const MotionFile motion = PlayerMotion();
    AddModelBoth(ctx, "cha001", "player_body", Body());
    AddModelBoth(ctx, "cha001", "sword", Weapon("sword", "chr_steel.tga", 6, 70));
    AddModelBoth(ctx, "cha001", "staff", Weapon("staff", "chr_wood.tga", 4, 110));

    const SkinFile skin = PlayerSkin();
    ctx.AddPackText("cha001", "player.lsk", WriteSkinText(skin, true));
    ctx.AddPackText("cha001", "player.lmt", WriteMotionText(motion, widths));
    const std::vector<uint8_t> binary =
        WriteSkinContainer({WriteSkinChunks(skin), WriteMotionChunk(motion, widths)});
    ctx.AddPackEntry("cha001", "player.lss", binary.data(), binary.size());
    for (const char* weapon : {"sword", "staff"}) {
        const SkinFile w = WeaponSkin(weapon);
        ctx.AddPackText("cha001", std::string(weapon) + ".lsk", WriteSkinText(w, false));
        const std::vector<uint8_t> b = WriteSkinContainer({WriteSkinChunks(w)});
        ctx.AddPackEntry("cha001", std::string(weapon) + ".lss", b.data(), b.size());
    }

    const ModelFile ground = WalkGround();
    AddModelBoth(ctx, "mdl001", "walkground", ground);
    const std::vector<uint8_t> adjacency = WriteAdjacencyBytes(BuildFaceAdjacency(ground.objects[0].faces));
    ctx.AddPackEntry("adj001", "walkground.adj", adjacency.data(), adjacency.size());
}

}  // namespace samplegen
