#include "game/stage/dropped_items.h"

#include "game/stage/region.h"
#include "game/stage/stage.h"
#include "platform/sys.h"
#include "scene/scene_facade.h"

namespace {

constexpr float kDropRaise = 35.0f, kRestHeight = 20.0f;

// Row t - 1 is the model of item type t.
constexpr const char* kItemModelNames[DroppedItem::kLastType] = {
    "iw010001.lb3", "iw020001.lb3", "iw030001.lb3", "iw040001.lb3", "iw050001.lb3", "iw060001.lb3",
    "iw070001.lb3", "iw080001.lb3", "iw090001.lb3", "iw100001.lb3", "iw110001.lb3", "ia120001.lb3",
    "ia130001.lb3", "ia140001.lb3", "ia150001.lb3", "ia160001.lb3", "ia170001.lb3", "ir180001.lb3",
    "is190001.lb3", "im200001.lb3", "im210001.lb3", "ii220001.lb3", "ii230001.lb3", "ii240001.lb3",
    "ii250001.lb3", "ii260001.lb3", "ii270001.lb3", "im280001.lb3", "im290001.lb3", "im300001.lb3",
};

// The region's hidden prototype of `type`, loaded into its scene graph the
// first time the type is dropped there. The prototype lives as long as the
// region's scene graph.
uint32_t Prototype(Region& region, int type) {
    uint32_t& prototype = region.itemModels[type - 1];
    if (prototype != 0) return prototype;
    SceneGraphHandle graph(region.scene.graphHandle);
    graph.SelectGroup(0);
    const uint32_t node = graph.CreateGroupNode(0);
    if (node == 0) return 0;
    SceneNodeHandle n(node);
    const char* file = DroppedItem::ModelName(type);
    if (!n.LoadModel(file))
        plat::DebugPrintf("Warning: dropped item model \"%s\" not loaded; its drops show nothing\n",
                          plat::EscapeLogText(file).c_str());
    n.SetVisible(0);
    prototype = node;
    return prototype;
}

}  // namespace

const char* DroppedItem::ModelName(int type) {
    return ValidType(type) ? kItemModelNames[type - 1] : "";
}

int DroppedItem::Place(Stage* stage, int type, int id, const float* position, int count) {
    if (!ValidType(type) || stage == nullptr || stage->CurrentScene() == nullptr) return 0;
    SceneGraphHandle graph(stage->CurrentScene()->graphHandle);
    Region* region = stage->Regions().Current();
    const uint32_t prototype =
        region != nullptr && &region->scene == stage->CurrentScene() ? Prototype(*region, type) : 0;
    uint32_t copy = prototype != 0 ? SceneNodeHandle(prototype).Clone() : 0;
    if (copy == 0) {
        // No region to hold the prototype: an empty node keeps the drop's
        // place so it can still be marked and picked up.
        graph.SelectGroup(0);
        copy = graph.CreateGroupNode(0);
    }
    if (copy == 0) return 0;
    node = copy;
    SceneNodeHandle n(node);
    n.SetVisible(1);
    itemType = type;
    itemId = id;
    amount = count;
    marked = 0;
    if (position != nullptr) {
        const float p[3] = {position[0], position[1], position[2] + kDropRaise};
        n.SetWorldPose(p, nullptr, nullptr);
        stage->PlaceOnGround(node);
        n.MoveUp(kRestHeight, 0);
    }
    active = 1;
    return 1;
}

void DroppedItem::Release(uint32_t sceneGraph) {
    active = 0;
    if (node != 0) SceneGraphHandle(sceneGraph).DestroyNode(node);
    node = 0;
}

void DroppedItem::Hide() {
    hidden = 1;
    // A picked item cannot be picked again while it is away.
    marked = markRequest = 0;
    SceneNodeHandle(node).SetVisible(0);
}

void DroppedItem::Show() {
    SceneNodeHandle(node).SetVisible(1);
}

void DroppedItem::Update(float dt) {
    if (!active || node == 0) return;
    if (hidden) {
        if (reappearDelay > 0) {
            elapsed += dt;
            if (elapsed > static_cast<float>(reappearDelay)) {
                Show();
                hidden = 0;
                // Counted afresh for the next pick-up.
                elapsed = 0.0f;
            }
        }
        return;
    }
    SceneNodeHandle(node).Rotate(2, dt, 1);
    marked = markRequest;
    markRequest = 0;
}
