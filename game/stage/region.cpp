/*
 * Resets a region for a new name and later takes it apart, releasing characters, trigger objects
 * and sounds while the scene graph that holds their nodes still exists. Load reads nothing from
 * disk: it records the name, derives the number from it and makes a fresh camera and shadow set.
 * Unload runs the whole teardown, and ReleaseTriggerObjects does the part that concerns props,
 * triggers and sounds.
 */
#include "game/stage/region.h"

#include <cstdio>

#include "engine/core/engine_handle.h"
#include "scene/scene_facade.h"
#include "scene/scene_graph.h"

int32_t Region::RegionNumberOf(const char* n) {
    if (n == nullptr || n[0] == '\0') return -1;
    // With one character, index 2 would lie past the terminator, so the number is 0 without
    // reading on.
    if (n[1] == '\0') return 0;
    int32_t v = 0;
    for (int i = 2; i < 4 && n[i] != '\0'; ++i) {
        const char c = n[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Each digit shifts the earlier one up: "r01f" gives 1, then 1 * 16 + 15 = 31.
        v = v * 16 + d;
    }
    return v;
}

void Region::Load(const char* regionName) {
    std::snprintf(name, sizeof name, "%s", regionName != nullptr ? regionName : "");
    regionNumber = RegionNumberOf(name);
    camera = std::make_unique<FollowCamera>();
    shadows = std::make_unique<ShadowCasters>();
    shadowsOn = 1;
    snowOn = rainOn = 0;
    player.reset();
    propCount = triggerObjectCount = soundObjectCount = 0;
    loaded = 1;
}

void ReleaseTriggerList(uint32_t graph, std::unique_ptr<StageTrigger>* list, int count) {
    SceneGraph* scene = LookupSceneGraph(graph);
    SceneGraphHandle g(graph);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<StageTrigger>& t = list[i];
        if (!t) continue;
        // A box's node is its chest's root: the chest goes with its nodes.
        if (t->box) {
            if (scene != nullptr && LookupCharacterModel(t->box->chest) != nullptr)
                scene->DestroyCharacter(t->box->chest);
        } else if (t->node != 0) {
            g.DestroyNode(t->node);
        }
        t.reset();
    }
}

void Region::ReleaseTriggerObjects() {
    for (auto& p : props) {
        if (p) p->Release();
        p.reset();
    }
    propCount = 0;
    SceneGraphHandle g(scene.graphHandle);
    // Passes the full capacity, not the count: empty slots are skipped, so gaps in the list do no
    // harm.
    ReleaseTriggerList(scene.graphHandle, triggerObjects, kMaxTriggers);
    triggerObjectCount = 0;
    for (auto& s : soundObjects) {
        if (!s) continue;
        g.DestroyNode(s->node);
        s->Release();
        s.reset();
    }
    soundObjectCount = 0;
}

void Region::Unload() {
    if (player) player->Release();
    player.reset();
    for (auto& n : npcs) {
        if (n) n->Release();
        n.reset();
    }
    // Needs the graph handle, which scene.Release() below sets to 0.
    ReleaseTriggerObjects();
    camera.reset();
    shadows.reset();
    scene.Release();
    for (uint32_t& m : itemModels) m = 0;  // went with the scene graph
    chestPrototype = 0;                    // went with the scene graph
    triggerModel = 0;                      // went with the scene graph
    loaded = 0;
}
