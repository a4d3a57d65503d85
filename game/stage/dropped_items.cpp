#include "game/stage/dropped_items.h"

#include "game/stage/region.h"
#include "game/stage/stage.h"
#include "scene/scene_facade.h"

namespace {

constexpr float kDropRaise = 35.0f, kRestHeight = 20.0f;

}  // namespace

int DroppedItem::Place(Stage* stage, int type, int id, const float* position, int count) {
    if (!ValidType(type) || stage == nullptr || stage->scene == nullptr) return 0;
    SceneGraphHandle graph(stage->scene->graphHandle);
    const Region* region = stage->currentRegion;
    const uint32_t prototype = region != nullptr ? region->itemModels[type - 1] : 0;
    uint32_t copy = prototype != 0 ? SceneNodeHandle(prototype).Clone() : 0;
    if (copy == 0) {
        // No model for this type in the region: an empty node keeps the
        // drop's place so it can still be marked and picked up.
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
