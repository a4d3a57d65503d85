// The models a dropped item shows on the ground, one per item type the
// sample's items, spawns and treasure use: the sword and the staff, the robe
// and the shoes, the potions and the money. Each is a small box shaped like
// its kind, standing on its origin, in the model pack under the name the
// stage looks up for the type.
#include <string>
#include <vector>

#include "game/stage/dropped_items.h"
#include "scene/assets/model_file.h"
#include "tools/samplegen/sample.h"
#include "tools/samplegen/sample_models.h"

namespace samplegen {

void WriteDropModelContent(SampleContext& ctx) {
    struct Drop {
        int type;
        float halfX, halfY, height;
        const char* texture;
    };
    const Drop drops[] = {
        {1, 4, 30, 4, "mdl_stone.tga"},     // sword: long and thin
        {3, 3, 34, 3, "mdl_crate.tga"},     // staff
        {12, 16, 12, 4, "mdl_crate.tga"},   // robe: a folded bundle
        {13, 8, 12, 8, "mdl_crate.tga"},    // shoes
        {20, 5, 5, 14, "mdl_stone.tga"},    // potions: a small flask
        {26, 10, 10, 5, "mdl_ground.tga"},  // money: a flat purse
    };
    for (const Drop& d : drops) {
        const std::string file = DroppedItem::ModelName(d.type);
        ModelFile model;
        model.objects.push_back(BoxBetween(file.substr(0, file.find('.')).c_str(), -d.halfX, -d.halfY, 0,
                                           d.halfX, d.halfY, d.height, d.texture));
        const std::vector<uint8_t> bytes = WriteDb3Model(model);
        ctx.AddPackEntry("mdl001", file, bytes.data(), bytes.size());
    }
}

}  // namespace samplegen
