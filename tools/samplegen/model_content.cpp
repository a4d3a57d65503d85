// The sample models: a ground slab, a box, a pillar, a translucent pane and a
// dome with levels of detail, each written as a text model (".qv3"), a
// binary model (".lb3") and a progressive model (".qvp") into the model pack
// "mdl001", with their textures in the texture packs "teh001" and "tel001".
#include <cmath>
#include <string>

#include "engine/image2d/image_encode.h"
#include "scene/assets/model_file.h"
#include "tools/samplegen/sample.h"
#include "tools/samplegen/sample_models.h"

namespace samplegen {

namespace {

// A box centred on x and y, standing on z = 0.
ModelObject Box(const char* name, float sx, float sy, float sz, const char* texture, float repeat) {
    return BoxBetween(name, -sx / 2, -sy / 2, 0, sx / 2, sy / 2, sz, texture, repeat);
}

// An upright two-sided pane in the x-z plane whose texture carries an alpha map.
ModelObject Pane(float width, float height) {
    ModelObject o;
    o.name = "pane";
    o.smoothing = 0;
    const float w = width / 2;
    const float v[4][8] = {{-w, 0, 0, 0, -1, 0, 0, 1},
                           {w, 0, 0, 0, -1, 0, 1, 1},
                           {w, 0, height, 0, -1, 0, 1, 0},
                           {-w, 0, height, 0, -1, 0, 0, 0}};
    for (const auto& p : v) o.vertices.insert(o.vertices.end(), p, p + 8);
    o.vertexCount = 4;
    o.faces.push_back(MeshFace{0, 1, {0, 1, 2}});
    o.faces.push_back(MeshFace{0, 1, {0, 2, 3}});
    ModelMaterial m;
    m.slot = 0;
    m.layered = true;
    m.ambient[0] = m.ambient[1] = m.ambient[2] = 0.5f;
    m.layers.push_back(ModelMaterialLayer{"mdl_glass.bmp", 0, 1, 0, {0, 0, 0}, "mdl_glassa.bmp"});
    o.materials.push_back(m);
    return o;
}

// A dome over a ring of `ring` vertices: vertex 0 the top, then the ring.
// Ring vertices collapse into the one before them, so every level is a
// smaller fan; the faces are ordered so that the last ones go first.
ModelObject Dome(int ring, float radius, float height) {
    ModelObject o;
    o.name = "dome";
    o.progressive = true;
    o.minVertexCount = ring / 2 + 1;
    const float top[8] = {0, 0, height, 0, 0, 1, 0.5f, 0.5f};
    o.vertices.insert(o.vertices.end(), top, top + 8);
    o.collapse.push_back(0);
    for (int i = 0; i < ring; ++i) {
        const float a = 6.2831853f * i / ring;
        const float v[8] = {
            radius * std::cos(a),      radius * std::sin(a),     0, std::cos(a), std::sin(a), 0,
            0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)};
        o.vertices.insert(o.vertices.end(), v, v + 8);
        o.collapse.push_back(static_cast<uint32_t>(i));
    }
    o.vertexCount = ring + 1;
    for (int i = 1; i < ring; ++i) o.faces.push_back(MeshFace{0, 0, {0, i, i + 1}});
    o.materials.push_back(TexturedMaterial("mdl_stone.tga"));
    return o;
}

// The collapse map a plain object needs to be stored as a progressive one:
// every vertex from the fourth on merges into vertex 0.
void MakeProgressive(ModelObject& o) {
    if (o.progressive) return;
    o.progressive = true;
    o.minVertexCount = o.vertexCount;
    o.collapse.assign(static_cast<size_t>(o.vertexCount), 0u);
    for (int i = 1; i < 3 && i < o.vertexCount; ++i) o.collapse[i] = static_cast<uint32_t>(i - 1);
}

RgbaImage Checker(uint8_t r0, uint8_t g0, uint8_t b0, uint8_t r1, uint8_t g1, uint8_t b1, int cell) {
    RgbaImage img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool odd = ((x / cell) + (y / cell)) % 2 != 0;
            img.Set(x, y, odd ? r1 : r0, odd ? g1 : g0, odd ? b1 : b0);
        }
    return img;
}

void AddModel(SampleContext& ctx, const std::string& name, ModelFile model) {
    const std::string text = WriteTextModel(model);
    ctx.AddPackText("mdl001", name + ".qv3", text);
    const std::vector<uint8_t> db3 = WriteDb3Model(model);
    ctx.AddPackEntry("mdl001", name + ".lb3", db3.data(), db3.size());
    for (ModelObject& o : model.objects) MakeProgressive(o);
    const std::vector<uint8_t> qvp = WriteQvpModel(model);
    ctx.AddPackEntry("mdl001", name + ".qvp", qvp.data(), qvp.size());
}

}  // namespace

void WriteModelContent(SampleContext& ctx) {
    auto texture = [&](const char* name, const RgbaImage& img) {
        const std::vector<uint8_t> bytes = EncodeTga(img, 24);
        // Both texture packs: the game opens one of them by its quality setting.
        ctx.AddPackEntry("teh001", name, bytes.data(), bytes.size());
        ctx.AddPackEntry("tel001", name, bytes.data(), bytes.size());
    };
    texture("mdl_ground.tga", Checker(70, 110, 60, 90, 140, 80, 8));
    texture("mdl_crate.tga", Checker(150, 100, 50, 190, 140, 80, 16));
    texture("mdl_stone.tga", Checker(120, 120, 130, 160, 160, 170, 4));
    // The menu yard's banner cycles red, gold and blue; its stream scrolls.
    texture("menu_banner00.tga", Checker(170, 30, 30, 210, 60, 50, 4));
    texture("menu_banner01.tga", Checker(200, 160, 40, 230, 200, 80, 4));
    texture("menu_banner02.tga", Checker(40, 60, 170, 70, 100, 210, 4));
    texture("menu_water.tga", Checker(30, 80, 150, 90, 150, 210, 8));
    RgbaImage glass(64, 64);
    RgbaImage glassAlpha(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            glass.Set(x, y, 120, 180, 230);
            const uint8_t a = (x < 4 || y < 4 || x > 59 || y > 59) ? 255 : 110;
            glassAlpha.Set(x, y, a, a, a);
        }
    // Alpha maps go with BMP pictures only.
    const std::vector<uint8_t> glassBytes = EncodeBmp24(glass);
    for (const char* pack : {"teh001", "tel001"})
        ctx.AddPackEntry(pack, "mdl_glass.bmp", glassBytes.data(), glassBytes.size());
    const std::vector<uint8_t> alpha = EncodeBmp24(glassAlpha);
    ctx.AddPackEntry("teh001", "mdl_glassa.bmp", alpha.data(), alpha.size());
    ctx.AddPackEntry("tel001", "mdl_glassa.bmp", alpha.data(), alpha.size());

    auto one = [](ModelObject o) {
        ModelFile f;
        f.objects.push_back(std::move(o));
        return f;
    };
    AddModel(ctx, "ground", one(Box("ground", 400, 400, 4, "mdl_ground.tga", 8)));
    AddModel(ctx, "box", one(Box("box", 40, 40, 40, "mdl_crate.tga", 1)));
    AddModel(ctx, "pillar", one(Box("pillar", 16, 16, 120, "mdl_stone.tga", 1)));
    AddModel(ctx, "pane", one(Pane(60, 60)));
    AddModel(ctx, "dome", one(Dome(24, 40, 30)));
}

}  // namespace samplegen
