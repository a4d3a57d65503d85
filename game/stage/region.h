// One area of a level: its scene, its trigger objects, its camera, fog, far
// plane, music and weather, and its own local player character. The stage
// keeps one region current and moves the current region's parts into its
// working copies while it is current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "characters/actor.h"
#include "game/stage/shadows.h"
#include "game/stage/stage_content.h"
#include "scene/geometry/follow_camera.h"

inline constexpr const char* kTriggerModelFile = "trigger.lb3";

// Releases the trigger objects of `list` and their nodes in scene graph `graph`.
void ReleaseTriggerList(uint32_t graph, std::unique_ptr<StageTrigger>* list, int count);

class Region {
  public:
    static constexpr int kMaxProps = 60, kMaxNpcs = 64, kMaxTriggers = 512, kMaxSounds = 30;

    // Sets the region up under `name` (the scene file's base name).
    void Load(const char* name);
    // Releases everything the region holds.
    void Unload();
    // Releases the trigger objects read on entry.
    void ReleaseTriggerObjects();

    // The third and fourth characters of `name` read as hexadecimal; reading
    // stops at the first other character. -1 without a name.
    static int32_t RegionNumberOf(const char* name);

    char name[32] = {};
    int32_t entered = 0;
    Scene scene;
    std::unique_ptr<Actor> player;
    std::unique_ptr<Actor> props[kMaxProps];
    int32_t propCount = 0;
    std::unique_ptr<Actor> npcs[kMaxNpcs];
    std::unique_ptr<StageTrigger> triggerObjects[kMaxTriggers];
    int32_t triggerObjectCount = 0;
    std::unique_ptr<SoundArea> soundObjects[kMaxSounds];
    int32_t soundObjectCount = 0;
    // The treasure chest, loaded hidden once; each box shows a copy of it.
    uint32_t chestPrototype = 0;
    // "trigger.lb3", loaded hidden once: each volume and ladder end is a copy.
    uint32_t triggerModel = 0;
    int32_t regionNumber = -1;
    std::unique_ptr<FollowCamera> camera;
    std::unique_ptr<ShadowCasters> shadows;
    int32_t shadowsOn = 0;
    // Hidden prototypes of the dropped items, by item type - 1 (0: none loaded).
    static constexpr int kItemModels = 30;
    uint32_t itemModels[kItemModels] = {};
    int32_t loaded = 0;
    int32_t isStart = 0;
    char scenePath[128] = {};
    char triggerPath[128] = {};
    int32_t music = 0;
    float farPlane[3] = {}, fogStart[3] = {}, fogEnd[3] = {};
    float fogDensity = 0.0f;
    float fogColour[3] = {};
    int32_t snowOn = 0, rainOn = 0;
    char tag[32] = {};
};
